/*
 * Calls the editor's refresh by hand and checks the state its panels keep afterwards, not their
 * pixels. Each test opens an editor fixture, puts values where the processor and engine publish
 * them or changes the store or the selection, then refreshes and reads the panels' fields. A
 * refresh reacts to differences from what the one before it saw, so the order of writes and
 * refreshes inside a test is part of what it checks.
 */
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

TEST (Refresh, MeterHoldsAPeakForFortyRefreshesThenLetsItFall)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& m = c.meter;

    f.p().outPeak[0] = 1.0f;
    f.p().outPeak[1] = 0.5f;
    c.refresh();
    EXPECT_FLOAT_EQ (m.level[0], 1.0f);
    EXPECT_FLOAT_EQ (m.peak[0], 1.0f);
    EXPECT_EQ (m.peakHold[0], 40);
    EXPECT_EQ (f.p().outPeak[0].load(), 0.0f) << "each peak reaches the meter once";

    // The refresh that took the peak counts as the first of the forty, so 39 more leave it whole
    // and the next one multiplies it by 0.93.
    for (int i = 1; i <= 39; ++i)
    {
        c.refresh();
        ASSERT_FLOAT_EQ (m.peak[0], 1.0f) << "refresh " << i;
    }
    // The level has no hold: it shrinks by 0.86 at each of the 39 refreshes, to about 0.0028.
    // Repeated float products round differently from pow, hence the margin.
    EXPECT_NEAR (m.level[0], std::pow (0.86f, 39.0f), 1e-5);
    c.refresh();
    EXPECT_FLOAT_EQ (m.peak[0], 0.93f);
    c.refresh();
    EXPECT_FLOAT_EQ (m.peak[0], 0.93f * 0.93f);

    // Eventually both fall below 0.0001 and become exactly 0.
    for (int i = 0; i < 200; ++i)
        c.refresh();
    // From 1.0 the peak needs 127 falls of 0.93 to pass below 0.0001. Without the cut to 0 it
    // would still be about 4e-7 here, and the exact comparison would fail.
    EXPECT_EQ (m.level[0], 0.0f);
    EXPECT_EQ (m.peak[0], 0.0f);

    // Peaks arriving between refreshes: the largest since the last one counts.
    f.p().outPeak[1] = 0.8f;
    c.refresh();
    EXPECT_FLOAT_EQ (m.level[1], 0.8f);
}

TEST (Refresh, ShownPatternFollowsTheEngineOnlyWhenItsPatternChanges)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& engine = *f.p().engine;

    // The values are the playing SLICE pattern, its step and, where given, the queued pattern,
    // with -1 for none queued.
    uitest::writeDisplay (engine, { 2, 0 });
    c.refresh();
    EXPECT_EQ (c.ui.pattern[0], 2);

    // The user chooses another pattern while the engine keeps playing 2: the choice stays.
    c.ui.pattern[0] = 7;
    c.refresh();
    EXPECT_EQ (c.ui.pattern[0], 7);

    // A queued change shows the queued pattern at once; playing it later changes nothing.
    uitest::writeDisplay (engine, { 2, 3, 9 });
    c.refresh();
    EXPECT_EQ (c.ui.pattern[0], 9);
    c.ui.pattern[0] = 4;
    // Pattern 9 was already followed while it was queued, so its start is no new change and must
    // not override the choice of 4.
    uitest::writeDisplay (engine, { 9, 0, -1 });
    c.refresh();
    EXPECT_EQ (c.ui.pattern[0], 4);

    // PAINT likewise.
    uitest::DisplayState d;
    d.paintPattern = 11;
    uitest::writeDisplay (engine, d);
    c.refresh();
    EXPECT_EQ (c.ui.pattern[1], 11);
}

TEST (Refresh, GridsWatchTheShownPatternAsWellAsTheEngine)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();

    c.refresh();
    // In a grid's watched values, index 0 is the playing step, 2 the edit count and 4 the shown
    // pattern.
    const int before = c.sliceGrid.watched[2];
    EXPECT_EQ (before, f.p().store.editCount.load());
    EXPECT_EQ (c.sliceGrid.watched[0], -1) << "stopped";

    // Choosing a pattern with the transport stopped redraws the grid and strips at once.
    c.ui.pattern[0] = 5;
    c.refresh();
    EXPECT_EQ (c.sliceGrid.watched[4], 5);
    EXPECT_EQ (c.waveStrip.watched.pattern, 5);
    EXPECT_EQ (c.cellInspector.shownPattern, 5);

    // The grid's playing step is -1 unless the engine plays the shown pattern.
    uitest::writeDisplay (*f.p().engine, { 0, 3 });
    // The engine stays on pattern 0, so the shown pattern remains 5 and step 3 belongs to a
    // pattern out of view.
    c.refresh();
    EXPECT_EQ (c.sliceGrid.watched[0], -1);
    c.ui.pattern[0] = 0;
    c.refresh();
    EXPECT_EQ (c.sliceGrid.watched[0], 3);

    c.setPage (1);
    uitest::DisplayState d;
    d.paintPattern = 2;
    d.paintStep = 6;
    uitest::writeDisplay (*f.p().engine, d);
    // The engine's move to PAINT pattern 2 brings the shown pattern along, which is why step 6
    // appears without setting ui.pattern[1].
    c.refresh();
    EXPECT_EQ (c.laneGrid.watched[0], 6);
    EXPECT_EQ (c.laneGrid.watched[4], 2);
}

TEST (Refresh, CellInspectorIsNotRebuiltForItsOwnDragEdits)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& store = f.p().store;
    c.refresh();
    const int seen = c.cellInspector.shownEditCount;

    c.cellInspector.dragging = true;
    store.changeSlice (0, [] (nib::SlicePattern& p) { p.swing = 0.3f; });
    // The edit raises the store's count, but the inspector keeps its old one during the drag, so
    // the first refresh after the release still finds a difference and catches up.
    c.refresh();
    EXPECT_EQ (c.cellInspector.shownEditCount, seen);

    c.cellInspector.dragging = false;
    c.refresh();
    EXPECT_EQ (c.cellInspector.shownEditCount, store.editCount.load());

    // Another step selected during a drag rebuilds all the same.
    c.cellInspector.dragging = true;
    store.changeSlice (0, [] (nib::SlicePattern& p) { p.swing = 0.4f; });
    c.ui.selStep = 4;
    c.refresh();
    EXPECT_EQ (c.cellInspector.shownEditCount, store.editCount.load());
    EXPECT_EQ (c.cellInspector.shownStep, 4);
}

TEST (Refresh, LaneInspectorChanceAndConditionNeedASelectedBlock)
{
    uitest::EditorFixture f;
    f.p().uiPage = 1;
    f.open();
    auto& c = f.content();

    // A selBlock of -1 means that no block is selected.
    c.ui.selBlock = -1;
    c.refresh();
    EXPECT_FALSE (c.laneInspector.chanceKnob.isEnabled());
    EXPECT_FALSE (c.laneInspector.conditionChip.isEnabled());
    c.ui.selBlock = 4;
    c.refresh();
    EXPECT_TRUE (c.laneInspector.chanceKnob.isEnabled());
    EXPECT_TRUE (c.laneInspector.conditionChip.isEnabled());
    EXPECT_EQ (c.laneInspector.shownBlock, 4) << "a new selection repaints the inspector without an edit";

    c.ui.selLane = 9;
    c.refresh();
    EXPECT_EQ (c.laneInspector.shownLane, 9);
}

TEST (Refresh, StepDotsFollowTheStepOfEitherMachine)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    c.refresh();
    // Index 0 is SLICE and 1 is PAINT; -1 means the machine plays no step.
    EXPECT_EQ (c.shownStep[0], -1);
    EXPECT_EQ (c.shownStep[1], -1);
    uitest::DisplayState d;
    d.sliceStep = 3;
    d.paintStep = 12;
    uitest::writeDisplay (*f.p().engine, d);
    c.refresh();
    EXPECT_EQ (c.shownStep[0], 3);
    EXPECT_EQ (c.shownStep[1], 12);
}
