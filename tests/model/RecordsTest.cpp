/*
 * Pins down the plain-data records of the model: what a new one holds, what a reset or clear
 * brings back, what equality compares, and which names and beat lengths the lookup tables return.
 * Two helpers spell out an empty cell and a bank's default paint pattern field by field, and the
 * tests of defaults, reset and clear share them. Many other checks compare whole records, so they
 * lean on the equality operators, which have their own tests for signed zero, NaN, padding and
 * single-field changes. The tables are checked entry by entry first, then with indices outside
 * their range.
 */
#include <gtest/gtest.h>

#include "model/Catalogue.h"
#include "model/Records.h"

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

// A member that owns memory, such as a string or vector, would make its record fail this check and
// stop the build, before a bytewise copy could share its pointer.
static_assert (std::is_trivially_copyable_v<nib::Cell> && std::is_trivially_copyable_v<nib::SlicePattern>
               && std::is_trivially_copyable_v<nib::Lane> && std::is_trivially_copyable_v<nib::PaintPattern>
               && std::is_trivially_copyable_v<nib::Bank>, "records are plain data, copied whole");

namespace
{
    // The expected values are literals rather than a comparison with a new Cell, because such a
    // comparison would follow a changed default without failing.
    void expectEmptyCell (const nib::Cell& c)
    {
        EXPECT_EQ (c.type, 0);
        EXPECT_EQ (c.chance, 100);
        EXPECT_EQ (c.cond, 0);
        for (int k = 0; k < 6; ++k)
        {
            // The last of the six values starts at full, the others at zero, so an empty cell is
            // not the same as zeroed memory.
            EXPECT_EQ (c.value[(size_t) k], k == 5 ? 1.0f : 0.0f);
            EXPECT_EQ (c.modSource[(size_t) k], 0);
            EXPECT_EQ (c.modDepth[(size_t) k], 0.0f);
        }
    }

    // Describes a paint pattern as a new or cleared bank holds it and as resetPattern leaves it.
    // It differs from a merely constructed PaintPattern, whose lane values and modulation steps
    // are all 0.
    void expectBankDefaultPaint (const nib::PaintPattern& p)
    {
        EXPECT_EQ (p.steps, 16);
        EXPECT_EQ (p.rate, 4);
        EXPECT_EQ (p.swing, 0.0f);
        for (int i = 0; i < 16; ++i)
        {
            // The default order is the identity: place i holds lane i.
            EXPECT_EQ (p.order[(size_t) i], i);
            const auto& lane = p.lane[(size_t) i];
            EXPECT_EQ (lane.on, 0u);
            EXPECT_EQ (lane.start, 0u);
            EXPECT_EQ (lane.steps, 0);
            for (int s = 0; s < 32; ++s)
            {
                EXPECT_EQ (lane.chance[(size_t) s], 100);
                EXPECT_EQ (lane.cond[(size_t) s], 0);
            }
            // These defaults depend on lane and parameter, so they are read from the catalogue.
            // The loop therefore proves that the pattern agrees with the catalogue, not that the
            // catalogue's numbers are the intended ones.
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ (lane.value[(size_t) k], nib::laneInfo (i).param[(size_t) k].def);
            for (const auto& m : lane.mod)
            {
                EXPECT_EQ (m.src, 0);
                EXPECT_EQ (m.dst, 0);
                EXPECT_EQ (m.rate, 4);
                EXPECT_EQ (m.flags, 0);
                EXPECT_EQ (m.depth, 0.5f);
                for (float v : m.v)
                    EXPECT_EQ (v, 0.5f);
            }
        }
    }
}

TEST (Records, EmptyCellAndDefaultSlicePattern)
{
    expectEmptyCell (nib::Cell {});

    // Zeroing the one value that starts at 1 must already make the cell unequal to an empty one.
    nib::Cell c;
    c.value[5] = 0.0f;
    EXPECT_NE (c, nib::Cell {});

    const nib::SlicePattern p;
    EXPECT_EQ (p.steps, 16);
    EXPECT_EQ (p.rate, 4);
    EXPECT_EQ (p.swing, 0.0f);
    EXPECT_EQ (p.order, (std::array<uint8_t, 5> { 0, 1, 2, 3, 4 }));
    for (const auto& track : p.cell)
        for (const auto& cell : track)
            EXPECT_EQ (cell, nib::Cell {});
}

// A paint pattern has two starting states: the constructed one with zeros, and the one
// resetPattern writes. Code that needs the catalogue defaults cannot rely on construction alone.
TEST (Records, PlainAndBankDefaultPaintPatterns)
{
    const nib::PaintPattern plain;
    EXPECT_EQ (plain.steps, 16);
    EXPECT_EQ (plain.rate, 4);
    for (const auto& lane : plain.lane)
    {
        EXPECT_EQ (lane.chance[31], 100);
        for (float v : lane.value)
            EXPECT_EQ (v, 0.0f);
        for (const auto& m : lane.mod)
        {
            EXPECT_EQ (m.depth, 0.5f);
            EXPECT_EQ (m.rate, 4);
            for (float v : m.v)
                EXPECT_EQ (v, 0.0f);
        }
    }

    // The edits touch pattern, lane and modulation fields, so a reset that skips one of them is
    // caught. Fields left alone here matter too: the modulation steps are still 0 and have to
    // become 0.5.
    nib::PaintPattern reset;
    reset.steps = 32;
    reset.rate = 6;
    reset.swing = 0.7f;
    reset.order[0] = 15;
    reset.order[15] = 0;
    reset.lane[3].on = 0xFF;
    reset.lane[3].start = 0x11;
    reset.lane[3].chance[4] = 7;
    reset.lane[9].mod[1].flags = 3;
    reset.lane[9].mod[1].src = 5;
    nib::resetPattern (reset);
    expectBankDefaultPaint (reset);

    // The two must differ at least in the modulation steps, 0 in the plain pattern and 0.5 after
    // the reset.
    EXPECT_NE (plain, reset);
}

TEST (Records, DefaultBankEqualsClearedBank)
{
    // Banks go on the heap because of their size: 16 slice patterns of 6 x 32 cells are 3072
    // cells, and at more than 57 bytes each that alone passes 170 KB.
    auto a = std::make_unique<nib::Bank>();
    auto b = std::make_unique<nib::Bank>();
    // The edits reach the last slice cell and the last modulation step of the last paint lane, as
    // well as the user cells and both locks, so a clear that stops early or forgets a member
    // leaves a difference.
    b->slice[3].steps = 7;
    b->slice[15].cell[5][31].type = 2;
    b->paint[2].lane[5].value[1] = 0.1f;
    // Zero is a real change here, since a bank's modulation steps start at 0.5.
    b->paint[15].lane[15].mod[1].v[31] = 0.0f;
    b->user[1][2].type = 3;
    b->sliceLock = 5;
    b->paintLock = 0xFFFFFFFF;
    EXPECT_NE (*a, *b);
    b->clear();
    EXPECT_EQ (*a, *b);

    // Bank a was never edited, so this checks construction. Because b has just compared equal to
    // a, the same values hold for the cleared bank.
    for (const auto& p : a->slice)
        EXPECT_EQ (p, nib::SlicePattern {});
    for (const auto& p : a->paint)
        expectBankDefaultPaint (p);
    for (const auto& track : a->user)
        for (const auto& cell : track)
            expectEmptyCell (cell);
    EXPECT_EQ (a->sliceLock, 0u);
    EXPECT_EQ (a->paintLock, 0u);
}

// Float comparison with == would fail both ways: it calls 0.0 and -0.0 equal although their sign
// bits differ, and it calls a NaN unequal to itself.
TEST (Records, EqualityComparesFloatsByBitPattern)
{
    nib::Cell a, b;
    a.modDepth[2] = 0.0f;
    b.modDepth[2] = -0.0f;
    EXPECT_NE (a, b);

    // Both sides get the same NaN bits, so they must match. Otherwise a record holding a NaN would
    // differ from its own exact copy.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    a.modDepth[2] = nan;
    b.modDepth[2] = nan;
    EXPECT_EQ (a, b);

    nib::SlicePattern p, q;
    q.swing = -0.0f;
    EXPECT_NE (p, q);

    // The steps of a new LaneMod are 0.0, so only the sign bit of one step separates these two.
    nib::LaneMod m, n;
    n.v[17] = -0.0f;
    EXPECT_NE (m, n);
}

TEST (Records, EqualityIgnoresPaddingBytes)
{
    // The fields add up to 3 + 6 + 48 = 57 bytes, and float alignment of 4 rounds the size up to
    // at least 60. Without such a gap the test below would prove nothing.
    static_assert (sizeof (nib::Cell) > 3 + 6 + 6 * 4 * 2, "the cell has padding");

    // The buffers need the cell's own alignment because cells are constructed in them. The fill
    // patterns 0xAA and 0x55 differ in every bit, so padding that construction leaves alone
    // differs in every byte.
    alignas (nib::Cell) unsigned char rawA[sizeof (nib::Cell)];
    alignas (nib::Cell) unsigned char rawB[sizeof (nib::Cell)];
    std::memset (rawA, 0xAA, sizeof (rawA));
    std::memset (rawB, 0x55, sizeof (rawB));

    // Placement new runs the member initialisers inside the filled buffer. Nothing is deleted
    // afterwards, as the storage is on the stack and a trivially copyable type has a trivial
    // destructor.
    auto* a = new (rawA) nib::Cell;
    auto* b = new (rawB) nib::Cell;
    *a = nib::Cell {};
    // A memcmp of the two objects could report a difference here, so equality has to go field by
    // field.
    EXPECT_EQ (*a, *b);

    alignas (nib::Lane) unsigned char rawL[sizeof (nib::Lane)];
    std::memset (rawL, 0x33, sizeof (rawL));
    auto* lane = new (rawL) nib::Lane;
    EXPECT_EQ (*lane, nib::Lane {});
}

// Each edit changes one thing in a fresh record, so no other difference can hide a field that the
// comparison skips. A new field needs an edit here, and the edit must differ from that field's
// default.
TEST (Records, EqualitySeesEveryField)
{
    using CellEdit = std::function<void (nib::Cell&)>;
    const CellEdit cellEdits[] = {
        [] (nib::Cell& c) { c.type = 1; },          [] (nib::Cell& c) { c.chance = 99; },
        [] (nib::Cell& c) { c.cond = 1; },          [] (nib::Cell& c) { c.value[0] = 0.5f; },
        [] (nib::Cell& c) { c.value[5] = 0.5f; },   [] (nib::Cell& c) { c.modSource[5] = 1; },
        [] (nib::Cell& c) { c.modDepth[0] = 0.1f; },
    };
    for (const auto& edit : cellEdits)
    {
        nib::Cell c;
        edit (c);
        EXPECT_NE (c, nib::Cell {});
    }

    using SliceEdit = std::function<void (nib::SlicePattern&)>;
    // The swap leaves the same numbers in the order, so it is their position that must count.
    const SliceEdit sliceEdits[] = {
        [] (nib::SlicePattern& p) { p.steps = 15; },      [] (nib::SlicePattern& p) { p.rate = 3; },
        [] (nib::SlicePattern& p) { p.swing = 0.1f; },    [] (nib::SlicePattern& p) { std::swap (p.order[3], p.order[4]); },
        [] (nib::SlicePattern& p) { p.cell[5][31].chance = 0; },
    };
    for (const auto& edit : sliceEdits)
    {
        auto p = std::make_unique<nib::SlicePattern>();
        edit (*p);
        EXPECT_NE (*p, nib::SlicePattern {});
    }

    using PaintEdit = std::function<void (nib::PaintPattern&)>;
    // Lane edits use the last lane, and several use the last step or the top bit, 1u << 31, so a
    // comparison that stops short is caught.
    const PaintEdit paintEdits[] = {
        [] (nib::PaintPattern& p) { p.steps = 15; },                  [] (nib::PaintPattern& p) { p.rate = 3; },
        [] (nib::PaintPattern& p) { p.swing = 0.1f; },                [] (nib::PaintPattern& p) { std::swap (p.order[0], p.order[15]); },
        [] (nib::PaintPattern& p) { p.lane[15].on = 1; },             [] (nib::PaintPattern& p) { p.lane[15].start = 1u << 31; },
        [] (nib::PaintPattern& p) { p.lane[15].steps = 3; },          [] (nib::PaintPattern& p) { p.lane[15].chance[31] = 1; },
        [] (nib::PaintPattern& p) { p.lane[15].cond[31] = 1; },       [] (nib::PaintPattern& p) { p.lane[15].value[5] = 0.2f; },
        [] (nib::PaintPattern& p) { p.lane[15].mod[1].src = 1; },     [] (nib::PaintPattern& p) { p.lane[15].mod[1].dst = 1; },
        [] (nib::PaintPattern& p) { p.lane[15].mod[1].rate = 1; },    [] (nib::PaintPattern& p) { p.lane[15].mod[1].flags = 1; },
        [] (nib::PaintPattern& p) { p.lane[15].mod[1].depth = 0.1f; }, [] (nib::PaintPattern& p) { p.lane[15].mod[1].v[31] = 0.1f; },
    };
    for (const auto& edit : paintEdits)
    {
        auto p = std::make_unique<nib::PaintPattern>();
        edit (*p);
        EXPECT_NE (*p, nib::PaintPattern {});
    }

    using BankEdit = std::function<void (nib::Bank&)>;
    // Writing 0 counts as an edit only where the default is not 0: a user cell's last value starts
    // at 1, and the first parameter of lane 0 must have a nonzero catalogue default.
    const BankEdit bankEdits[] = {
        [] (nib::Bank& b) { b.slice[15].steps = 1; },        [] (nib::Bank& b) { b.paint[15].lane[0].value[0] = 0.0f; },
        [] (nib::Bank& b) { b.user[5][3].value[5] = 0.0f; }, [] (nib::Bank& b) { b.sliceLock = 1u << 5; },
        [] (nib::Bank& b) { b.paintLock = 1u << 15; },
    };
    const auto reference = std::make_unique<nib::Bank>();
    for (const auto& edit : bankEdits)
    {
        auto b = std::make_unique<nib::Bank>();
        edit (*b);
        EXPECT_NE (*b, *reference);
    }
}

// EXPECT_STREQ compares the text, not the pointers. The index is the position in each list, so
// inserting or reordering an entry fails even if all names survive.
TEST (Records, NameAndBeatTables)
{
    const char* tracks[] = { "ORDER", "LOOP", "SHAPE", "FILTER", "FX A", "FX B" };
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ (nib::sliceTrackName (i), tracks[i]);
    const char* stages[] = { "TIME", "SHAPE", "FILTER", "FX A", "FX B" };
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ (nib::sliceStageName (i), stages[i]);
    const char* conditions[] = { "Always", "1:2", "2:2", "1:3", "2:3", "3:3", "1:4", "2:4", "3:4", "4:4", "First", "Not First" };
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ (nib::conditionName (i), conditions[i]);
    const char* cellMods[] = { "Off", "Up", "Down", "Tri", "Peak", "Slope Up", "Slope Down", "Short", "Arc", "Sine", "Sine x2",
                               "Sine x4", "Square x2", "Square x4", "Saw x2", "Saw x4", "Stairs 2", "Stairs 3", "Stairs 4",
                               "Triplet", "Random", "Random x4", "Follow", "Macro 1", "Macro 2", "Macro 3", "Macro 4" };
    for (int i = 0; i < 27; ++i)
        EXPECT_STREQ (nib::cellModName (i), cellMods[i]);
    const char* laneMods[] = { "Off", "Steps", "Smooth Steps", "Sine", "Tri", "Square", "Saw Up", "Saw Down", "Pulse Train",
                               "Random", "Random Glide", "Follow", "Block Up", "Block Down", "Block Arc", "Macro 1", "Macro 2",
                               "Macro 3", "Macro 4" };
    for (int i = 0; i < 19; ++i)
        EXPECT_STREQ (nib::laneModName (i), laneMods[i]);
    const char* rates[] = { "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
    // Lengths are in quarter-note beats, and a triplet lasts two thirds of its straight rate: 1/8T
    // is 0.5 x 2/3 = 1/3. The comparison is exact, so a rounded decimal in the table would fail.
    const double rateBeats[] = { 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ (nib::rateName (i), rates[i]);
        EXPECT_EQ (nib::rateBeats (i), rateBeats[i]);
    }
    const char* modRates[] = { "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" };
    // Each entry doubles the one before, and a bar counts as 4 beats, so 8 bars make 32.
    const double modBeats[] = { 0.25, 0.5, 1, 2, 4, 8, 16, 32 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_STREQ (nib::modRateName (i), modRates[i]);
        EXPECT_EQ (nib::modRateBeats (i), modBeats[i]);
    }
}

// Two rules apply outside the range. The track, stage, condition and modulation names fall back to
// their first entry on either side, while both rate tables clamp to the nearer end.
TEST (Records, NameTablesNeverReadOutside)
{
    for (int i : { -1, -1000, std::numeric_limits<int>::min() })
    {
        EXPECT_STREQ (nib::sliceTrackName (i), "ORDER");
        EXPECT_STREQ (nib::sliceStageName (i), "TIME");
        EXPECT_STREQ (nib::conditionName (i), "Always");
        EXPECT_STREQ (nib::cellModName (i), "Off");
        EXPECT_STREQ (nib::laneModName (i), "Off");
        EXPECT_STREQ (nib::rateName (i), "1/4");
        EXPECT_EQ (nib::rateBeats (i), 1.0);
        EXPECT_STREQ (nib::modRateName (i), "1/16");
        EXPECT_EQ (nib::modRateBeats (i), 0.25);
    }
    // 200 lies past the end of every table, and the largest int would overflow if a bounds check
    // added to it.
    for (int i : { 200, std::numeric_limits<int>::max() })
    {
        EXPECT_STREQ (nib::sliceTrackName (i), "ORDER");
        EXPECT_STREQ (nib::sliceStageName (i), "TIME");
        EXPECT_STREQ (nib::conditionName (i), "Always");
        EXPECT_STREQ (nib::cellModName (i), "Off");
        EXPECT_STREQ (nib::laneModName (i), "Off");
        EXPECT_STREQ (nib::rateName (i), "1/32");
        EXPECT_EQ (nib::rateBeats (i), 0.125);
        EXPECT_STREQ (nib::modRateName (i), "8 Bars");
        EXPECT_EQ (nib::modRateBeats (i), 32.0);
    }
    // These are the first indices past the end, such as 6 for six tracks. A bounds check off by
    // one would pass at 200 and still read outside here.
    EXPECT_STREQ (nib::sliceTrackName (6), "ORDER");
    EXPECT_STREQ (nib::conditionName (12), "Always");
    EXPECT_STREQ (nib::cellModName (27), "Off");
    EXPECT_STREQ (nib::laneModName (19), "Off");
    EXPECT_STREQ (nib::rateName (9), "1/32");
    EXPECT_STREQ (nib::rateName (-3), "1/4");
    EXPECT_EQ (nib::modRateBeats (200), 32.0);
}
