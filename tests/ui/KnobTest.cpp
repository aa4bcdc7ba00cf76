/*
 * Tests the knob without a plugin or an editor: a small bench component holds it, and the knob's
 * callbacks read and write a plain float. Simulated mouse input goes through the bench to the
 * knob, and the counters show which gestures and stores came out. The drawing tests set the value
 * directly, render a snapshot and look at the pixels or at needsRepaint(), which depends on what
 * was painted last.
 */
#include "ui/Knob.h"
#include "ui/Palette.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using uitest::Mouse;

namespace
{
// A knob over a plain float, with its gestures counted, inside a parent that records what the
// knob hands on.
struct KnobBench : juce::Component
{
    Knob knob;
    float value = 0.5f;
    // sets counts setter calls, so it tells a suppressed store from one that wrote the same value
    // again.
    int begins = 0, ends = 0, sets = 0;
    // Press positions in the bench's coordinates. JUCE sends a press to the component under the
    // mouse, so a press on the knob shows up here when the knob passes it on.
    std::vector<juce::Point<int>> parentDowns;

    KnobBench()
    {
        setSize (200, 200);
        knob.setBounds (50, 50, 66, 76);
        knob.label = "TEST";
        knob.getValue = [this] { return value; };
        knob.setValue = [this] (float v) { value = v; ++sets; };
        knob.beginGesture = [this] { ++begins; };
        knob.endGesture = [this] { ++ends; };
        addAndMakeVisible (knob);
    }

    void mouseDown (const juce::MouseEvent& e) override { parentDowns.push_back (e.getPosition()); }
};
}

TEST (Knob, ApplySnapsSteppedValuesToTheCentreOfTheirBin)
{
    KnobBench b;
    b.knob.steps = 4;
    b.knob.apply (0.3f);
    EXPECT_FLOAT_EQ (b.value, 0.375f);
    b.knob.apply (1.0f);
    EXPECT_FLOAT_EQ (b.value, 0.875f);

    // Continuous: clamped, and the setter only hears real changes.
    b.knob.steps = 0;
    b.knob.apply (7.0f);
    EXPECT_FLOAT_EQ (b.value, 1.0f);
    const int sets = b.sets;
    b.knob.apply (1.0f);
    EXPECT_EQ (b.sets, sets);
}

// A drag of 100 pixels moves the value by 0.55, or by 0.08 with shift held.
TEST (Knob, DragUpRaisesByTheDragRateAndShiftMakesItFine)
{
    KnobBench b;
    Mouse mouse (b);
    const auto c = mouse.centreOf (b.knob);

    b.value = 0.2f;
    mouse.dragFromTo (c, c - juce::Point<float> (0, 100));
    EXPECT_NEAR (b.value, 0.2f + 0.55f, 1e-4);
    EXPECT_EQ (b.begins, 1);
    EXPECT_EQ (b.ends, 1);

    b.value = 0.2f;
    mouse.keys = juce::ModifierKeys::shiftModifier;
    mouse.dragFromTo (c, c - juce::Point<float> (0, 100));
    EXPECT_NEAR (b.value, 0.2f + 0.08f, 1e-4);

    // The value stops at the ends of the range.
    mouse.keys = {};
    // 300 pixels up would add 1.65 and 400 down would take off 2.2, so both drags overrun the
    // range.
    mouse.dragFromTo (c, c - juce::Point<float> (0, 300));
    EXPECT_FLOAT_EQ (b.value, 1.0f);
    mouse.dragFromTo (c, c + juce::Point<float> (0, 400));
    EXPECT_FLOAT_EQ (b.value, 0.0f);
}

TEST (Knob, WheelStepsAStepOrAFifth)
{
    KnobBench b;
    Mouse mouse (b);
    const auto c = mouse.centreOf (b.knob);

    b.knob.steps = 4;
    b.value = 0.875f;
    const int sets = b.sets;
    // 0.875 is the centre of the top bin. The wheel there opens and closes a gesture without
    // calling the setter, which is why two wheel moves count two gestures below.
    mouse.wheel (c, 1.0f);
    EXPECT_FLOAT_EQ (b.value, 0.875f);
    EXPECT_EQ (b.sets, sets) << "unchanged at the top step: nothing stored";
    mouse.wheel (c, -1.0f);
    // One notch down is one bin: 0.875 - 0.25 = 0.625.
    EXPECT_FLOAT_EQ (b.value, 0.625f);
    EXPECT_EQ (b.begins, 2);
    EXPECT_EQ (b.ends, 2);

    b.knob.steps = 0;
    b.value = 0.5f;
    // Without steps a full notch is worth 0.2, so half a notch adds 0.1.
    mouse.wheel (c, 0.5f);
    EXPECT_NEAR (b.value, 0.6f, 1e-5);
    // A mostly horizontal wheel counts negated.
    mouse.wheel (c, 0.0f, 0.5f);
    EXPECT_NEAR (b.value, 0.5f, 1e-5);
}

TEST (Knob, DoubleClickResetsToTheDefaultInsideOneGesture)
{
    KnobBench b;
    Mouse mouse (b);
    b.knob.defaultValue = 0.25f;
    b.value = 0.8f;
    mouse.doubleClick (mouse.centreOf (b.knob));
    EXPECT_FLOAT_EQ (b.value, 0.25f);
    // Two presses (each a gesture without movement) and the reset.
    EXPECT_EQ (b.begins, 3);
    EXPECT_EQ (b.ends, 3);
    // The single store shows that the presses themselves wrote nothing.
    EXPECT_EQ (b.sets, 1);
}

TEST (Knob, RightClickNeverMovesTheKnobAndReachesTheParentAtTheSamePoint)
{
    KnobBench b;
    Mouse mouse (b);
    const auto c = mouse.centreOf (b.knob);

    mouse.waitBetweenGestures();
    mouse.down (c, juce::ModifierKeys::rightButtonModifier);
    mouse.drag (c - juce::Point<float> (0, 60));
    mouse.up (c - juce::Point<float> (0, 60));
    EXPECT_FLOAT_EQ (b.value, 0.5f);
    EXPECT_EQ (b.begins, 0);
    ASSERT_EQ (b.parentDowns.size(), 1u);
    // c is in the bench's coordinates, so the position must arrive converted from the knob's own.
    EXPECT_EQ (b.parentDowns[0], c.toInt());

    // Control with the left button is a pop-up click too.
    mouse.keys = juce::ModifierKeys::ctrlModifier;
    mouse.click (c);
    EXPECT_EQ (b.parentDowns.size(), 2u);
    EXPECT_EQ (b.begins, 0);
}

TEST (Knob, WithoutALabelItDrawsNothingAndIgnoresTheMouse)
{
    KnobBench b;
    Mouse mouse (b);
    b.knob.label = {};
    const auto c = mouse.centreOf (b.knob);
    mouse.dragFromTo (c, c - juce::Point<float> (0, 50));
    mouse.doubleClick (c);
    mouse.wheel (c, 1.0f);
    EXPECT_FLOAT_EQ (b.value, 0.5f);
    EXPECT_EQ (b.begins, 0);

    b.knob.setBounds (0, 0, 66, 76);
    const auto image = uitest::snapshot (b.knob);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

// needsRepaint() compares the present state with what the last paint recorded, so a snapshot sets
// a new baseline for the change that follows it.
TEST (Knob, RepaintRuleFollowsValueModulationAndLabel)
{
    KnobBench b;
    auto image = uitest::snapshot (b.knob);  // paints: records what was drawn
    EXPECT_FLOAT_EQ (b.knob.lastValue, 0.5f);
    EXPECT_FALSE (b.knob.needsRepaint());

    b.value = 0.51f;
    EXPECT_TRUE (b.knob.needsRepaint());
    image = uitest::snapshot (b.knob);

    float mod = 0.3f;
    b.knob.getMod = [&] { return mod; };
    EXPECT_TRUE (b.knob.needsRepaint());
    image = uitest::snapshot (b.knob);
    mod = 0.3015f;
    EXPECT_FALSE (b.knob.needsRepaint()) << "a move of 0.0015 is below the 0.002 threshold";
    // Still measured from the painted 0.3, since no paint came between: 0.003 is over the
    // threshold.
    mod = 0.303f;
    EXPECT_TRUE (b.knob.needsRepaint());

    // Takes the modulation change into the baseline, so the label is the sole difference left.
    image = uitest::snapshot (b.knob);
    b.knob.label = "OTHER";
    EXPECT_TRUE (b.knob.needsRepaint());
}

TEST (Knob, ArcAndModulationDotDrawWhereTheValuesSay)
{
    // Dial geometry of a 66 x 76 knob: caption 13, text 14, dial 49 high, centre (33, 37.5), R 22.5.
    KnobBench b;
    b.knob.setBounds (0, 0, 66, 76);
    b.knob.colour = juce::Colour (0xff00ff00);
    // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y.
    const auto arcAt = [] (float angle) { return juce::Point<int> ((int) std::round (33.0f + 22.5f * std::sin (angle)),
                                                                   (int) std::round (37.5f - 22.5f * std::cos (angle))); };
    // The knob's colour is pure green, so high green with low red marks the lit arc.
    const auto isArc = [&] (const juce::Image& img, float angle)
    {
        const auto p = arcAt (angle);
        return img.getPixelAt (p.x, p.y).getGreen() > 200 && img.getPixelAt (p.x, p.y).getRed() < 80;
    };

    // A plain knob at 0.75 lights the arc from its start to 3/4 of the sweep, not beyond.
    b.value = 0.75f;
    auto img = uitest::snapshot (b.knob);
    EXPECT_TRUE (isArc (img, Knob::kArcStart + 0.1f * Knob::kArcSweep));
    EXPECT_TRUE (isArc (img, Knob::kArcStart + 0.7f * Knob::kArcSweep));
    EXPECT_FALSE (isArc (img, Knob::kArcStart + 0.9f * Knob::kArcSweep));

    // A bipolar knob at 0.5 draws no arc; at 0.75 from twelve o'clock to the value only.
    b.knob.bipolar = true;
    b.value = 0.5f;
    img = uitest::snapshot (b.knob);
    EXPECT_FALSE (isArc (img, Knob::kArcStart + 0.45f * Knob::kArcSweep));
    EXPECT_FALSE (isArc (img, Knob::kArcStart + 0.55f * Knob::kArcSweep));
    b.value = 0.75f;
    img = uitest::snapshot (b.knob);
    // Twelve o'clock is at half the sweep: 0.3 lies before it and stays dark, while 0.65 lies
    // between it and 0.75 and is lit.
    EXPECT_FALSE (isArc (img, Knob::kArcStart + 0.3f * Knob::kArcSweep));
    EXPECT_TRUE (isArc (img, Knob::kArcStart + 0.65f * Knob::kArcSweep));

    // A plain knob at 0 draws none.
    b.knob.bipolar = false;
    b.value = 0.0f;
    img = uitest::snapshot (b.knob);
    EXPECT_FALSE (isArc (img, Knob::kArcStart + 0.02f * Knob::kArcSweep));

    // The modulation dot: drawn on the track at the modulated position, not when within 0.004.
    b.value = 0.2f;
    float mod = 0.8f;
    b.knob.getMod = [&] { return mod; };
    img = uitest::snapshot (b.knob);
    auto dot = arcAt (Knob::kArcStart + 0.8f * Knob::kArcSweep);
    EXPECT_EQ (img.getPixelAt (dot.x, dot.y).getARGB(), palette::text.getARGB());
    // 0.203 is 0.003 from the value and so within the limit that hides the dot.
    mod = 0.203f;
    img = uitest::snapshot (b.knob);
    dot = arcAt (Knob::kArcStart + 0.203f * Knob::kArcSweep);
    EXPECT_NE (img.getPixelAt (dot.x, dot.y).getARGB(), palette::text.getARGB());
}
