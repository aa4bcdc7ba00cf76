/*
 * Checks the block rules of a step lane, where bits in `on` mark painted steps and bits in `start`
 * mark steps that begin a block even right after another painted one. Lanes are built from
 * pictures, edited or queried through nib::blocks, and compared as pictures or numbers. A block
 * runs from its first step to an unpainted step, the next start bit or the caller's limit, so
 * edits and queries depend on the same two masks. Each test builds its own lanes and patterns and
 * shares no state with the others.
 */
#include "kit/LanePictures.h"
#include "model/Blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace blocks = nib::blocks;
using kit::lane;
using kit::picture;

// Lanes as pictures: '.' unpainted, '#' painted with a start bit, '=' painted without one.
// Every expected picture is worked out by hand from the block rules.
TEST (LaneBlocks, PaintEraseMoveResizeAndJoinOverSmallLanes)
{
    // An operation edits the lane in place. The join cases also check the returned bool inside the
    // lambda, so that failure is reported from the table and not from the loop below.
    struct Case
    {
        const char* what;
        std::string before;
        std::function<void (nib::Lane&)> op;
        // Its length also sets how many steps are compared and from which step on the lane must be
        // empty.
        std::string after;
    };

    // A painted step without a start bit belongs to the painted step before it. So painting step 2
    // of ...==... makes one block of three, while erasing steps 0 and 1 of #====... must set a
    // start bit at step 2 to give ..#==... . Resize goes by the length passed in: #== resized from
    // 1 to 2 takes step 1 and leaves step 2 as its own block.
    const std::vector<Case> cases {
        // Paint one step: the step after it is left alone.
        { "paint an empty lane", "........", [] (auto& l) { blocks::paintOne (l, 2); }, "..#....." },
        { "paint before a step without start bit: it joins", "...==...", [] (auto& l) { blocks::paintOne (l, 2); }, "..#==..." },
        { "paint before a block with its start bit", "...#=...", [] (auto& l) { blocks::paintOne (l, 2); }, "..##=..." },
        { "paint right after a block", "#=......", [] (auto& l) { blocks::paintOne (l, 2); }, "#=#....." },

        // Erase (first, length): the step after the block keeps a block of its own.
        { "erase a block before another", "#===#=..", [] (auto& l) { blocks::erase (l, 0, 4); }, "....#=.." },
        { "erase a block cut short", "#====...", [] (auto& l) { blocks::erase (l, 0, 2); }, "..#==..." },
        { "erase at the lane's end", "......#=", [] (auto& l) { blocks::erase (l, 6, 2); }, "........" },
        { "erase the last steps of 32", "..............................#=",
          [] (auto& l) { blocks::erase (l, 30, 2); }, "................................" },

        // Erase at a step: its whole block, counted up to step 31.
        { "erase at the middle of a block", "#==#=...", [] (auto& l) { blocks::eraseAt (l, 1); }, "...#=..." },
        { "erase at the second block", "#==#=...", [] (auto& l) { blocks::eraseAt (l, 4); }, "#==....." },
        { "erase a block without start bits", "..==#...", [] (auto& l) { blocks::eraseAt (l, 3); }, "....#..." },
        { "erase at an unpainted step", "#.......", [] (auto& l) { blocks::eraseAt (l, 3); }, "#......." },

        // Move (first, to, length).
        { "move into empty steps", "#=......", [] (auto& l) { blocks::move (l, 0, 3, 2); }, "...#=..." },
        { "move onto a block: the rest stays a block", "#=..#==.", [] (auto& l) { blocks::move (l, 0, 3, 2); }, "...#=#=." },
        { "move onto the tail of the block before", "#==#=...", [] (auto& l) { blocks::move (l, 3, 1, 2); }, "##=....." },
        { "move left over empty steps", "..#=#=..", [] (auto& l) { blocks::move (l, 2, 0, 2); }, "#=..#=.." },
        { "move by one over itself", "#==.....", [] (auto& l) { blocks::move (l, 0, 1, 3); }, ".#==...." },
        { "move against a block with its start bit", "#=.#=...", [] (auto& l) { blocks::move (l, 0, 1, 2); }, ".#=#=..." },
        { "move against a step without start bit: it joins", "#=.==...", [] (auto& l) { blocks::move (l, 0, 1, 2); }, ".#===..." },

        // Resize (first, from, to).
        { "grow into a block: its rest stays a block", "#=..#=..", [] (auto& l) { blocks::resize (l, 0, 2, 5); }, "#====#.." },
        { "grow over a whole block and into another", "#.#.#=..", [] (auto& l) { blocks::resize (l, 0, 1, 5); }, "#====#.." },
        { "shrink", "#====...", [] (auto& l) { blocks::resize (l, 0, 5, 2); }, "#=......" },
        { "shrink before another block", "#===#=..", [] (auto& l) { blocks::resize (l, 0, 4, 2); }, "#=..#=.." },
        { "shrink to one step", "#==.....", [] (auto& l) { blocks::resize (l, 0, 3, 1); }, "#......." },
        { "grow from one over an absorbed step splits it off", "#==.....", [] (auto& l) { blocks::resize (l, 0, 1, 2); }, "#=#....." },
        { "grow to step 31", "#...............................",
          [] (auto& l) { blocks::resize (l, 0, 1, 32); }, "#===============================" },

        // Join with the block before.
        { "join", "#=#=....", [] (auto& l) { EXPECT_TRUE (blocks::joinWithBefore (l, 2)); }, "#===...." },
        { "join after a gap", "#=.#....", [] (auto& l) { EXPECT_FALSE (blocks::joinWithBefore (l, 3)); }, "#=.#...." },
        { "join at step 0", "#.......", [] (auto& l) { EXPECT_FALSE (blocks::joinWithBefore (l, 0)); }, "#......." },
    };

    for (const auto& c : cases)
    {
        auto l = lane (c.before);
        c.op (l);
        EXPECT_EQ (picture (l, (int) c.after.size()), c.after) << c.what;
        // The picture has no sign for a start bit on an unpainted step, so this rule is tested on
        // the masks.
        EXPECT_EQ (l.start & ~l.on, 0u) << c.what << ": start bits only on painted steps";
        // A 32-step picture leaves nothing beyond it to test, and shifting a 32-bit value by 32
        // would be undefined.
        if (c.after.size() < 32)
        {
            EXPECT_EQ (l.on >> c.after.size(), 0u) << c.what << ": nothing beyond the picture";
        }
    }
}

TEST (LaneBlocks, FirstStepLengthAndTheGridsWidth)
{
    // Blocks here are steps 2-3, step 4 alone, step 6 alone and steps 7-8. Step 2 begins its block
    // only because step 1 is unpainted.
    const auto l = lane ("..==#.##=.");
    // first step from each painted step, and the length counted up to a limit
    EXPECT_EQ (blocks::firstStep (l, 3), 2);
    EXPECT_EQ (blocks::firstStep (l, 4), 4);
    EXPECT_EQ (blocks::firstStep (l, 8), 7);
    // Counting stops at the start bit on step 4, well before the limit of 30; from step 7 it stops
    // at unpainted step 9.
    EXPECT_EQ (blocks::length (l, 2, 30), 2);
    EXPECT_EQ (blocks::length (l, 7, 30), 2);
    EXPECT_EQ (blocks::length (l, 7, 1), 1);
    EXPECT_TRUE (blocks::startsBlock (l, 2));
    EXPECT_FALSE (blocks::startsBlock (l, 3));
    EXPECT_TRUE (blocks::startsBlock (l, 6));
    EXPECT_FALSE (blocks::startsBlock (l, 5));

    // The grid is as wide as the longest length in the pattern: lane 4 widens it from 16 to 24,
    // and the short lane 7 doesn't narrow it.
    nib::PaintPattern p;
    EXPECT_EQ (blocks::columns (p), 16);
    p.lane[4].steps = 24;
    p.lane[7].steps = 3;
    EXPECT_EQ (blocks::columns (p), 24);
    EXPECT_EQ (blocks::laneLength (p, 7), 3);
    EXPECT_EQ (blocks::laneLength (p, 0), 16);
    p.steps = 32;
    EXPECT_EQ (blocks::columns (p), 32);
}

TEST (LaneBlocks, AMovedBlockKeepsItsChanceAndCondition)
{
    // The block lands on steps 3 and 4 and so covers the first step of the block at 4. The chance
    // of 25 there differs from 50, so a mix-up would show at step 3.
    auto l = lane ("#=..#==.");
    l.chance[0] = 50;
    l.cond[0] = 10;
    l.chance[4] = 25;
    blocks::move (l, 0, 3, 2);
    EXPECT_EQ (l.chance[3], 50);
    EXPECT_EQ (l.cond[3], 10);
}

// The editor outlines and the engine plays the block holding a step: both take its first step and
// count its length up to the lane's end.
TEST (LaneBlocks, TheBlockHoldingAStepWithinItsLane)
{
    struct Case
    {
        const char* what;
        std::string lane;
        // `step` is where the block is entered; `first` and `length` are the expected results.
        int laneLength, step, first, length;
    };

    const std::vector<Case> cases {
        { "step 0 begins a block without a start bit", "==......", 8, 1, 0, 2 },
        { "a block over steps 2-5 entered at step 4", "..====..", 16, 4, 2, 4 },
        { "a start bit splits adjacent blocks: the second", "..=#=...", 8, 4, 3, 2 },
        { "a start bit splits adjacent blocks: the first", "..=#=...", 8, 2, 2, 1 },
        { "a 3-step lane painted beyond its length", "========", 3, 2, 0, 3 },
        { "the last steps of 32", "..............................==", 32, 31, 30, 2 },
    };

    for (const auto& c : cases)
    {
        const auto l = lane (c.lane);
        const int first = blocks::firstStep (l, c.step);
        EXPECT_EQ (first, c.first) << c.what;
        EXPECT_TRUE (blocks::startsBlock (l, first)) << c.what;
        // The limit is what remains of the lane from the first step: a 3-step lane entered at step
        // 2 begins at 0 and counts at most 3, though 8 steps are painted.
        EXPECT_EQ (blocks::length (l, first, c.laneLength - first), c.length) << c.what;
    }

    EXPECT_FALSE (blocks::startsBlock (lane ("#.#"), 1)) << "an unpainted step begins nothing";
    // All 32 steps are painted, so only a bound on the step number can make this false.
    EXPECT_FALSE (blocks::painted (lane ("################################"), 32)) << "steps past 31 are never painted";
}

TEST (LaneBlocks, LaneLengthIsItsOwnElseThePatterns)
{
    // Lengths end up within 1 to 32: 40 gives 32, and a pattern length of 0 gives 1 for a lane
    // without its own.
    nib::PaintPattern p;
    p.steps = 12;
    p.lane[2].steps = 5;
    p.lane[3].steps = 40;  // not yet validated
    EXPECT_EQ (blocks::laneLength (p, 0), 12);
    EXPECT_EQ (blocks::laneLength (p, 2), 5);
    EXPECT_EQ (blocks::laneLength (p, 3), 32);
    EXPECT_EQ (blocks::laneLength (p, 99), blocks::laneLength (p, 15)) << "a lane number is clamped";
    p.steps = 0;
    EXPECT_EQ (blocks::laneLength (p, 0), 1);
}
