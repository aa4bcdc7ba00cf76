/*
 * Tests the helpers that build and inspect factory patterns: placing cells and lane blocks,
 * setting values in real units, modulating, reordering lanes and printing. The building tests
 * start from a new bank, write to a pattern through a helper, then read the result back from the
 * raw fields or as display text. Steps, pattern numbers and modulator numbers count from 1 in the
 * helper calls, while the arrays of the model count from 0, so many expectations look one index
 * lower than the call. The last tests check the random sequence, the printed notation and the
 * named constants against the model's own names.
 */
#include "FactoryTestKit.h"

#include <cmath>
#include <memory>
#include <stdexcept>

using namespace factorytest;
using namespace nib::factory;

namespace
{
    // The caller must keep the returned pointer for the whole test, because the patterns are used
    // by reference after this call.
    std::unique_ptr<nib::Bank> freshBank() { return std::make_unique<nib::Bank>(); }

    // Sets bit s - 1 for step s, so { 13, 15, 16 } gives 0xD000. Steps must lie in 1 to 32, since
    // a shift outside 0 to 31 is undefined; the unsigned 1u keeps step 32 valid.
    uint32_t mask (std::initializer_list<int> steps)
    {
        uint32_t m = 0;
        for (int s : steps)
            m |= 1u << (s - 1);
        return m;
    }
}

TEST (FactoryToolkit, LaneBlocksOnAnEmptyLane)
{
    auto bank = freshBank();
    auto& p = paintPattern (*bank, 1);

    // The list holds pairs of start and length. Steps 13 to 16 are all on, and only the start bits
    // tell 13+2, 15+1 and 16+1 apart from a single block 13+4.
    const auto& l = lane (p, ln::Stutter, { 13, 2, 15, 1, 16, 1 }, { keep });
    EXPECT_EQ (l.on, mask ({ 13, 14, 15, 16 }));
    EXPECT_EQ (l.start, mask ({ 13, 15, 16 }));
    EXPECT_EQ (blocks (l), "13+2 15+1 16+1");

    // Steps beyond 32 are dropped; an odd last number is ignored.
    EXPECT_EQ (blocks (lane (p, ln::Reverse, { 30, 8 }, { keep })), "30+3");
    // Step 30 with length 8 keeps 30, 31 and 32, hence 30+3 above. Here the 9 has no length after
    // it and adds no block.
    EXPECT_EQ (blocks (lane (p, ln::Stretch, { 3, 2, 9 }, { keep })), "3+2");
}

TEST (FactoryToolkit, LaneBlocksOverExistingBlocks)
{
    struct Case
    {
        // These lists don't own their numbers. The arrays behind them live as long as cases
        // because it is brace-initialised in place; a Case returned from a function would be left
        // with dangling lists.
        std::initializer_list<int> before, added;
        const char* result;
    };
    // A new block wins over the steps it covers, and what remains on either side stays as blocks
    // of its own. In the first row 5 to 8 is laid over 1 to 16, so 1 to 4 and 9 to 16 remain, and
    // step 9 needs a new start bit.
    const Case cases[] = {
        { { 1, 16 }, { 5, 4 }, "1+4 5+4 9+8" },      // cut into head, new block and tail
        { { 1, 8 }, { 5, 8 }, "1+4 5+8" },           // overlaps the end
        { { 1, 4, 5, 4 }, { 3, 4 }, "1+2 3+4 7+2" }, // across two adjacent blocks
        { { 1, 32 }, { 32, 1 }, "1+31 32+1" },
        { { 1, 32 }, { 31, 1 }, "1+30 31+1 32+1" },
        { { 3, 10, 5, 2 }, { 1, 14 }, "1+14" },      // covers every start of the earlier blocks
    };
    for (const auto& c : cases)
    {
        // A new bank for each row keeps the blocks of one case out of the next.
        auto bank = freshBank();
        auto& p = paintPattern (*bank, 1);
        lane (p, ln::Echo, c.before, { keep });
        EXPECT_EQ (blocks (lane (p, ln::Echo, c.added, { keep })), c.result);
        const auto& l = p.lane[ln::Echo];
        // Each start bit must belong to a step that is on; a leftover one would mark a block that
        // doesn't exist.
        EXPECT_EQ (l.start & ~l.on, 0u);
    }
}

TEST (FactoryToolkit, LaneValuesInRealUnits)
{
    auto bank = freshBank();
    auto& p = paintPattern (*bank, 1);
    const auto& defaults = p.lane[ln::Echo].value;
    // Copied before the call, because defaults refers to the live pattern and would show the new
    // value afterwards.
    const float feedback = defaults[1];

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values go in slot order, and a NaN leaves its slot untouched: 12 goes to Time, slot 1 keeps
    // its feedback, and 0.4 lands in slot 5, Mix.
    const auto& l = lane (p, ln::Echo, { 1, 1 }, { 12, nan, 0.3, 0.7, 0.2, 0.4, 0.9, 0.9 });
    EXPECT_EQ (laneText (p, ln::Echo, "Time"), "1/8.");
    EXPECT_EQ (l.value[1], feedback);
    EXPECT_TRUE (near (laneReal (p, ln::Echo, "Tone"), 0.3));
    EXPECT_TRUE (near (laneReal (p, ln::Echo, "Cross"), 0.7));
    EXPECT_TRUE (near (laneReal (p, ln::Echo, "Spread"), 0.2));
    EXPECT_TRUE (near (laneReal (p, ln::Echo, "Mix"), 0.4));

    // A short list leaves the later slots alone; the named form sets only what it names.
    lane (p, ln::Space, { 2, 1 }, { 0.9 });
    EXPECT_TRUE (near (laneReal (p, ln::Space, "Size"), 0.9));
    // paint[1] is pattern 2, which this test never writes, so it still holds the defaults to
    // compare with.
    EXPECT_EQ (p.lane[ln::Space].value[1], bank->paint[1].lane[ln::Space].value[1]);
    lane (p, ln::Space, { 2, 1 }, { { "Mix", 0.25 }, { "Decay", 3 } });
    EXPECT_TRUE (near (laneReal (p, ln::Space, "Mix"), 0.25));
    EXPECT_EQ (laneText (p, ln::Space, "Decay"), "3.00 s");
    // Size still has the 0.9 of the earlier call, since the named list mentioned Mix and Decay
    // alone.
    EXPECT_TRUE (near (laneReal (p, ln::Space, "Size"), 0.9));
}

TEST (FactoryToolkit, LaneAfterMovesOneLane)
{
    auto bank = freshBank();
    auto& p = paintPattern (*bank, 1);
    laneAfter (p, ln::Reverse, ln::Space);
    // Lane 1 is taken out, the others close up, and it goes in again behind lane 15. The extra
    // parentheses are needed because the preprocessor would otherwise split the macro argument at
    // the commas inside the braces.
    EXPECT_EQ (p.order, (std::array<uint8_t, 16> { 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1 }));

    auto& q = paintPattern (*bank, 2);
    laneAfter (q, ln::Space, ln::Level);
    EXPECT_EQ (q.order, (std::array<uint8_t, 16> { 0, 1, 2, 3, 4, 5, 6, 15, 7, 8, 9, 10, 11, 12, 13, 14 }));

    // Arguments no builder passes change nothing.
    const auto before = q.order;
    // A lane can't be placed behind itself, and 16 is one past the last lane number, 15. Both
    // calls must leave the order a valid permutation.
    laneAfter (q, ln::Echo, ln::Echo);
    laneAfter (q, 16, ln::Echo);
    EXPECT_EQ (q.order, before);
}

TEST (FactoryToolkit, FreshCellsHoldTheCatalogueDefaults)
{
    auto bank = freshBank();
    auto& p = slicePattern (*bank, 1);

    // No values are passed, so the texts below can come only from the defaults.
    makeCell (p, trk::Loop, 1, "Repeat");
    EXPECT_EQ (cellText (p, trk::Loop, 1, "Repeats"), "x4");
    EXPECT_EQ (cellText (p, trk::Loop, 1, "Decay"), "0 %");
    EXPECT_EQ (cellText (p, trk::Loop, 1, "Pitch"), "+0 st");
    EXPECT_EQ (cellText (p, trk::Loop, 1, "Smooth"), "15 %");
    EXPECT_EQ (cellText (p, trk::Loop, 1, "Pan"), "0 %");
    EXPECT_EQ (cellText (p, trk::Loop, 1, "Mix"), "100 %");

    const auto& slice = makeCell (p, trk::Order, 1, "Slice");
    EXPECT_EQ (slice.value[4], 0.0f); // no parameter in that slot
    EXPECT_EQ (slice.value[0], 0.0f); // the catalogue default of Slice is exactly 0
    EXPECT_EQ (slice.chance, 100);
    EXPECT_EQ (slice.cond, 0);
}

TEST (FactoryToolkit, AnExplicitZeroIsWritten)
{
    auto bank = freshBank();
    auto& p = slicePattern (*bank, 1);
    const auto& c = makeCell (p, trk::Loop, 1, "Stretch", { { "Jitter", 0 }, { "Pitch", 0 } });
    // Jitter is in slot 3. The expected number comes from the model's own conversion, so the test
    // follows that mapping instead of repeating it.
    EXPECT_EQ (c.value[3], nib::realToValue (nib::Fmt::Percent, 0.0));
    EXPECT_GT (c.value[3], 0.0f); // the bottom of a continuous range is not stored as 0
    EXPECT_EQ (c.value[2], 0.5f); // the centre of a stepped range is its default
}

TEST (FactoryToolkit, CellsTiesAndModulation)
{
    auto bank = freshBank();
    auto& p = slicePattern (*bank, 1);
    // The head takes step 17 and ties fill 18 to 32. The reference stays bound to the head, so
    // modulate changes the cell inside the pattern.
    auto& head = cell (p, trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.25 } });
    modulate (head, trk::Filter, "Freq", cm::SlopeUp, 0.35f);
    EXPECT_EQ (runs (p, trk::Filter), "17 High 16");
    EXPECT_EQ (head.modSource[0], cm::SlopeUp);
    EXPECT_EQ (head.modDepth[0], 0.35f);
    EXPECT_EQ (cellText (p, trk::Filter, 17, "Freq"), "40.0 Hz");

    // A tie with nothing but its type set is compared as a whole, so the head's values or
    // modulation must not spill into the ties. Index 31 is step 32.
    nib::Cell tie;
    tie.type = nib::kTie;
    EXPECT_EQ (p.cell[trk::Filter][31], tie);

    // A cell longer than the pattern grid is a fault of the builder, not a silent truncation.
    EXPECT_THROW (cell (p, trk::Loop, 30, "Repeat", 4), std::logic_error);
    // Repeats is a parameter, not a cell type, and Speed below isn't a parameter of Repeat.
    // Misspelt names in a builder therefore stop with an exception.
    EXPECT_THROW (makeCell (p, trk::Loop, 1, "Repeats"), std::logic_error);
    EXPECT_THROW (makeCell (p, trk::Loop, 1, "Repeat", { { "Speed", 1 } }), std::logic_error);
}

TEST (FactoryToolkit, SliceMapSkipsTheStepsOwnSlice)
{
    auto bank = freshBank();
    auto& p = slicePattern (*bank, 1);
    // Entry i is for step i + 1. Step 2 asks for slice 2, its own, and gets no cell; 0 and -1 give
    // none either. That leaves step 3 playing slice 5 and step 5 playing slice 1.
    sliceMap (p, { 0, 2, 5, -1, 1 });
    EXPECT_EQ (runs (p, trk::Order), "3 Slice 1, 5 Slice 1");
    EXPECT_EQ (cellText (p, trk::Order, 3, "Slice"), "5");
    EXPECT_EQ (cellText (p, trk::Order, 5, "Slice"), "1");
}

TEST (FactoryToolkit, ModulatorsAndBlockChances)
{
    auto bank = freshBank();
    auto& p = paintPattern (*bank, 1);
    lane (p, ln::Space, { 17, 16 }, { keep });
    const auto& m = laneMod (p, ln::Space, 2, lm::BlockUp, "Mix", mr::Bar, mf::Absolute, -0.35f);
    EXPECT_EQ (m.dst, 5);
    EXPECT_EQ (m.flags, 2);
    EXPECT_EQ (m.v[0], 0.5f);
    // Modulator 2 was written, so the first one, mod[0], must still equal that of the untouched
    // pattern 2.
    EXPECT_EQ (p.lane[ln::Space].mod[0], bank->paint[1].lane[ln::Space].mod[0]);

    blockChance (p, ln::Space, 17, 60, cond::C4of4);
    // Chance and condition are stored at the block's start step, 17, which is index 16.
    EXPECT_EQ (p.lane[ln::Space].chance[16], 60);
    EXPECT_EQ (p.lane[ln::Space].cond[16], 9); // "4:4" names condition 9, not a ratio
}

TEST (FactoryToolkit, SeededDraws)
{
    nib::Rng one (1);
    // This is the first output of a 32-bit xorshift with shifts 13, 17 and 5: 1 becomes 8193,
    // stays 8193, then becomes 270369. Another generator would change whatever is drawn from a
    // fixed seed.
    EXPECT_EQ (one.next(), 270369u);
    nib::Rng rng (77);
    EXPECT_EQ (rng.next() % 5, 1u);
    EXPECT_EQ (rng.next() % 5, 0u);
    EXPECT_EQ (rng.next() % 5, 1u);
}

TEST (FactoryToolkit, PrinterUsesTheTableNotation)
{
    const auto& b = bankOf (1);
    const auto slice = describe (b.slice[0]);
    // The columns are step, track, type, length and parameters. Decay is printed although the
    // preset's table gives only Repeats, so defaults appear too. The whole text is streamed to
    // show it on failure.
    EXPECT_NE (slice.find ("| 13 | LOOP | Repeat | 2 | Repeats x4, Decay 0 %"), std::string::npos) << slice;
    EXPECT_NE (slice.find ("| 13 | FILTER | Low | 4 | Freq 900 Hz, Reso 30 %, Sweep +3.0 oct"), std::string::npos) << slice;
    const auto paint = describe (b.paint[6]);
    EXPECT_NE (paint.find ("| SPACE | 17+16 | Size 70 %, Decay 3.00 s"), std::string::npos) << paint;
    EXPECT_NE (paint.find ("modulator 1: Block Up on Mix, 1 Bar, flags 0"), std::string::npos) << paint;
}

TEST (FactoryToolkit, NamedNumbersMatchTheModelsNames)
{
    // Pattern rates, modulator rates and the two kinds of modulation source number their entries differently.
    const std::pair<int, const char*> rates[] = { { rate::R4, "1/4" }, { rate::R8, "1/8" }, { rate::R8T, "1/8T" },
                                                  { rate::R16, "1/16" }, { rate::R16T, "1/16T" }, { rate::R32, "1/32" } };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    for (auto [n, name] : rates)
        EXPECT_STREQ (nib::rateName (n), name);
    const std::pair<int, const char*> modRates[] = { { mr::N16, "1/16" }, { mr::N8, "1/8" }, { mr::N4, "1/4" }, { mr::Bar, "1 Bar" },
                                                     { mr::Bars2, "2 Bars" }, { mr::Bars4, "4 Bars" } };
    for (auto [n, name] : modRates)
        EXPECT_STREQ (nib::modRateName (n), name);
    const std::pair<int, const char*> cellSources[] = { { cm::Up, "Up" }, { cm::Down, "Down" }, { cm::Tri, "Tri" }, { cm::SlopeUp, "Slope Up" },
                                                        { cm::Arc, "Arc" }, { cm::SineX2, "Sine x2" }, { cm::SquareX4, "Square x4" },
                                                        { cm::SawX4, "Saw x4" }, { cm::Stairs3, "Stairs 3" }, { cm::Stairs4, "Stairs 4" },
                                                        { cm::Random, "Random" }, { cm::RandomX4, "Random x4" } };
    for (auto [n, name] : cellSources)
        EXPECT_STREQ (nib::cellModName (n), name);
    const std::pair<int, const char*> laneSources[] = { { lm::Steps, "Steps" }, { lm::Sine, "Sine" }, { lm::Tri, "Tri" }, { lm::Square, "Square" },
                                                        { lm::Random, "Random" }, { lm::RandomGlide, "Random Glide" },
                                                        { lm::BlockUp, "Block Up" }, { lm::BlockDown, "Block Down" } };
    for (auto [n, name] : laneSources)
        EXPECT_STREQ (nib::laneModName (n), name);
    const std::pair<int, const char*> conditions[] = { { cond::Always, "Always" }, { cond::C1of2, "1:2" }, { cond::C2of2, "2:2" }, { cond::C1of3, "1:3" },
                                                       { cond::C2of3, "2:3" }, { cond::C3of3, "3:3" }, { cond::C2of4, "2:4" }, { cond::C4of4, "4:4" } };
    for (auto [n, name] : conditions)
        EXPECT_STREQ (nib::conditionName (n), name);
    // The two arrays are matched by position, so a new lane must go into both at the same index
    // and the loop bound must grow with them.
    const char* lanes[] = { "STUTTER", "REVERSE", "STRETCH", "SCRATCH", "TAPE", "PITCH", "LEVEL", "FILTER",
                            "CRUSH", "DRIVE", "SWIRL", "RING", "RESO", "PRISM", "ECHO", "SPACE" };
    const int numbers[] = { ln::Stutter, ln::Reverse, ln::Stretch, ln::Scratch, ln::Tape, ln::Pitch, ln::Level, ln::Filter,
                            ln::Crush, ln::Drive, ln::Swirl, ln::Ring, ln::Reso, ln::Prism, ln::Echo, ln::Space };
    for (int i = 0; i < 16; ++i)
        EXPECT_STREQ (nib::laneInfo (numbers[i]).name, lanes[i]);
    EXPECT_STREQ (nib::sliceTrackName (trk::FxA), "FX A");
    EXPECT_STREQ (nib::sliceTrackName (trk::Filter), "FILTER");
    EXPECT_STREQ (nib::sliceStageName (stage::FxA), "FX A");
    EXPECT_STREQ (nib::sliceStageName (stage::Shape), "SHAPE");
    // The flags are compared directly with the model's constants, as they must agree bit for bit.
    EXPECT_EQ (mf::Absolute, nib::LaneMod::absolute);
    EXPECT_EQ (mf::Retrigger, nib::LaneMod::retrigger);
}
