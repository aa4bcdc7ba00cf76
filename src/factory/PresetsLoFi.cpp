// Lo-Fi: worn tape, stepped bit depth and sample rate, a small radio.

#include "factory/Builders.h"
#include "factory/Toolkit.h"

namespace nib::factory
{

// Fills the pattern banks of three presets: a tape sound, a stepped bit and sample rate reduction,
// and a small radio sound. Each builder takes a FactoryPreset and writes straight into its bank,
// fetching a numbered pattern as a reference, setting its step count and rate where needed, then
// adding content. Slice patterns get cells placed on tracks, while paint patterns get lanes given
// as start and length pairs plus a positional list of values. Modulation is attached last, to a
// cell or lane that has already been filled. The builders share no state, so their order among
// themselves does not matter here.
void buildWornCassette (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // Patterns here differ in length and rate, so each row carries its own steps and rate. The
    // type is local to this function; buildKitchenRadio has a shorter one of the same name.
    struct DustRow
    {
        int pattern, steps, rate;
        double crackle, hiss, wow, age;
    };
    // Rows are filled by position: pattern, steps, rate, crackle, hiss, wow, age. Swapping two of
    // the last four still compiles, so check the order when editing. Slice pattern 4 has no row
    // and gets nothing from this loop.
    const DustRow rows[] = {
        { 1, 16, rate::R8, 0.25, 0.25, 0.45, 0.45 },  { 2, 16, rate::R8, 0.45, 0.3, 0.6, 0.6 },
        { 3, 16, rate::R16, 0.35, 0.25, 0.5, 0.5 },   { 5, 16, rate::R8, 0.4, 0.3, 0.3, 0.7 },
        { 6, 12, rate::R8T, 0.3, 0.2, 0.4, 0.5 },     { 7, 32, rate::R8, 0.15, 0.1, 0.2, 0.2 },
        { 8, 16, rate::R16, 0.7, 0.4, 0.7, 0.8 },
    };
    for (const auto& row : rows)
    {
        auto& p = slicePattern (b, row.pattern);
        header (p, row.steps, row.rate);
        // One cell starts at step 1 and lasts row.steps, so it spans the whole pattern whatever
        // its length: 12 steps for pattern 6, 32 for pattern 7.
        auto& c = cell (p, trk::FxA, 1, "Dust", row.steps,
                        { { "Crackle", row.crackle }, { "Hiss", row.hiss }, { "Wow", row.wow }, { "Age", row.age } });
        // Only the 32-step pattern moves: its Age starts from a low 0.2 and is modulated over the
        // long cell. The other rows hold their values still.
        if (row.pattern == 7)
            modulate (c, trk::FxA, "Age", cm::Up, 0.6f);
    }

    // Mode staircases: Wow, broken by a few steps of Stop (and Stop+Go).
    auto modeSteps = [] (LaneMod& m, const double (&modes)[16])
    {
        // Writes 32 entries from a 16-entry table by wrapping the index, so step 17 reads modes[0]
        // again and step 32 reads modes[15]. The parameter is a reference to an array of exactly
        // 16, so a table of another size will not compile. laneValue converts each raw mode to the
        // form the modulator stores.
        for (int s = 1; s <= 32; ++s)
            m.v[(size_t) (s - 1)] = laneValue (ln::Tape, "Mode", modes[(s - 1) % 16]);
    };

    {
        auto& p = paintPattern (b, 1);
        header (p, 16, rate::R8);
        lane (p, ln::Tape, { 1, 16 }, { 4, 15, 0, 0.36 });
        lane (p, ln::Drive, { 1, 16 }, { 3, 0.22, 0.1, -0.15, 0, 0.8 });
    }
    {
        auto& p = paintPattern (b, 2);
        header (p, 16, rate::R8);
        lane (p, ln::Tape, { 1, 16 }, { 4, 13, 0, 0.5 });
        lane (p, ln::Drive, { 1, 16 }, { 3, 0.32, 0.15, -0.25, 0, 0.8 });
        lane (p, ln::Crush, { 1, 16 }, { 12, 14000, 0.1, -0.2, 0, 0.5 });
    }
    {
        // No header call, so this pattern keeps the length and rate it comes with; the spans below
        // reach step 16. Level is painted on steps 7-8 and 15-16 only.
        auto& p = paintPattern (b, 3);
        lane (p, ln::Tape, { 1, 16 }, { 4, 13, 0, 0.45 });
        lane (p, ln::Level, { 7, 2, 15, 2 }, { 4, 0.35, 0.2, 0, 1 });
        lane (p, ln::Drive, { 1, 16 }, { 3, 0.22, 0.1, -0.15, 0, 0.8 });
    }
    {
        auto& p = paintPattern (b, 4);
        header (p, 16, rate::R8);
        // Two touching spans, steps 1-14 and 15-16, rather than one of 16. The split falls exactly
        // where tableA changes from 4 to 0, so move both together.
        lane (p, ln::Tape, { 1, 14, 15, 2 }, { 4, 15, 0, 0.2 });
        const double tableA[16] = { 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0 };
        modeSteps (laneMod (p, ln::Tape, 1, lm::Steps, "Mode", mr::Bar, mf::Absolute, 1.0f), tableA);
        lane (p, ln::Drive, { 15, 2 }, { 3, 0.25, 0.1, -0.15, 0, 0.8 });
    }
    {
        auto& p = paintPattern (b, 5);
        header (p, 16, rate::R8);
        lane (p, ln::Filter, { 1, 16 }, { 2, 900, 0.2 });
        lane (p, ln::Tape, { 1, 16 }, { 4, 15, 0, 0.25 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Tape, { 1, 12 }, { 4, 11, 0, 0.4 });
        lane (p, ln::Drive, { 1, 12 }, { 3, 0.25, 0.1, -0.15, 0, 0.8 });
        laneMod (p, ln::Drive, 1, lm::Tri, "Amount", mr::N4, mf::None, 0.15f);
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        lane (p, ln::Tape, { 1, 32 }, { 4, 15, 0, 0.1 });
        lane (p, ln::Drive, { 1, 32 }, { 3, 0.15, 0.1, -0.15, 0, 0.8 });
        laneMod (p, ln::Tape, 1, lm::BlockUp, "Start", mr::Bar, mf::None, 0.2f);
        laneMod (p, ln::Drive, 1, lm::BlockUp, "Amount", mr::Bar, mf::None, 0.25f);
    }
    {
        auto& p = paintPattern (b, 8);
        // Four touching spans cover steps 1-6, 7-8, 9-14 and 15-16. They match the runs in tableB:
        // 4, then 2, then 4, then 0. Changing a run in the table means changing the span lengths
        // too.
        lane (p, ln::Tape, { 1, 6, 7, 2, 9, 6, 15, 2 }, { 4, 10, 0, 0.9 });
        const double tableB[16] = { 4, 4, 4, 4, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 0, 0 };
        modeSteps (laneMod (p, ln::Tape, 1, lm::Steps, "Mode", mr::Bar, mf::Absolute, 1.0f), tableB);
        lane (p, ln::Crush, { 1, 16 }, { 6, 6000, 0.2, -0.2, 0.3, 0.5 });
        lane (p, ln::Drive, { 1, 16 }, { 3, 0.3, 0.15, -0.2, -1, 0.8 });
    }
}

void buildBitStaircase (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        const double bits[] = { 12, 8, 6, 5, 12, 7, 5, 4 };
        // Eight cells of two steps each fill 16 steps: k = 0 starts at step 1, k = 3 at step 7
        // with 5 bits, k = 7 at step 15 with 4 bits.
        for (int k = 0; k < 8; ++k)
            cell (p, trk::Shape, 2 * k + 1, "Bits", 2, { { "Bits", bits[k] } });
    }
    {
        auto& p = slicePattern (b, 2);
        const double rates[] = { 22000, 9000, 4000, 12000, 22000, 6000, 2500, 1500 };
        for (int k = 0; k < 8; ++k)
            cell (p, trk::Shape, 2 * k + 1, "Rate", 2, { { "Rate", rates[k] } });
    }
    {
        auto& p = slicePattern (b, 3);
        const double bits[] = { 10, 6, 8, 4, 12, 5, 7, 3 };
        const double rates[] = { 8000, 3000, 12000, 2000, 6000, 1500, 9000, 1000 };
        for (int s = 1; s <= 16; ++s)
        {
            // Odd steps take a bit depth and even steps a rate, each walking its own table of
            // eight. Step 5 reads bits[2] = 8 and step 6 reads rates[2] = 12000; step 16 reads
            // rates[7], the last entry.
            if (s % 2 == 1)
                cell (p, trk::Shape, s, "Bits", 1, { { "Bits", bits[(s - 1) / 2] } });
            else
                cell (p, trk::Shape, s, "Rate", 1, { { "Rate", rates[s / 2 - 1] } });
        }
    }
    {
        auto& p = slicePattern (b, 4);
        const double bits[] = { 8, 5, 3, 2 };
        // Only the last four steps are filled, 13 to 16, falling through 8, 5, 3 and 2 bits. Steps
        // 1 to 12 get no cell here.
        for (int i = 0; i < 4; ++i)
            cell (p, trk::Shape, 13 + i, "Bits", 1, { { "Bits", bits[i] } });
    }
    {
        auto& p = slicePattern (b, 5);
        cell (p, trk::Shape, 1, "Bits", 8, { { "Bits", 3 }, { "Dither", 0.2 }, { "Mix", 0.5 } });
        cell (p, trk::Filter, 1, "Low", 8, { { "Freq", 1500 }, { "Reso", 0.2 } });
    }
    {
        auto& p = slicePattern (b, 6);
        header (p, 12, rate::R8T);
        const double bits[] = { 12, 7, 4 };
        // The three depths repeat four times across 12 steps: steps 1, 2, 3 give 12, 7, 4 and step
        // 4 starts again at 12.
        for (int s = 1; s <= 12; ++s)
            cell (p, trk::Shape, s, "Bits", 1, { { "Bits", bits[(s - 1) % 3] } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // One clean cell whose depth steps down four times over the two bars.
        auto& c = cell (p, trk::Shape, 1, "Bits", 32, { { "Bits", 16 } });
        // The negative amount makes the stairs pull the depth down from its 16-bit start. A single
        // 32-step cell is used so that the curve runs once over the whole pattern.
        modulate (c, trk::Shape, "Bits", cm::Stairs4, -0.85f);
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s = 1; s <= 16; ++s)
        {
            // Steps 3, 6, 9, 12 and 15 get a Rate cell and the other eleven a Bits cell. Each
            // cell's random modulation must name the parameter that its own effect has, so the two
            // branches cannot share one modulate call.
            if (s % 3 == 0)
                modulate (cell (p, trk::Shape, s, "Rate", 1, { { "Rate", 3000 }, { "Jitter", 0.6 } }), trk::Shape, "Rate", cm::Random, 0.3f);
            else
                modulate (cell (p, trk::Shape, s, "Bits", 1, { { "Bits", 6 }, { "Dither", 0.3 } }), trk::Shape, "Bits", cm::Random, 0.25f);
        }
    }

    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Crush, { 9, 8 }, { 9, 12000, 0, -0.1 });
        laneMod (p, ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.4f);
    }
    // Covers steps 15 and 16, the same steps on which slice pattern 4 places its 3-bit and 2-bit
    // cells.
    lane (paintPattern (b, 4), ln::Crush, { 15, 2 }, { 4, 3000, 0.1, -0.2, 0, 0.6 });
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        // Spans are steps 4-6 and 10-12. Each lines up with one full 12, 7, 4 cycle of slice
        // pattern 6, so keep the header at 12 steps in both.
        lane (p, ln::Crush, { 4, 3, 10, 3 }, { 10, 6000, 0.2, 0, 0.3, 0.5 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        // Steps 17 to 32, the second half of the pattern. This needs the 32-step header set just
        // above.
        lane (p, ln::Crush, { 17, 16 }, { 16, 20000, 0, 0, 0, 0.7 });
        laneMod (p, ln::Crush, 1, lm::BlockUp, "Rate", mr::Bar, mf::None, -0.5f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Crush, { 1, 16 }, { 8, 6000, 0.6, -0.2, 0.5, 0.45 });
        laneMod (p, ln::Crush, 1, lm::Random, "Rate", mr::N16, mf::None, 0.3f);
    }
}

void buildKitchenRadio (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    // No steps or rate here, because the loop gives its three patterns the same 16 steps at R8.
    struct DustRow
    {
        int pattern;
        double crackle, hiss, wow, age;
    };
    // The type is spelled out on each element because a bare nested brace list in a range-for has
    // no type to deduce.
    for (const auto& row : { DustRow { 1, 0.15, 0.4, 0.1, 0.2 }, DustRow { 2, 0.1, 0.6, 0.1, 0.3 }, DustRow { 5, 0.3, 0.7, 0.1, 0.5 } })
    {
        auto& p = slicePattern (b, row.pattern);
        header (p, 16, rate::R8);
        cell (p, trk::FxB, 1, "Dust", 16, { { "Crackle", row.crackle }, { "Hiss", row.hiss }, { "Wow", row.wow }, { "Age", row.age } });
    }

    // Sets the header of four paint patterns up front. The blocks below fetch the same patterns
    // again by number and rely on getting them back with these headers intact. Patterns 6 and 7
    // set their own, and 3 and 8 keep what they come with.
    for (int n : { 1, 2, 4, 5 })
        header (paintPattern (b, n), 16, rate::R8);
    {
        auto& p = paintPattern (b, 1);
        lane (p, ln::Filter, { 1, 16 }, { 2, 1400, 0.12, 0.35 });
        lane (p, ln::Crush, { 1, 16 }, { 10, 11000, 0.05, 0, 0, 0.7 });
        lane (p, ln::Drive, { 1, 16 }, { 0, 0.3, 0, 0, 2, 1 });
    }
    {
        auto& p = paintPattern (b, 2);
        lane (p, ln::Filter, { 1, 16 }, { 2, 1600, 0.2, 0.3 });
        lane (p, ln::Crush, { 1, 16 }, { 9, 9000, 0.1, 0, 0, 0.7 });
        lane (p, ln::Drive, { 1, 16 }, { 0, 0.35, 0, 0, 2, 1 });
        laneMod (p, ln::Filter, 1, lm::Sine, "Freq", mr::Bars2, mf::None, 0.12f);
    }
    {
        auto& p = paintPattern (b, 3);
        // Filter, Crush and Drive repeat the values of paint pattern 1, so a change to the basic
        // radio tone has to be made in both. What sets this pattern apart is the Level lane, on
        // steps 3-4, 7, 10-11 and 14-16.
        lane (p, ln::Filter, { 1, 16 }, { 2, 1400, 0.12, 0.35 });
        lane (p, ln::Crush, { 1, 16 }, { 10, 11000, 0.05, 0, 0, 0.7 });
        lane (p, ln::Drive, { 1, 16 }, { 0, 0.3, 0, 0, 2, 1 });
        lane (p, ln::Level, { 3, 2, 7, 1, 10, 2, 14, 3 }, { 4, 0.4, 0.3, 0, 0.6 });
    }
    {
        auto& p = paintPattern (b, 4);
        lane (p, ln::Filter, { 13, 4 }, { 2, 500, 0.3, 0.3 });
        lane (p, ln::Ring, { 13, 4 }, { 900, 0, 0.5, 0, 0, 0.25 });
        // The two modulations use opposite block shapes over the bar, up for the filter frequency
        // and down for the ring frequency, while both lanes are painted on steps 13-16 only.
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.4f);
        laneMod (p, ln::Ring, 1, lm::BlockDown, "Freq", mr::Bar, mf::None, 0.3f);
    }
    {
        auto& p = paintPattern (b, 5);
        lane (p, ln::Filter, { 1, 16 }, { 2, 1000, 0.25, 0.4 });
        lane (p, ln::Level, { 1, 16 }, { 13, 0.55, 0.4, 0, 0.5, 0.8 });
    }
    {
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        // Single steps at 3, 6, 9 and 12, the last of each group of three in this 12-step pattern.
        lane (p, ln::Stutter, { 3, 1, 6, 1, 9, 1, 12, 1 }, { 5 });
        lane (p, ln::Filter, { 1, 12 }, { 2, 1400, 0.12, 0.35 });
        lane (p, ln::Drive, { 1, 12 }, { 0, 0.3, 0, 0, 2, 1 });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R8);
        lane (p, ln::Filter, { 1, 32 }, { 2, 600, 0.2, 0.4 });
        lane (p, ln::Crush, { 1, 32 }, { 6, 5000, 0.2, 0, 0, 0.7 });
        lane (p, ln::Drive, { 1, 32 }, { 0, 0.3, 0, 0, 2, 1 });
        laneMod (p, ln::Filter, 1, lm::BlockUp, "Freq", mr::Bar, mf::None, 0.3f);
        laneMod (p, ln::Crush, 1, lm::BlockUp, "Bits", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Filter, { 1, 16 }, { 2, 1400, 0.35, 0.4 });
        lane (p, ln::Ring, { 5, 4, 13, 4 }, { 1200, 1, 3, 0.4, 0.2, 0.35 });
        // Level is not painted in this pattern; it serves only as the anchor for placing Space.
        // The order of the lane calls here is therefore not the order of the lanes.
        lane (p, ln::Space, { 1, 16 }, { 0.5, 1.2, 0, 0, 0.5, 0.35 });
        // The room goes right after the level lane, ahead of the filter and the crush.
        laneAfter (p, ln::Space, ln::Level);
        lane (p, ln::Crush, { 1, 16 }, { 7, 8000, 0.4, 0, 0, 0.7 });
        laneMod (p, ln::Filter, 1, lm::Random, "Freq", mr::N8, mf::None, 0.25f);
        laneMod (p, ln::Ring, 1, lm::RandomGlide, "Freq", mr::N8, mf::None, 0.3f);
    }
}

} // namespace nib::factory
