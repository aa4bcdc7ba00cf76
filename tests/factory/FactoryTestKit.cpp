/*
 * Reads factory banks for the tests and turns their patterns into counts, short texts and real
 * values, and holds two checkers that compare a whole pattern with what a test expects. A checker
 * compares the pattern's header fields when it is made; each later call checks one part and marks
 * it as seen. Its destructor then holds everything unmarked to the defaults, so a test describes
 * only what differs, and must do so before the checker goes out of scope. Tracks and lanes count
 * from 0, while patterns, steps and modulators count from 1 in the checkers' arguments and in
 * messages.
 */
#include "FactoryTestKit.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace factorytest
{
using namespace nib;

namespace
{
    // Index of a lane's parameter by its exact name, skipping slots whose format is None. An
    // unknown name fails the test without stopping it and gives 0, so the caller goes on to
    // compare parameter 0 and may report a second, misleading failure.
    int laneParamIndex (int lane, const char* name)
    {
        const auto& info = laneInfo (lane);
        for (int k = 0; k < 6; ++k)
            if (info.param[(size_t) k].fmt != Fmt::None && std::strcmp (info.param[(size_t) k].name, name) == 0)
                return k;
        ADD_FAILURE() << "no parameter \"" << name << "\" in lane " << info.name;
        return 0;
    }

    // Same lookup for a cell. The names depend on both track and type, so the type must be the one
    // the cell really holds.
    int cellParamIndex (int track, int type, const char* name)
    {
        const auto& info = cellInfo (track, type);
        for (int k = 0; k < 6; ++k)
            if (info.param[(size_t) k].fmt != Fmt::None && std::strcmp (info.param[(size_t) k].name, name) == 0)
                return k;
        ADD_FAILURE() << "no parameter \"" << name << "\" in cell type " << info.name;
        return 0;
    }

    // The stored value is mapped to its real value first, since formatValue takes the real one.
    std::string text (Fmt f, float v)
    {
        char buffer[48];
        formatValue (f, mapValue (f, v), buffer, sizeof (buffer));
        return buffer;
    }

    // Stricter than ==: 0.0 and -0.0 differ here, and a NaN equals a copy of itself.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    const char* trackName (int t) { return sliceTrackName (t); }
} // namespace

// Built on the first call and kept on the heap; every later call returns the same bank, the
// reference for all "keeps its default" checks.
const Bank& defaultBank()
{
    static const auto bank = std::make_unique<Bank>();
    return *bank;
}

// at() throws for a row outside the list; a negative row becomes a huge index and throws too.
const FactoryPreset& preset (int row) { return getFactoryPresets().at ((size_t) row); }
const Bank& bankOf (int row) { return preset (row).bank; }

// Names the patterns that differ from the default bank, SLICE before PAINT: changes in SLICE 1 and
// 3 and PAINT 2 give "S1 S3 P2", and an unchanged bank gives an empty string.
std::string changedPatterns (const Bank& bank)
{
    std::string out;
    for (int i = 0; i < 16; ++i)
        if (bank.slice[(size_t) i] != defaultBank().slice[(size_t) i])
        {
            out += out.empty() ? "S" : " S";
            out += std::to_string (i + 1);
        }
    for (int i = 0; i < 16; ++i)
        if (bank.paint[(size_t) i] != defaultBank().paint[(size_t) i])
        {
            out += out.empty() ? "P" : " P";
            out += std::to_string (i + 1);
        }
    return out;
}

// Counts the cells that start something, so a cell held by ties counts once. A negative track
// counts over all six.
int heads (const SlicePattern& p, int track)
{
    int n = 0;
    for (int t = 0; t < 6; ++t)
        if (track < 0 || t == track)
            for (const auto& c : p.cell[(size_t) t])
                n += c.type != 0 && c.type != kTie;
    return n;
}

// Counts tie cells alone, with or without a head before them; a negative track takes all six
// tracks.
int ties (const SlicePattern& p, int track)
{
    int n = 0;
    for (int t = 0; t < 6; ++t)
        if (track < 0 || t == track)
            for (const auto& c : p.cell[(size_t) t])
                n += c.type == kTie;
    return n;
}

// Lists one track as "step type span": a head on step 5 with ties on 6 and 7 reads "5", its type's
// name, then "3".
std::string runs (const SlicePattern& p, int track)
{
    std::string out;
    const auto& cells = p.cell[(size_t) track];
    for (int s = 0; s < 32; ++s)
    {
        const auto& c = cells[(size_t) s];
        if (c.type == 0)
            continue;
        // A head's loop below consumes the ties after it, so a tie met here has no head: it is on
        // step 1 or follows an empty step. It is listed as "tie" so that a stray one shows up.
        if (c.type == kTie)
        {
            out += out.empty() ? "" : ", ";
            out += std::to_string (s + 1) + " tie";
            continue;
        }
        int span = 1;
        while (s + span < 32 && cells[(size_t) (s + span)].type == kTie)
            ++span;
        out += out.empty() ? "" : ", ";
        out += std::to_string (s + 1) + " " + cellInfo (track, c.type).name + " " + std::to_string (span);
        // Leaves s on the run's last step and the loop's ++s moves past it: from step 5 with span
        // 3, s goes from 4 to 6, then 7, which is step 8.
        s += span - 1;
    }
    return out;
}

// Lists a lane's blocks as "step+length", read from two bit masks in which bit s stands for step s
// + 1.
std::string blocks (const Lane& lane)
{
    auto on = [&] (int s) { return (lane.on >> s & 1u) != 0; };
    std::string out;
    for (int s = 0; s < 32; ++s)
    {
        if (! on (s))
            continue;
        int length = 1;
        // A block ends before an off step, before a step whose start bit is set, or at step 32.
        // With steps 1 to 4 on and a start bit on step 3, the result is "1+2 3+2". The first step
        // of a block needs no start bit to be found.
        while (s + length < 32 && on (s + length) && (lane.start >> (s + length) & 1u) == 0)
            ++length;
        if (! out.empty())
            out += ' ';
        out += std::to_string (s + 1);
        out += '+';
        out += std::to_string (length);
        s += length - 1;
    }
    return out;
}

// Writes a pattern as table rows, one for each head, for reading in failure messages. Ties appear
// only as part of a span, so a tie without a head is not shown; runs() does list it.
std::string describe (const SlicePattern& p)
{
    std::string out = std::to_string (p.steps) + " steps, rate " + rateName (p.rate) + ", swing " + std::to_string (p.swing) + "\n";
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 32; ++s)
        {
            const auto& c = p.cell[(size_t) t][(size_t) s];
            if (c.type == 0 || c.type == kTie)
                continue;
            int span = 1;
            while (s + span < 32 && p.cell[(size_t) t][(size_t) (s + span)].type == kTie)
                ++span;
            const auto& info = cellInfo (t, c.type);
            out += "| " + std::to_string (s + 1) + " | " + sliceTrackName (t) + " | " + info.name + " | " + std::to_string (span) + " | ";
            for (int k = 0; k < 6; ++k)
                if (info.param[(size_t) k].fmt != Fmt::None)
                    out += std::string (info.param[(size_t) k].name) + " " + text (info.param[(size_t) k].fmt, c.value[(size_t) k]) + (k < 5 ? ", " : "");
            out += " | " + std::to_string (c.chance) + " | " + conditionName (c.cond) + " | ";
            // Only slots with a modulator source are written; a depth left on a slot without a
            // source does not appear.
            for (int k = 0; k < 6; ++k)
                if (c.modSource[(size_t) k] != 0)
                    out += std::string (info.param[(size_t) k].name) + ": " + cellModName (c.modSource[(size_t) k]) + " " + std::to_string (c.modDepth[(size_t) k]) + "; ";
            out += "|\n";
        }
    return out;
}

// Writes the header, the lane order and then each lane that has steps switched on. A lane with no
// step on is left out even if its values differ from the defaults.
std::string describe (const PaintPattern& p)
{
    std::string out = std::to_string (p.steps) + " steps, rate " + rateName (p.rate) + ", swing " + std::to_string (p.swing) + ", order";
    for (auto l : p.order)
        out += std::string (" ") + laneInfo (l).name;
    out += "\n";
    for (int i = 0; i < 16; ++i)
    {
        const auto& l = p.lane[(size_t) i];
        if (l.on == 0)
            continue;
        const auto& info = laneInfo (i);
        out += "| " + std::string (info.name) + " | " + blocks (l) + " | ";
        for (int k = 0; k < 6; ++k)
            if (info.param[(size_t) k].fmt != Fmt::None)
                out += std::string (info.param[(size_t) k].name) + " " + text (info.param[(size_t) k].fmt, l.value[(size_t) k]) + ", ";
        out += "own length " + std::to_string (l.steps) + " |\n";
        for (int m = 0; m < 2; ++m)
            if (l.mod[(size_t) m].src != 0)
                out += "    modulator " + std::to_string (m + 1) + ": " + laneModName (l.mod[(size_t) m].src) + " on "
                     + info.param[l.mod[(size_t) m].dst % 6].name + ", " + modRateName (l.mod[(size_t) m].rate) + ", flags "
                     + std::to_string (l.mod[(size_t) m].flags) + ", depth " + std::to_string (l.mod[(size_t) m].depth) + "\n";
    }
    return out;
}

// Real value of a named parameter; step counts from 1, and the cell's own type decides which names
// are known.
double cellReal (const SlicePattern& p, int track, int step, const char* param)
{
    const auto& c = p.cell[(size_t) track][(size_t) (step - 1)];
    const int k = cellParamIndex (track, c.type, param);
    return mapValue (cellInfo (track, c.type).param[(size_t) k].fmt, c.value[(size_t) k]);
}

std::string cellText (const SlicePattern& p, int track, int step, const char* param)
{
    const auto& c = p.cell[(size_t) track][(size_t) (step - 1)];
    const int k = cellParamIndex (track, c.type, param);
    return text (cellInfo (track, c.type).param[(size_t) k].fmt, c.value[(size_t) k]);
}

// A lane holds one set of values for the whole pattern, so no step is needed here.
double laneReal (const PaintPattern& p, int lane, const char* param)
{
    const int k = laneParamIndex (lane, param);
    return mapValue (laneInfo (lane).param[(size_t) k].fmt, p.lane[(size_t) lane].value[(size_t) k]);
}

std::string laneText (const PaintPattern& p, int lane, const char* param)
{
    const int k = laneParamIndex (lane, param);
    return text (laneInfo (lane).param[(size_t) k].fmt, p.lane[(size_t) lane].value[(size_t) k]);
}

// Compares heads and ties of the patterns from SLICE 1 on, one list entry each. Patterns beyond
// the end of a list are not checked, and a list must not be longer than the bank's SLICE patterns,
// as the index is unchecked.
void expectCounts (const nib::Bank& b, std::initializer_list<int> cells, std::initializer_list<int> tieCounts)
{
    size_t i = 0;
    // The index moves on while the comparison is evaluated, before the message is built, so i
    // already reads as the pattern's number counted from 1.
    for (int n : cells)
        EXPECT_EQ (heads (b.slice[i++]), n) << "SLICE " << i;
    i = 0;
    for (int n : tieCounts)
        EXPECT_EQ (ties (b.slice[i++]), n) << "SLICE " << i;
}

::testing::AssertionResult near (double actual, double expected)
{
    // The tolerance is relative above 1 and absolute below: 0.08 for an expected 8000, but 0.00001
    // for an expected 0.25.
    if (std::abs (actual - expected) <= 1e-5 * std::max (1.0, std::abs (expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "real value " << actual << ", expected " << expected;
}

//==============================================================================
SliceCheck::SliceCheck (const Bank& bank, int n, int steps, int rate, float swing, std::array<uint8_t, 5> order)
    : pattern (bank.slice.at ((size_t) (n - 1))), number (n)
{
    // Only the header is compared here; the cells wait for the calls to cell() and for the
    // destructor.
    EXPECT_EQ (pattern.steps, steps) << "SLICE " << n;
    EXPECT_EQ (pattern.rate, rate) << "SLICE " << n;
    EXPECT_EQ (pattern.swing, swing) << "SLICE " << n;
    EXPECT_EQ (pattern.order, order) << "SLICE " << n;
}

// Requires every step that no cell() call covered to equal an empty cell, so an extra head, a
// stray tie or leftover values in an unused cell are reported.
SliceCheck::~SliceCheck()
{
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 32; ++s)
            if (! visited[t][s])
            {
                EXPECT_EQ (pattern.cell[(size_t) t][(size_t) s], Cell {})
                    << "SLICE " << number << " " << trackName (t) << " step " << s + 1 << " should be empty in\n"
                    << describe (pattern);
            }
}

// Checks one head with its ties, values, chance, condition and modulators, and marks its steps as
// visited.
void SliceCheck::cell (int track, int step, const char* type, int span, std::initializer_list<Val> values,
                       const CellExtra& extra)
{
    const std::string where = "SLICE " + std::to_string (number) + " " + trackName (track) + " step "
                            + std::to_string (step);
    const auto& c = pattern.cell[(size_t) track][(size_t) (step - 1)];
    // Stops here on a wrong type, because the parameter names below are looked up in that type's
    // own table. The steps stay unmarked then, so the destructor may report the same cell again.
    ASSERT_STREQ (cellInfo (track, c.type).name, type) << where;

    for (int s = step; s < step + span; ++s)
    {
        // Must come before the mark and the cell access, which would run past the track's 32
        // steps.
        ASSERT_LE (s, 32) << where;
        visited[track][s - 1] = true;
        if (s > step)
        {
            // A tie must be a default cell in all but its type, so one that carries values, a
            // chance or a modulator fails.
            Cell tie;
            tie.type = kTie;
            EXPECT_EQ (pattern.cell[(size_t) track][(size_t) (s - 1)], tie) << where << ": tie expected at " << s;
        }
    }
    // The step after the run must not be another tie: step 5 with span 3 looks at step 8. A run
    // that ends on step 32 has no step after it.
    if (step + span <= 32)
    {
        EXPECT_NE (pattern.cell[(size_t) track][(size_t) (step + span - 1)].type, kTie) << where << ": span too long";
    }

    const auto& info = cellInfo (track, c.type);
    bool named[6] {};
    for (const auto& v : values)
    {
        const int k = cellParamIndex (track, c.type, v.name);
        named[k] = true;
        // Named values are compared as real values and with a tolerance, while those left out are
        // compared below as stored, bit for bit.
        EXPECT_TRUE (near (mapValue (info.param[(size_t) k].fmt, c.value[(size_t) k]), v.real)) << where << " " << v.name;
    }
    for (int k = 0; k < 6; ++k)
    {
        if (named[k])
            continue;
        const auto& param = info.param[(size_t) k];
        // A slot without a format has no default of its own: the last one must hold 1 and the
        // others 0.
        const float expected = param.fmt != Fmt::None ? param.def : (k == 5 ? 1.0f : 0.0f);
        EXPECT_TRUE (sameBits (c.value[(size_t) k], expected))
            << where << " value " << k << " (" << param.name << ") should keep its default";
    }

    EXPECT_EQ (c.chance, extra.chance) << where;
    EXPECT_EQ (c.cond, extra.cond) << where;
    // Both arrays start at zero, so a modulator the test did not list fails the comparison, as
    // does a depth left without a source.
    std::array<uint8_t, 6> sources {};
    std::array<float, 6> depths {};
    for (const auto& [param, source, depth] : extra.mods)
    {
        const int k = cellParamIndex (track, c.type, param);
        sources[(size_t) k] = (uint8_t) source;
        depths[(size_t) k] = depth;
    }
    EXPECT_EQ (c.modSource, sources) << where;
    EXPECT_EQ (c.modDepth, depths) << where;
}

//==============================================================================
PaintCheck::PaintCheck (const Bank& bank, int n, int steps, int rate, float swing)
    : pattern (bank.paint.at ((size_t) (n - 1))), number (n)
{
    // The lane order is not an argument here; order() checks it, or else the destructor expects
    // the default one.
    EXPECT_EQ (pattern.steps, steps) << "PAINT " << n;
    EXPECT_EQ (pattern.rate, rate) << "PAINT " << n;
    EXPECT_EQ (pattern.swing, swing) << "PAINT " << n;
}

// Compares what no call has claimed with the same-numbered pattern of the default bank.
PaintCheck::~PaintCheck()
{
    const auto& reference = defaultBank().paint[(size_t) (number - 1)];
    if (! orderSeen)
    {
        EXPECT_EQ (pattern.order, reference.order) << "PAINT " << number;
    }

    for (int i = 0; i < 16; ++i)
    {
        const auto& l = pattern.lane[(size_t) i];
        const auto& d = reference.lane[(size_t) i];
        const std::string where = "PAINT " + std::to_string (number) + " " + laneInfo (i).name;
        // Only lane() releases a lane from this full comparison. A call to mod(), chance() or
        // ownLength() alone still leaves the whole lane held to its default, and those changes
        // would fail.
        if (! laneSeen[i])
        {
            EXPECT_EQ (l, d) << where << " should keep the default in\n" << describe (pattern);
            continue;
        }
        for (int m = 0; m < 2; ++m)
            if (! modSeen[i][m])
            {
                EXPECT_EQ (l.mod[(size_t) m], d.mod[(size_t) m]) << where << " modulator " << m + 1;
            }
        for (int s = 0; s < 32; ++s)
            if (! chanceSeen[i][s])
            {
                // In a lane the test describes, a step not passed to chance() must have chance 100
                // and condition 0, whether or not the step is on.
                EXPECT_EQ (l.chance[(size_t) s], 100) << where << " step " << s + 1;
                EXPECT_EQ (l.cond[(size_t) s], 0) << where << " step " << s + 1;
            }
        if (! lengthSeen[i])
        {
            EXPECT_EQ (l.steps, 0) << where;
        }
    }
}

// Checks a lane's blocks, given in the form blocks() writes, and all six values; modulators,
// chances and own length have calls of their own.
void PaintCheck::lane (int laneNumber, const char* blockList, std::initializer_list<Val> values)
{
    const std::string where = "PAINT " + std::to_string (number) + " " + laneInfo (laneNumber).name;
    laneSeen[laneNumber] = true;
    const auto& l = pattern.lane[(size_t) laneNumber];
    const auto& d = defaultBank().paint[(size_t) (number - 1)].lane[(size_t) laneNumber];
    EXPECT_EQ (blocks (l), blockList) << where << " in\n" << describe (pattern);

    bool named[6] {};
    for (const auto& v : values)
    {
        const int k = laneParamIndex (laneNumber, v.name);
        named[k] = true;
        EXPECT_TRUE (near (mapValue (laneInfo (laneNumber).param[(size_t) k].fmt, l.value[(size_t) k]), v.real))
            << where << " " << v.name;
    }
    for (int k = 0; k < 6; ++k)
        if (! named[k])
        {
            // The default comes from the same lane of the default bank and is compared as stored,
            // so unused slots are covered too.
            EXPECT_TRUE (sameBits (l.value[(size_t) k], d.value[(size_t) k]))
                << where << " " << laneInfo (laneNumber).param[(size_t) k].name << " should keep its default";
        }
}

// Checks all of one modulator, numbered 1 or 2; the target is given by its parameter name in that
// lane.
void PaintCheck::mod (int laneNumber, int modulator, uint8_t source, const char* target, uint8_t rate, uint8_t flags,
                      float depth, const std::vector<float>& stepValues)
{
    const std::string where = "PAINT " + std::to_string (number) + " " + laneInfo (laneNumber).name + " modulator "
                            + std::to_string (modulator);
    modSeen[laneNumber][modulator - 1] = true;
    const auto& m = pattern.lane[(size_t) laneNumber].mod[(size_t) (modulator - 1)];
    EXPECT_EQ (m.src, source) << where;
    EXPECT_EQ (m.dst, laneParamIndex (laneNumber, target)) << where;
    EXPECT_EQ (m.rate, rate) << where;
    EXPECT_EQ (m.flags, flags) << where;
    EXPECT_EQ (m.depth, depth) << where;
    for (int s = 0; s < 32; ++s)
    {
        // Without step values, all 32 must be 0.5. A list that is given needs at least 32 entries,
        // as at() throws on a shorter one.
        const float expected = stepValues.empty() ? 0.5f : stepValues.at ((size_t) s);
        EXPECT_NEAR (m.v[(size_t) s], expected, 1e-6) << where << " step value " << s + 1;
    }
}

// Marks the step for both fields, as the destructor then checks neither.
void PaintCheck::chance (int laneNumber, int step, int percent, int cond)
{
    chanceSeen[laneNumber][step - 1] = true;
    const auto& l = pattern.lane[(size_t) laneNumber];
    EXPECT_EQ (l.chance[(size_t) (step - 1)], percent) << "PAINT " << number << " lane " << laneNumber << " step " << step;
    EXPECT_EQ (l.cond[(size_t) (step - 1)], cond) << "PAINT " << number << " lane " << laneNumber << " step " << step;
}

// Without this call the destructor expects an own length of 0.
void PaintCheck::ownLength (int laneNumber, int steps)
{
    lengthSeen[laneNumber] = true;
    EXPECT_EQ (pattern.lane[(size_t) laneNumber].steps, steps) << "PAINT " << number << " lane " << laneNumber;
}

void PaintCheck::order (std::initializer_list<int> laneOrder)
{
    orderSeen = true;
    // A list shorter than sixteen leaves zeros at the end, which would stand for lane 0, so the
    // test has to give the complete order; a longer one throws at at().
    std::array<uint8_t, 16> expected {};
    size_t i = 0;
    for (int l : laneOrder)
        expected.at (i++) = (uint8_t) l;
    EXPECT_EQ (pattern.order, expected) << "PAINT " << number;
}

} // namespace factorytest
