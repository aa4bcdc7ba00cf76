/*
 * Checks the EDIT menu's tools on stored patterns: copy, paste, clear, shift and double length,
 * for SLICE cells and for PAINT lanes. A test sets up a pattern, copies it out of the store, runs
 * a tool through the menu and compares the result step by step with the copy. A tool that changes
 * a pattern must leave one "Pattern edit" step, and one that changes nothing must leave the
 * history, the edit count and the modified mark as they were. Tools act on the pattern shown when
 * the menu opened, so the tests set the shown pattern first.
 */
#include "ui/PatternBarKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using bartest::BarFixture;
using bartest::cellOf;
using bartest::tie;
using nib::Cell;
using nib::PaintPattern;
using nib::SlicePattern;

namespace
{
    bool painted (const nib::Lane& l, int s) { return ((l.on >> s) & 1u) != 0; }
    // A painted step without a start bit continues the block before it. Step 0 has nothing before
    // it, so a block can begin there without the bit.
    bool starts (const nib::Lane& l, int s) { return ((l.start >> s) & 1u) != 0; }

    // The steps of a lane that are painted, and those with a start bit, as "0 15 16 31".
    juce::String bits (uint32_t mask)
    {
        juce::StringArray s;
        for (int i = 0; i < 32; ++i)
            if (((mask >> i) & 1u) != 0)
                s.add (juce::String (i));
        return s.joinIntoString (" ");
    }
}

// Runs the empty paste on both machines before the first copy, because a clipboard stays filled
// once something was copied.
TEST (PatternBarTools, MenuItemsAndPasteOnlyAfterACopyOnTheSameMachine)
{
    BarFixture f;
    for (int m = 0; m < 2; ++m)
    {
        auto& menu = f.openTools (m);
        EXPECT_EQ (menu.texts(), juce::StringArray ({ "Copy pattern", "Paste pattern", "Clear pattern", "---",
                                                      "Shift left", "Shift right", "Double length" }));
        EXPECT_EQ (menu.target, &f.bar (m).editChip);
        for (const auto& item : menu.items)
            EXPECT_EQ (item.enabled, item.text != "Paste pattern") << item.text;
        EXPECT_FALSE (menu.find ("Double length")->ticked);

        // Paste with an empty clipboard (even if the item were chosen) leaves no trace.
        const int editCount = f.store().editCount.load();
        bartest::EditedCounter edited (f.content().ui);
        // Ids count from 1, so 2 is "Paste pattern". Choosing by id reaches the tool although the
        // item is disabled, so the tool itself has to cope with an empty clipboard.
        f.menus.choose (2);
        EXPECT_EQ (f.store().editCount.load(), editCount);
        EXPECT_TRUE (f.history().isEmpty());
        EXPECT_FALSE (f.dirty());
        // The after-edit hook runs even for a paste that changed nothing. A copy, in the next
        // test, does not call it.
        EXPECT_EQ (edited.count, 1);
    }

    f.tool (0, "Copy pattern");
    EXPECT_TRUE (f.openTools (0).find ("Paste pattern")->enabled);
    f.menus.dismiss();
    // Each machine has a clipboard of its own: the SLICE copy must not enable pasting on PAINT.
    EXPECT_FALSE (f.openTools (1).find ("Paste pattern")->enabled);
    f.menus.dismiss();
    f.tool (1, "Copy pattern");
    EXPECT_TRUE (f.openTools (1).find ("Paste pattern")->enabled);
    f.menus.dismiss();
}

// Fills the source with values away from the defaults, so that a field forgotten by copy or paste
// shows up in the comparison of whole patterns.
TEST (PatternBarTools, CopyAndPasteOnAnotherPatternIsOneUndoStep)
{
    BarFixture f;
    f.setSlice (0, [] (SlicePattern& p)
    {
        p.steps = 12;
        p.rate = 2;
        p.swing = 0.3f;
        p.order = { 4, 3, 2, 1, 0 };
        p.cell[1][0] = cellOf (3, 0.4f);
        p.cell[1][1] = tie();
        p.cell[5][7] = cellOf (9, 0.8f);
    });
    f.setPaint (0, [] (PaintPattern& p)
    {
        p.steps = 10;
        p.order[0] = 15;
        p.order[15] = 0;
        // The check compares two stored patterns, not these literals, so whatever validation makes
        // of the lane appears on both sides.
        p.lane[3].on = 0b1110;
        p.lane[3].value[2] = 0.9f;
    });

    for (int m = 0; m < 2; ++m)
    {
        SCOPED_TRACE (m);
        const int editCount = f.store().editCount.load();
        bartest::EditedCounter edited (f.content().ui);
        f.tool (m, "Copy pattern");
        EXPECT_EQ (f.store().editCount.load(), editCount);
        EXPECT_TRUE (f.history().isEmpty()) << "a copy is no edit";
        EXPECT_EQ (edited.count, 0);

        // Another pattern chosen like a user would, then pasted over.
        f.click (m, f.bar (m).patternChips[3]);
        f.tool (m, "Paste pattern");
        EXPECT_EQ (f.history(), juce::StringArray ({ "Pattern edit" }));
        if (m == 0)
            EXPECT_TRUE (f.slice (3) == f.slice (0));
        else
            EXPECT_TRUE (f.paint (3) == f.paint (0));

        // Pattern 3 was never edited before the paste, so one undo must bring back the default.
        // For PAINT the steps tell: 10 after the paste, 16 after the undo.
        f.p().undoManager.undo();
        if (m == 0)
            EXPECT_TRUE (f.slice (3) == SlicePattern {});
        else
            EXPECT_EQ (f.paint (3).steps, 16);
        // Clears the history, so the PAINT pass also finds exactly one "Pattern edit" after its
        // paste.
        f.settle();
    }

    // A clipboard is a copy: editing the source afterwards does not change what is pasted.
    f.content().ui.pattern[0] = 0;
    f.tool (0, "Copy pattern");
    // Copied by value, since slice() returns a reference into the store and the next line changes
    // that pattern.
    const SlicePattern copied = f.slice (0);
    f.setSlice (0, [] (SlicePattern& p) { p.steps = 5; });
    f.content().ui.pattern[0] = 8;
    f.tool (0, "Paste pattern");
    EXPECT_TRUE (f.slice (8) == copied);
}

TEST (PatternBarTools, ClearGivesTheDefaultPattern)
{
    BarFixture f;
    // Moves steps, rate, swing, order and a cell off their defaults, so a clear that misses one of
    // them fails the comparison.
    f.setSlice (0, [] (SlicePattern& p) { p.steps = 7; p.rate = 1; p.swing = 0.5f; p.order = { 1, 0, 2, 3, 4 }; p.cell[2][3] = cellOf (1, 0.5f); });
    f.setPaint (0, [] (PaintPattern& p) { p.steps = 30; p.lane[8].on = 0xF0; p.lane[8].value[0] = 0.123f; p.lane[8].steps = 5; });

    f.tool (0, "Clear pattern");
    EXPECT_TRUE (f.slice (0) == SlicePattern {});
    EXPECT_EQ (f.slice (0).rate, 4) << "1/16";
    f.tool (1, "Clear pattern");
    PaintPattern fresh;
    // The expected PAINT pattern is made by resetPattern, while for SLICE a value-initialised
    // pattern is already the default.
    nib::resetPattern (fresh);
    EXPECT_TRUE (f.paint (0) == fresh);
    // Both machines share one undo history, so it now holds one step from each.
    EXPECT_EQ (f.history(), juce::StringArray ({ "Pattern edit", "Pattern edit" }));

    // Clearing a cleared pattern changes nothing.
    f.settle();
    f.tool (0, "Clear pattern");
    f.tool (1, "Clear pattern");
    EXPECT_TRUE (f.history().isEmpty());
    EXPECT_FALSE (f.dirty());
}

// A tie prolongs the cell before it, so a tie that lands on step 0 would lose its head. The shift
// puts a copy of the head there instead, and the table below spells this out for both directions.
TEST (PatternBarTools, SliceShiftCarriesATiedRunAcrossThePatternEnd)
{
    BarFixture f;
    struct Case
    {
        const char* name;
        const char* tool;
        // Steps not listed stay empty, as each case starts from a default pattern.
        std::vector<std::pair<int, Cell>> before;   // on track 1 of a 16-step pattern
        std::vector<std::pair<int, int>> after;     // step, step of `before` whose cell it holds (-1 empty, -2 tie)
    };
    // Type and value both differ, so one cell taken for the other cannot pass.
    const Cell a = cellOf (3, 0.25f), b = cellOf (5, 0.75f);
    const std::vector<Case> cases {
        { "head at 14 tied over 15, right", "Shift right", { { 14, a }, { 15, tie() }, { 0, b } },
          { { 15, 14 }, { 0, 14 }, { 1, 0 }, { 2, -1 }, { 14, -1 } } },
        { "head at 0 tied over 1, left", "Shift left", { { 0, a }, { 1, tie() }, { 5, b } },
          { { 15, 0 }, { 0, 0 }, { 1, -1 }, { 4, 5 }, { 5, -1 } } },
        { "a longer run keeps its tail after the copy", "Shift left", { { 0, a }, { 1, tie() }, { 2, tie() } },
          { { 15, 0 }, { 0, 0 }, { 1, -2 }, { 2, -1 } } },
        { "a run inside the pattern just moves", "Shift right", { { 3, a }, { 4, tie() } },
          { { 4, 3 }, { 5, -2 }, { 3, -1 }, { 0, -1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.setSlice (0, [&] (SlicePattern& p)
        {
            p = {};
            for (const auto& [s, cell] : c.before)
                p.cell[1][(size_t) s] = cell;
            p.cell[4][15] = b;  // another track moves too
        });
        // The expected cells come from this copy, made before the shift. In the first case step
        // 14's cell moves to 15, the tie from 15 would land on 0 and becomes a second copy of that
        // cell, and b moves from 0 to 1.
        const SlicePattern before = f.slice (0);

        f.tool (0, c.tool);
        const auto& track = f.slice (0).cell[1];
        for (const auto& [s, from] : c.after)
        {
            // A step number of 0 or more names the old cell expected here. In the third case the
            // tie from step 2 stays a tie at 1, because the copied head now sits at 0.
            const Cell expected = from == -1 ? Cell {} : from == -2 ? tie() : before.cell[1][(size_t) from];
            EXPECT_TRUE (track[(size_t) s] == expected) << "step " << s;
        }
        const bool right = juce::String (c.tool) == "Shift right";
        // A single cell without ties simply wraps: from 15 to 0 on the way right, to 14 on the way
        // left.
        EXPECT_TRUE (f.slice (0).cell[4][right ? 0 : 14] == before.cell[4][15]);
        EXPECT_EQ (f.history(), juce::StringArray ({ "Pattern edit" }));
        f.p().undoManager.undo();
        EXPECT_TRUE (f.slice (0) == before);
    }
}

// Only steps below the pattern's length take part in a shift, while doubling writes the second
// half whatever was there.
TEST (PatternBarTools, SliceShiftAndDoubleKeepToThePatternLength)
{
    BarFixture f;
    const Cell a = cellOf (2, 0.5f), b = cellOf (4, 0.25f);

    // Steps 16..31 left over from a longer length: untouched by a shift, overwritten by doubling.
    f.setSlice (0, [&] (SlicePattern& p)
    {
        p.cell[0][0] = a;
        p.cell[0][1] = tie();
        for (int s = 20; s < 32; ++s)
            p.cell[0][(size_t) s] = b;
    });
    const SlicePattern before = f.slice (0);
    f.tool (0, "Shift right");
    f.tool (0, "Shift left");
    // The run moves from 0..1 to 1..2 and back without crossing the end, so no tie turns into a
    // head and the round trip is exact. It also shows that the leftover cells at 20..31 never
    // moved.
    EXPECT_TRUE (f.slice (0) == before);
    // The result equals the start, yet each shift remains an undo step of its own.
    EXPECT_EQ (f.history().size(), 2);

    f.tool (0, "Double length");
    // Empty cells are copied too: step 20 takes the empty cell of step 4, so none of the leftover
    // b cells remains.
    EXPECT_EQ (f.slice (0).steps, 32);
    for (int s = 0; s < 16; ++s)
        EXPECT_TRUE (f.slice (0).cell[0][(size_t) (16 + s)] == before.cell[0][(size_t) s]) << s;

    // 12 steps double to 24 with 12..23 a copy of 0..11 (ties included).
    f.setSlice (1, [&] (SlicePattern& p) { p.steps = 12; p.cell[3][10] = a; p.cell[3][11] = tie(); p.cell[2][0] = b; });
    f.content().ui.pattern[0] = 1;
    // A copy by value, taken before doubling. Its head at 10 and tie at 11 are expected at 22 and
    // 23.
    const SlicePattern twelve = f.slice (1);
    f.tool (0, "Double length");
    EXPECT_EQ (f.slice (1).steps, 24);
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 12; ++s)
            EXPECT_TRUE (f.slice (1).cell[(size_t) t][(size_t) (12 + s)] == twelve.cell[(size_t) t][(size_t) s]) << t << "/" << s;
    EXPECT_TRUE (f.slice (1).cell[3][23] == tie());

    // Changes that change nothing leave no trace: shifts of 1 step, doubling above 16 steps.
    for (const int steps : { 1, 17 })
    {
        SCOPED_TRACE (steps);
        f.setSlice (1, [&] (SlicePattern& p) { p.steps = steps; p.cell[2][0] = a; });
        const int editCount = f.store().editCount.load();
        // Only the tools without effect are tried. One step has nowhere to shift to but could
        // double to 2. 17 steps would shift, but doubled they would be 34, above the limit of 32.
        for (const auto* t : { "Shift left", "Shift right", "Double length" })
            if (steps == 1 ? juce::String (t) != "Double length" : juce::String (t) == "Double length")
                f.tool (0, t);
        EXPECT_TRUE (f.history().isEmpty());
        EXPECT_EQ (f.store().editCount.load(), editCount);
        EXPECT_FALSE (f.dirty());
    }
}

// Checks a lane with its own length beside one that follows the pattern: the first wraps at 8, the
// second at 16. Blocks, chances, conditions and modulation move, the lane's values do not.
TEST (PatternBarTools, PaintShiftRotatesEachLaneWithinItsOwnLength)
{
    BarFixture f;
    f.setPaint (0, [] (PaintPattern& p)
    {
        // Lane 2: own length 8, a block on 6..7 and a stray block at 10 beyond its length.
        auto& l = p.lane[2];
        l.steps = 8;
        // Bits 6 and 7 are one block, as only 6 has a start bit. Moved right, step 6 goes to 7 and
        // step 7 wraps to 0. The stray bit 10 is expected to be gone afterwards.
        l.on = (1u << 6) | (1u << 7) | (1u << 10);
        l.start = (1u << 6) | (1u << 10);
        l.chance[6] = 40;
        l.cond[6] = 3;
        // The two modulation rows are marked at different steps, so both the wrap (7 to 0) and the
        // plain move (6 to 7) are seen.
        l.mod[0].v[7] = 0.9f;
        l.mod[1].v[6] = 0.1f;
        l.chance[20] = 55;  // no block start: validation resets it to 100
        l.value[1] = 0.33f;

        // Lane 9: follows the pattern's 16 steps; step 0 painted without a start bit.
        p.lane[9].on = 0b11;
    });
    // Taken from the store after validation, so the comparisons below start from what was really
    // kept.
    const PaintPattern before = f.paint (0);

    f.tool (1, "Shift right");
    const auto& l = f.paint (0).lane[2];
    EXPECT_EQ (bits (l.on), "0 7");
    // The tail that wrapped to step 0 has no start bit, so 7 is the only one listed.
    EXPECT_EQ (bits (l.start), "7");
    EXPECT_EQ (l.chance[7], 40);
    EXPECT_EQ (l.cond[7], 3);
    EXPECT_FLOAT_EQ (l.mod[0].v[0], 0.9f);
    EXPECT_FLOAT_EQ (l.mod[1].v[7], 0.1f);
    EXPECT_EQ (l.steps, 8);
    // These values belong to the lane as a whole and not to its steps. Had they been rotated, the
    // 0.33 at index 1 would have moved to 2.
    EXPECT_EQ (l.value, before.lane[2].value);
    EXPECT_EQ (l.mod[0].v[20], before.lane[2].mod[0].v[20]) << "entries beyond the lane's length stay";

    // Step 0 became a block start before it moved: the block 0..1 stays one block at 1..2.
    EXPECT_EQ (bits (f.paint (0).lane[9].on), "1 2");
    EXPECT_EQ (bits (f.paint (0).lane[9].start), "1");
    EXPECT_EQ (f.history(), juce::StringArray ({ "Pattern edit" }));

    // Back left: the tail that wrapped to step 0 began a block there, so it comes back as one of its own.
    f.tool (1, "Shift left");
    EXPECT_EQ (bits (f.paint (0).lane[9].on), "0 1");
    EXPECT_EQ (bits (f.paint (0).lane[2].on), "6 7");
    // Steps 0 and 7 moved to 7 and 6. Step 0 counted as a block start before moving, so the former
    // single block 6..7 now has two starts.
    EXPECT_EQ (bits (f.paint (0).lane[2].start), "6 7");
    EXPECT_EQ (f.paint (0).lane[2].chance[6], 40);

    // Left from step 0: the block start at 0 lands on the lane's last step.
    f.tool (1, "Shift left");
    // The lane follows the pattern, so step 0 wraps to 15 and not to 7, and step 1 moves to 0.
    EXPECT_EQ (bits (f.paint (0).lane[9].on), "0 15");
    EXPECT_TRUE (starts (f.paint (0).lane[9], 15));
    EXPECT_TRUE (painted (f.paint (0).lane[9], 0));
}

// The copied half must not join the last block of the first half, although steps 15 and 16 become
// neighbours.
TEST (PatternBarTools, PaintDoubleLengthCopiesBlocksAsBlocksOfTheirOwn)
{
    BarFixture f;
    f.setPaint (0, [] (PaintPattern& p)
    {
        auto& l = p.lane[4];
        l.on = (1u << 0) | (1u << 15);
        // Step 0 is painted without a start bit on purpose: its copy at 16 has to gain one.
        l.start = 1u << 15;
        l.chance[15] = 40;
        l.cond[0] = 2;
        l.mod[1].v[3] = 0.7f;

        auto& own = p.lane[5];
        own.steps = 8;
        own.on = 0b11;
    });
    const PaintPattern before = f.paint (0);

    f.tool (1, "Double length");
    const auto& l = f.paint (0).lane[4];
    EXPECT_EQ (f.paint (0).steps, 32);
    EXPECT_EQ (bits (l.on), "0 15 16 31");
    // Without the bit at 16, steps 15 and 16 would read as one block of two steps.
    EXPECT_EQ (bits (l.start), "15 16 31");
    // Per-step entries move by the old length of 16: 15 to 31, 0 to 16 and 3 to 19.
    EXPECT_EQ (l.chance[31], 40);
    EXPECT_EQ (l.cond[16], 2);
    EXPECT_FLOAT_EQ (l.mod[1].v[19], 0.7f);
    EXPECT_TRUE (f.paint (0).lane[5] == before.lane[5]) << "a lane with its own length keeps it";
    EXPECT_EQ (f.history(), juce::StringArray ({ "Pattern edit" }));

    // Above 16 steps nothing happens, and nothing is recorded or published.
    f.settle();
    // Read after settling, with the pattern already at 32 steps, the most it can have.
    const int editCount = f.store().editCount.load();
    f.tool (1, "Double length");
    EXPECT_EQ (f.paint (0).steps, 32);
    EXPECT_TRUE (f.history().isEmpty());
    EXPECT_EQ (f.store().editCount.load(), editCount);
    EXPECT_FALSE (f.dirty());
}

// The menu answers later than it opens, and the shown pattern may change in between. Clear and
// copy must both keep to the pattern from the moment of opening.
TEST (PatternBarTools, AResultEditsThePatternTheMenuWasOpenedOn)
{
    BarFixture f;
    for (int m = 0; m < 2; ++m)
    {
        SCOPED_TRACE (m);
        f.setSlice (2, [] (SlicePattern& p) { p.steps = 5; });
        f.setPaint (2, [] (PaintPattern& p) { p.steps = 5; });
        f.content().ui.pattern[m] = 2;

        // The engine switches to pattern 7 while the menu is open; the refresh shows 7.
        f.openTools (m);
        uitest::DisplayState d;
        (m == 0 ? d.slicePattern : d.paintPattern) = 7;
        uitest::writeDisplay (*f.p().engine, d);
        f.content().refresh();
        // An assert, because the check on pattern 2 proves nothing unless the shown pattern really
        // moved while the menu was open.
        ASSERT_EQ (f.content().ui.pattern[m], 7);
        f.menus.choose (f.menus.last().find ("Clear pattern")->id);

        // Clearing takes pattern 2 from 5 steps to the default 16. Had pattern 7 been cleared, the
        // 5 would still be there.
        EXPECT_EQ (m == 0 ? f.slice (2).steps : f.paint (2).steps, 16);
        EXPECT_EQ (f.history(), juce::StringArray ({ "Pattern edit" }));

        // Copy likewise takes the pattern of its menu.
        f.setSlice (2, [] (SlicePattern& p) { p.steps = 9; });
        f.setPaint (2, [] (PaintPattern& p) { p.steps = 9; });
        f.content().ui.pattern[m] = 2;
        f.openTools (m);
        f.content().ui.pattern[m] = 7;
        // Id 1 is "Copy pattern". The clipboard must then hold the 9 steps of pattern 2, not the
        // 16 of the untouched pattern 7.
        f.menus.choose (1);
        EXPECT_EQ (m == 0 ? f.content().ui.sliceClipboard->steps : f.content().ui.paintClipboard->steps, 9);
        // Writes a default display state and refreshes, so the next pass does not start from the
        // pattern 7 written here.
        uitest::writeDisplay (*f.p().engine, {});
        f.content().refresh();
    }
}
