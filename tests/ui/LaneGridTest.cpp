#include "model/Catalogue.h"
#include "ui/LanePageKit.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace nib::ui;

// Gestures on the PAINT lane grid through the window's peer. The grid is 1256 x 374: rows of
// 23.375 pixels, and with 16 columns steps of 70.25 pixels after the 132-pixel header.

TEST (LaneGrid, APaintDragLengthensUpToTheLaneLengthShrinksBackAndIsOneUndoStep)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p) { p.lane[0].steps = 8; });
    uitest::Mouse mouse (f.grid());

    mouse.move (f.step (0, 2));
    mouse.down (f.step (0, 2));
    EXPECT_EQ (f.pic (0), "..#.............");
    EXPECT_EQ (f.grid().dragMode, LaneGrid::DragMode::paint);
    EXPECT_EQ (f.ui().selLane, 0);
    EXPECT_EQ (f.ui().selBlock, 2);

    mouse.drag (f.step (0, 5));
    EXPECT_EQ (f.pic (0), "..#===..........");
    mouse.drag (f.step (0, 15));
    EXPECT_EQ (f.pic (0), "..#=====........") << "stops at the lane's own length";
    mouse.drag (f.step (0, 0));
    EXPECT_EQ (f.pic (0), "..#.............") << "left of the start: one step";
    mouse.drag (f.step (0, 3));
    mouse.up (f.step (0, 3));

    EXPECT_EQ (f.pic (0), "..#=............");
    EXPECT_EQ (f.grid().dragMode, LaneGrid::DragMode::none);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Paint"));
    f.p().undoManager.undo();
    EXPECT_EQ (f.pic (0), "................");
}

TEST (LaneGrid, PaintingIntoTheNextBlockAbsorbsItsCoveredSteps)
{
    lanekit::PaintPage f;
    f.setLane (0, "....#===........");
    uitest::Mouse mouse (f.grid());

    mouse.dragFromTo (f.step (0, 1), f.step (0, 5));
    EXPECT_EQ (f.pic (0), ".#====#=........");
}

TEST (LaneGrid, AMovedBlockKeepsChanceAndConditionStaysInTheLaneAndOverwrites)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        auto& l = p.lane[0];
        l = lanekit::lane ("..#=.....#==");
        l.steps = 12;
        l.chance[2] = 50;
        l.cond[2] = 10;
    });
    uitest::Mouse mouse (f.grid());

    mouse.move (f.step (0, 2));
    mouse.down (f.step (0, 2));
    EXPECT_EQ (f.grid().dragMode, LaneGrid::DragMode::move);
    EXPECT_EQ (f.ui().selBlock, 2);

    mouse.drag (f.step (0, 9));
    EXPECT_EQ (f.pic (0, 12), ".........#=#") << "the rest of the overwritten block stays a block";
    EXPECT_EQ (f.ui().selBlock, 9);

    mouse.drag (f.step (0, 15));
    EXPECT_EQ (f.pic (0), "..........#=....") << "the block stops at the lane's end";
    mouse.up (f.step (0, 15));

    EXPECT_EQ (f.laneOf (0).chance[10], 50);
    EXPECT_EQ (f.laneOf (0).cond[10], 10);
    EXPECT_EQ (f.ui().selBlock, 10);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Paint"));

    // A press and release without moving changes nothing and records nothing.
    mouse.click (f.step (0, 10));
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Paint"));
}

TEST (LaneGrid, APressNearABlocksRightEdgeResizesIt)
{
    // The zone is min(0.4 stepW, 12) pixels: 12 for 70.25-pixel steps, 1.6 for 4-pixel steps.
    for (const auto& [width, zone] : { std::pair { 1256, 12.0f }, std::pair { 132 + 4 * 16, 1.6f } })
    {
        lanekit::PaintPage f;
        f.setLane (0, "#=..............");
        f.grid().setSize (width, 374);
        const float stepW = ((float) width - 132.0f) / 16.0f;
        const float edge = 132.0f + 2.0f * stepW;
        const float y = f.step (0, 0).y;
        uitest::Mouse mouse (f.grid());

        for (const auto& [x, mode] : { std::pair { edge - zone - 0.3f, LaneGrid::DragMode::move }, std::pair { edge - zone + 0.3f, LaneGrid::DragMode::resize } })
        {
            mouse.waitBetweenGestures();
            mouse.move ({ x, y });
            mouse.down ({ x, y });
            EXPECT_EQ (f.grid().dragMode, mode) << "width " << width << " x " << x;
            mouse.up ({ x, y });
        }

        // Dragging the edge one step to the right lengthens the block by one.
        mouse.dragFromTo ({ edge - 0.5f, y }, { edge + stepW - 0.5f, y });
        EXPECT_EQ (f.pic (0), "#==.............") << "width " << width;
        EXPECT_EQ (f.undoNames(), juce::StringArray ("Paint"));
    }
}

TEST (LaneGrid, AltOrShiftPressErasesTheBlockAndTheDragErasesWholeBlocks)
{
    for (const auto key : { juce::ModifierKeys::altModifier, juce::ModifierKeys::shiftModifier })
    {
        lanekit::PaintPage f;
        f.setLane (0, "#=.#=#..#==.....");
        uitest::Mouse mouse (f.grid());
        mouse.keys = juce::ModifierKeys (key);

        mouse.move (f.step (0, 1));
        mouse.down (f.step (0, 1));
        EXPECT_EQ (f.pic (0), "...#=#..#==.....");
        EXPECT_EQ (f.grid().dragMode, LaneGrid::DragMode::erase);
        EXPECT_EQ (f.ui().selBlock, 0);

        mouse.drag (f.step (0, 4));
        EXPECT_EQ (f.pic (0), ".....#..#==.....") << "the block at 3 goes whole";
        for (int c = 5; c <= 9; ++c)
            mouse.drag (f.step (0, c));
        mouse.up (f.step (0, 9));

        EXPECT_EQ (f.pic (0), "................");
        EXPECT_EQ (f.ui().selBlock, 0) << "the first erased block stays named";
        EXPECT_EQ (f.undoNames(), juce::StringArray ("Paint"));

        // On an empty step the modifier paints as a plain press does.
        mouse.click (f.step (0, 12));
        EXPECT_EQ (f.pic (0), "............#...");
    }
}

TEST (LaneGrid, StepsBeyondALanesOwnLengthAreDarkAndInertButADoubleClickDeletesThere)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("#=..........#=..");
        p.lane[0].steps = 8;
    });
    uitest::Mouse mouse (f.grid());

    const auto image = uitest::snapshot (f.grid());
    const auto plate = [&] (int row, int column) { return image.getPixelAt ((int) f.step (row, column).x, (int) f.step (row, column).y); };
    EXPECT_EQ (plate (0, 10), palette::panelDeep);
    EXPECT_EQ (plate (0, 3), palette::cell);
    EXPECT_EQ (plate (0, 5), palette::cellAlt);
    EXPECT_EQ (plate (1, 10), palette::cell) << "a lane without own length runs the pattern's 16 steps";

    const auto before = f.pattern();
    mouse.dragFromTo (f.step (0, 12), f.step (0, 9));
    mouse.click (f.step (0, 10));
    EXPECT_EQ (f.pattern(), before);
    EXPECT_TRUE (f.undoNames().isEmpty());
    EXPECT_EQ (f.ui().selLane, 0);

    mouse.doubleClick (f.step (0, 13));
    EXPECT_EQ (f.pic (0), "#=..............");
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Delete block"));
    EXPECT_EQ (f.ui().selBlock, -1);
}

TEST (LaneGrid, TheGridIsAsWideAsItsLongestLane)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p) { p.lane[5].steps = 24; });
    uitest::Mouse mouse (f.grid());

    // 24 columns now: step 20 lies inside lane 5 and beyond every other lane.
    mouse.click (f.step (5, 20));
    mouse.click (f.step (0, 20));
    EXPECT_EQ (f.pic (5, 24), "....................#...");
    EXPECT_EQ (f.pic (0, 24), "........................");

    const auto image = uitest::snapshot (f.grid());
    EXPECT_EQ (image.getPixelAt ((int) f.step (0, 23).x, (int) f.step (0, 23).y), palette::panelDeep);
    EXPECT_EQ (image.getPixelAt ((int) f.step (5, 23).x, (int) f.step (5, 23).y), palette::cellAlt);
}

TEST (LaneGrid, DraggingANameMovesItsLaneAndShiftsTheRowsBetween)
{
    lanekit::PaintPage f;
    uitest::Mouse mouse (f.grid());

    mouse.move (f.header (2, 40.0f));
    mouse.down (f.header (2, 40.0f));
    EXPECT_EQ (f.grid().dragMode, LaneGrid::DragMode::laneName);
    mouse.drag (f.header (4, 40.0f));
    mouse.drag (f.header (5, 40.0f));
    EXPECT_EQ (f.grid().nameTo, 5);
    EXPECT_EQ (f.pattern().order[2], 2) << "nothing moves before the release";
    mouse.up (f.header (5, 40.0f));

    const std::array<uint8_t, 16> expected { 0, 1, 3, 4, 5, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    EXPECT_EQ (f.pattern().order, expected);
    EXPECT_EQ (f.grid().nameTo, -1);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Lane order"));

    // Upwards, and a drag released on its own row.
    mouse.dragFromTo (f.header (5, 40.0f), f.header (0, 40.0f));
    const std::array<uint8_t, 16> up { 2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    EXPECT_EQ (f.pattern().order, up);
    mouse.dragFromTo (f.header (7, 40.0f), f.header (7, 60.0f));
    EXPECT_EQ (f.pattern().order, up);
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Lane order", "Lane order" }));

    // Rows show lanes in the pattern's order: a click on row 0 now selects lane 2.
    mouse.click (f.step (0, 3));
    EXPECT_EQ (f.ui().selLane, 2);
    EXPECT_EQ (f.pic (2), "...#............");

    // A pop-up click on a name starts nothing.
    mouse.rightClick (f.header (3, 40.0f));
    EXPECT_EQ (f.grid().dragMode, LaneGrid::DragMode::none);
}

TEST (LaneGrid, HeaderDotSoloAndLockAndTheSelectionTheyMake)
{
    lanekit::PaintPage f;
    f.ui().selBlock = 4;
    uitest::Mouse mouse (f.grid());
    uitest::ParameterLog log (f.p());

    mouse.click (f.header (3, 15.0f));
    EXPECT_EQ (log.kinds ("lane4"), "b v e");
    EXPECT_EQ (f.param ("lane4").getValue(), 0.0f);
    EXPECT_EQ (f.ui().selLane, 3);
    EXPECT_EQ (f.ui().selBlock, -1);

    mouse.click (f.header (6, 96.0f));
    EXPECT_EQ (f.p().paintSolo.load(), 1 << 6);
    mouse.click (f.header (7, 100.0f));
    EXPECT_EQ (f.p().paintSolo.load(), (1 << 6) | (1 << 7));
    EXPECT_TRUE (f.undoNames().isEmpty()) << "switches and solos are no edits";

    mouse.click (f.header (9, 117.0f));
    EXPECT_EQ (f.store().bank.paintLock, 1u << 9);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Lock"));
    EXPECT_EQ (f.ui().selLane, 9);

    // The header shows them: the dot of a switched-off lane is dark, a solo dims the names of the
    // lanes it leaves out, the lit tags wear their colours.
    const auto image = uitest::snapshot (f.grid());
    const auto cy = [&] (int row) { return (int) f.header (row, 0).y; };
    EXPECT_EQ (image.getPixelAt (15, cy (3)), palette::panelDeep);
    const auto brightest = [&] (int row)
    {
        float b = 0.0f;
        for (int x = 26; x < 60; ++x)
            for (int y = cy (row) - 4; y <= cy (row) + 4; ++y)
                b = std::max (b, image.getPixelAt (x, y).getBrightness());
        return b;
    };
    EXPECT_LE (brightest (0), palette::dim.getBrightness() + 0.02f);
    EXPECT_GT (brightest (6), 0.9f);
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (90, cy (6) - 4), palette::cell.overlaidWith (palette::macro.withAlpha ((juce::uint8) 0xe6))));
    // Lane 9 is selected: its header plate is cell brightened by 0.06.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (111, cy (9) - 4),
                                  palette::laneSelected.overlaidWith (palette::label.withAlpha ((juce::uint8) 0xe6))));
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (60, cy (9) + 9), palette::laneSelected, 1));
}

TEST (LaneGrid, HeaderZonesMeetInTheGapsBeforeTheTags)
{
    // x < 24 switches, 24 to 86 is the name (a press there starts a name drag), 86 < x < 107 solo,
    // from 107 the lock: each zone takes in the gap left of its dot or tag (tags from 88 and 109).
    const std::pair<int, const char*> cases[] { { 0, "switch" }, { 23, "switch" }, { 24, "name" }, { 86, "name" },
                                                 { 87, "solo" }, { 106, "solo" }, { 107, "lock" }, { 131, "lock" } };
    for (const auto& [x, zone] : cases)
    {
        lanekit::PaintPage f;
        uitest::Mouse mouse (f.grid());
        const auto at = f.header (4, (float) x);
        mouse.down (at);
        const bool nameDrag = f.grid().dragMode == LaneGrid::DragMode::laneName;
        mouse.up (at);
        const char* hit = f.param ("lane5").getValue() < 0.5f ? "switch"
                        : f.p().paintSolo.load() != 0          ? "solo"
                        : f.store().bank.paintLock != 0         ? "lock"
                        : nameDrag                              ? "name"
                                                                : "nothing";
        EXPECT_STREQ (hit, zone) << "x " << x;
        EXPECT_EQ (f.ui().selLane, 4) << "every zone selects the lane";
    }
}

TEST (LaneGrid, DoubleClickDeletesABlockButKeepsWhatItsFirstClickPainted)
{
    lanekit::PaintPage f;
    f.setLane (0, "..#===..........");
    uitest::Mouse mouse (f.grid());

    mouse.doubleClick (f.step (0, 4));
    EXPECT_EQ (f.pic (0), "................");
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Delete block"));
    EXPECT_EQ (f.ui().selBlock, -1);

    // The first click paints a fresh block; JUCE sends the double-click after the second release,
    // and it leaves that block as the one undo step.
    mouse.waitBetweenGestures();
    mouse.doubleClick (f.step (0, 9));
    EXPECT_EQ (f.pic (0), ".........#......");
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Delete block", "Paint" }));
    EXPECT_EQ (f.ui().selBlock, 9);

    // A double-click in the header deletes nothing.
    mouse.waitBetweenGestures();
    mouse.doubleClick (f.header (0, 40.0f));
    EXPECT_EQ (f.pic (0), ".........#......");
}

TEST (LaneGrid, TooltipsNameTheGesturesAndTheSecondWayToErase)
{
    lanekit::PaintPage f;
    uitest::Mouse mouse (f.grid());

    mouse.move (f.header (4, 50.0f));
    EXPECT_EQ (f.grid().getTooltip(), "Dot: lane on/off, S = solo, L = exclude from the dice. Drag the name: order in the signal path.");
    mouse.move (f.step (4, 3));
    EXPECT_EQ (f.grid().getTooltip(), "Drag paints a block, drag its edge to change the length, drag its middle to move it. "
                                      "Double-click deletes, right-click: chance, condition, join. Alt- or shift-drag erases.");
}

TEST (LaneGrid, BlocksShowChanceConditionSelectionAndThePlayingStep)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("#===....#=......");
        p.lane[0].chance[0] = 50;
        p.lane[0].cond[0] = 10;
        p.lane[1] = lanekit::lane ("#===............");
    });
    f.ui().selLane = 1;
    f.ui().selBlock = 0;
    lanekit::writePlaying (f.p(), 0, 2);
    f.p().engine->paint.activeMask = 1u << 1;

    const auto image = uitest::snapshot (f.grid());
    const int y0 = (int) f.step (0, 0).y, y1 = (int) f.step (1, 0).y;
    const auto lane0 = palette::lane (0), lane1 = palette::lane (1);

    // Chance 50 fades the block to (0.55 + 0.225) x 0.85 of its colour; a full block is at 0.85.
    const auto faded = palette::cell.overlaidWith (lane0.withAlpha ((juce::uint8) juce::roundToInt (0.775f * 0.85f * 255.0f)));
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt ((int) f.step (0, 1).x, y0 + 6), faded));
    const auto full = palette::cell.overlaidWith (lane0.withAlpha ((juce::uint8) juce::roundToInt (0.85f * 255.0f)));
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt ((int) f.step (0, 9).x, y0), full));

    // "50% First" is written in the background colour inside the first block.
    int dark = 0;
    for (int x = (int) f.step (0, 0, 0.0f).x + 4; x < (int) f.step (0, 0, 0.0f).x + 60; ++x)
        dark += image.getPixelAt (x, y0).getBrightness() < 0.2f ? 1 : 0;
    EXPECT_GT (dark, 3);

    // The running block of lane 1 is lit all over while the lane's playing step lies in it, and the
    // selected block has a text-coloured outline.
    const auto lit = palette::cell.overlaidWith (lane1.withAlpha ((juce::uint8) juce::roundToInt (0.85f * 255.0f)))
                         .overlaidWith (palette::text.withAlpha ((juce::uint8) 0x47));
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt ((int) f.step (1, 1).x, y1), lit));
    EXPECT_GT (image.getPixelAt (133, y1).getBrightness(), 0.8f);
    EXPECT_LT (image.getPixelAt (133, y0).getBrightness(), 0.8f);

    // The playing step's marker along the top edge.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt ((int) f.step (0, 2).x, 0), palette::paint));
    EXPECT_FALSE (uitest::closeTo (image.getPixelAt ((int) f.step (0, 5).x, 0), palette::paint));
}

TEST (LaneGrid, LaneStepsAndHostSwitchesRepaintItWhenNothingItWatchesMoved)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.steps = 1;
        p.lane[3].steps = 8;
    });
    uitest::Mouse mouse (f.grid());  // on the desktop, so repaints happen
    lanekit::writePlaying (f.p(), 0, 0);
    f.content().refresh();
    // Lane 3 on row 3; eight columns, the longest lane. A plate: 1 pixel in from its step's sides,
    // 1.5 from the row's top and bottom.
    const float rowH = (float) f.grid().getHeight() / 16.0f;
    const float stepW = ((float) f.grid().getWidth() - 132.0f) / 8.0f;
    const auto plate = [&] (int row, int s)
    {
        return juce::Rectangle<float> (132.0f + (float) s * stepW + 1.0f, (float) row * rowH + 1.5f, stepW - 2.0f, rowH - 3.0f)
            .toNearestInt();
    };
    auto& laneStep = f.p().engine->paint.laneStep[3];
    for (const int s : { 2, 3, 4 })
    {
        uitest::RepaintLog log (f.grid());
        const int before = laneStep;
        laneStep = s;
        f.content().refresh();
        EXPECT_TRUE (log.covers (plate (3, s))) << "lane step " << s;
        EXPECT_TRUE (log.covers (plate (3, before))) << "lane step " << s;
    }

    // The host switches a lane off (automation), with the transport stopped: its whole row dims.
    lanekit::writeStopped (f.p());
    f.content().refresh();
    uitest::RepaintLog log (f.grid());
    f.param ("lane6").setValueNotifyingHost (0.0f);
    f.content().refresh();
    EXPECT_TRUE (log.covers (juce::Rectangle<float> (0.0f, 5.0f * rowH + 1.0f, (float) f.grid().getWidth(), rowH - 2.0f).toNearestInt()));
}

TEST (LaneGrid, ItsCachedLayerFollowsEveryChangeItShows)
{
    lanekit::PaintPage f;
    f.setUp (0, lanekit::makeBusy);
    f.setUp (2, [] (nib::PaintPattern& p) { p.lane[0] = lanekit::lane ("#=#="); });
    auto& grid = f.grid();

    // What the grid shows after each change must be what a grid drawn from scratch shows.
    const auto check = [&] (const char* what, float scale = 1.0f)
    {
        {
            const auto used = uitest::snapshot (grid, scale);
            LaneGrid fresh (f.ui());
            fresh.dragMode = grid.dragMode;
            fresh.nameTo = grid.nameTo;
            fresh.setSize (grid.getWidth(), grid.getHeight());
            const auto expected = uitest::snapshot (fresh, scale);
            int differ = 0;
            for (int y = 0; y < used.getHeight(); ++y)
                for (int x = 0; x < used.getWidth(); ++x)
                    differ += used.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differ, 0) << what << " at " << scale;
        }
    };

    check ("first paint");
    f.store().changePaint (0, [] (nib::PaintPattern& p) { nib::blocks::paintOne (p.lane[5], 13); });
    check ("a painted step");
    f.store().changePaint (0, [] (nib::PaintPattern& p) { p.lane[3].chance[4] = 25; p.lane[3].cond[4] = 2; });
    check ("chance and condition");
    f.ui().selLane = 3;
    f.ui().selBlock = -1;
    check ("selected lane");
    f.ui().selBlock = 4;
    check ("selected block");
    f.p().paintSolo = 1 << 7;
    check ("solo");
    f.param ("lane2").setValueNotifyingHost (0.0f);
    check ("a lane switched off");
    f.store().editBank ("Lock", [] (nib::Bank& b) { b.paintLock = 1u << 12; });
    check ("lock");
    grid.dragMode = LaneGrid::DragMode::laneName;
    grid.nameTo = 9;
    check ("a name drag");
    grid.dragMode = LaneGrid::DragMode::none;
    grid.nameTo = -1;
    f.store().changePaint (0, [] (nib::PaintPattern& p) { std::swap (p.order[0], p.order[15]); p.lane[6].steps = 5; });
    check ("lane order and own length");
    f.store().changePaint (0, [] (nib::PaintPattern& p) { p.rate = 3; p.steps = 27; });
    check ("rate and steps");
    lanekit::writePlaying (f.p(), 0, 5);
    check ("playing");
    f.ui().pattern[1] = 2;
    check ("another pattern");
    grid.setSize (900, 300);
    check ("another size");
    check ("another scale", 0.75f);
    f.ui().selBlock = 6;
    check ("selected block at another scale", 0.75f);
}

TEST (LaneGrid, TheDropLineOfANameDragLiesWhereTheLaneWillLand)
{
    lanekit::PaintPage f;
    uitest::Mouse mouse (f.grid());
    const float rowH = (float) f.grid().getHeight() / 16.0f;

    // Rows of the header column whose pixels carry the line's text colour.
    const auto lineRows = [&]
    {
        std::vector<int> rows;
        const auto image = uitest::snapshot (f.grid());
        for (int y = 0; y < image.getHeight(); ++y)
            if (uitest::closeTo (image.getPixelAt (8, y), juce::Colour (0xffeceff5), 24))
                rows.push_back (y);
        return rows;
    };

    // STUTTER (row 0) dragged onto row 2 lands below STRETCH, between rows 2 and 3; SPACE (row 15)
    // dragged onto row 2 lands above STRETCH, between rows 1 and 2; onto the last row, below it.
    struct Case
    {
        int from, to, landsAfterRow;
    } cases[] { { 0, 2, 2 }, { 15, 2, 1 }, { 3, 15, 15 }, { 5, 0, -1 } };

    for (const auto& k : cases)
    {
        mouse.waitBetweenGestures();
        mouse.move (f.header (k.from, 40.0f));
        mouse.down (f.header (k.from, 40.0f));
        mouse.drag (f.header (k.to, 40.0f));
        const float boundary = (float) (k.landsAfterRow + 1) * rowH;
        const auto rows = lineRows();
        ASSERT_FALSE (rows.empty()) << k.from << " to " << k.to;
        for (const int y : rows)
            EXPECT_NEAR ((float) y + 0.5f, boundary, 3.5f) << k.from << " to " << k.to;

        const int lane = f.pattern().order[(size_t) k.from];
        mouse.up (f.header (k.to, 40.0f));
        EXPECT_EQ (f.pattern().order[(size_t) k.to], lane) << "the lane lands on row " << k.to;
    }
}

TEST (LaneGrid, APressOnTheFirstStepPastALanesOwnLengthIsInert)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p) { p.lane[0].steps = 8; });
    uitest::Mouse mouse (f.grid());
    const auto before = f.pattern();

    // Step 8 is the first of the dark plates: neither a click nor a drag from there paints.
    mouse.click (f.step (0, 8));
    mouse.dragFromTo (f.step (0, 8), f.step (0, 11));
    mouse.keys = juce::ModifierKeys::altModifier;
    mouse.click (f.step (0, 8));
    mouse.keys = {};
    EXPECT_EQ (f.pattern(), before);
    EXPECT_TRUE (f.undoNames().isEmpty());

    // Step 7, the lane's last, paints.
    mouse.click (f.step (0, 7));
    EXPECT_EQ (f.pic (0), ".......#........");
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Paint"));
}

TEST (LaneGrid, ALanesOwnLengthNeverTouchesItsNameNorTheSoloTag)
{
    // Every lane at a two-digit length, among them the widest names (SCRATCH, STRETCH) and the widest
    // numbers, rendered at the smallest, the plain and the largest size. The number's ink is what a
    // length of 0 (no number) takes away; the name's and the tag's ink is what differs from the plate
    // left of the name (x 23). Between each two, at least 3 pixels of the plain size stay clear.
    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        const int clear = (int) (3.0f * scale);
        lanekit::PaintPage f;
        const auto render = [&] (int length)
        {
            f.setUp (0, [length] (nib::PaintPattern& p)
            {
                for (auto& l : p.lane)
                    l.steps = (uint8_t) length;
            });
            return uitest::snapshot (f.grid(), scale);
        };
        const auto bare = render (0);
        const float rowH = (float) f.grid().getHeight() / 16.0f;
        const auto column = [scale] (float x) { return (int) std::floor (x * scale); };

        for (const int length : { 32, 28, 30, 20 })
        {
            const auto numbered = render (length);
            for (int r = 0; r < 16; ++r)
            {
                // The middle half of the row holds the texts.
                const int top = (int) std::ceil (((float) r + 0.25f) * rowH * scale);
                const int bottom = (int) std::floor (((float) r + 0.75f) * rowH * scale);
                int nameRight = -1, numberLeft = 1 << 20, numberRight = -1, tagLeft = 1 << 20;
                for (int y = top; y < bottom; ++y)
                {
                    const auto plate = bare.getPixelAt (column (23.0f), y);
                    for (int x = column (24.0f); x < column (100.0f); ++x)
                    {
                        const bool ink = ! uitest::closeTo (bare.getPixelAt (x, y), plate, 8);
                        if (ink && x < column (86.0f))
                            nameRight = std::max (nameRight, x);
                        if (ink && x >= column (86.0f))
                            tagLeft = std::min (tagLeft, x);
                        if (! uitest::closeTo (numbered.getPixelAt (x, y), bare.getPixelAt (x, y), 8))
                        {
                            numberLeft = std::min (numberLeft, x);
                            numberRight = std::max (numberRight, x);
                        }
                    }
                }

                const auto where = juce::String (nib::laneInfo (r).name) + " " + juce::String (length) + " at "
                                   + juce::String (scale);
                ASSERT_GE (nameRight, 0) << where;
                ASSERT_GE (numberRight, 0) << where;
                EXPECT_GE (numberLeft - nameRight - 1, clear) << where << ": name to " << nameRight << ", number from " << numberLeft;
                EXPECT_GE (tagLeft - numberRight - 1, clear) << where << ": number to " << numberRight << ", tag from " << tagLeft;
            }
        }
    }
}
