/*
 * Holds the fixed tables that describe the cell types of six tracks and the sixteen lanes, and
 * looks up their rows by number. Each row carries a name and six parameter slots, and a used slot
 * has a label, a format and a default between 0 and 1. cellInfo goes from track to table to row,
 * with numCellTypes giving the row count, while laneInfo reads a table of its own. The lookups
 * return references to constant static data, so they need no setup call and stay valid for the
 * whole run.
 */
#include "model/Catalogue.h"

namespace nib
{

namespace
{
    // Constant-initialised static data: nothing to build at run time, so the first lookup from the audio
    // thread costs the same as any other and never waits.
    constexpr ParamInfo P (const char* name, Fmt fmt, float def) noexcept { return { name, fmt, def }; }
    // Marks an unused slot. It must be written out wherever a later slot is used, because slots
    // are filled by position and Mix has to land in the sixth.
    constexpr ParamInfo E {};
    // Mix is the sixth slot of every cell type except the empty one, and of every lane. A new row
    // should keep it there.
    constexpr ParamInfo kMix { "Mix", Fmt::Percent, 1.0f };
    // Half-wet default for Echo, Space, Synth, Grain and Prism and for the lanes PRISM, ECHO and
    // SPACE. Reso has its own default of 0.6 in both tables.
    constexpr ParamInfo kMixHalf { "Mix", Fmt::Percent, 0.5f };

    // Shared slots, named by parameter, format and default.
    constexpr ParamInfo kTune12 { "Tune", Fmt::Semitones12, 0.5f };
    constexpr ParamInfo kOffset { "Offset", Fmt::Percent, 0.0f };
    // The Level slots of Drive and DRIVE repeat this 2/3 by hand under another label, so a change
    // to the Decibels scale has to reach them too.
    constexpr ParamInfo kGain0dB { "Gain", Fmt::Decibels, 2.0f / 3.0f };
    constexpr ParamInfo kCurve { "Curve", Fmt::Bipolar, 0.5f };
    // 0.5 is the middle of the range: of 49 equal parts it falls in part 24, counted from 0. The
    // Shift defaults of Pitch and PITCH, 36.5 / 49, fall in part 36, twelve parts higher.
    constexpr ParamInfo kPitch24 { "Pitch", Fmt::Semitones24, 0.5f };
    constexpr ParamInfo kSweep { "Sweep", Fmt::Octaves4, 0.5f };
    // Only for a Spread measured in octaves. Other rows use the same label with Percent, and Prism
    // uses it with Bipolar, so a label alone does not tell the format.
    constexpr ParamInfo kSpread2 { "Spread", Fmt::Octaves2, 0.5f };
    constexpr ParamInfo kTone { "Tone", Fmt::Bipolar, 0.5f };
    constexpr ParamInfo kDecay0 { "Decay", Fmt::Percent, 0.0f };
    constexpr ParamInfo kJitter0 { "Jitter", Fmt::Percent, 0.0f };

    // cellInfo returns this one object for type 0 and for every number out of range. The copies at
    // row 0 of the tables only make the row index equal to the type number.
    constexpr CellInfo kEmpty {};

    // Defaults written as (k + 0.5) / n sit in the middle of part k of n equal parts, so a small
    // rounding error cannot tip them into a neighbouring part. Steps at 0.5 / 16 is the first of
    // sixteen parts and Range at 15.5 / 16 the last. The three types differ only in their first
    // slot.
    constexpr std::array<CellInfo, 4> kOrder { {
        kEmpty,
        { "Slice",  "SLC", { P ("Slice", Fmt::Slice, 0.0f),          kTune12, kOffset, kGain0dB, E, kMix } },
        { "Back",   "BCK", { P ("Steps", Fmt::Steps, 0.5f / 16.0f),  kTune12, kOffset, kGain0dB, E, kMix } },
        { "Random", "RND", { P ("Range", Fmt::Steps, 15.5f / 16.0f), kTune12, kOffset, kGain0dB, E, kMix } },
    } };

    // A row's index is its type number, so a new type belongs at the end; one put in the middle
    // would renumber all that follow. Repeat and Roll share the Repeats format with nine parts:
    // Repeat starts in part 2, while Roll runs from part 0 to part 6. Smooth is written out in
    // each row because its default varies from 0.1 to 0.3.
    constexpr std::array<CellInfo, 12> kLoop { {
        kEmpty,
        { "Repeat", "REP",   { P ("Repeats", Fmt::Repeats, 2.5f / 9.0f), kDecay0, kPitch24, P ("Smooth", Fmt::Percent, 0.15f),
                               P ("Pan", Fmt::Percent, 0.0f), kMix } },
        { "Roll", "ROL",     { P ("From", Fmt::Repeats, 0.5f / 9.0f), P ("To", Fmt::Repeats, 6.5f / 9.0f), kCurve,
                               P ("Smooth", Fmt::Percent, 0.15f), kDecay0, kMix } },
        { "Reverse", "REV",  { P ("Part", Fmt::Part, 0.5f / 7.0f), kTune12, kDecay0, P ("Smooth", Fmt::Percent, 0.1f), E, kMix } },
        { "PingPong", "PNG", { P ("Part", Fmt::Part, 1.5f / 7.0f), kDecay0, E, E, E, kMix } },
        { "Speed", "SPD",    { P ("Speed", Fmt::Speed, 2.5f / 11.0f), P ("Glide", Fmt::Percent, 0.0f), E, E, E, kMix } },
        { "Stop", "STP",     { P ("Time", Fmt::Percent, 1.0f), kCurve, E, E, E, kMix } },
        { "Start", "STA",    { P ("Time", Fmt::Percent, 1.0f), kCurve, E, E, E, kMix } },
        { "Scratch", "SCR",  { P ("Depth", Fmt::Percent, 0.4f), P ("Moves", Fmt::Count8, 1.5f / 8.0f), kCurve,
                               P ("Cut", Fmt::Percent, 0.0f), P ("Drift", Fmt::Percent, 0.0f), kMix } },
        { "Stretch", "STR",  { P ("Factor", Fmt::Factor, 0.25f), P ("Grain", Fmt::GrainMs, 0.55f), kPitch24, kJitter0,
                               P ("Density", Fmt::Grains, 0.5f / 3.0f), kMix } },
        { "Freeze", "FRZ",   { P ("Grain", Fmt::GrainMs, 0.6f), kPitch24, P ("Jitter", Fmt::Percent, 0.25f),
                               P ("Fade", Fmt::Percent, 0.0f), P ("Density", Fmt::Grains, 1.5f / 3.0f), kMix } },
        { "Buzz", "BUZ",     { P ("Note", Fmt::Note, 24.5f / 73.0f), P ("Glide", Fmt::Semitones24, 0.5f),
                               P ("Smooth", Fmt::Percent, 0.3f), kDecay0, E, kMix } },
    } };

    // Clip's defaults are best read against the 2/3 of kGain0dB, which is 8/12 of the same
    // Decibels range: Drive at 5/6 is 10/12, two twelfths above it, and Ceiling at 7/12 is one
    // twelfth below.
    constexpr std::array<CellInfo, 13> kShape { {
        kEmpty,
        { "Gate", "GAT",     { P ("Length", Fmt::Percent, 0.5f), P ("Attack", Fmt::Percent, 0.0f), P ("Release", Fmt::Percent, 0.1f),
                               P ("Depth", Fmt::Percent, 1.0f), E, kMix } },
        { "Fade In", "FIN",  { kCurve, P ("Depth", Fmt::Percent, 1.0f), E, E, E, kMix } },
        { "Fade Out", "FOU", { kCurve, P ("Depth", Fmt::Percent, 1.0f), E, E, E, kMix } },
        { "Pump", "PMP",     { P ("Depth", Fmt::Percent, 0.8f), P ("Time", Fmt::Percent, 0.6f), kCurve, E, E, kMix } },
        { "Pulse", "PUL",    { P ("Count", Fmt::Count16, 3.5f / 16.0f), P ("Duty", Fmt::Percent, 0.5f), P ("Smooth", Fmt::Percent, 0.1f),
                               P ("Depth", Fmt::Percent, 1.0f), P ("Accent", Fmt::Percent, 0.0f), kMix } },
        { "Mute", "MUT",     { P ("Depth", Fmt::Percent, 1.0f), E, E, E, E, kMix } },
        { "Level", "LVL",    { kGain0dB, E, E, E, E, kMix } },
        { "Bits", "BIT",     { P ("Bits", Fmt::Bits, 0.3f), P ("Dither", Fmt::Percent, 0.0f), E, E, E, kMix } },
        { "Rate", "RAT",     { P ("Rate", Fmt::RateHz, 0.5f), kJitter0, E, E, E, kMix } },
        { "Pan", "PAN",      { P ("Pan", Fmt::Pan, 0.5f), P ("Motion", Fmt::Bipolar, 0.5f), E, E, E, kMix } },
        { "Wobble", "WOB",   { P ("Cycles", Fmt::Count16, 3.5f / 16.0f), P ("Depth", Fmt::Percent, 0.8f), P ("Shape", Fmt::Percent, 0.0f),
                               P ("Phase", Fmt::Percent, 0.0f), P ("Stereo", Fmt::Percent, 0.0f), kMix } },
        { "Clip", "CLP",     { P ("Drive", Fmt::Decibels, 5.0f / 6.0f), P ("Ceiling", Fmt::Decibels, 7.0f / 12.0f), E, E, E, kMix } },
    } };

    // Slot positions are not uniform here. Spread is the fourth slot from Low to Comb, but Ladder
    // has Drive there and moves Spread to the fifth, which Low and High use for Slope. Code that
    // wants a certain parameter has to know the type as well as the slot.
    constexpr std::array<CellInfo, 9> kFilter { {
        kEmpty,
        { "Low", "LOW",     { P ("Freq", Fmt::Hz, 0.55f), P ("Reso", Fmt::Percent, 0.3f), kSweep, kSpread2, P ("Slope", Fmt::Slope, 0.75f), kMix } },
        { "High", "HI",     { P ("Freq", Fmt::Hz, 0.5f), P ("Reso", Fmt::Percent, 0.3f), kSweep, kSpread2, P ("Slope", Fmt::Slope, 0.75f), kMix } },
        { "Band", "BND",    { P ("Freq", Fmt::Hz, 0.55f), P ("Reso", Fmt::Percent, 0.4f), kSweep, kSpread2, E, kMix } },
        { "Notch", "NOT",   { P ("Freq", Fmt::Hz, 0.55f), P ("Reso", Fmt::Percent, 0.2f), kSweep, kSpread2, E, kMix } },
        { "Peak", "PEK",    { P ("Freq", Fmt::Hz, 0.55f), P ("Reso", Fmt::Percent, 0.5f), kSweep, kSpread2, E, kMix } },
        { "Comb", "CMB",    { P ("Freq", Fmt::CombHz, 0.45f), P ("Reso", Fmt::Percent, 0.7f), kSweep, kSpread2, E, kMix } },
        { "Vowel", "VOW",   { P ("Vowel", Fmt::Vowel, 0.0f), P ("Reso", Fmt::Percent, 0.5f), P ("Morph", Fmt::Bipolar, 0.5f),
                              P ("Shift", Fmt::Octaves2, 0.5f), P ("Spread", Fmt::Percent, 0.0f), kMix } },
        { "Ladder", "LAD",  { P ("Freq", Fmt::Hz, 0.5f), P ("Reso", Fmt::Percent, 0.5f), kSweep, P ("Drive", Fmt::Percent, 0.3f), kSpread2, kMix } },
    } };

    // FX types 1..16 are the effect rack's type numbers; FX A and FX B share this table.
    constexpr std::array<CellInfo, 17> kFx { {
        kEmpty,
        { "Echo", "ECH",   { P ("Time", Fmt::Division, 10.5f / 16.0f), P ("Feedback", Fmt::Percent, 0.5f), kTone,
                             P ("Cross", Fmt::Percent, 0.35f), P ("Spread", Fmt::Percent, 0.0f), kMixHalf } },
        { "Space", "SPC",  { P ("Size", Fmt::Percent, 0.6f), P ("Decay", Fmt::Seconds, 0.5f), kTone,
                             P ("Pre", Fmt::PreDelayMs, 0.0f), P ("Width", Fmt::Percent, 1.0f), kMixHalf } },
        { "Drive", "DRV",  { P ("Amount", Fmt::Percent, 0.5f), P ("Type", Fmt::DriveType, 0.5f / 5.0f), kTone,
                             P ("Bias", Fmt::Bipolar, 0.5f), P ("Level", Fmt::Decibels, 2.0f / 3.0f), kMix } },
        { "Ring", "RNG",   { P ("Freq", Fmt::RingHz, 0.6f), P ("Shape", Fmt::Percent, 0.0f), kSweep, kSpread2, E, kMix } },
        { "Shift", "SHF",  { P ("Shift", Fmt::ShiftHz, 0.75f), P ("Feedback", Fmt::Percent, 0.0f), P ("Spread", Fmt::Percent, 0.0f), E, E, kMix } },
        { "Phase", "PHS",  { P ("Rate", Fmt::LfoHz, 0.45f), P ("Depth", Fmt::Percent, 0.7f), P ("Feedback", Fmt::Percent, 0.5f),
                             P ("Spread", Fmt::Percent, 0.25f), E, kMix } },
        { "Flange", "FLG", { P ("Rate", Fmt::LfoHz, 0.3f), P ("Depth", Fmt::Percent, 0.7f), P ("Feedback", Fmt::Bipolar, 0.8f),
                             P ("Spread", Fmt::Percent, 0.25f), E, kMix } },
        { "Chorus", "CHO", { P ("Rate", Fmt::LfoHz, 0.45f), P ("Depth", Fmt::Percent, 0.5f), P ("Width", Fmt::Percent, 1.0f), E, E, kMix } },
        { "Pitch", "PIT",  { P ("Shift", Fmt::Semitones24, 36.5f / 49.0f), P ("Grain", Fmt::GrainMs, 0.55f), P ("Detune", Fmt::Percent, 0.0f),
                             P ("Feedback", Fmt::Percent, 0.0f), E, kMix } },
        { "Reso", "RES",   { P ("Note", Fmt::Note, 24.5f / 73.0f), P ("Decay", Fmt::Percent, 0.6f), P ("Chord", Fmt::Chord, 2.5f / 8.0f),
                             kTone, P ("Spread", Fmt::Percent, 0.3f), P ("Mix", Fmt::Percent, 0.6f) } },
        { "Crush", "CRU",  { P ("Bits", Fmt::Bits, 0.4f), P ("Rate", Fmt::RateHz, 0.6f), kTone, kJitter0, E, kMix } },
        { "Dust", "DST",   { P ("Crackle", Fmt::Percent, 0.5f), P ("Hiss", Fmt::Percent, 0.2f), P ("Wow", Fmt::Percent, 0.2f),
                             P ("Age", Fmt::Percent, 0.4f), E, kMix } },
        { "Synth", "SYN",  { P ("Note", Fmt::Note, 12.5f / 73.0f), P ("Wave", Fmt::Percent, 0.0f), P ("Drop", Fmt::Octaves4, 0.75f),
                             P ("Decay", Fmt::Percent, 0.5f), P ("Tone", Fmt::Percent, 0.7f), kMixHalf } },
        { "Wide", "WID",   { P ("Width", Fmt::Percent200, 0.75f), P ("Haas", Fmt::HaasMs, 0.0f), E, E, E, kMix } },
        { "Grain", "GRN",  { P ("Size", Fmt::GrainMs, 0.5f), P ("Density", Fmt::Grains, 2.5f / 3.0f), kPitch24,
                             P ("Jitter", Fmt::Percent, 0.5f), P ("Spread", Fmt::Percent, 0.6f), kMixHalf } },
        { "Prism", "PRS",  { P ("Time", Fmt::Division, 7.5f / 16.0f), P ("Spread", Fmt::Bipolar, 0.8f), P ("Feedback", Fmt::Percent, 0.55f),
                             P ("Tilt", Fmt::Bipolar, 0.6f), P ("Scatter", Fmt::Percent, 0.3f), kMixHalf } },
    } };

    // Rows count from 0 with no empty row in front, unlike the cell tables. A lane that resembles
    // an FX type need not match it slot for slot: Drive begins with Amount and Type, DRIVE with
    // Type and Amount, and Echo's Time starts in part 10 of 16 but ECHO's in part 12. Values
    // therefore cannot be copied between the two by slot index.
    constexpr std::array<LaneInfo, 16> kLanes { {
        { "STUTTER", { P ("Size", Fmt::Division, 7.5f / 16.0f), P ("Accel", Fmt::Bipolar, 0.5f), kPitch24, kDecay0,
                       P ("Pan", Fmt::Percent, 0.0f), kMix } },
        { "REVERSE", { P ("Size", Fmt::Division, 13.5f / 16.0f), kTune12, kDecay0, P ("Smooth", Fmt::Percent, 0.1f), E, kMix } },
        { "STRETCH", { P ("Speed", Fmt::Percent, 0.5f), P ("Grain", Fmt::GrainMs, 0.55f), P ("Density", Fmt::Grains, 0.5f / 3.0f),
                       kPitch24, kJitter0, kMix } },
        { "SCRATCH", { P ("Depth", Fmt::Percent, 0.4f), P ("Rate", Fmt::Division, 10.5f / 16.0f), kCurve,
                       P ("Cut", Fmt::Percent, 0.0f), P ("Drift", Fmt::Percent, 0.0f), kMix } },
        { "TAPE",    { P ("Mode", Fmt::TapeMode, 0.5f / 5.0f), P ("Time", Fmt::Division, 13.5f / 16.0f), kCurve,
                       P ("Start", Fmt::TapeSpeed, 0.75f), P ("End", Fmt::TapeSpeed, 0.5f), kMix } },
        { "PITCH",   { P ("Shift", Fmt::Semitones24, 36.5f / 49.0f), P ("Fine", Fmt::Cents, 0.5f), P ("Grain", Fmt::GrainMs, 0.55f),
                       P ("Detune", Fmt::Percent, 0.0f), P ("Feedback", Fmt::Percent, 0.0f), kMix } },
        { "LEVEL",   { P ("Rate", Fmt::Division, 7.5f / 16.0f), P ("Duty", Fmt::Percent, 1.0f), P ("Smooth", Fmt::Percent, 0.1f),
                       P ("Comp", Fmt::Percent, 0.0f), P ("Width", Fmt::Percent200, 0.5f), kMix } },
        { "FILTER",  { P ("Type", Fmt::FilterType, 0.5f / 10.0f), P ("Freq", Fmt::Hz, 0.55f), P ("Reso", Fmt::Percent, 0.3f),
                       P ("Drive", Fmt::Percent, 0.0f), kSpread2, kMix } },
        { "CRUSH",   { P ("Bits", Fmt::Bits, 0.4f), P ("Rate", Fmt::RateHz, 0.6f), kJitter0, kTone, P ("Spread", Fmt::Percent, 0.0f), kMix } },
        { "DRIVE",   { P ("Type", Fmt::DriveType, 0.5f / 5.0f), P ("Amount", Fmt::Percent, 0.5f), P ("Bias", Fmt::Bipolar, 0.5f), kTone,
                       P ("Level", Fmt::Decibels, 2.0f / 3.0f), kMix } },
        { "SWIRL",   { P ("Type", Fmt::SwirlType, 0.5f / 3.0f), P ("Rate", Fmt::LfoHz, 0.4f), P ("Depth", Fmt::Percent, 0.7f),
                       P ("Feedback", Fmt::Bipolar, 0.75f), P ("Spread", Fmt::Percent, 0.5f), kMix } },
        { "RING",    { P ("Freq", Fmt::RingHz, 0.6f), P ("Wave", Fmt::Wave, 0.5f / 4.0f), P ("LFO Rate", Fmt::LfoHz, 0.4f),
                       P ("LFO Depth", Fmt::Percent, 0.0f), P ("Drive", Fmt::Percent, 0.0f), kMix } },
        { "RESO",    { P ("Note", Fmt::Note, 24.5f / 73.0f), P ("Chord", Fmt::Chord, 2.5f / 8.0f), P ("Decay", Fmt::Percent, 0.6f), kTone,
                       P ("Spread", Fmt::Percent, 0.3f), P ("Mix", Fmt::Percent, 0.6f) } },
        { "PRISM",   { P ("Time", Fmt::Division, 7.5f / 16.0f), P ("Spread", Fmt::Bipolar, 0.8f), P ("Feedback", Fmt::Percent, 0.55f),
                       P ("Tilt", Fmt::Bipolar, 0.6f), P ("Scatter", Fmt::Percent, 0.3f), kMixHalf } },
        { "ECHO",    { P ("Time", Fmt::Division, 12.5f / 16.0f), P ("Feedback", Fmt::Percent, 0.5f), kTone,
                       P ("Cross", Fmt::Percent, 0.5f), P ("Spread", Fmt::Percent, 0.0f), kMixHalf } },
        { "SPACE",   { P ("Size", Fmt::Percent, 0.6f), P ("Decay", Fmt::Seconds, 0.5f), kTone,
                       P ("Pre", Fmt::PreDelayMs, 0.0f), P ("Width", Fmt::Percent, 1.0f), kMixHalf } },
    } };

    // Rows per track including the empty type 0, so 12 means types 1..11. These are the bounds
    // cellInfo checks against, and they must follow the table sizes in the order of kTrackTables.
    constexpr std::array<int, 6> kTypeCounts { 4, 12, 13, 9, 17, 17 };

    // The tables differ in length, so they are held as bare pointers that no longer know their
    // size; kTypeCounts has to supply it. Tracks 4 and 5 point to the same FX table.
    constexpr const CellInfo* kTrackTables[6] { kOrder.data(), kLoop.data(), kShape.data(), kFilter.data(), kFx.data(), kFx.data() };

    // Compares the tables with literals, not with kTypeCounts, so adding a type means changing the
    // array size, the count and this line together.
    static_assert (kOrder.size() == 4 && kLoop.size() == 12 && kShape.size() == 13 && kFilter.size() == 9 && kFx.size() == 17);
}

int numCellTypes (int track) noexcept
{
    // A track out of range gets the count of track 0, which is 4; cellInfo still answers kEmpty
    // for each type of such a track.
    return kTypeCounts[(track >= 0 && track < 6) ? (size_t) track : 0];
}

const CellInfo& cellInfo (int track, int type) noexcept
{
    // The track is tested first because it indexes kTypeCounts at the end of the same condition.
    // For track 3 the count is 9, so type 8 gives Ladder and type 9 gives kEmpty.
    if (track < 0 || track >= 6 || type < 1 || type >= kTypeCounts[(size_t) track])
        return kEmpty;
    return kTrackTables[track][type];
}

const LaneInfo& laneInfo (int lane) noexcept
{
    // There is no empty lane to fall back on, so a number out of range, such as -1 or 16, gives
    // the STUTTER row.
    return kLanes[(lane >= 0 && lane < 16) ? (size_t) lane : 0];
}

} // namespace nib
