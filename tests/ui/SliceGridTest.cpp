/*
 * Drives the slice grid with simulated mouse gestures and checks the resulting cells, selection,
 * track switches, menus and undo entries, then compares its painted pixels with computed colours.
 * On the steps, the press decides what a gesture does: set a cell, change its length, change its
 * value, delete it or open a menu; the drag and the release then carry on with that choice. The
 * header strip on the left has zones for switch, name, solo and lock. The last test makes random
 * changes and compares the grid's reused picture with that of a newly built one.
 */
#include "SlicePageKit.h"
#include "ui/Palette.h"

#include "model/Parameters.h"
#include "model/Rng.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using slicekit::cellOf;
using uitest::Mouse;

namespace
{
    struct Grid : slicekit::SlicePage
    {
        Mouse mouse { grid() };
    };
}

//==============================================================================
TEST (SliceGrid, PressOnAnEmptyStepSetsTheLastCellAndDragRightLengthensIt)
{
    Grid f;
    // This is a copy taken before the press, so the comparison does not depend on what the gesture
    // writes back to lastCell.
    const auto expected = f.c().ui.lastCell[1];

    // Dragging into step 4 makes the cell cover steps 2 to 4, even though the pointer is only 30 %
    // into that step.
    f.mouse.dragFromTo (f.at (1, 2), f.at (1, 4, 0.3f));
    EXPECT_EQ (f.row (1), f.with ("..x--...........", expected.type));
    EXPECT_TRUE (f.cell (1, 2) == expected) << "the track's last cell, whole";
    EXPECT_EQ (f.c().ui.selTrack, 1);
    EXPECT_EQ (f.c().ui.selStep, 2);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Edit step"));

    // A single undo must take back the placing and the lengthening together, because both belong
    // to one gesture.
    f.p().undoManager.undo();
    EXPECT_EQ (f.row (1), "................");
}

TEST (SliceGrid, LengthDragsShortenTakeOverNeighboursAndStopAtTheLastStep)
{
    // Cell 1 on steps 2-4, cell 2 on steps 6-8. Each drag starts in the right part of step 4.
    struct Case
    {
        // The target in step widths from the left edge of step 0: 3.5 is the middle of step 3, and
        // 40 is far right of the grid.
        float toStep;
        const char* row;
    } cases[] {
        { 0.5f, "..1...2--......." },   // left of the head: length 1, former ties emptied
        { 3.5f, "..1-..2--......." },
        { 6.5f, "..1----.........", },  // over the neighbour: its steps become ties, its rest emptied
        { 40.0f, "..1-------------" },  // never past the last step
    };

    for (const auto& c : cases)
    {
        Grid f;
        f.row (0, 3, "..1--.2--");
        // A step is 70.25 px wide and at() gives the middle of step 0, hence the 0.5 taken off.
        // For 6.5 that is 6 widths to the right, the middle of step 6, so the cell grows to steps
        // 2 to 6.
        f.mouse.dragFromTo (f.at (3, 4, 0.8f), { f.at (3, 0).x + (c.toStep - 0.5f) * 70.25f, f.at (3, 0).y });
        EXPECT_EQ (f.row (3), c.row) << "to step " << c.toStep;
        EXPECT_EQ (f.undoNames(), juce::StringArray ("Edit step"));
    }
}

TEST (SliceGrid, ADragStaysOnThePatternItBeganOn)
{
    // The engine moves the shown pattern while the mouse is held: the drag goes on where it began.
    Grid f;
    // Pattern 3 has cells on the very steps the drag crosses, so a write to the wrong pattern
    // would show up in its row.
    f.row (3, 1, ".....2.2");
    f.mouse.waitBetweenGestures();
    f.mouse.down (f.at (1, 5));
    f.mouse.drag (f.at (1, 6));
    // The switch has to fall between two moves of a held button, which is why the gesture is
    // spelled out as down, drag and up.
    f.c().ui.pattern[0] = 3;
    f.mouse.drag (f.at (1, 7));
    f.mouse.up (f.at (1, 7));
    EXPECT_EQ (f.row (1, 0), f.with (".....x--........", f.cell (1, 5).type));
    EXPECT_EQ (f.row (1, 3), ".....2.2........");
    EXPECT_TRUE (f.c().ui.lastCell[1] == f.cell (1, 5, 0));
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Edit step"));
}

TEST (SliceGrid, ThePressPointChoosesLengthOrValueDrag)
{
    Grid f;
    f.row (0, 1, "..1--");
    // The cell covers steps 2 to 4, so only step 4 has a zone for length, starting at 0.65 of its
    // width. The points 0.70 and 0.60 lie on either side of that border.
    struct Case
    {
        int step;
        float fx;
        SliceGrid::DragMode mode;
    } cases[] {
        { 4, 0.70f, SliceGrid::DragMode::length },   // right 35 % of the last step
        { 4, 0.60f, SliceGrid::DragMode::value },
        { 3, 0.90f, SliceGrid::DragMode::value },   // a tie in the middle
        { 2, 0.90f, SliceGrid::DragMode::value },   // the head
    };
    for (const auto& c : cases)
    {
        f.mouse.waitBetweenGestures();
        f.mouse.down (f.at (1, c.step, c.fx));
        // The mode is read while the button is still down, as it describes the gesture in
        // progress.
        EXPECT_EQ (f.grid().dragMode, c.mode) << "step " << c.step << " at " << c.fx;
        EXPECT_EQ (f.grid().dragStep, 2) << "a press on a tie works on the head";
        EXPECT_EQ (f.c().ui.selStep, 2);
        f.mouse.up (f.at (1, c.step, c.fx));
    }
    EXPECT_TRUE (f.undoNames().isEmpty()) << "press and release without a move leave no undo step";
}

TEST (SliceGrid, ValueDragMovesValueZeroUpwardsFinerWithShiftAndSetsTheLastCell)
{
    Grid f;
    f.row (0, 2, ".1-");
    const float start = f.cell (2, 1).value[0];
    ASSERT_NEAR (start, 0.5f, 1e-6f);   // Gate's length

    // Screen y grows downwards, so -40 is a move up. At 0.005 per pixel it adds 0.2 and takes the
    // value from 0.5 to 0.7.
    f.mouse.dragFromTo (f.at (2, 1, 0.3f), f.at (2, 1, 0.3f) + juce::Point<float> (0, -40));
    EXPECT_NEAR (f.cell (2, 1).value[0], start + 40 * 0.005f, 1e-5f);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Edit step"));
    EXPECT_TRUE (f.c().ui.lastCell[2] == f.cell (2, 1)) << "the released cell is the next click's cell";

    f.mouse.keys = juce::ModifierKeys::shiftModifier;
    // Shift lowers the rate to 0.001 per pixel, so 50 px down take off 0.05 and leave 0.65.
    f.mouse.dragFromTo (f.at (2, 1, 0.3f), f.at (2, 1, 0.3f) + juce::Point<float> (0, 50));
    EXPECT_NEAR (f.cell (2, 1).value[0], start + 0.2f - 50 * 0.001f, 1e-5f);

    f.mouse.keys = {};
    // 300 px up would add 1.5 to 0.65; the value must stop at exactly 1.
    f.mouse.dragFromTo (f.at (2, 1, 0.3f), f.at (2, 1, 0.3f) + juce::Point<float> (0, -300));
    EXPECT_EQ (f.cell (2, 1).value[0], 1.0f);
    // Each drag keeps its own undo entry, although all three change the same value of the same
    // cell.
    EXPECT_EQ (f.undoNames().size(), 3);
    EXPECT_EQ (f.row (2), ".1-.............") << "a value drag leaves the length alone";
}

TEST (SliceGrid, AltDeletesAWholeCellAndOnAnEmptyStepSetsOne)
{
    Grid f;
    f.row (0, 4, ".3--.");
    f.mouse.keys = juce::ModifierKeys::altModifier;

    f.mouse.click (f.at (4, 3));   // on a tie
    EXPECT_EQ (f.row (4), "................");
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Delete step"));

    f.mouse.click (f.at (4, 6));
    EXPECT_EQ (f.row (4), f.with ("......x.........", f.c().ui.lastCell[4].type));
    // The undo names are listed newest first, so index 0 is the edit just made and the deletion
    // comes after it.
    EXPECT_EQ (f.undoNames()[0], "Edit step");
}

TEST (SliceGrid, DoubleClickDeletesACellAndLeavesOneUndoStepOnAnEmptyStep)
{
    Grid f;
    f.row (0, 1, "1--");

    // Step 1 is a tie, so the deletion has to find the head at step 0 and remove all three steps.
    f.mouse.doubleClick (f.at (1, 1));
    EXPECT_EQ (f.row (1), "................");
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Delete step"));

    // The first press fills the empty step; the double-click then keeps that cell, so the gesture
    // is one "Edit step" and not an edit undone by a delete.
    f.p().undoManager.clearUndoHistory();
    f.mouse.doubleClick (f.at (1, 5));
    EXPECT_EQ (f.row (1), f.with (".....x..........", f.c().ui.lastCell[1].type));
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Edit step"));

    // Alt on a cell deletes with the first press; the rest of the double-click adds nothing.
    f.p().undoManager.clearUndoHistory();
    f.mouse.keys = juce::ModifierKeys::altModifier;
    // The first press leaves the step empty, and an Alt press on an empty step would normally set
    // a cell. The second press of the same double-click must not do that.
    f.mouse.doubleClick (f.at (1, 5));
    EXPECT_EQ (f.row (1), "................");
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Delete step"));
}

TEST (SliceGrid, PopupClicksSelectTheHeadOrTheEmptyStepAndOpenTheCellMenu)
{
    Grid f;
    uitest::MenuCapture menus;
    f.row (0, 5, "..1--");

    // Step 4 is the last tie of the cell, so the selection goes to its head at step 2.
    f.mouse.rightClick (f.at (5, 4));
    EXPECT_EQ (f.c().ui.selTrack, 5);
    EXPECT_EQ (f.c().ui.selStep, 2);
    ASSERT_EQ (menus.count(), 1);
    EXPECT_TRUE (menus.last().find ("Delete step")->enabled);

    f.mouse.keys = juce::ModifierKeys::ctrlModifier;
    // Ctrl with a plain click has to open the menu just as the right button does. Step 9 is empty,
    // so it is selected itself and has nothing to delete.
    f.mouse.click (f.at (0, 9));
    EXPECT_EQ (f.c().ui.selTrack, 0);
    EXPECT_EQ (f.c().ui.selStep, 9);
    ASSERT_EQ (menus.count(), 2);
    EXPECT_FALSE (menus.last().find ("Delete step")->enabled);

    EXPECT_EQ (f.grid().dragMode, SliceGrid::DragMode::none) << "a popup click never starts a drag";
    EXPECT_TRUE (f.undoNames().isEmpty());
}

TEST (SliceGrid, HeaderSwitchesSolosLocksAndSelectsTracks)
{
    Grid f;
    uitest::MenuCapture menus;
    uitest::ParameterLog log (f.p());
    // Header rows are 52 px high, so track 2 starts at 104 and its middle is at 130.
    const float cy = 2 * 52.0f + 26.0f;   // the header of track 2

    f.mouse.click ({ 17, cy });
    EXPECT_EQ (f.param (nib::sliceTrackId (2)).getValue(), 0.0f);
    // The switch is a host parameter, and hosts expect a value change to be enclosed in a change
    // gesture. One click must give exactly one such sequence.
    EXPECT_EQ (log.kinds (nib::sliceTrackId (2)), "b v e");
    f.mouse.click ({ 17, cy });
    EXPECT_EQ (f.param (nib::sliceTrackId (2)).getValue(), 1.0f);

    f.mouse.click ({ 95, cy });
    // Solo is a bit mask with one bit per track. Track 2 gives 4, adding track 0 gives 5, and a
    // second click on track 2 leaves 1.
    EXPECT_EQ (f.p().sliceSolo.load(), 4);
    f.mouse.click ({ 95, 26 });
    EXPECT_EQ (f.p().sliceSolo.load(), 5);
    f.mouse.click ({ 95, cy });
    EXPECT_EQ (f.p().sliceSolo.load(), 1);
    EXPECT_TRUE (f.undoNames().isEmpty()) << "switches and solo are no edits";

    f.mouse.click ({ 117, cy });
    // The lock is a bit mask too, but it is stored in the bank, so unlike solo it makes an undo
    // entry.
    EXPECT_EQ (f.store().bank.sliceLock, 4u);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Lock"));

    f.mouse.click ({ 50, 5 * 52.0f + 26.0f });
    EXPECT_EQ (f.c().ui.selTrack, 5);
    EXPECT_EQ (menus.count(), 0) << "a plain click on the name only selects";
}

TEST (SliceGrid, HeaderZonesMeetInTheGapsBeforeTheTags)
{
    // x < 26 switches, 26 to 84 is the name, 84 < x < 106 solo, from 106 the lock: each zone
    // takes in the gap left of its dot or tag (the tags are drawn from 86 and 108).
    const std::pair<int, const char*> cases[] { { 0, "switch" }, { 25, "switch" }, { 26, "name" }, { 84, "name" },
                                                 { 85, "solo" }, { 105, "solo" }, { 106, "lock" }, { 131, "lock" } };
    for (const auto& [x, zone] : cases)
    {
        // A new grid for each x starts with the track on and no solo or lock, so whatever differs
        // afterwards comes from this one click.
        Grid f;
        f.mouse.click ({ (float) x, 2 * 52.0f + 26.0f });
        // The zone is worked out from the state that changed. The name changes none of the three,
        // so it is what remains when the other checks fail.
        const char* hit = f.param (nib::sliceTrackId (2)).getValue() < 0.5f ? "switch"
                        : f.p().sliceSolo.load() != 0                      ? "solo"
                        : f.store().bank.sliceLock != 0                     ? "lock"
                                                                             : "name";
        EXPECT_STREQ (hit, zone) << "x " << x;
        EXPECT_EQ (f.c().ui.selTrack, 2) << "every zone selects the track";
    }
}

TEST (SliceGrid, HeaderMenuClearsOrDicesTheTrackOfThePatternItOpenedOn)
{
    Grid f;
    uitest::MenuCapture menus;
    f.set (0, [] (nib::SlicePattern& p)
    {
        p.steps = 8;
        p.cell[3][1] = cellOf (3, 1);
        p.cell[3][20] = cellOf (3, 2);   // beyond the length: still cleared
    });

    // x 50 lies in the name zone, and the y is the middle of track 3's row.
    f.mouse.rightClick ({ 50, 3 * 52.0f + 26.0f });
    ASSERT_EQ (menus.count(), 1);
    const auto& items = menus.last().items;
    ASSERT_EQ (items.size(), 4u);
    const std::pair<int, const char*> expected[] { { 1, "Dice Gentle" }, { 2, "Dice Medium" }, { 3, "Dice Wild" }, { 10, "Clear track" } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first);
        EXPECT_EQ (items[i].text, expected[i].second);
        EXPECT_TRUE (items[i].enabled && ! items[i].ticked);
    }

    // Another pattern is shown before the answer: the menu's own pattern is cleared.
    f.c().ui.pattern[0] = 6;
    menus.choose (10);
    EXPECT_EQ (f.cell (3, 1).type, 0);
    EXPECT_EQ (f.cell (3, 20).type, 0);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Clear track"));

    // The dice ignore the track's lock.
    f.c().ui.pattern[0] = 0;
    // The length goes back to 16 so that the row read at the end has as many characters as the
    // empty row it is compared with.
    f.set (0, [] (nib::SlicePattern& p) { p.steps = 16; });
    f.mouse.click ({ 117, 3 * 52.0f + 26.0f });
    ASSERT_EQ (f.store().bank.sliceLock, 8u);
    // With a fixed generator state the dice always give the same cells, so the check for a
    // non-empty row cannot fail by chance.
    f.c().ui.rng.state = 12345;
    f.mouse.rightClick ({ 50, 3 * 52.0f + 26.0f });
    menus.choose (3);
    EXPECT_EQ (f.undoNames()[0], "Dice track");
    EXPECT_NE (f.row (3), "................");
}

TEST (SliceGrid, TooltipsNameTheGesturesAndTheSecondWayToDelete)
{
    Grid f;
    // The tooltip depends on where the pointer last was, so the mouse has to move before each
    // query.
    f.mouse.move (f.at (1, 3));
    EXPECT_EQ (f.grid().getTooltip(),
               "Click sets a step (drag = longer); on a step: up/down = main value. Double-click deletes, right-click: presets, chance, condition.");
    f.mouse.move ({ 60, 30 });
    EXPECT_EQ (f.grid().getTooltip(), "Click the dot to switch the track, S = solo, L = exclude from the dice.");
}

//==============================================================================
TEST (SliceGrid, CellsAreDrawnInTheTrackColourDimmedByChanceSoloAndSwitch)
{
    Grid f;
    f.set (0, [] (nib::SlicePattern& p)
    {
        p.cell[1][4] = cellOf (1, 1);
        p.cell[2][4] = cellOf (2, 1, 50);
        p.cell[3][4] = cellOf (3, 1);
    });
    f.setReal (nib::sliceTrackId (3), 0.0f);
    // The selection is parked on track 0, away from the three tracks whose pixels are sampled.
    f.c().ui.selTrack = 0;

    // Plates of steps 4..7 are the alternate colour; a cell's top right, left of any info text, is flat.
    const auto expect = [&] (int track, float alpha, const char* what)
    {
        const auto image = uitest::snapshot (f.grid());
        const auto p = f.at (track, 4, 0.9f, 0.15f).toInt();
        // The expected colour is the plate with the track colour laid over it. The alpha is
        // rounded to 8 bits: 0.85 * 0.8 is 0.68, which gives 173 of 255, and 0.3 * 0.8 gives 61.
        const auto want = palette::cellAlt.overlaidWith (palette::track (track).withAlpha ((juce::uint8) juce::roundToInt (alpha * 255)));
        EXPECT_TRUE (uitest::closeTo (image.getPixelAt (p.x, p.y), want)) << what << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true)
                                                                           << " want " << want.toDisplayString (true);
    };
    expect (1, 0.85f * 0.8f, "on and audible");
    expect (3, 0.3f * 0.8f, "switched off");

    // Soloing track 2 dims track 1 to the same 0.3 as a switched-off track, while track 2 itself
    // stays at 0.85 for the chance check below.
    f.p().sliceSolo = 1 << 2;
    expect (1, 0.3f * 0.8f, "soloed out");

    // Chance 50 scales the alpha by 0.55 + 0.45 * 0.5; the info text sits at the top right, so
    // look further left.
    const auto image = uitest::snapshot (f.grid());
    const auto p = f.at (2, 4, 0.3f, 0.15f).toInt();
    // The factors multiply: 0.775 for the chance, 0.85 for an audible track and 0.8 for a cell
    // that is not playing make 0.527, or an alpha of 134.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (p.x, p.y),
                                  palette::cellAlt.overlaidWith (palette::track (2).withAlpha ((juce::uint8) juce::roundToInt (0.775f * 0.85f * 0.8f * 255)))));
}

TEST (SliceGrid, PlayingStepLiveCellAndSelectionOutline)
{
    Grid f;
    f.row (0, 1, "1---");
    f.c().ui.selTrack = 1;
    f.c().ui.selStep = 2;   // a tie: the outline goes round the whole cell

    uitest::DisplayState d;
    // The playing step is 2 and the bit for track 1 is set, so the whole cell on steps 0 to 3
    // counts as live, including step 1 where the colour is sampled.
    d.sliceStep = 2;
    d.sliceActive = 1 << 1;
    uitest::writeDisplay (*f.p().engine, d);
    const auto image = uitest::snapshot (f.grid());

    // Playing marker along the top edge over step 2.
    const auto top = f.at (0, 2).toInt();
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (top.x, 0), palette::slice));

    // The live cell: full alpha, then text at 0x40 over it.
    const auto in = f.at (1, 1, 0.5f, 0.15f).toInt();
    // A live cell drops the 0.8 factor, so its alpha is 0.85 * 255, rounded to 217. Step 1 has the
    // plain plate colour, not the alternate one used for steps 4 to 7.
    const auto live = palette::cell.overlaidWith (palette::track (1).withAlpha ((juce::uint8) juce::roundToInt (0.85f * 255)))
                          .overlaidWith (palette::text.withAlpha ((juce::uint8) 0x40));
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (in.x, in.y), live, 4)) << image.getPixelAt (in.x, in.y).toDisplayString (true);

    // The outline runs round the whole cell, from the head's left edge to the last tie's right edge.
    f.c().ui.selTrack = 0;
    // With the selection moved to track 0, this picture differs on track 1 only by the missing
    // outline. Subtracting its brightness removes plate, cell and playing colours from the
    // comparison.
    const auto without = uitest::snapshot (f.grid());
    const int y = juce::roundToInt (1 * 52.0f + 26.0f);
    const auto gain = [&] (const juce::Image& a, int x) { return a.getPixelAt (x, y).getBrightness() - without.getPixelAt (x, y).getBrightness(); };
    // Four steps of 70.25 px span 281 px, from about x 132 to 413, so 133 and 412 lie just inside
    // the two ends. The first step ends near 202, which is why 203 must show no line.
    EXPECT_GT (gain (image, 133), 0.2f);
    EXPECT_GT (gain (image, 412), 0.2f);
    EXPECT_NEAR (gain (image, 203), 0.0f, 0.02f) << "nothing at the end of the first step";

    // A selected step beyond the pattern's length draws no outline.
    f.c().ui.selTrack = 1;
    f.c().ui.selStep = 20;
    const auto beyond = uitest::snapshot (f.grid());
    EXPECT_NEAR (gain (beyond, 133), 0.0f, 0.02f);
}

TEST (SliceGrid, RedrawingOnlyWhatChangedGivesTheSamePictureAsAFreshGrid)
{
    // The grid keeps its last picture and redraws only the steps and headers that changed. After
    // every kind of change, at two scales, it must look exactly like a grid drawn from nothing.
    Grid f;
    auto& ui = f.c().ui;
    // The seed is fixed, so a round that fails will fail again in the next run and can be stepped
    // through.
    nib::Rng rng (4242);
    const auto below = [&] (int n) { return (int) rng.below ((uint32_t) n); };

    for (int round = 0; round < 60; ++round)
    {
        // One change is made before each pair of pictures, so a mismatch points to the kind of
        // change made in that round. Setting a cell has two of the nine numbers and so comes up
        // more often.
        switch (below (9))
        {
            case 0:
            case 1:
            {
                const int t = below (6), s = below (16), len = 1 + below (4);
                // Types start at 1 because 0 means an empty step. Half of the cells have chance
                // 100, the others 0 to 90 in tens.
                const auto c = cellOf (t, 1 + below (nib::numCellTypes (t) - 1), below (2) ? 100 : 10 * below (10), below (12));
                f.store().changeSlice (0, [=] (nib::SlicePattern& p)
                {
                    p.cell[(size_t) t][(size_t) s] = c;
                    nib::steps::setLength (p, t, s, len);
                });
                break;
            }
            case 2:
            {
                const int t = below (6), s = below (16);
                // headOf leads from a tie to its head, so erasing removes the whole cell and not
                // just one step of it.
                f.store().changeSlice (0, [=] (nib::SlicePattern& p) { nib::steps::erase (p, t, nib::steps::headOf (p, t, s)); });
                break;
            }
            // Steps 16 and 17 lie beyond the pattern, so the outline also has to vanish and come
            // back properly.
            case 3: ui.selTrack = below (6); ui.selStep = below (18); break;
            case 4:
            {
                uitest::DisplayState d;
                // This runs from -1 to 16, so the playing marker also goes to positions outside
                // the 16 steps.
                d.sliceStep = below (18) - 1;
                d.sliceActive = (juce::uint32) below (64);
                uitest::writeDisplay (*f.p().engine, d);
                break;
            }
            case 5: f.p().sliceSolo = below (3) == 0 ? below (64) : 0; break;
            case 6: f.param (nib::sliceTrackId (below (6))).setValueNotifyingHost ((float) below (2)); break;
            case 7: f.store().editBank ("Lock", [b = (juce::uint32) below (64)] (nib::Bank& bank) { bank.sliceLock = b; }); break;
            default:
            {
                const int value = below (100);
                f.store().changeSlice (0, [=] (nib::SlicePattern& p)
                {
                    for (auto& track : p.cell)
                        for (auto& c : track)
                            if (nib::steps::isCell (c))
                            {
                                c.value[0] = (float) value / 100.0f;
                                // The break leaves only the inner loop, so the first cell of each
                                // track gets the new value and several rows change at once.
                                break;
                            }
                });
                break;
            }
        }

        // Rounds 4, 9, 14 and so on are drawn at 1.5. The grid then has to cope with a change of
        // scale on the way there and on the way back.
        const float scale = round % 5 == 4 ? 1.5f : 1.0f;
        const auto cached = uitest::snapshot (f.grid(), scale);
        // The new grid shares the same ui state and bounds but has no earlier picture, so it has
        // to draw everything. The tested grid lives through all rounds, which lets a stale area
        // carry over and be noticed.
        SliceGrid fresh (ui);
        fresh.setBounds (f.grid().getBounds());
        const auto drawn = uitest::snapshot (fresh, scale);
        ASSERT_EQ (cached.getBounds(), drawn.getBounds());
        // Anti-aliased edges cut by a redrawn area may differ by a level: compare premultiplied
        // channels within 2 of 255.
        int differing = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                const auto p = cached.getPixelAt (x, y).getPixelARGB(), q = drawn.getPixelAt (x, y).getPixelARGB();
                const auto far = [] (int u, int v) { return std::abs (u - v) > 2; };
                differing += far (p.getAlpha(), q.getAlpha()) || far (p.getRed(), q.getRed()) || far (p.getGreen(), q.getGreen())
                             || far (p.getBlue(), q.getBlue()) ? 1 : 0;
            }
        // The assertion ends the test at the first mismatch, since a stale area would also spoil
        // the rounds after it.
        ASSERT_EQ (differing, 0) << "round " << round << " at " << scale;
    }
}
