/*
 * Checks the pattern bar by driving the open editor with simulated mouse gestures and menu
 * answers, then reading the store, the host parameters, the undo history and rendered pixels. Each
 * test has its own BarFixture, which starts with no undo steps and no modified mark, and most run
 * one body for machine 0 (SLICE) and machine 1 (PAINT). Setup edits go through setSlice and
 * setPaint, which settle afterwards, so the history checked later holds only what the bar did.
 * What the engine plays or has queued is imitated by a written display state, followed by a
 * refresh that brings it to the bar.
 */
#include "ui/Palette.h"
#include "ui/PatternBarKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using bartest::BarFixture;
using R = juce::Rectangle<int>;

namespace
{
    // Machine 0 is SLICE and any other number falls to PAINT, the same split as in
    // BarFixture::bar.
    const juce::String& patternId (int m) { return m == 0 ? nib::id::slicePattern : nib::id::paintPattern; }

    // A pixel of a rendered bar: the top edge of a chip's outline (row 1 lies inside both outline strokes).
    juce::Colour outlinePixel (PatternBar& bar, int chip)
    {
        // Renders anew on each call, so a changed clock shows without a refresh. A chip is 25 px
        // wide and starts at 28 * chip, so + 12 is its middle: chip 5 covers x 140 to 164 and is
        // read at 152. Row 1 lies above the chips, which start at y = 3, so the pixel is never
        // part of the chip itself.
        const auto image = uitest::snapshot (bar);
        return image.getPixelAt (28 * chip + 12, 1);
    }
}

// Pins the layout to exact pixels, then squeezes one bar to see that the sizes stop at zero.
TEST (PatternBar, ChildrenSitWhereTheLayoutPutsThem)
{
    BarFixture f;
    for (int m = 0; m < 2; ++m)
    {
        auto& bar = f.bar (m);
        SCOPED_TRACE (m);
        // An assert, since the child positions below are relative to a bar of this size. Height 34
        // leaves 3 px above and below the 28 px children.
        ASSERT_EQ (bar.getBounds(), R (12, 110, 1256, 34));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (bar.patternChips[i].getBounds(), R (28 * i, 3, 25, 28)) << i;
        // The last chip ends at 28 * 15 + 25 = 445. From here on the gaps are 6 px: 458 + 92 + 6 =
        // 556 and 556 + 64 + 6 = 626.
        EXPECT_EQ (bar.stepsField.getBounds(), R (458, 3, 92, 28));
        EXPECT_EQ (bar.rateChip.getBounds(), R (556, 3, 64, 28));
        EXPECT_EQ (bar.swingField.getBounds(), R (626, 3, 92, 28));
    }

    auto& slice = f.content().sliceBar;
    // The right-hand group is set against the right edge: 1180 + 76 = 1256, the width of the bar,
    // with 6 px between the chips.
    EXPECT_EQ (slice.diceChip.getBounds(), R (1036, 3, 66, 28));
    EXPECT_EQ (slice.editChip.getBounds(), R (1108, 3, 66, 28));
    EXPECT_EQ (slice.freezeChip.getBounds(), R (1180, 3, 76, 28));
    EXPECT_EQ (slice.freezeChip.getParentComponent(), &slice);

    auto& paint = f.content().paintBar;
    // With no FREEZE, DICE and EDIT sit 82 px further right than on SLICE, which is FREEZE's 76 px
    // and its 6 px gap: 1036 + 82 = 1118.
    EXPECT_EQ (paint.diceChip.getBounds(), R (1118, 3, 66, 28));
    EXPECT_EQ (paint.editChip.getBounds(), R (1190, 3, 66, 28));
    EXPECT_EQ (paint.editChip.getRight(), paint.getWidth());
    EXPECT_EQ (paint.freezeChip.getParentComponent(), nullptr) << "no FREEZE on the PAINT bar";
    EXPECT_FALSE (paint.freezeChip.isVisible());

    // Squeezed: every piece gets what is left, nothing negative.
    slice.setSize (300, 4);
    // With a height of 4 the two 3 px margins already take more than there is, so the children
    // must end at height 0 and not at -2.
    for (auto* c : slice.getChildren())
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() == 0);
    // Chip 10 starts at 280, so 20 of the 300 px are left for it. The steps field would start at
    // 458, past the edge, and gets nothing.
    EXPECT_EQ (slice.patternChips[10].getWidth(), 20);
    EXPECT_EQ (slice.stepsField.getWidth(), 0);
    // The size was set on the bar directly, so the content has to lay out its children again to
    // restore it.
    f.content().resized();
}

// Fixed texts are compared whole. The shown values are checked by changing the pattern and reading
// the fields again.
TEST (PatternBar, TextsAndTooltips)
{
    BarFixture f;
    struct Case { int m, chip; const char* tooltip; };
    for (const auto& c : { Case { 0, 0, "Pattern 1  (MIDI C1)" }, Case { 0, 12, "Pattern 13  (MIDI C2)" },
                           Case { 0, 15, "Pattern 16  (MIDI D#2)" }, Case { 1, 0, "Pattern 1  (MIDI C3)" },
                           Case { 1, 6, "Pattern 7  (MIDI F#3)" }, Case { 1, 15, "Pattern 16  (MIDI D#4)" } })
    {
        // The note is the chip index in semitones above C1 for SLICE and C3 for PAINT, so chip 12
        // is an octave up at C2 and chip 15 is D#2. The index counts from 0, the label and the
        // tooltip from 1.
        auto& chip = f.bar (c.m).patternChips[c.chip];
        EXPECT_EQ (chip.getTooltip(), c.tooltip);
        EXPECT_EQ (chip.text, juce::String (c.chip + 1));
        EXPECT_EQ (chip.fontSize, 10.5f);
        EXPECT_EQ (chip.colour, c.m == 0 ? palette::slice : palette::paint);
    }

    for (int m = 0; m < 2; ++m)
    {
        auto& bar = f.bar (m);
        EXPECT_EQ (bar.stepsField.getTooltip(), "Pattern length in steps. Drag or use the mouse wheel.");
        EXPECT_EQ (bar.swingField.getTooltip(), "Delays every second step.");
        EXPECT_EQ (bar.rateChip.getTooltip(), "Length of one step.");
        EXPECT_EQ (bar.diceChip.getTooltip(),
                   "Dice: whole pattern or the selected track, at three strengths. Locked tracks (L) stay as they are.");
        EXPECT_EQ (bar.editChip.getTooltip(), "");
        EXPECT_EQ (bar.stepsField.label, "STEPS");
        EXPECT_EQ (bar.swingField.label, "SWING");
        EXPECT_EQ (bar.diceChip.currentText(), "DICE");
        EXPECT_EQ (bar.editChip.currentText(), "EDIT");
        EXPECT_EQ (bar.rateChip.currentText(), "1/16");
        EXPECT_TRUE (bar.rateChip.dropDown && bar.diceChip.dropDown && bar.editChip.dropDown);
    }
    auto& freeze = f.content().sliceBar.freezeChip;
    EXPECT_EQ (freeze.currentText(), "FREEZE");
    EXPECT_EQ (freeze.colour, palette::paint);
    EXPECT_EQ (freeze.getTooltip(), "Stops the recording: the pattern keeps playing the held pass.");

    // Swing shows rounded half to even; steps and rate follow the shown pattern.
    struct Swing { float stored; const char* shown; };
    // 0.125 is the telling case: it is exact in binary and gives 12.5, which rounding half up
    // would show as 13 %. 13.5 gives 14 either way.
    for (const auto& s : { Swing { 0.125f, "12 %" }, Swing { 0.135f, "14 %" }, Swing { 0.25f, "25 %" }, Swing { 1.0f, "100 %" } })
    {
        f.setSlice (3, [&] (nib::SlicePattern& p) { p.swing = s.stored; });
        // No refresh runs between this and the read below, so the field has to look up the shown
        // pattern itself when it is asked.
        f.content().ui.pattern[0] = 3;
        auto& field = f.content().sliceBar.swingField;
        EXPECT_EQ (field.toText (field.current()), s.shown) << s.stored;
    }
    // The rate is an index from 0 into the list of the rate menu, so 6 is its last entry, 1/32,
    // and the default 4 is 1/16.
    f.setPaint (9, [] (nib::PaintPattern& p) { p.steps = 7; p.rate = 6; });
    f.content().ui.pattern[1] = 9;
    EXPECT_EQ (f.content().paintBar.stepsField.current(), 7);
    EXPECT_EQ (f.content().paintBar.rateChip.currentText(), "1/32");
}

// A chip click has several effects at once: shown pattern, host parameter, engine request and
// after-edit hook. The test checks them together, and also that the other machine gets none of
// them.
TEST (PatternBar, ChoosingAChipShowsThePatternAndAsksTheEngineOnBothMachines)
{
    BarFixture f;
    auto& c = f.content();
    uitest::ParameterLog log (f.p());
    // Declared after the fixture and so destroyed before it. The counter's destructor writes the
    // old hook back into the ui, which must still exist then.
    bartest::EditedCounter edited (c.ui);

    for (int m = 0; m < 2; ++m)
    {
        SCOPED_TRACE (m);
        auto& bar = f.bar (m);
        log.clear();
        edited.count = 0;
        // -1 means that no request is waiting. Cleared before the click, it shows below that a
        // click on machine m leaves the other machine's request alone.
        f.p().patternRequest[1 - m] = -1;
        const int editCount = f.store().editCount.load();

        f.click (m, bar.patternChips[4]);
        EXPECT_EQ (c.ui.pattern[m], 4);
        // The kinds are compared as one string in order, so a repeated or additional event fails
        // as well as a missing one.
        EXPECT_EQ (log.kinds (patternId (m)), "b v e");
        // The parameter carries the index from 0, not the label: the chip that reads 5 sends 4.
        EXPECT_FLOAT_EQ (f.real (patternId (m)), 4.0f);
        EXPECT_EQ (log.kinds (patternId (1 - m)), "");
        EXPECT_EQ (f.p().patternRequest[m].load(), 4);
        EXPECT_EQ (f.p().patternRequest[1 - m].load(), -1);
        // The hook runs exactly once, although nothing in the store changed.
        EXPECT_EQ (edited.count, 1);
        EXPECT_TRUE (f.history().isEmpty()) << "a choice is no edit";
        EXPECT_EQ (f.store().editCount.load(), editCount);

        // Shown at once: the bar's outline and the page watch the new pattern after the hook's refresh.
        EXPECT_EQ (bar.shownPattern, 4);
        EXPECT_EQ (m == 0 ? c.sliceGrid.watched[4] : c.laneGrid.watched[4], 4);
        EXPECT_FALSE (bar.patternChips[4].currentOn()) << "the lit chip is the one the engine plays";

        // The chip of the shown pattern does it all again.
        log.clear();
        // Without this reset the 4 left by the first click would satisfy the check even if the
        // second click asked for nothing.
        f.p().patternRequest[m] = -1;
        f.click (m, bar.patternChips[4]);
        EXPECT_EQ (log.kinds (patternId (m)), "b v e");
        EXPECT_EQ (f.p().patternRequest[m].load(), 4);
    }

    // The audio thread takes both requests in its next block.
    f.p().prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    f.p().processBlock (buffer, midi);
    EXPECT_EQ (f.p().patternRequest[0].load(), -1);
    EXPECT_EQ (f.p().patternRequest[1].load(), -1);
    auto& engine = *f.p().engine;
    EXPECT_TRUE (engine.slice.playPattern.load() == 4 || engine.slice.queuedPattern.load() == 4);
    EXPECT_TRUE (engine.paint.playPattern.load() == 4 || engine.paint.queuedPattern.load() == 4);
    f.p().releaseResources();
}

// Runs the two drag fields through empty gestures, drags, wheel steps and resets, and counts the
// undo steps after each group.
TEST (PatternBar, StepsAndSwingGesturesAreOneUndoStepEach)
{
    BarFixture f;
    for (int m = 0; m < 2; ++m)
    {
        SCOPED_TRACE (m);
        auto& bar = f.bar (m);
        f.settle();
        uitest::Mouse mouse (bar);
        const auto steps = mouse.centreOf (bar.stepsField);
        const auto swing = mouse.centreOf (bar.swingField);
        // Reads the store again on each call and returns copies, so the same expression serves
        // before and after a gesture.
        auto header = [&] { return m == 0 ? std::pair (f.slice (0).steps, f.slice (0).swing)
                                          : std::pair (f.paint (0).steps, f.paint (0).swing); };

        // A press and release without movement, a reset to the value already there and a wheel step
        // beyond the range change nothing: no step, no publication, no modified mark.
        const int editCount = f.store().editCount.load();
        mouse.waitBetweenGestures();
        mouse.down (steps);
        mouse.up (steps);
        // A double click resets the field. Swing is still at its default 0 here, so there is
        // nothing to change.
        mouse.doubleClick (swing);
        EXPECT_TRUE (f.history().isEmpty());
        EXPECT_EQ (f.store().editCount.load(), editCount);
        EXPECT_FALSE (f.dirty());

        // 28 px right at 7 px per step: 16 -> 20.
        mouse.dragFromTo (steps, steps + juce::Point<float> (28.0f, 0.0f));
        EXPECT_EQ (header().first, 20);
        EXPECT_EQ (f.history(), juce::StringArray ({ "Steps" }));
        EXPECT_TRUE (f.dirty());

        // 50 px right at 2 px per step: 0 % -> 25 %, under the same undo name.
        mouse.dragFromTo (swing, swing + juce::Point<float> (50.0f, 0.0f));
        EXPECT_FLOAT_EQ (header().second, 0.25f);
        EXPECT_EQ (bar.swingField.toText (bar.swingField.current()), "25 %");
        // Two entries with the same name: the swing drag must not be merged into the steps drag
        // before it.
        EXPECT_EQ (f.history(), juce::StringArray ({ "Steps", "Steps" }));

        // Each wheel step and each reset is a step of its own.
        mouse.wheel (steps, 1.0f);
        mouse.wheel (steps, 1.0f);
        EXPECT_EQ (header().first, 22);
        mouse.doubleClick (swing);
        EXPECT_EQ (header().second, 0.0f);
        // Two drags, two wheel steps and one reset make five. Wheel steps merged into one gesture
        // would give four.
        EXPECT_EQ (f.history().size(), 5);

        // At the top of the range the wheel changes nothing and leaves no trace.
        f.setSlice (0, [] (nib::SlicePattern& p) { p.steps = 32; });
        f.setPaint (0, [] (nib::PaintPattern& p) { p.steps = 32; });
        // Taken after the two setup edits, which go through the store themselves. They also
        // settled, so the history is empty again.
        const int top = f.store().editCount.load();
        mouse.wheel (steps, 1.0f);
        EXPECT_EQ (header().first, 32);
        EXPECT_TRUE (f.history().isEmpty());
        EXPECT_EQ (f.store().editCount.load(), top);

        f.setSlice (0, [] (nib::SlicePattern& p) { p = {}; });
        // Both machines go back to the default because the pass for SLICE also set PAINT to 32
        // steps, while the next pass expects to start from 16 steps and no swing.
        f.setPaint (0, [] (nib::PaintPattern& p) { nib::resetPattern (p); });
    }
}

// The pattern is fixed at the press: later moves must not look up the shown pattern again.
TEST (PatternBar, AFieldDragEditsThePatternItBeganOn)
{
    // The refresh may show another pattern mid-drag when the engine switches; the drag stays on its own.
    BarFixture f;
    auto& bar = f.bar (0);
    uitest::Mouse mouse (bar);
    const auto from = mouse.centreOf (bar.stepsField);

    mouse.waitBetweenGestures();
    mouse.move (from);
    mouse.down (from);
    mouse.drag (from + juce::Point<float> (14.0f, 0.0f));
    // Set while the button is still down, after 14 px or two steps have reached pattern 0. A drag
    // that followed the shown pattern would put its second half on pattern 6.
    f.content().ui.pattern[0] = 6;
    mouse.drag (from + juce::Point<float> (28.0f, 0.0f));
    mouse.up (from + juce::Point<float> (28.0f, 0.0f));

    // The distance counts from the press, so 28 px give 16 + 4 = 20 and not 18 + 4.
    EXPECT_EQ (f.slice (0).steps, 20);
    EXPECT_EQ (f.slice (6).steps, 16);
    EXPECT_EQ (f.history(), juce::StringArray ({ "Steps" }));
    f.p().undoManager.undo();
    // One undo goes straight back to 16, not to the 18 of the first move, so both moves belong to
    // one step.
    EXPECT_EQ (f.slice (0).steps, 16);
}

// Covers the four ways a rate menu can end: dismissed, answered with the same rate, answered after
// the shown pattern changed, and opened again to see the new tick.
TEST (PatternBar, RateMenuTicksTheRateAndStoresTheChoiceOnItsPattern)
{
    BarFixture f;
    for (int m = 0; m < 2; ++m)
    {
        SCOPED_TRACE (m);
        auto& bar = f.bar (m);
        auto rateOf = [&] (int i) { return m == 0 ? f.slice (i).rate : f.paint (i).rate; };
        f.content().ui.pattern[m] = 2;

        f.click (m, bar.rateChip);
        auto& menu = f.menus.last();
        EXPECT_EQ (menu.texts(), juce::StringArray ({ "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32" }));
        EXPECT_EQ (menu.target, &bar.rateChip);
        // The menu is at least as wide as its chip, which the layout makes 64 px.
        EXPECT_EQ (menu.minimumWidth, 64);
        for (const auto& item : menu.items)
            EXPECT_EQ (item.ticked, item.text == "1/16") << item.text;

        // Dismissed: nothing. The same rate again: nothing at all.
        f.menus.dismiss();
        f.click (m, bar.rateChip);
        // Item ids count from 1, since JUCE keeps 0 for a menu closed without a choice. Id 5 is
        // therefore 1/16, stored as rate 4, the rate the pattern already has.
        f.menus.choose (5);
        const int editCount = f.store().editCount.load();
        EXPECT_TRUE (f.history().isEmpty());
        EXPECT_FALSE (f.dirty());

        // Opened on pattern 2, answered after the shown pattern moved to 7: pattern 2 gets it.
        f.click (m, bar.rateChip);
        f.content().ui.pattern[m] = 7;
        f.menus.choose (f.menus.last().find ("1/8T")->id);
        // The fourth item has id 4 and is stored as 3. Pattern 7, shown when the answer came,
        // keeps its default 4.
        EXPECT_EQ (rateOf (2), 3);
        EXPECT_EQ (rateOf (7), 4);
        EXPECT_EQ (f.history(), juce::StringArray ({ "Rate" }));
        EXPECT_NE (f.store().editCount.load(), editCount);

        f.content().ui.pattern[m] = 2;
        EXPECT_EQ (bar.rateChip.currentText(), "1/8T");
        f.click (m, bar.rateChip);
        EXPECT_TRUE (f.menus.last().find ("1/8T")->ticked);
        f.menus.dismiss();
        // Empties the history, which holds a "Rate" step, because the next pass expects none after
        // its first two menus.
        f.settle();
    }
}

// FREEZE is host state and not pattern data, so the click must reach the parameter without making
// an undo step.
TEST (PatternBar, FreezeSwitchesItsHostParameter)
{
    BarFixture f;
    auto& bar = f.bar (0);
    uitest::ParameterLog log (f.p());
    EXPECT_FALSE (bar.freezeChip.currentOn());
    f.click (0, bar.freezeChip);
    EXPECT_EQ (log.kinds (nib::id::freeze), "b v e");
    EXPECT_TRUE (bar.freezeChip.currentOn());
    EXPECT_TRUE (f.history().isEmpty());
}

// Reads single pixels to tell the two outlines apart: the shown pattern's in the text colour, the
// queued one's in the machine's colour. The clock is replaced, so the blinking can be checked at
// exact times.
TEST (PatternBar, OutlinesMarkTheShownPatternAndBlinkOnTheQueuedOne)
{
    BarFixture f;
    for (int m = 0; m < 2; ++m)
    {
        SCOPED_TRACE (m);
        auto& bar = f.bar (m);
        const auto machineColour = m == 0 ? palette::slice : palette::paint;
        juce::uint32 now = 0;
        // The lambda refers to the local now, which ends with this pass while the bar lives on.
        // That is why the real clock is put back at the end of the loop body.
        bar.clock = [&now] { return now; };

        // Pattern 1's chip sits at the bar's edge: its outline keeps a left side all the same.
        f.content().ui.pattern[m] = 0;
        f.content().refresh();
        // Chip 0 starts at x = 0, so an outline drawn outside its left edge would fall off the
        // bar. Row 17 is half way down the chip: 3 + 14.
        EXPECT_TRUE (uitest::closeTo (uitest::snapshot (bar).getPixelAt (0, 17), palette::text, 40));

        uitest::DisplayState d;
        (m == 0 ? d.slicePattern : d.paintPattern) = 2;
        uitest::writeDisplay (*f.p().engine, d);
        f.content().refresh();
        EXPECT_EQ (bar.shownPattern, 2);
        EXPECT_TRUE (bar.patternChips[2].currentOn());
        EXPECT_TRUE (uitest::closeTo (outlinePixel (bar, 2), palette::text, 40));
        EXPECT_EQ (outlinePixel (bar, 5).getAlpha(), 0) << "the bar fills no background";

        // Pattern 5 queued: the refresh shows it; its outline shows in the even 250 ms windows only.
        (m == 0 ? d.sliceQueued : d.paintQueued) = 5;
        uitest::writeDisplay (*f.p().engine, d);
        f.content().refresh();
        EXPECT_EQ (bar.shownQueued, 5);
        // The window number is the time divided by 250, rounded down: 0 and 249 give 0, 500 gives
        // 2, 1000 gives 4. The times of the next loop give 1, 1 and 3, the odd ones. Pattern 5 is
        // both shown and queued here, so its outline changes colour instead of vanishing.
        for (const juce::uint32 t : { 0u, 249u, 500u, 1000u })
        {
            now = t;
            EXPECT_TRUE (uitest::closeTo (outlinePixel (bar, 5), machineColour, 40)) << t;
        }
        for (const juce::uint32 t : { 250u, 499u, 750u })
        {
            now = t;
            EXPECT_TRUE (uitest::closeTo (outlinePixel (bar, 5), palette::text, 40)) << t << ": the shown outline only";
        }

        // The user shows pattern 9 while 5 stays queued; then the queue ends: the refresh sees both.
        f.click (m, bar.patternChips[9]);
        EXPECT_EQ (bar.shownPattern, 9);
        // The loop above left the clock at 750, an odd window in which the queued outline would be
        // missing.
        now = 0;
        EXPECT_TRUE (uitest::closeTo (outlinePixel (bar, 9), palette::text, 40));
        EXPECT_TRUE (uitest::closeTo (outlinePixel (bar, 5), machineColour, 40));
        (m == 0 ? d.sliceQueued : d.paintQueued) = -1;
        uitest::writeDisplay (*f.p().engine, d);
        f.content().refresh();
        EXPECT_EQ (bar.shownQueued, -1);
        // Chip 5 is now neither shown nor queued, so its outline pixel must be fully transparent
        // again.
        EXPECT_EQ (outlinePixel (bar, 5).getAlpha(), 0);

        bar.clock = [] { return juce::Time::getMillisecondCounter(); };
    }
}

TEST (PatternBar, SnapshotsAtEveryScaleStoppedAndPlaying)
{
    // For a person to look at: the bar with the page's background, a lit, a shown and a queued chip.
    BarFixture f;
    auto& c = f.content();
    // Keeps the editor's own scale at 1, so the image size below depends only on the scale given
    // to the snapshot.
    f.p().uiScale = 1.0f;
    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        for (const bool playing : { false, true })
        {
            uitest::DisplayState d;
            d.slicePattern = 2;
            if (playing)
            {
                d.paintPattern = 11;
                d.sliceStep = 3;
                d.paintStep = 3;
                d.sliceQueued = 6;
                d.paintQueued = 15;
            }
            uitest::writeDisplay (*f.p().engine, d);
            // Patterns 6 and 15 are the ones queued while playing. The refresh shows a queued
            // pattern, so the playing images carry these values in their fields instead of the
            // defaults.
            f.setSlice (6, [] (nib::SlicePattern& p) { p.steps = 24; p.rate = 5; p.swing = 0.33f; });
            f.setPaint (15, [] (nib::PaintPattern& p) { p.steps = 9; p.rate = 1; p.swing = 0.5f; });
            for (int m = 0; m < 2; ++m)
            {
                auto& bar = f.bar (m);
                // Time 0 lies in an even window, so a queued outline is in every playing image,
                // whenever the test runs.
                bar.clock = [] { return 0u; };
                c.refresh();
                // A click toggles, so it is sent only when the parameter differs from the wanted
                // state. The playing pass leaves FREEZE on, and the stopped pass of the next scale
                // has to switch it off again.
                if (m == 0 && playing != (f.real (nib::id::freeze) > 0.5f))
                    f.click (0, bar.freezeChip);
                const auto area = bar.getBounds().expanded (0, 4);
                const auto image = c.createComponentSnapshot (area, true, scale);
                // The 4 px are added above and below only, so the width stays 1256: 942 px at 0.75
                // and 1884 px at 1.5.
                EXPECT_EQ (image.getWidth(), juce::roundToInt (area.getWidth() * scale));
                uitest::savePng (image, juce::String ("patternbar-") + (m == 0 ? "slice-" : "paint-")
                                            + juce::String (juce::roundToInt (scale * 100)) + (playing ? "-playing" : "-stopped"));
                bar.clock = [] { return juce::Time::getMillisecondCounter(); };
            }
        }
    }
}
