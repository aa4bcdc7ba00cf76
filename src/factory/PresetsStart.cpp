// Start: the first preset with content, a tour of the simplest moves.

#include "factory/Builders.h"
#include "factory/Toolkit.h"

namespace nib::factory
{

// Fills slice patterns 1..8 and paint patterns 1..4 and 6..8 of the preset's bank; paint pattern 5
// is not touched and keeps what the bank held before. Each inner scope binds `p` to one pattern.
// Cells are given as track, first step, type and span, lanes as first and length pairs, with steps
// counted from 1.
void buildFirstSteps (FactoryPreset& preset)
{
    Bank& b = preset.bank;

    {
        auto& p = slicePattern (b, 1);
        // A span of 2 puts the head on step 13 and a tie on step 14, so the next Loop cell can
        // begin on 15. Spans on one track must not overlap, since a later cell replaces whatever
        // lies on its steps.
        cell (p, trk::Loop, 13, "Repeat", 2, { { "Repeats", 4 } });
        // The Filter track has its own row of cells, so this span over 13..16 can run beneath both
        // Loop cells.
        cell (p, trk::Filter, 13, "Low", 4, { { "Freq", 900 }, { "Reso", 0.3 }, { "Sweep", 3 } });
        cell (p, trk::Loop, 15, "Repeat", 2, { { "Repeats", 8 }, { "Decay", 0.1 } });
    }
    {
        auto& p = slicePattern (b, 2);
        cell (p, trk::Loop, 8, "Reverse", 1);
        cell (p, trk::Loop, 13, "Stop", 4);
    }
    {
        auto& p = slicePattern (b, 3);
        cell (p, trk::Loop, 4, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Loop, 8, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Filter, 9, "Band", 8, { { "Freq", 1200 }, { "Reso", 0.35 }, { "Sweep", 1.5 } });
        cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 2 } });
        cell (p, trk::Loop, 14, "Roll", 3, { { "From", 2 }, { "To", 8 } });
    }
    {
        auto& p = slicePattern (b, 4);
        cell (p, trk::Loop, 13, "Repeat", 2, { { "Repeats", 4 } });
        cell (p, trk::Filter, 13, "High", 4, { { "Freq", 80 }, { "Reso", 0.25 }, { "Sweep", 3 } });
        cell (p, trk::Loop, 15, "Roll", 2, { { "From", 4 }, { "To", 16 } });
    }
    {
        auto& p = slicePattern (b, 5);
        cell (p, trk::Filter, 1, "Low", 12, { { "Freq", 300 }, { "Reso", 0.35 } });
        cell (p, trk::Filter, 13, "Low", 4, { { "Freq", 300 }, { "Reso", 0.35 }, { "Sweep", 4 } });
    }
    {
        auto& p = slicePattern (b, 6);
        // Shortens the pattern to 12 steps, which is why the last cell below sits on 12 and not on
        // 16. Swing falls back to 0.
        header (p, 12, rate::R8T);
        cell (p, trk::Loop, 6, "Repeat", 1, { { "Repeats", 3 } });
        cell (p, trk::Loop, 9, "Reverse", 1);
        cell (p, trk::Loop, 12, "Repeat", 1, { { "Repeats", 3 } });
    }
    {
        auto& p = slicePattern (b, 7);
        header (p, 32, rate::R16);
        // Starts two steps apart with a span of 2 leave no gap: this loop covers 17..24, the next
        // one 25..28, and the Roll fills 29..32.
        for (int s : { 17, 19, 21, 23 })
            cell (p, trk::Loop, s, "Repeat", 2, { { "Repeats", 2 } });
        for (int s : { 25, 27 })
            cell (p, trk::Loop, s, "Repeat", 2, { { "Repeats", 4 } });
        cell (p, trk::Loop, 29, "Roll", 4, { { "From", 4 }, { "To", 32 }, { "Curve", 0.3 } });
        auto& high = cell (p, trk::Filter, 17, "High", 16, { { "Freq", 40 }, { "Reso", 0.25 } });
        // Must follow the cell() call, which resets the cell and sets the type that the name
        // "Freq" is looked up by. The track is passed again because that lookup needs it.
        modulate (high, trk::Filter, "Freq", cm::SlopeUp, 0.35f);
    }
    {
        auto& p = slicePattern (b, 8);
        for (int s : { 3, 7, 11 })
            cell (p, trk::Order, s, "Back", 1, { { "Steps", 2 } });
        cell (p, trk::Loop, 4, "Reverse", 2);
        cell (p, trk::Loop, 8, "Repeat", 1, { { "Repeats", 8 }, { "Decay", 0.2 } });
        cell (p, trk::Loop, 11, "Stop", 2, { { "Time", 0.8 } });
        // Steps 14..16, ending on the last step. The 0 for "Curve" is stored like any other value
        // and replaces the catalogue default.
        cell (p, trk::Loop, 14, "Roll", 3, { { "From", 2 }, { "To", 24 }, { "Curve", 0 }, { "Decay", 0.2 } });
    }

    {
        auto& p = paintPattern (b, 1);
        // Two blocks of one step each, on 4 and 12. Slots that are not named keep the value they
        // had.
        lane (p, ln::Echo, { 4, 1, 12, 1 }, { { "Time", 12 }, { "Feedback", 0.45 }, { "Cross", 0.6 }, { "Mix", 0.45 } });
    }
    {
        auto& p = paintPattern (b, 2);
        lane (p, ln::Stutter, { 15, 2 }, { { "Size", 4 } });
        lane (p, ln::Space, { 5, 1, 13, 1 }, { { "Size", 0.6 }, { "Decay", 2.2 }, { "Mix", 0.4 } });
    }
    {
        auto& p = paintPattern (b, 3);
        lane (p, ln::Echo, { 6, 1, 14, 1 }, { { "Time", 9 }, { "Feedback", 0.4 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
        lane (p, ln::Stutter, { 16, 1 }, { { "Size", 4 } });
    }
    {
        auto& p = paintPattern (b, 4);
        lane (p, ln::Space, { 16, 1 }, { { "Size", 0.6 }, { "Decay", 2 }, { "Mix", 0.35 } });
    }
    {
        // The header below repeats the 12 steps and R8T of slice pattern 6, as the one after it
        // repeats the 32 steps and R16 of slice pattern 7.
        auto& p = paintPattern (b, 6);
        header (p, 12, rate::R8T);
        lane (p, ln::Echo, { 3, 1, 9, 1 }, { { "Time", 8 }, { "Feedback", 0.45 }, { "Cross", 0.6 }, { "Mix", 0.4 } });
    }
    {
        auto& p = paintPattern (b, 7);
        header (p, 32, rate::R16);
        lane (p, ln::Echo, { 8, 1 }, { { "Time", 12 }, { "Feedback", 0.45 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
        // One block of 16 steps, 17..32, the same steps the High filter covers in slice pattern 7.
        lane (p, ln::Space, { 17, 16 }, { { "Size", 0.7 }, { "Decay", 3 }, { "Mix", 0.1 } });
        laneMod (p, ln::Space, 1, lm::BlockUp, "Mix", mr::Bar, mf::None, 0.35f);
    }
    {
        auto& p = paintPattern (b, 8);
        lane (p, ln::Stutter, { 9, 1, 16, 1 }, { { "Size", 2 }, { "Accel", 0.5 } });
        lane (p, ln::Echo, { 5, 1, 13, 1 }, { { "Time", 9 }, { "Feedback", 0.5 }, { "Cross", 0.6 }, { "Mix", 0.35 } });
    }
}

} // namespace nib::factory
