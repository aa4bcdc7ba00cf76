/*
 * Tests the SLICE page's stage order strip and wave strip through the real editor: synthetic mouse
 * drags go in, and the tests read back the pattern, the undo list and single pixels of a snapshot.
 * Sample points are worked out by hand from the strips' layout, so a change of size, margin or bar
 * spacing in a strip has to be followed here. Wave writes peaks straight into the engine and
 * measures bars by pixel coverage, while the play position goes in through uitest::writeDisplay.
 * State must be set before a snapshot is taken, because an image doesn't follow later changes.
 */
#include "SlicePageKit.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using uitest::Mouse;

namespace
{
    // Joins the stage names from slot 0 onwards, so a whole order can be compared as one string.
    juce::String orderText (const nib::SlicePattern& p)
    {
        juce::StringArray names;
        for (const auto s : p.order)
            names.add (nib::sliceStageName (s));
        return names.joinIntoString (", ");
    }

    // Strip slots are 296 / 5 = 59.2 wide.
    float slotX (float slot) { return slot * 59.2f; }
}

TEST (StageOrder, DraggingAStageMovesItAndIsOneUndoStep)
{
    struct Case
    {
        // Where the drag starts and ends, in slot widths: the whole part is the slot, the fraction
        // the place inside it. 1.5 is the middle of slot 1, at x 88.8.
        float from, to;
        // The stage is taken out first and then put in at the target slot: 1.5 to 3.5 lifts SHAPE
        // out of slot 1, FILTER and FX A close up, and SHAPE lands in slot 3.
        const char* order;
        // False where the drop leaves the order as it was; then no undo step may appear either.
        bool edited;
    } cases[] {
        { 1.5f, 3.5f, "TIME, FILTER, FX A, SHAPE, FX B", true },
        { 3.5f, 0.5f, "FX A, TIME, SHAPE, FILTER, FX B", true },
        { 2.2f, 2.8f, "TIME, SHAPE, FILTER, FX A, FX B", false },   // released on its own slot
        { 2.5f, -3.0f, "FILTER, TIME, SHAPE, FX A, FX B", true },   // left of the strip: slot 0
        { 0.5f, 9.0f, "SHAPE, FILTER, FX A, FX B, TIME", true },    // right of it: slot 4
    };

    for (const auto& c : cases)
    {
        // A new page for each case, so each drag starts from TIME, SHAPE, FILTER, FX A, FX B and
        // an empty undo list.
        slicekit::SlicePage f;
        Mouse mouse (f.c().stageOrder);
        mouse.dragFromTo ({ slotX (c.from), 14 }, { slotX (c.to), 14 });
        EXPECT_EQ (orderText (f.pattern()), c.order) << c.from << " to " << c.to;
        EXPECT_EQ (f.undoNames(), c.edited ? juce::StringArray ("Stage order") : juce::StringArray()) << c.from << " to " << c.to;
        // Both markers must be back at -1 after the release, even when the drop changed nothing.
        EXPECT_EQ (f.c().stageOrder.dragFrom, -1);
        EXPECT_EQ (f.c().stageOrder.dragTo, -1);
    }
}

TEST (StageOrder, TheHeldSlotWearsItsStageColourAndTheTargetTheBrightCell)
{
    slicekit::SlicePage f;
    // Slot 0 holds stage 4 in this order, so a strip that took its colour from the slot number
    // would fail the check on the held slot.
    f.set (3, [] (nib::SlicePattern& p) { p.order = { 4, 3, 2, 1, 0 }; });
    f.c().ui.pattern[0] = 3;
    auto& strip = f.c().stageOrder;
    Mouse mouse (strip);

    // Takes a new snapshot at each call, so it shows the strip at that moment. For slot 2 the
    // sample is at x 118 + 6 = 124.
    const auto fillAt = [&] (int slot) { return uitest::snapshot (strip).getPixelAt ((int) slotX ((float) slot) + 6, 6); };

    EXPECT_TRUE (uitest::closeTo (fillAt (0), palette::cell));
    mouse.down ({ slotX (0.5f), 14 });
    // Slot 0 holds FX B in pattern 3: the FX B track colour at alpha 0x59.
    EXPECT_TRUE (uitest::closeTo (fillAt (0), palette::track (5).withAlpha ((juce::uint8) 0x59), 4)) << fillAt (0).toDisplayString (true);
    mouse.drag ({ slotX (2.5f), 14 });
    EXPECT_TRUE (uitest::closeTo (fillAt (2), palette::stageDropAt));
    mouse.up ({ slotX (2.5f), 14 });
    // FX B went from slot 0 to slot 2, so FX A and FILTER each moved one slot to the left.
    EXPECT_EQ (orderText (f.pattern (3)), "FX A, FILTER, FX B, SHAPE, TIME");
    EXPECT_TRUE (uitest::closeTo (fillAt (0), palette::cell));
    EXPECT_TRUE (uitest::closeTo (fillAt (2), palette::cell));
    EXPECT_EQ (strip.getTooltip(), "Order of the stages in the signal path. Drag to move.");
}

//==============================================================================
namespace
{
    // The page with direct access to the peaks the wave strip draws: no audio has to run, so a
    // test can choose exact bar heights.
    struct Wave : slicekit::SlicePage
    {
        nib::SliceMachine& slice() { return p().engine->slice; }

        // Every bin of the step gets the same level, so it doesn't matter which of its bars a test
        // measures.
        void peaks (int step, float level)
        {
            for (auto& bin : slice().stepPeaks[step])
                bin = level;
        }

        juce::Image render() { return uitest::snapshot (c().waveStrip); }

        // How many pixels of column x between the strip's top and bottom margin are covered by a
        // bar of `colour` over `ground` (partial pixels count by their share).
        static float coverage (const juce::Image& image, int x, juce::Colour colour, juce::Colour ground = palette::panelDeep)
        {
            // A translucent colour is blended first, because the picture holds the blend. Only red
            // is compared, so `colour` must change the red of the ground, or `full` is 0 and the
            // division means nothing.
            const auto over = ground.overlaidWith (colour);
            const float full = (float) over.getRed() - (float) ground.getRed();
            float sum = 0.0f;
            // Leaving out 4 rows at each end of a strip 58 high keeps 50, so a bar of full height
            // counts 50.
            for (int y = 4; y < image.getHeight() - 4; ++y)
                sum += ((float) image.getPixelAt (x, y).getRed() - (float) ground.getRed()) / full;
            return sum;
        }
    };

    // The strip is 1256 x 58: steps from x 132 over 1120 pixels, bars in 4 .. 54 around the middle.
    constexpr float kX0 = 132.0f, kGrid = 1120.0f;
}

TEST (WaveStrip, BarsGrowFromTheMiddleOnASquareRootScale)
{
    Wave f;
    // The square root of 0.25 is 0.5, so this bar covers half of the 50 rows, 25 pixels. A linear
    // scale would give 12.5.
    f.peaks (2, 0.25f);
    f.peaks (3, 4.0f);   // above full scale: held at full height
    const auto image = f.render();
    const auto quiet = palette::slice.withAlpha ((juce::uint8) 0x8c);

    // Bin 3 of a step: x = step start + 3 * 70 / 8 + 0.5, 7.75 wide; its middle column is flat.
    const auto column = [] (int step) { return (int) (kX0 + (float) step * 70.0f + 3.0f * 8.75f + 4.0f); };
    EXPECT_NEAR (Wave::coverage (image, column (0), quiet), 1.0f, 0.1f) << "silence draws one pixel";
    EXPECT_NEAR (Wave::coverage (image, column (2), quiet), 25.0f, 0.6f) << "0.25 reaches half of the half height";
    EXPECT_NEAR (Wave::coverage (image, column (3), quiet), 50.0f, 1.0f);

    // Separators between steps; nothing lit and no replay line while stopped.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt ((int) kX0 + 70, 10), palette::border));
    // y 10 is well above the one-pixel bars of a silent step, so the bare ground shows here.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt ((int) kX0 + 35, 10), palette::panelDeep));
}

TEST (WaveStrip, PlayingStepReplayLineAndFrozenFollowTheShownPattern)
{
    Wave f;
    f.setReal (nib::id::freeze, 1.0f);
    uitest::DisplayState d;
    d.sliceStep = 5;
    d.loopPos = 3.5f;
    uitest::writeDisplay (*f.p().engine, d);

    auto image = f.render();
    // x 517, in the middle of step 5. The step is silent, so y 10 shows only its tint, and 30
    // pixels to the left, x 487 runs through its bar 0 (482.5 to 490.25).
    const int lit = (int) kX0 + 5 * 70 + 35;
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (lit, 10), palette::panelDeep.overlaidWith (palette::slice.withAlpha ((juce::uint8) 0x1f))));
    const auto loud = palette::slice.withAlpha ((juce::uint8) 0xf2);
    // The ground is read from the picture at y 5 because the lit step is tinted. Against the
    // default ground, the tint of each row would add to the sum.
    EXPECT_NEAR (Wave::coverage (image, lit - 30, loud, image.getPixelAt (lit - 30, 5)), 1.0f, 0.1f) << "the lit step's bars are brighter";


    // Replay line of 2 pixels at 132 + 3.5 * 70 - 1.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (376, 10), palette::paint));
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (377, 10), palette::paint));

    // The wide tolerance of 40 also counts pixels that are only nearly the paint colour, such as
    // the softened edges of letters.
    const auto paintPixelsIn = [] (const juce::Image& im, juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += uitest::closeTo (im.getPixelAt (x, y), palette::paint, 40) ? 1 : 0;
        return n;
    };
    // The column of the last step, from 132 + 15 * 70 = 1182. It lies clear of the replay line at
    // 376, which has the same colour and would be counted too.
    const juce::Rectangle<int> frozenArea (1182, 4, 70, 50);
    EXPECT_GT (paintPixelsIn (image, frozenArea), 20) << "FROZEN while freeze is on";

    // Another pattern shown: no lit step, no line; FROZEN still, and the bars stay.
    f.c().ui.pattern[0] = 2;
    image = f.render();
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (lit, 10), palette::panelDeep));
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (376, 10), palette::panelDeep));
    EXPECT_NEAR (Wave::coverage (image, lit - 30, palette::slice.withAlpha ((juce::uint8) 0x8c)), 1.0f, 0.1f);

    f.setReal (nib::id::freeze, 0.0f);
    // Rendered again, since `image` still holds the picture from when freeze was on.
    EXPECT_EQ (paintPixelsIn (f.render(), frozenArea), 0);
}

TEST (WaveStrip, AOneStepPatternSpreadsItsEightBarsOverTheWholeWidth)
{
    Wave f;
    // With a single step, each of the eight bars gets 1120 / 8 = 140 pixels.
    f.set (0, [] (nib::SlicePattern& p) { p.steps = 1; });
    f.peaks (0, 1.0f);
    const auto image = f.render();
    const auto quiet = palette::slice.withAlpha ((juce::uint8) 0x8c);
    for (int b = 0; b < 8; ++b)
    {
        const float left = kX0 + (float) b * kGrid / 8.0f;
        // Offset 70 is the middle of the bar and 137 is just inside its right end at 0.5 + 139 =
        // 139.5, so a bar that is too narrow fails the second check.
        EXPECT_NEAR (Wave::coverage (image, (int) left + 70, quiet), 50.0f, 1.0f) << "bar " << b;
        EXPECT_NEAR (Wave::coverage (image, (int) left + 137, quiet), 50.0f, 1.0f) << "bar " << b << " is 139 wide";
    }
}
