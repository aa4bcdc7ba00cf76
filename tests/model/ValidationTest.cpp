/*
 * Feeds default, random and hand-damaged records to nib::sanitise, which repairs them in place,
 * and checks what comes back. The random banks go through expectValid, which walks a whole bank
 * and hands cells to expectValidCell and orders to expectPermutation. The hand-written cases
 * compare single fields with exact expected values instead, mostly one step either side of a
 * limit. Many of them reuse one record, so a later case starts from what the previous repair left
 * behind.
 */
#include <gtest/gtest.h>

#include "model/Catalogue.h"
#include "model/Validation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();

    // Compares without tolerance, so a value passes only if it is the very float this expression
    // yields. For 16 bins that is 0.5/16 up to 15.5/16; 0 and 1 are never centres, and NaN matches
    // nothing.
    bool onCentre (float v, int bins)
    {
        for (int i = 0; i < bins; ++i)
            if (v == ((float) i + 0.5f) / (float) bins)
                return true;
        return false;
    }

    // Negative zero passes a lower bound of 0, because -0.0f >= 0.0f holds.
    bool inRange (float v, float lo, float hi) { return std::isfinite (v) && v >= lo && v <= hi; }

    // The invariants every validated record holds, checked field by field.
    void expectValidCell (const nib::Cell& c, int track)
    {
        // kTie is accepted apart from the track's own count; any other type must lie below that
        // count, so a track with 4 types allows 0 to 3.
        EXPECT_TRUE (c.type == nib::kTie || c.type < nib::numCellTypes (track));
        EXPECT_LE (c.chance, 100);
        EXPECT_LE (c.cond, 11);
        // Looked up for ties and empty cells too. Their values are left unsnapped, so the centre
        // check below relies on no slot being reported as stepped for them.
        const auto& info = nib::cellInfo (track, c.type);
        for (size_t k = 0; k < 6; ++k)
        {
            EXPECT_TRUE (inRange (c.value[k], 0.0f, 1.0f));
            if (nib::isStepped (info.param[k].fmt))
            {
                EXPECT_TRUE (onCentre (c.value[k], nib::binCount (info.param[k].fmt)));
            }
            EXPECT_LE (c.modSource[k], 26);
            EXPECT_TRUE (inRange (c.modDepth[k], -1.0f, 1.0f));
        }
    }

    // Collects the entries as bits: N entries that are all below N and together set all N bits
    // cannot hold a duplicate. For N = 5 the full mask is 31, while { 0, 0, 1, 2, 3 } reaches only
    // 15.
    template <size_t N>
    void expectPermutation (const std::array<uint8_t, N>& order)
    {
        uint32_t seen = 0;
        for (auto o : order)
        {
            // Must come before the shift, which is undefined for an entry of 32 or more. A failure
            // leaves this helper only; the caller goes on checking.
            ASSERT_LT (o, N);
            seen |= 1u << o;
        }
        EXPECT_EQ (seen, (uint32_t) ((1ull << N) - 1));
    }

    void expectValid (const nib::Bank& bank)
    {
        for (const auto& p : bank.slice)
        {
            EXPECT_TRUE (p.steps >= 1 && p.steps <= 32);
            EXPECT_TRUE (p.rate >= 0 && p.rate <= 6);
            EXPECT_TRUE (inRange (p.swing, 0.0f, 1.0f));
            expectPermutation (p.order);
            // All 32 steps are checked, whatever p.steps says, since cells beyond the length are
            // repaired as well.
            for (int t = 0; t < 6; ++t)
                for (size_t s = 0; s < 32; ++s)
                {
                    const auto& c = p.cell[(size_t) t][s];
                    expectValidCell (c, t);
                    if (c.type == nib::kTie)
                    {
                        // The s > 0 test also keeps s - 1 from wrapping around. The step before
                        // may itself be a tie; as each tie needs a non-empty predecessor, a chain
                        // of them leads back to a real cell.
                        EXPECT_TRUE (s > 0 && p.cell[(size_t) t][s - 1].type != 0);
                    }
                }
        }
        for (const auto& p : bank.paint)
        {
            EXPECT_TRUE (p.steps >= 1 && p.steps <= 32);
            EXPECT_TRUE (p.rate >= 0 && p.rate <= 6);
            EXPECT_TRUE (inRange (p.swing, 0.0f, 1.0f));
            expectPermutation (p.order);
            for (int i = 0; i < 16; ++i)
            {
                const auto& lane = p.lane[(size_t) i];
                // A start bit may only stand on a painted step.
                EXPECT_EQ (lane.start & ~lane.on, 0u);
                EXPECT_LE (lane.steps, 32);
                for (int s = 0; s < 32; ++s)
                {
                    const bool on = (lane.on >> s) & 1u;
                    // A painted step begins a block at step 0, at its own start bit, or after an
                    // unpainted step. With steps 2 to 5 painted and a start bit on 4, blocks begin
                    // at 2 and 4. Testing s == 0 first avoids a shift by -1.
                    const bool begins = on && (s == 0 || ((lane.start >> s) & 1u) || ! ((lane.on >> (s - 1)) & 1u));
                    EXPECT_LE (lane.chance[(size_t) s], 100);
                    EXPECT_LE (lane.cond[(size_t) s], 11);
                    if (! begins)
                    {
                        // Steps that begin no block must carry the neutral entries, chance 100 and
                        // condition 0.
                        EXPECT_EQ (lane.chance[(size_t) s], 100);
                        EXPECT_EQ (lane.cond[(size_t) s], 0);
                    }
                }
                const auto& info = nib::laneInfo (i);
                for (size_t k = 0; k < 6; ++k)
                {
                    EXPECT_TRUE (inRange (lane.value[k], 0.0f, 1.0f));
                    if (nib::isStepped (info.param[k].fmt))
                    {
                        EXPECT_TRUE (onCentre (lane.value[k], nib::binCount (info.param[k].fmt)));
                    }
                }
                for (const auto& m : lane.mod)
                {
                    EXPECT_LE (m.src, 18);
                    EXPECT_LE (m.dst, 5);
                    EXPECT_LE (m.rate, 7);
                    // Only the two lowest flag bits may be set.
                    EXPECT_EQ (m.flags & ~3, 0);
                    EXPECT_TRUE (inRange (m.depth, -1.0f, 1.0f));
                    for (float v : m.v)
                        EXPECT_TRUE (inRange (v, 0.0f, 1.0f));
                }
            }
        }
        for (int t = 0; t < 6; ++t)
            for (const auto& c : bank.user[(size_t) t])
            {
                expectValidCell (c, t);
                // expectValidCell lets ties through, so user steps need this extra check.
                EXPECT_NE (c.type, nib::kTie);
            }
    }

    // A bank of random bytes: every field out of range somewhere, floats of every kind (NaN, infinities,
    // negative zero, denormals).
    std::unique_ptr<nib::Bank> garbageBank (unsigned seed)
    {
        auto bank = std::make_unique<nib::Bank>();
        // A fixed seed gives the same byte sequence on every run, so a failing seed can be
        // replayed.
        std::mt19937 rng (seed);
        // Overwriting the object representation needs Bank to be plain data; a member owning
        // memory would be corrupted here.
        auto* bytes = reinterpret_cast<unsigned char*> (bank.get());
        for (size_t i = 0; i < sizeof (nib::Bank); ++i)
            bytes[i] = (unsigned char) rng();
        return bank;
    }
}

TEST (Validation, DefaultBankIsAlreadyValid)
{
    auto bank = std::make_unique<nib::Bank>();
    const auto reference = std::make_unique<nib::Bank>();
    nib::sanitise (*bank);
    EXPECT_EQ (*bank, *reference);
}

TEST (Validation, GarbageBecomesValidAndASecondPassChangesNothing)
{
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE (seed);
        auto bank = garbageBank (seed);
        // Taken before the repair: every bit pattern is legal in the locks, so even random ones
        // must survive.
        const uint32_t sliceLock = bank->sliceLock, paintLock = bank->paintLock;
        nib::sanitise (*bank);
        expectValid (*bank);
        EXPECT_EQ (bank->sliceLock, sliceLock);
        EXPECT_EQ (bank->paintLock, paintLock);

        // Copied after the first pass, so the comparison shows whether repaired values are
        // themselves stable under repair.
        auto again = std::make_unique<nib::Bank> (*bank);
        nib::sanitise (*again);
        EXPECT_EQ (*again, *bank);
    }
}

TEST (Validation, CellRepairs)
{
    nib::Cell c;
    c.type = 12;  // ORDER has 4 types
    c.chance = 30;
    c.value[0] = 0.7f;
    nib::sanitise (c, 0);
    // An unknown type empties the whole cell, including the chance and value that were legal.
    EXPECT_EQ (c, nib::Cell {});

    c = {};
    c.type = 3;
    c.cond = 12;
    c.chance = 250;
    nib::sanitise (c, 0);
    EXPECT_EQ (c.type, 3);
    // The two fields are repaired differently: a condition past 11 falls back to 0, a chance past
    // 100 is clamped to 100.
    EXPECT_EQ (c.cond, 0);
    EXPECT_EQ (c.chance, 100);

    // ORDER "Back": slot 0 is Steps (16 bins), slot 2 Offset (percent).
    c = {};
    c.type = 2;
    c.value = { 1.0f, 0.5f, kNaN, -0.0f, kInf, 1.5f };
    c.modSource = { 27, 26, 255, 0, 1, 0 };
    c.modDepth = { 3.0f, -3.0f, kNaN, -0.0f, 0.25f, -kInf };
    nib::sanitise (c, 0);
    // 1.0 is the upper edge of the range and belongs to the last bin, 15, rather than to a bin 16.
    EXPECT_EQ (c.value[0], 15.5f / 16.0f);
    EXPECT_EQ (c.value[1], 12.5f / 25.0f);  // Tune, 25 bins: 0.5 is already the centre of bin 12
    EXPECT_EQ (c.value[2], 0.0f);
    // -0.0f == 0.0f is true, so only the sign bit shows that the value was left alone.
    EXPECT_TRUE (c.value[3] == 0.0f && std::signbit (c.value[3]));
    EXPECT_EQ (c.value[4], 0.0f);
    EXPECT_EQ (c.value[5], 1.0f);
    EXPECT_EQ (c.modSource, (std::array<uint8_t, 6> { 0, 26, 0, 0, 1, 0 }));
    EXPECT_EQ (c.modDepth[0], 1.0f);
    EXPECT_EQ (c.modDepth[1], -1.0f);
    EXPECT_EQ (c.modDepth[2], 0.0f);
    EXPECT_TRUE (std::signbit (c.modDepth[3]));
    EXPECT_EQ (c.modDepth[4], 0.25f);
    // A non-finite depth becomes 0, not the nearest limit: -kInf gives 0 where -3.0f gave -1.
    EXPECT_EQ (c.modDepth[5], 0.0f);

    c = {};
    c.type = 2;
    c.value[0] = 0.5f;
    nib::sanitise (c, 0);
    // 0.5 * 16 is 8, the edge between bins 7 and 8, and the upper bin wins.
    EXPECT_EQ (c.value[0], 8.5f / 16.0f);

    c.value[0] = kNaN;  // non-finite becomes 0, then the centre of bin 0
    nib::sanitise (c, 0);
    EXPECT_EQ (c.value[0], 0.5f / 16.0f);

    // The Slice type's own default (0) is not a centre and gets snapped.
    c = {};
    c.type = 1;
    nib::sanitise (c, 0);
    EXPECT_EQ (c.value[0], 0.5f / 32.0f);
}

TEST (Validation, EmptyCellsTiesAndUnknownTracksAreNotSnapped)
{
    nib::Cell c;
    c.value[0] = 0.3f;
    nib::sanitise (c, 0);
    EXPECT_EQ (c.value[0], 0.3f);

    c.type = nib::kTie;
    c.chance = 180;
    nib::sanitise (c, 1);
    EXPECT_EQ (c.type, nib::kTie);
    EXPECT_EQ (c.value[0], 0.3f);
    // Being exempt from snapping does not exempt a tie from the range limits.
    EXPECT_EQ (c.chance, 100);

    // A track outside 0..5 counts types as ORDER and snaps nothing.
    nib::Cell d;
    d.type = 3;
    d.value[0] = 0.3f;
    nib::sanitise (d, 9);
    EXPECT_EQ (d.type, 3);
    EXPECT_EQ (d.value[0], 0.3f);
    // 5 is past the four ORDER types, so the cell is emptied and its 0.3 goes too.
    d.type = 5;
    nib::sanitise (d, -1);
    EXPECT_EQ (d, nib::Cell {});
}

TEST (Validation, TiesNeedACellBefore)
{
    auto p = std::make_unique<nib::SlicePattern>();
    auto& track = p->cell[1];
    track[0].type = nib::kTie;
    track[2].type = 1;
    track[3].type = track[4].type = track[5].type = nib::kTie;
    track[10].type = track[11].type = nib::kTie;      // after an empty step
    track[14].type = 40;                              // invalid type, emptied first
    track[15].type = nib::kTie;
    p->steps = 8;
    track[20].type = 0;
    track[21].type = nib::kTie;                       // beyond the length, still repaired
    // One pass has to clear a whole chain: step 10 follows an empty step and goes, and step 11
    // must then see it as empty. Likewise the bad type on 14 has to be emptied before the tie on
    // 15 is judged.
    nib::sanitise (*p);

    EXPECT_EQ (track[0], nib::Cell {});
    EXPECT_EQ (track[3].type, nib::kTie);
    EXPECT_EQ (track[4].type, nib::kTie);
    EXPECT_EQ (track[5].type, nib::kTie);
    EXPECT_EQ (track[10].type, 0);
    EXPECT_EQ (track[11].type, 0);
    EXPECT_EQ (track[14].type, 0);
    EXPECT_EQ (track[15].type, 0);
    EXPECT_EQ (track[21].type, 0);

    // The same ties after an empty step 2 all go.
    track[2] = {};
    track[3].type = track[4].type = track[5].type = nib::kTie;
    nib::sanitise (*p);
    EXPECT_EQ (track[3].type, 0);
    EXPECT_EQ (track[4].type, 0);
    EXPECT_EQ (track[5].type, 0);
}

TEST (Validation, PatternHeaderAndOrders)
{
    auto p = std::make_unique<nib::SlicePattern>();
    struct Case { int32_t steps, rate; float swing; int32_t steps2, rate2; float swing2; };
    // Each row holds three inputs, then the three expected results. Finite values are clamped, so
    // a swing of 1.5 gives 1, but an infinite swing gives 0.
    const Case cases[] = {
        { 0, -1, kNaN, 1, 0, 0.0f }, { 40, 9, 1.5f, 32, 6, 1.0f }, { -5, 3, -0.25f, 1, 3, 0.0f },
        { 32, 0, kInf, 32, 0, 0.0f }, { 7, 6, 0.3f, 7, 6, 0.3f },
    };
    for (const auto& c : cases)
    {
        p->steps = c.steps;
        p->rate = c.rate;
        p->swing = c.swing;
        nib::sanitise (*p);
        EXPECT_EQ (p->steps, c.steps2);
        EXPECT_EQ (p->rate, c.rate2);
        EXPECT_EQ (p->swing, c.swing2);
    }

    // A broken order is replaced as a whole by 0, 1, 2 and so on. This one has a duplicate; { 1,
    // 2, 3, 4, 5 } below has none but runs past 4. The reversed order between them is a valid
    // permutation and stays.
    p->order = { 0, 0, 1, 2, 3 };
    nib::sanitise (*p);
    EXPECT_EQ (p->order, (std::array<uint8_t, 5> { 0, 1, 2, 3, 4 }));
    p->order = { 4, 3, 2, 1, 0 };
    nib::sanitise (*p);
    EXPECT_EQ (p->order, (std::array<uint8_t, 5> { 4, 3, 2, 1, 0 }));
    p->order = { 1, 2, 3, 4, 5 };
    nib::sanitise (*p);
    EXPECT_EQ (p->order, (std::array<uint8_t, 5> { 0, 1, 2, 3, 4 }));

    auto q = std::make_unique<nib::PaintPattern>();
    nib::resetPattern (*q);
    q->steps = 0;
    q->swing = -kInf;
    for (int i = 0; i < 16; ++i)
        q->order[(size_t) i] = (uint8_t) (15 - i);
    nib::sanitise (*q);
    EXPECT_EQ (q->steps, 1);
    EXPECT_EQ (q->swing, 0.0f);
    EXPECT_EQ (q->order[0], 15);
    // Entry 3 held 12 and now repeats the 11 of entry 4, so 12 is missing and the entire order is
    // reset.
    q->order[3] = q->order[4];
    nib::sanitise (*q);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (q->order[(size_t) i], i);
}

TEST (Validation, LaneBlocksKeepOnlyTheirFirstStepEntries)
{
    auto p = std::make_unique<nib::PaintPattern>();
    nib::resetPattern (*p);
    auto& lane = p->lane[3];
    lane.on = 0b111100;          // steps 2..5
    lane.chance[2] = 50;
    lane.chance[3] = 50;
    lane.cond[3] = 4;
    lane.chance[4] = 60;
    lane.cond[4] = 2;
    // The bit on step 4 splits the painted run into blocks 2 to 3 and 4 to 5.
    lane.start = (1u << 4) | (1u << 9);  // step 9 is not painted
    lane.chance[9] = 10;
    lane.chance[0] = 20;         // unpainted
    lane.steps = 33;
    nib::sanitise (*p);

    EXPECT_EQ (lane.start, 1u << 4);
    EXPECT_EQ (lane.chance[2], 50);  // begins the block
    EXPECT_EQ (lane.chance[3], 100);
    EXPECT_EQ (lane.cond[3], 0);
    EXPECT_EQ (lane.chance[4], 60);  // its own start bit
    EXPECT_EQ (lane.cond[4], 2);
    EXPECT_EQ (lane.chance[9], 100);
    EXPECT_EQ (lane.chance[0], 100);
    // A lane length past 32 is reset to 0, unlike a pattern length, which is clamped to 32.
    EXPECT_EQ (lane.steps, 0);

    // Step 0 always begins a block; out-of-range entries there are clamped or reset.
    lane.on = 1;
    lane.chance[0] = 150;
    lane.cond[0] = 12;
    lane.steps = 32;
    nib::sanitise (*p);
    EXPECT_EQ (lane.chance[0], 100);
    EXPECT_EQ (lane.cond[0], 0);
    EXPECT_EQ (lane.steps, 32);

    // The highest condition and an ordinary chance pass unchanged on a step that begins a block.
    lane.chance[0] = 40;
    lane.cond[0] = 11;
    nib::sanitise (*p);
    EXPECT_EQ (lane.chance[0], 40);
    EXPECT_EQ (lane.cond[0], 11);
}

TEST (Validation, LaneValuesAndModulators)
{
    auto p = std::make_unique<nib::PaintPattern>();
    nib::resetPattern (*p);

    p->lane[0].value[0] = kNaN;      // STUTTER Size: its default
    p->lane[0].value[1] = kInf;      // STUTTER Accel: its default 0.5
    p->lane[0].value[4] = -0.5f;
    p->lane[15].value[0] = -kInf;    // SPACE Size: 0.6
    p->lane[14].value[0] = 1.0f;     // ECHO Time, 16 bins: last centre
    p->lane[14].value[1] = 2.0f;
    nib::sanitise (*p);
    // Non-finite lane values return to the slot's own default, where a cell's become 0; finite
    // ones such as -0.5f are still clamped.
    EXPECT_EQ (p->lane[0].value[0], 7.5f / 16.0f);
    EXPECT_EQ (p->lane[0].value[1], 0.5f);
    EXPECT_EQ (p->lane[0].value[4], 0.0f);
    EXPECT_EQ (p->lane[15].value[0], 0.6f);
    EXPECT_EQ (p->lane[14].value[0], 15.5f / 16.0f);
    EXPECT_EQ (p->lane[14].value[1], 1.0f);

    auto& m = p->lane[7].mod[1];
    m.rate = 9;
    m.flags = 0xFF;
    m.src = 19;
    m.dst = 6;
    m.depth = kNaN;
    m.v[0] = kNaN;
    m.v[1] = 2.0f;
    m.v[2] = -1.0f;
    nib::sanitise (*p);
    // An illegal rate falls back to 4 rather than to the limit of 7, whereas the flags are masked,
    // 0xFF & 3 giving 3.
    EXPECT_EQ (m.rate, 4);
    EXPECT_EQ (m.flags, 3);
    EXPECT_EQ (m.src, 0);
    EXPECT_EQ (m.dst, 0);
    EXPECT_EQ (m.depth, 0.0f);
    EXPECT_EQ (m.v[0], 0.5f);
    EXPECT_EQ (m.v[1], 1.0f);
    EXPECT_EQ (m.v[2], 0.0f);

    // The highest legal rate, source and destination must survive; only the depth is out of range
    // and gets clamped.
    m.rate = 7;
    m.src = 18;
    m.dst = 5;
    m.depth = -2.0f;
    nib::sanitise (*p);
    EXPECT_EQ (m.rate, 7);
    EXPECT_EQ (m.src, 18);
    EXPECT_EQ (m.dst, 5);
    EXPECT_EQ (m.depth, -1.0f);
}

TEST (Validation, BankUserStepsAndLocks)
{
    auto bank = std::make_unique<nib::Bank>();
    bank->user[2][0].type = nib::kTie;
    bank->user[2][0].value[0] = 0.4f;
    bank->user[3][1].type = 9;       // FILTER has 9 types: 1..8
    bank->user[4][3].type = 16;
    bank->user[4][3].value[0] = 1.0f;  // Prism Time, 16 bins
    bank->sliceLock = 0xFFFFFFFF;
    bank->paintLock = 0xFFFFFFFF;
    bank->slice[9].cell[0][0].type = nib::kTie;
    // No step of this lane is painted, so its start bit has to go.
    bank->paint[12].lane[2].start = 1;
    nib::sanitise (*bank);

    EXPECT_EQ (bank->user[2][0], nib::Cell {});
    EXPECT_EQ (bank->user[3][1], nib::Cell {});
    EXPECT_EQ (bank->user[4][3].type, 16);
    EXPECT_EQ (bank->user[4][3].value[0], 15.5f / 16.0f);
    EXPECT_EQ (bank->sliceLock, 0xFFFFFFFFu);
    EXPECT_EQ (bank->paintLock, 0xFFFFFFFFu);
    EXPECT_EQ (bank->slice[9].cell[0][0].type, 0);
    EXPECT_EQ (bank->paint[12].lane[2].start, 0u);
}
