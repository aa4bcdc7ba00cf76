// What the editor asks the window to redraw when something it shows changes without an edit: a
// selection, a paint that reached only part of a panel, the playing pattern, a host switch. Each
// check records repaint requests from a clean start (uitest::RepaintLog).

#include "LanePageKit.h"
#include "SlicePageKit.h"

#include "model/Parameters.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using uitest::Mouse;
using uitest::RepaintLog;

namespace
{
    // A change, and whether the refresh after it asks for the whole watched area again.
    struct RepaintCase
    {
        const char* what;
        std::function<void()> change;
        bool repaints;
    };

    // Runs the cases in order, each from the state the one before left.
    template <size_t N>
    void expectRepaints (Content& c, juce::Component& component, juce::Rectangle<int> area, const RepaintCase (&cases)[N])
    {
        for (const auto& k : cases)
        {
            RepaintLog log (component);
            k.change();
            c.refresh();
            EXPECT_EQ (log.covers (area), k.repaints) << k.what;
        }
    }

    // The SLICE page with a cell on steps 2-4 of track 0, drawn once.
    struct SliceFixture : slicekit::SlicePage
    {
        Mouse mouse { grid() };

        SliceFixture()
        {
            row (0, 0, "..1--");
            uitest::snapshot (grid());
        }

        // The selection outline of the cell (head, length) on a track: the grid's own geometry,
        // 132 pixels of header, six rows, steps of equal width.
        juce::Rectangle<int> outline (int track, int head, int length)
        {
            const float stepW = ((float) grid().getWidth() - 132.0f) / (float) pattern().steps;
            const float rowH = (float) grid().getHeight() / 6.0f;
            return juce::Rectangle<float> (132.0f + (float) head * stepW + 1.0f, (float) track * rowH + 2.0f,
                                           (float) length * stepW - 2.0f, rowH - 4.0f)
                .getSmallestIntegerContainer();
        }
    };
}

TEST (Repaint, ARightClickRepaintsTheOldAndTheNewSelectionOutline)
{
    SliceFixture f;
    uitest::MenuCapture menus;
    ASSERT_EQ (f.c().ui.selTrack, 1);
    ASSERT_EQ (f.c().ui.selStep, 0);

    RepaintLog log (f.grid());
    f.mouse.rightClick (f.at (0, 3));
    ASSERT_EQ (menus.count(), 1) << "the cell menu is open";
    EXPECT_EQ (f.c().ui.selTrack, 0);
    EXPECT_EQ (f.c().ui.selStep, 2);
    EXPECT_TRUE (log.covers (f.outline (1, 0, 1))) << "the old outline goes";
    EXPECT_TRUE (log.covers (f.outline (0, 2, 3))) << "the new one goes round the whole cell";
}

TEST (Repaint, ASelectionOnlyChangeIsRepaintedByTheNextRefresh)
{
    SliceFixture f;
    f.c().refresh();

    // Another panel, a late menu result or a test moves the selection; no edit, no engine change.
    RepaintLog log (f.grid());
    f.c().ui.selTrack = 4;
    f.c().ui.selStep = 9;
    f.c().refresh();
    EXPECT_TRUE (log.covers (f.outline (1, 0, 1)));
    EXPECT_TRUE (log.covers (f.outline (4, 9, 1)));

    log.clear();
    f.c().refresh();
    EXPECT_FALSE (log.any()) << "nothing moved: nothing is asked for";
}

TEST (Repaint, APaintOfPartOfTheSliceGridAsksForWhatItRedrewElsewhere)
{
    // The selection moves while nothing asks for a repaint; then the window redraws only a small
    // uncovered area far from both outlines, as when a menu or a tooltip closes there.
    SliceFixture f;
    f.c().ui.selTrack = 0;
    f.c().ui.selStep = 3;

    RepaintLog log (f.grid());
    uitest::paintClipped (f.grid(), { 1100, 270, 60, 30 });
    EXPECT_TRUE (log.covers (f.outline (1, 0, 1)));
    EXPECT_TRUE (log.covers (f.outline (0, 2, 3)));

    // The asked-for paint shows what the kept picture holds: the outline where the selection is.
    const auto image = uitest::snapshot (f.grid());
    EXPECT_GT (image.getPixelAt (f.outline (0, 2, 3).getX(), 26).getBrightness(), 0.8f) << "the new outline's left side";
    EXPECT_LT (image.getPixelAt (f.outline (1, 0, 1).getX(), 52 + 26).getBrightness(), 0.3f) << "no outline left on the old step";

    // A whole paint leaves nothing to ask for.
    log.clear();
    f.c().ui.selStep = 0;
    uitest::snapshot (f.grid());
    EXPECT_FALSE (log.any());
}

TEST (Repaint, APaintOfPartOfTheLaneGridAsksForTheRowsItRedrewAndLeavesLiveMarksUnshown)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.steps = 1;
        p.lane[3].steps = 8;
        p.lane[2] = lanekit::lane ("#==");
    });
    lanekit::writePlaying (f.p(), 0, 0);
    f.content().refresh();
    uitest::snapshot (f.grid());
    auto& grid = f.grid();
    const float rowH = (float) grid.getHeight() / 16.0f;
    const auto row = [&] (int r) { return juce::Rectangle<float> (0.0f, (float) r * rowH, (float) grid.getWidth(), rowH).toNearestInt(); };
    const juce::Rectangle<int> corner { 1100, (int) (12 * rowH), 60, 10 };

    // The block on row 2 becomes selected, and lane 3 moves on its own length, while the pattern's
    // step (the one the refresh compares) stays; the window redraws only a corner of row 12.
    f.ui().selLane = 2;
    f.ui().selBlock = 0;
    f.p().engine->paint.laneStep[3] = 2;
    RepaintLog log (grid);
    uitest::paintClipped (grid, corner);
    EXPECT_TRUE (log.covers (row (2).reduced (0, 1))) << "the redrawn row";

    // The lane's playing mark was drawn only into the corner: the refresh still sees it move.
    log.clear();
    f.content().refresh();
    EXPECT_TRUE (log.touches (row (3).reduced (0, 1)));
}

TEST (Repaint, TheTabBandFollowsEitherPlayingPatternItsLengthAndItsStepWhileStopped)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& engine = *f.p().engine;
    uitest::Mouse mouse (c.sliceBar.stepsField);
    c.refresh();
    const juce::Rectangle<int> band { 12, 58, 1256, 46 };

    // Each change, from the state the one before left, with the transport stopped unless a step is named.
    uitest::DisplayState d;
    const RepaintCase cases[] {
        { "nothing", [] {}, false },
        { "SLICE plays pattern 3", [&] { d.slicePattern = 2; uitest::writeDisplay (engine, d); }, true },
        { "then pattern 4", [&] { d.slicePattern = 3; uitest::writeDisplay (engine, d); }, true },
        { "PAINT plays pattern 2", [&] { d.paintPattern = 1; uitest::writeDisplay (engine, d); }, true },
        { "STEPS 16 to 20 on the shown (playing) SLICE pattern",
          [&] { mouse.dragFromTo (mouse.centreOf (c.sliceBar.stepsField), mouse.centreOf (c.sliceBar.stepsField) + juce::Point<float> (28.0f, 0.0f)); },
          true },
        { "a pattern that does not play changes length",
          [&] { f.p().store.changeSlice (9, [] (nib::SlicePattern& p) { p.steps = 7; }); }, false },
        { "the playing PAINT pattern changes length",
          [&] { f.p().store.changePaint (1, [] (nib::PaintPattern& p) { p.steps = 12; }); }, true },
        { "only the PAINT step moves", [&] { d.paintStep = 3; uitest::writeDisplay (engine, d); }, true },
        { "only the SLICE step moves", [&] { d.sliceStep = 0; uitest::writeDisplay (engine, d); }, true },
    };

    expectRepaints (c, c, band, cases);
    EXPECT_EQ (f.p().store.bank.slice[3].steps, 20);
}

TEST (Repaint, ASliceTrackSwitchedByTheHostIsRepaintedWhileItPlaysNothing)
{
    SliceFixture f;
    f.c().refresh();
    const float rowH = (float) f.grid().getHeight() / 6.0f;
    const auto header = [&] (int t) { return juce::Rectangle<float> (0.0f, (float) t * rowH, 132.0f, rowH).toNearestInt(); };
    const auto dotCentre = [&] (int t) { return juce::Point<int> (17, juce::roundToInt ((float) t * rowH + rowH / 2.0f)); };

    // Stopped: no step plays, no track is active. Automation switches SHAPE off, then on again.
    for (const float value : { 0.0f, 1.0f })
    {
        RepaintLog log (f.grid());
        f.param (nib::sliceTrackId (2)).setValueNotifyingHost (value);
        f.c().refresh();
        EXPECT_TRUE (log.covers (header (2))) << value;

        // A dot switched off is an unlit well (panelDeep); switched on, the track colour at alpha 0x73
        // (not active) over the header plate.
        const auto dot = uitest::snapshot (f.grid()).getPixelAt (dotCentre (2).x, dotCentre (2).y);
        if (value == 0.0f)
            EXPECT_EQ (dot.getARGB(), 0xff0d1016u);
        else
            EXPECT_TRUE (uitest::closeTo (dot, juce::Colour (0xff181c26).overlaidWith (juce::Colour (0xffb7e36a).withAlpha ((juce::uint8) 0x73))))
                << dot.toDisplayString (true);
    }
}

TEST (Repaint, TheQueuedOutlineIsRepaintedWhenItsPatternTakesOver)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& engine = *f.p().engine;

    // Chip i of a bar lies at x 28 i, y 3, 25 x 28; the queued outline is drawn 1.5 outside it, 2 wide.
    const juce::Rectangle<int> ring { 28 * 5 - 3, 0, 25 + 6, 28 + 6 };
    for (int m = 0; m < 2; ++m)
    {
        c.setPage (m);
        auto& bar = m == 0 ? c.sliceBar : c.paintBar;

        // Playing pattern 1 with 6 queued: the shown pattern already is 6.
        uitest::DisplayState d;
        (m == 0 ? d.sliceQueued : d.paintQueued) = 5;
        uitest::writeDisplay (engine, d);
        c.refresh();
        ASSERT_EQ (c.ui.pattern[m], 5);

        // Pattern 6 takes over: the shown pattern and the edit count stay; the blinking outline goes.
        RepaintLog log (bar);
        (m == 0 ? d.sliceQueued : d.paintQueued) = -1;
        (m == 0 ? d.slicePattern : d.paintPattern) = 5;
        uitest::writeDisplay (engine, d);
        c.refresh();
        EXPECT_TRUE (log.covers (ring)) << m;
    }
}

TEST (Repaint, TheWaveStripFollowsTheShownPatternsLengthAndFreezeWhileStopped)
{
    // The strip draws a well per step of the shown SLICE pattern and "FROZEN" while freeze is on;
    // with the transport stopped nothing else would redraw it.
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    uitest::Mouse mouse (c.sliceBar);
    c.refresh();
    const auto strip = c.waveStrip.getLocalBounds();

    const RepaintCase cases[] {
        { "nothing", [] {}, false },
        { "STEPS 16 to 20 on the shown pattern",
          [&] { mouse.dragFromTo (mouse.centreOf (c.sliceBar.stepsField), mouse.centreOf (c.sliceBar.stepsField) + juce::Point<float> (28.0f, 0.0f)); },
          true },
        { "a pattern that is not shown changes length",
          [&] { f.p().store.changeSlice (9, [] (nib::SlicePattern& p) { p.steps = 7; }); }, false },
        { "UNDO gives the shown pattern its 16 steps back", [&] { f.p().undoManager.undo(); }, true },
        { "FREEZE on", [&] { mouse.click (mouse.centreOf (c.sliceBar.freezeChip)); }, true },
        { "nothing again", [] {}, false },
        { "FREEZE off by the host", [&] { f.param (nib::id::freeze).setValueNotifyingHost (0.0f); }, true },
    };

    expectRepaints (c, c.waveStrip, strip, cases);
    EXPECT_EQ (f.p().store.bank.slice[0].steps, 16);
}

namespace
{
    // A change, the areas the refresh after it must ask for, and areas it must leave alone.
    struct AreaCase
    {
        const char* what;
        std::function<void()> change;
        std::vector<juce::Rectangle<int>> asked, untouched;
    };

    // Runs the cases in order, each from the state the one before left.
    void expectAreas (Content& c, juce::Component& component, const std::vector<AreaCase>& cases)
    {
        for (const auto& k : cases)
        {
            RepaintLog log (component);
            k.change();
            c.refresh();
            for (const auto& r : k.asked)
                EXPECT_TRUE (log.covers (r)) << k.what << ": " << r.toString();
            for (const auto& r : k.untouched)
                EXPECT_FALSE (log.touches (r)) << k.what << ": " << r.toString();
        }
    }
}

TEST (Repaint, NothingIsAskedForWhileNothingChangesOnEitherPage)
{
    // "Init" stopped and silent, then playing it with a silent input between two steps: an idle
    // editor must not cost its host a paint every tick.
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();

    for (const bool playing : { false, true })
        for (const int page : { 0, 1 })
        {
            c.setPage (page);
            uitest::DisplayState d;
            d.sliceStep = d.paintStep = playing ? 5 : -1;
            uitest::writeDisplay (f.p(), d);
            c.refresh();
            uitest::snapshot (c);   // everything drawn once, as the window would

            RepaintLog log (c);
            for (int i = 0; i < 90; ++i)   // three seconds of ticks
                c.refresh();
            EXPECT_FALSE (log.any()) << (playing ? "playing" : "stopped") << ", page " << page;
        }
}

TEST (Repaint, APlayingStepAsksForTheStepsItLeftAndEnteredOnly)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& strip = c.waveStrip;
    auto& grid = c.sliceGrid;
    auto& slice = f.p().engine->slice;
    uitest::DisplayState d;
    d.sliceStep = 3;
    uitest::writeDisplay (f.p(), d);
    c.refresh();
    uitest::snapshot (c);

    // "Init" has 16 steps. The strip's steps start 132 pixels in and share its width less 136; the
    // grid's start after its 132-pixel header and share the rest. A pixel to spare on each side.
    const auto stripStep = [&] (int i)
    {
        const float w = (float) (strip.getWidth() - 136) / 16.0f;
        return juce::Rectangle<float> (132.0f + (float) i * w + 1.0f, 4.0f, w - 2.0f, (float) strip.getHeight() - 8.0f).toNearestInt();
    };
    const auto gridStep = [&] (int i)
    {
        const float w = (float) (grid.getWidth() - 132) / 16.0f;
        return juce::Rectangle<float> (132.0f + (float) i * w + 1.0f, 0.0f, w - 2.0f, (float) grid.getHeight()).toNearestInt();
    };
    // The replay line, 2 pixels wide at the position, inside the step area.
    const auto line = [&] (float pos)
    {
        const float w = (float) (strip.getWidth() - 136) / 16.0f;
        return juce::Rectangle<float> (132.0f + pos * w - 1.0f, 4.0f, 2.0f, (float) strip.getHeight() - 8.0f).toNearestInt();
    };

    expectAreas (c, strip, {
        { "step 3 to 4", [&] { d.sliceStep = 4; uitest::writeDisplay (f.p(), d); }, { stripStep (3), stripStep (4) }, { stripStep (0), stripStep (10) } },
        { "a bin of step 4 rises", [&] { slice.stepPeaks[4][2].store (0.5f); }, { stripStep (4) }, { stripStep (3), stripStep (10) } },
        { "a bin of a step not playing changes", [&] { slice.stepPeaks[12][7].store (0.25f); }, { stripStep (12) }, { stripStep (4), stripStep (13) } },
        { "the stage replays from 9.5", [&] { d.loopPos = 9.5f; uitest::writeDisplay (f.p(), d); }, { line (9.5f) }, { stripStep (4), stripStep (2) } },
        { "then from 9.75", [&] { d.loopPos = 9.75f; uitest::writeDisplay (f.p(), d); }, { line (9.5f), line (9.75f) }, { stripStep (4), stripStep (12) } },
        { "nothing", [] {}, {}, { strip.getLocalBounds() } },
    });

    d.loopPos = -1.0f;
    uitest::writeDisplay (f.p(), d);
    c.refresh();
    expectAreas (c, grid, {
        { "step 4 to 5", [&] { d.sliceStep = 5; uitest::writeDisplay (f.p(), d); }, { gridStep (4), gridStep (5) }, { gridStep (0), gridStep (11) } },
        { "the last step to the first", [&] { d.sliceStep = 15; uitest::writeDisplay (f.p(), d); c.refresh(); d.sliceStep = 0; uitest::writeDisplay (f.p(), d); },
          { gridStep (15), gridStep (0) }, { gridStep (7) } },
    });

    // What the window then shows of the grid is what a fresh grid draws.
    const auto shown = uitest::snapshot (grid);
    uitest::EditorFixture fresh;
    fresh.open();
    uitest::writeDisplay (fresh.p(), d);
    fresh.content().refresh();
    const auto expected = uitest::snapshot (fresh.content().sliceGrid);
    for (const int i : { 0, 4, 5, 15 })
    {
        const auto centre = gridStep (i).getCentre();
        EXPECT_EQ (uitest::argbAt (shown, centre.x, centre.y), uitest::argbAt (expected, centre.x, centre.y)) << "step " << i;
    }
}

TEST (Repaint, APlayheadMovingThroughEveryRowIsOneAreaOfEitherGrid)
{
    // "Init" holds no cell or block, so every row of either grid changes at the same two steps. Each
    // area asked for is one more rectangle that the window's next paint clips every panel to.
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    for (const int page : { 0, 1 })
    {
        c.setPage (page);
        juce::Component& grid = page == 0 ? static_cast<juce::Component&> (c.sliceGrid) : c.laneGrid;
        uitest::DisplayState d;
        d.sliceStep = d.paintStep = 4;
        uitest::writeDisplay (f.p(), d);
        c.refresh();
        uitest::snapshot (c);

        RepaintLog log (grid);
        d.sliceStep = d.paintStep = 5;
        uitest::writeDisplay (f.p(), d);
        c.refresh();

        // Steps 4 and 5 ("Init" has 16 after the 132-pixel header) from the top row to the bottom one.
        const float stepW = ((float) grid.getWidth() - 132.0f) / 16.0f;
        const auto columns = juce::Rectangle<float> (132.0f + 4.0f * stepW + 1.0f, 1.0f, 2.0f * stepW - 2.0f, (float) grid.getHeight() - 2.0f)
                                 .toNearestInt();
        const auto& asked = log.requests();
        EXPECT_TRUE (std::any_of (asked.begin(), asked.end(), [&] (const auto& r) { return r.contains (columns); })) << "page " << page;
        // The lane grid also asks for its step marker's old and new places along its top edge.
        EXPECT_LE (asked.size(), page == 0 ? 1u : 3u) << "page " << page;
    }
}

TEST (Repaint, TheStageOrderIsAskedForOnlyWhenTheShownOrderMoves)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    uitest::Mouse mouse (c.stageOrder);
    f.p().store.changeSlice (6, [] (nib::SlicePattern& p) { p.order = { 4, 3, 2, 1, 0 }; });
    c.refresh();
    const auto strip = c.stageOrder.getLocalBounds();

    const RepaintCase cases[] {
        { "nothing", [] {}, false },
        { "a drag from slot 1 to 3 and its release",
          [&] { mouse.dragFromTo ({ 1.5f * 59.2f, 14.0f }, { 3.5f * 59.2f, 14.0f }); }, true },
        { "nothing again", [] {}, false },
        { "UNDO", [&] { f.p().undoManager.undo(); }, true },
        { "pattern 4 shown, with the same order", [&] { c.ui.pattern[0] = 3; }, false },
        { "pattern 7 shown, with its own order", [&] { c.ui.pattern[0] = 6; }, true },
        { "an edit of another pattern", [&] { f.p().store.changeSlice (2, [] (nib::SlicePattern& p) { p.order = { 1, 0, 2, 3, 4 }; }); }, false },
    };

    expectRepaints (c, c.stageOrder, strip, cases);
}

namespace
{
    // A component as a window keeps it at a pixel scale: drawn whole once, then only where it asks
    // for, each asked area widened to whole device pixels as the window system does.
    struct KeptPicture
    {
        juce::Component& component;
        float scale;
        juce::Image image;

        KeptPicture (juce::Component& c, float s)
            : component (c), scale (s),
              image (juce::Image::ARGB, juce::roundToInt (std::ceil ((float) c.getWidth() * s)),
                     juce::roundToInt (std::ceil ((float) c.getHeight() * s)), true)
        {
            draw (image, c, s, c.getLocalBounds());
        }

        void update (const juce::RectangleList<int>& asked) { draw (image, component, scale, asked); }

        static void draw (juce::Image& into, juce::Component& c, float s, const juce::RectangleList<int>& asked)
        {
            juce::RectangleList<int> device;
            for (const auto& r : asked)
                device.add ((r.toFloat() * s).getSmallestIntegerContainer());
            juce::Graphics g (into);
            g.reduceClipRegion (device);
            g.addTransform (juce::AffineTransform::scale (s));
            c.paintEntireComponent (g, false);
        }

        // Pixels that differ from what `other` draws when drawn whole at the same scale.
        int differences (juce::Component& other) const
        {
            juce::Image whole (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
            draw (whole, other, scale, other.getLocalBounds());
            int n = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    n += image.getPixelAt (x, y).getARGB() != whole.getPixelAt (x, y).getARGB() ? 1 : 0;
            return n;
        }
    };
}

TEST (Repaint, APlayingStepOnThePaintPageAsksForTheStepsEachLaneLeftAndEnteredOnly)
{
    // "Init"'s sixteen steps; lane 3 runs on its own six steps, lane 5 holds a block on steps 6-9 and
    // lane 8 one on steps 0-2. Every lane runs.
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[3].steps = 6;
        p.lane[5] = lanekit::lane ("......#===");
        p.lane[8] = lanekit::lane ("#==");
    });
    auto& grid = f.grid();
    const auto& order = f.pattern().order;
    const auto rowOf = [&] (int lane) { return (int) (std::find (order.begin(), order.end(), lane) - order.begin()); };
    const float rowH = (float) grid.getHeight() / 16.0f;
    const float stepW = ((float) grid.getWidth() - 132.0f) / 16.0f;
    // A step plate: 1 pixel in from the step's sides, 1.5 from the row's top and bottom.
    const auto plate = [&] (int row, int s)
    {
        return juce::Rectangle<float> (132.0f + (float) s * stepW + 1.0f, (float) row * rowH + 1.5f, stepW - 2.0f, rowH - 3.0f).toNearestInt();
    };
    // A block's box: 1.5 pixels in from its steps' sides, 2.5 from the row's top and bottom.
    const auto box = [&] (int row, int s, int len)
    {
        return juce::Rectangle<float> (132.0f + (float) s * stepW + 1.5f, (float) row * rowH + 2.5f, (float) len * stepW - 3.0f, rowH - 5.0f)
            .toNearestInt();
    };
    // The step marker along the grid's top: 2 pixels in from the step's sides, 2 high.
    const auto marker = [&] (int s) { return juce::Rectangle<float> (132.0f + (float) s * stepW + 2.0f, 0.0f, stepW - 4.0f, 2.0f).toNearestInt(); };
    // The switch dot of a row: 9 pixels at x 11, centred in the row's plate.
    const auto dot = [&] (int row) { return juce::Rectangle<float> (11.0f, (float) row * rowH + rowH / 2.0f - 4.5f, 9.0f, 9.0f).toNearestInt(); };
    const int own = rowOf (3), blockRow = rowOf (5), startRow = rowOf (8);

    uitest::DisplayState d;
    d.paintStep = 7;
    d.paintActive = 0xffff;
    uitest::writeDisplay (f.p(), d);
    f.content().refresh();
    KeptPicture at100 (grid, 1.0f), at150 (grid, 1.5f);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<juce::Rectangle<int>> asked, untouched;
    };
    const auto step = [&] (int s) { return [&, s] { d.paintStep = s; uitest::writeDisplay (f.p(), d); }; };
    // Plates s and t on every row of the pattern's length (all but lane 3's).
    const auto patternPlates = [&] (std::vector<juce::Rectangle<int>> v, int s, int t)
    {
        for (int r = 0; r < 16; ++r)
            if (r != own)
                for (const int c : { s, t })
                    v.push_back (plate (r, c));
        return v;
    };

    const Case cases[] {
        // Lane 3 moves from its step 1 to 2; lane 5's block stays lit.
        { "step 7 to 8", step (8), patternPlates ({ marker (7), marker (8), plate (own, 1), plate (own, 2) }, 7, 8),
          { plate (0, 0), plate (0, 3), plate (9, 12), plate (own, 7), plate (own, 8), plate (blockRow, 6), plate (blockRow, 9),
            plate (startRow, 1), dot (4), dot (blockRow), grid.getLocalBounds().removeFromLeft (120) } },
        // Leaving lane 5's block darkens all of it.
        { "step 9 to 10", [&] { step (9)(); f.content().refresh(); step (10)(); },
          patternPlates ({ box (blockRow, 6, 4), plate (own, 3), plate (own, 4) }, 9, 10), { plate (0, 0), plate (9, 13), plate (own, 9) } },
        // Through the last step to the first: lane 8's block lights whole, lane 3 goes from its step 4
        // to 3 to 0.
        { "step 15 to 0", [&] { step (15)(); f.content().refresh(); step (0)(); },
          patternPlates ({ box (startRow, 0, 3), marker (15), marker (0), plate (own, 3), plate (own, 0) }, 15, 0),
          { plate (1, 8), plate (own, 1), plate (own, 5), plate (blockRow, 7) } },
        // Lane 8's block stops running: its dot and the block over the playing step, nothing else.
        { "lane 8 no longer runs", [&] { d.paintActive = 0xffff & ~(1u << 8); uitest::writeDisplay (f.p(), d); },
          { dot (startRow), box (startRow, 0, 3) }, { plate (startRow, 5), plate (0, 0), dot (0), marker (0) } },
        { "nothing", [] {}, {}, { grid.getLocalBounds() } },
    };

    for (const auto& k : cases)
    {
        RepaintLog log (grid);
        k.change();
        f.content().refresh();
        for (const auto& r : k.asked)
            EXPECT_TRUE (log.covers (r)) << k.what << ": " << r.toString();
        for (const auto& r : k.untouched)
            EXPECT_FALSE (log.touches (r)) << k.what << ": " << r.toString();
        at100.update (log.areas());
        at150.update (log.areas());
    }

    // The window's picture after only those partial paints is what a fresh grid draws whole.
    LaneGrid fresh (f.ui());
    fresh.setBounds (grid.getBounds());
    EXPECT_EQ (at100.differences (fresh), 0);
    EXPECT_EQ (at150.differences (fresh), 0);
}
