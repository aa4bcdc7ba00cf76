/*
 * Tests the step helpers that read a track as cells followed by ties, and the edits that lengthen,
 * erase and place such cells. Rows are written as short strings, turned into patterns by withRow,
 * and turned back by rowOf after an edit, so each case shows its before and after as text. The
 * queries are tested first, then the edits, and last the fields other than the type, which the
 * strings cannot show.
 */
#include "model/Steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace steps = nib::steps;

namespace
{
    // A SLICE pattern with one track written as a row, one character per step from step 0: '.' empty,
    // '-' a tie, '1'..'9' a cell of that type.
    nib::SlicePattern withRow (int track, const std::string& row, int patternSteps = 16)
    {
        nib::SlicePattern p;
        p.steps = patternSteps;
        // Steps beyond the string stay empty, and characters beyond 32 are dropped. The row may be
        // longer than patternSteps, which lets a case put ties past the pattern's end.
        for (size_t s = 0; s < row.size() && s < 32; ++s)
            p.cell[(size_t) track][s].type = row[s] == '.' ? 0 : row[s] == '-' ? nib::kTie : (uint8_t) (row[s] - '0');
        return p;
    }

    // Reverses withRow for the first n steps, whatever the pattern's own step count is. It reads
    // the type alone, so changes to other fields of a cell go unnoticed here.
    std::string rowOf (const nib::SlicePattern& p, int track, int n)
    {
        std::string row;
        for (int s = 0; s < n; ++s)
        {
            const int type = p.cell[(size_t) track][(size_t) s].type;
            row += type == 0 ? '.' : type == nib::kTie ? '-' : (char) ('0' + type);
        }
        return row;
    }
}

// Every expected value is worked out by hand from the rules: a head is found by walking back over
// ties, step 0 whatever it holds; a cell lasts 1 plus the ties right after it below the pattern's steps.
TEST (SliceSteps, HeadsLengthsAndOccupiedSteps)
{
    struct Case
    {
        const char* what;
        std::string row;
        int patternSteps, step;
        int head, length, headType;
        bool occupied, hasHeadCell;
    };

    // In "1--.2-..", step 5 is a tie, so the walk goes back to step 4: type 2, length 2. With 4
    // pattern steps, step 6 of "1-------" still finds head 0, but the length stops at 4 and there
    // is no head cell. Ties leading back to step 0 count as occupied if step 0 holds a tie, not if
    // it is empty, though the head type is 0 in both cases.
    const std::vector<Case> cases {
        { "a cell's head", "1--.2-..", 8, 0, 0, 3, 1, true, true },
        { "its last tie", "1--.2-..", 8, 2, 0, 3, 1, true, true },
        { "an empty step after it", "1--.2-..", 8, 3, 3, 1, 0, false, false },
        { "the tie of a second cell", "1--.2-..", 8, 5, 4, 2, 2, true, true },
        { "ties past the pattern's end do not count", "1-------", 4, 2, 0, 4, 1, true, true },
        { "a step past the pattern's end has no head cell", "1-------", 4, 6, 0, 4, 1, true, false },
        { "a tie at step 0 is a head, not a cell", "--3.....", 8, 1, 0, 2, 0, true, false },
        { "a tie after an empty step", ".-......", 8, 1, 0, 2, 0, false, false },
        { "a step beyond 31 reads step 31", "...............................4", 32, 40, 31, 1, 4, true, false },
    };

    for (const auto& c : cases)
    {
        const auto p = withRow (2, c.row, c.patternSteps);
        const int head = steps::headOf (p, 2, c.step);
        EXPECT_EQ (head, c.head) << c.what;
        // The length is asked for at the head just found, not at the case's step.
        EXPECT_EQ (steps::lengthOf (p, 2, head), c.length) << c.what;
        EXPECT_EQ (steps::headType (p, 2, c.step), c.headType) << c.what;
        EXPECT_EQ (steps::occupied (p, 2, c.step), c.occupied) << c.what;
        EXPECT_EQ (steps::headCell (p, 2, c.step) != nullptr, c.hasHeadCell) << c.what;
    }

    const auto p = withRow (5, "1-2");
    // Track 9 is read as track 5, the last one, where the row was written.
    EXPECT_EQ (steps::headOf (p, 9, 1), 0) << "a track number is clamped";
    EXPECT_EQ (steps::headType (p, 9, 1), 1);
    // A negative step gives no cell at all, rather than being clamped to step 0.
    EXPECT_EQ (steps::headCell (p, 5, -1), nullptr);
}

TEST (SliceSteps, SetLengthEraseAndPlace)
{
    struct Case
    {
        const char* what;
        std::string before;
        std::function<void (nib::SlicePattern&)> op;
        std::string after;
    };

    nib::Cell three;
    three.type = 3;

    // Lengthening "1-2-5..." to 3 makes steps 1 and 2 ties. Step 3 was a tie of the overwritten 2
    // and must be emptied, or it would stretch the first cell to 4. A length of 20 stops at the 8
    // pattern steps.
    const std::vector<Case> cases {
        { "lengthen over a cell and its tie", "1-2-5...", [] (auto& p) { steps::setLength (p, 0, 0, 3); }, "1--.5..." },
        { "shorten", "1---2...", [] (auto& p) { steps::setLength (p, 0, 0, 2); }, "1-..2..." },
        { "never past the pattern's end", "1.......", [] (auto& p) { steps::setLength (p, 0, 0, 20); }, "1-------" },
        { "erase a cell and its ties", "1--2-...", [] (auto& p) { steps::erase (p, 0, 0); }, "...2-..." },
        { "erase a one-step cell", "1--2....", [] (auto& p) { steps::erase (p, 0, 3); }, "1--....." },
        { "place keeps the old length", "1--2....", [three] (auto& p) { steps::place (p, 0, 0, three, true); }, "3--2...." },
        { "place on an empty step", "1--.....", [three] (auto& p) { steps::place (p, 0, 4, three, true); }, "1--.3..." },
    };

    for (const auto& c : cases)
    {
        auto p = withRow (0, c.before, 8);
        c.op (p);
        // All 32 steps are compared although the pattern has 8, so an edit that writes past the
        // pattern's end shows up.
        EXPECT_EQ (rowOf (p, 0, 32), c.after + std::string (24, '.')) << c.what;
    }
}

TEST (SliceSteps, NewTiesAreFreshOldOnesKeptOnRequest)
{
    // The tie at step 1 gets its own value and chance, so a kept tie can be told from a rewritten
    // one.
    auto p = withRow (1, "4-.", 8);
    p.cell[1][1].value[0] = 0.7f;
    p.cell[1][1].chance = 20;

    nib::Cell two;
    two.type = 2;

    // The copy is taken before any edit, so both calls of place start from the same row.
    auto kept = p;
    steps::place (kept, 1, 0, two, false);
    EXPECT_EQ (kept.cell[1][0], two);
    EXPECT_EQ (kept.cell[1][1].value[0], 0.7f);

    // With the last argument true the tie stays a tie, but its 0.7 and its chance of 20 are
    // replaced by the fresh defaults.
    steps::place (p, 1, 0, two, true);
    EXPECT_EQ (p.cell[1][1], steps::freshTie());
    EXPECT_EQ (steps::freshTie().type, nib::kTie);
    EXPECT_EQ (steps::freshTie().chance, 100);
    EXPECT_EQ (steps::freshTie().value[5], 1.0f) << "every other field as the empty cell's";

    // Going from length 2 to 3 turns the empty step 2 into a tie.
    steps::setLength (p, 1, 0, 3);
    EXPECT_EQ (p.cell[1][2], steps::freshTie());
}
