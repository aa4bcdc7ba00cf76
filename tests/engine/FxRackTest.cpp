#include <gtest/gtest.h>

#include "engine/FxRack.h"
#include "kit/AllocTrap.h"
#include "kit/Signals.h"
#include "model/Catalogue.h"

#include <array>
#include <cmath>
#include <memory>

namespace
{

constexpr double kFs = 48000.0;

std::array<double, 6> defaults (int type)
{
    const auto& info = nib::cellInfo (4, type);
    std::array<double, 6> v {};
    for (int k = 0; k < 6; ++k)
        v[(size_t) k] = info.param[(size_t) k].def;
    return v;
}

struct Rig
{
    std::unique_ptr<nib::FxRack> rack = std::make_unique<nib::FxRack>();
    std::array<double, 6> values {};
    double samplesPerBeat = 0.5 * kFs;  // 120 BPM
    double cellSamples = 0.25 * kFs;
    double played = 0.0;                // samples into the current cell

    Rig() { rack->prepare (kFs); }

    void cell (int type, std::array<double, 6> v, double length = 0.25 * kFs)
    {
        values = v;
        cellSamples = length;
        played = 0.0;
        rack->trigger (type, length);
        rack->set (values.data(), samplesPerBeat, 0.0);
    }
    void cell (int type) { cell (type, defaults (type)); }

    // Processes in pieces of 16, writing the settings before every piece as the machine does.
    void run (kit::Stereo& io, int from = 0, int count = -1)
    {
        const int end = count < 0 ? io.size() : from + count;
        for (int pos = from; pos < end; pos += 16)
        {
            const int n = std::min (16, end - pos);
            rack->set (values.data(), samplesPerBeat, std::min (played / cellSamples, 1.0));
            rack->process (io.left.data() + pos, io.right.data() + pos, n);
            played += n;
        }
    }
};

bool isSend (int type)
{
    return type == nib::fx::kEcho || type == nib::fx::kSpace || type == nib::fx::kReso || type == nib::fx::kPrism;
}

// Every slot idle, every send asleep and the synth silent.
bool allQuiet (const nib::FxRack& rack)
{
    for (int k = 1; k < nib::fx::kNumTypes; ++k)
        if (! rack.slots[k].idle() || (isSend (k) && ! rack.slots[k].asleep))
            return false;
    return ! rack.synth.sounding();
}

} // namespace

// A rack that has never been triggered passes audio through unchanged.
TEST (FxRack, UntriggeredPassesThrough)
{
    Rig rig;
    const kit::Stereo in (kit::noise (4800, 1), kit::noise (4800, 2));
    auto io = in;
    rig.run (io);
    EXPECT_TRUE (kit::samplesEqual (in, io));
}

// Every effect type: its cell changes the sound; after an empty step the inserts close within 3 ms and the
// sends ring out and fall asleep; then the rack passes audio through untouched again.
TEST (FxRack, EveryTypeSelectsAndRingsOut)
{
    for (int type = 1; type < nib::fx::kNumTypes; ++type)
    {
        SCOPED_TRACE (nib::cellInfo (4, type).name);
        Rig rig;
        // Long enough for the first repeat of a 1/8 echo at 120 BPM.
        const kit::Stereo in (kit::noise (14400, 5, 0.3f), kit::noise (14400, 6, 0.3f));
        auto io = in;
        rig.cell (type);
        EXPECT_EQ (rig.rack->type, type);
        rig.run (io);
        EXPECT_TRUE (kit::allFinite (io.left));
        EXPECT_FALSE (kit::samplesEqual (in, io, 1e-4f));

        rig.cell (nib::fx::kNone, defaults (type));
        int ringing = 0;
        for (int block = 0; block < 400 && ! allQuiet (*rig.rack); ++block)
        {
            kit::Stereo silent (4800);
            rig.run (silent);
            ringing += 4800;
        }
        EXPECT_TRUE (allQuiet (*rig.rack)) << "still ringing";
        if (isSend (type))
        {
            EXPECT_GT (ringing, nib::FxRack::tailSamples (type, kFs));
        }
        else if (type != nib::fx::kSynth)
        {
            EXPECT_EQ (ringing, 4800);
        }

        auto again = in;
        rig.run (again);
        EXPECT_TRUE (kit::samplesEqual (in, again));
    }
}

// Changing from Crush to Drive crossfades over 3 ms (144 samples at 48 kHz): the crush slot closes while
// the drive slot opens, both units running meanwhile; afterwards only the drive is heard.
TEST (FxRack, ChangeOfEffectCrossfades)
{
    Rig rig;
    auto io = kit::dual (kit::sine (220.0, kFs, 24000, 0.5f));
    rig.cell (nib::fx::kCrush);
    rig.run (io, 0, 4800);
    rig.cell (nib::fx::kDrive);
    const double crushPhase = rig.rack->crush.phaseL;
    rig.run (io, 4800, 64);
    EXPECT_NEAR (rig.rack->slots[nib::fx::kCrush].gate, 1.0 - 64.0 / 144.0, 1e-9);
    EXPECT_NEAR (rig.rack->slots[nib::fx::kDrive].gate, 64.0 / 144.0, 1e-9);
    EXPECT_NE (rig.rack->crush.phaseL, crushPhase);  // still running while it fades
    rig.run (io, 4864, 96);  // 144 steps of 1/144, give or take the rounding of the last one
    EXPECT_EQ (rig.rack->slots[nib::fx::kCrush].gate, 0.0);
    EXPECT_EQ (rig.rack->slots[nib::fx::kDrive].gate, 1.0);
    const double stopped = rig.rack->crush.phaseL;
    rig.run (io, 4960, 400);
    EXPECT_EQ (rig.rack->crush.phaseL, stopped);  // idle: no longer run

    // Beyond the fade the output is the drive alone: once the drive's 8 Hz DC blocker has forgotten the
    // crushed signal it heard during the fade, the same as a rack that played Drive from the change on.
    Rig alone;
    auto ref = kit::dual (kit::sine (220.0, kFs, 24000, 0.5f));
    alone.run (ref, 0, 4800);
    alone.cell (nib::fx::kDrive);
    alone.run (ref, 4800, 24000 - 4800);
    rig.run (io, 5360, 24000 - 5360);
    const auto tailA = std::span<const float> (io.left).subspan (16000);
    const auto tailB = std::span<const float> (ref.left).subspan (16000);
    EXPECT_TRUE (kit::samplesEqual (tailA, tailB, 1e-5f));
    EXPECT_FALSE (kit::samplesEqual (std::span<const float> (io.left).subspan (4800, 144),
                                     std::span<const float> (ref.left).subspan (4800, 144), 1e-3f));
}

// An Echo cell followed by an empty step: the input fades out over 3 ms, the repeats go on, and the send
// sleeps only after its output has stayed below 3e-6 for more than 3.2 s.
TEST (FxRack, EchoRingsOutThenSleeps)
{
    Rig rig;
    auto v = defaults (nib::fx::kEcho);
    v[1] = 0.3;  // feedback 30 %
    rig.cell (nib::fx::kEcho, v);
    auto click = kit::dual (kit::impulse (4800, 0));
    rig.run (click);
    rig.cell (nib::fx::kNone, v);
    // 1/8 at 120 BPM: repeats every 0.25 s, each 0.3 x 1.02 of the one before.
    kit::Stereo tail ((int) (8.0 * kFs));
    int asleepAt = -1;
    for (int pos = 0; pos < tail.size(); pos += 16)
    {
        rig.run (tail, pos, 16);
        if (asleepAt < 0 && rig.rack->slots[nib::fx::kEcho].asleep)
            asleepAt = pos + 16;
    }
    const auto x = std::span<const float> (tail.left);
    int lastLoud = -1;
    for (int i = 0; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) >= 3e-6f)
            lastLoud = i;
    EXPECT_GT (lastLoud, (int) (0.75 * kFs));  // a few repeats after the cell ended
    ASSERT_GT (asleepAt, 0);
    // Asleep once more than 3.2 s of silence followed the last loud sample, counted in whole pieces.
    EXPECT_GT (asleepAt - (lastLoud + 1), nib::FxRack::tailSamples (nib::fx::kEcho, kFs));
    EXPECT_LE (asleepAt - (lastLoud + 1), nib::FxRack::tailSamples (nib::fx::kEcho, kFs) + 32);
}

// The send tails in samples: Prism's factor is the double just below 3.2.
TEST (FxRack, TailLengths)
{
    using nib::FxRack;
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kEcho, 48000.0), 153600);
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kPrism, 48000.0), 153600);
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kEcho, 8000.0), 25600);
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kPrism, 8000.0), 25599);
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kPrism, 16000.0), 51199);
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kPrism, 44100.0), FxRack::tailSamples (nib::fx::kEcho, 44100.0));
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kReso, 44100.0), 8820);
    EXPECT_EQ (FxRack::tailSamples (nib::fx::kSpace, 96000.0), 57600);
}

// The first set after prepare takes the cell's Mix at once; later ones glide with 4 ms.
TEST (FxRack, MixSnapsThenGlides)
{
    Rig rig;
    auto v = defaults (nib::fx::kWide);
    v[5] = 0.3;
    rig.cell (nib::fx::kWide, v);
    EXPECT_EQ (rig.rack->slots[nib::fx::kWide].mix, 0.3);
    rig.values[5] = 0.8;
    kit::Stereo io (192);  // 4 ms: one time constant
    rig.run (io);
    EXPECT_NEAR ((0.8 - rig.rack->slots[nib::fx::kWide].mix) / 0.5, std::exp (-1.0), 0.02);
}

// A Synth cell restarts the voice even while the last note decays, with a cell length of at least 64
// samples; the voice sounds on after its cell, whatever the slots do.
TEST (FxRack, SynthRestartsAndOutlivesItsCell)
{
    Rig rig;
    rig.cell (nib::fx::kSynth, defaults (nib::fx::kSynth), 4800.0);
    kit::Stereo a (2400);
    rig.run (a);
    EXPECT_GT (kit::peak (a.left), 0.05);
    rig.cell (nib::fx::kNone, defaults (nib::fx::kSynth));
    kit::Stereo b (480);
    rig.run (b);
    EXPECT_GT (kit::peak (b.left), 0.002);  // still sounding past its cell
    EXPECT_TRUE (rig.rack->synth.sounding());

    rig.cell (nib::fx::kSynth, defaults (nib::fx::kSynth), 40.0);
    EXPECT_EQ (rig.rack->synth.age, 0.0);
    EXPECT_EQ (rig.rack->synth.env, 1.0);
    EXPECT_EQ (rig.rack->synth.cellLength, 64.0);
    // Decay 50 % on 64 samples: T = (0.45 + 0.06) x 64 = 32.64, silent after about 2.88 T.
    kit::Stereo c (400);
    rig.run (c);
    EXPECT_FALSE (rig.rack->synth.sounding());
}

// The pitch shifter's and the grain's rings record while their slots are idle, so a new cell has recent
// audio at its first sample.
TEST (FxRack, GranularRingsRecordWhileIdle)
{
    Rig rig;
    auto io = kit::dual (kit::sine (300.0, kFs, 4800, 0.5f));
    rig.run (io);
    EXPECT_EQ (rig.rack->pitchShift.ring.written, 4800);
    EXPECT_EQ (rig.rack->grain.ring.written, 4800);

    rig.cell (nib::fx::kPitch);
    kit::Stereo silent (64);
    rig.run (silent);
    EXPECT_GT (kit::peak (silent.left), 0.05);  // playing what was recorded before the cell
    EXPECT_EQ (rig.rack->pitchShift.ring.written, 4864);
}

// A cell that repeats the type of the one before continues the running unit: Crush keeps its hold phases,
// Ring restarts only its carrier phases; a unit whose slot had fully closed starts cleared.
TEST (FxRack, RepeatedCellsContinueTheUnit)
{
    Rig rig;
    auto io = kit::dual (kit::noise (4800));
    rig.cell (nib::fx::kCrush);
    rig.run (io, 0, 1000);
    const double phase = rig.rack->crush.phaseL;
    EXPECT_NE (phase, 1.0);
    rig.cell (nib::fx::kCrush);
    EXPECT_EQ (rig.rack->crush.phaseL, phase);

    rig.cell (nib::fx::kNone, defaults (nib::fx::kCrush));
    rig.run (io, 1000, 400);
    rig.cell (nib::fx::kCrush);
    EXPECT_EQ (rig.rack->crush.phaseL, 1.0);

    rig.cell (nib::fx::kRing);
    rig.run (io, 1400, 1000);
    EXPECT_NE (rig.rack->ringMod.phaseL, 0.0);
    rig.cell (nib::fx::kRing);
    EXPECT_EQ (rig.rack->ringMod.phaseL, 0.0);
    EXPECT_FALSE (rig.rack->ringMod.snap);
}

// Every Prism cell draws new voice offsets, so successive cells scatter differently.
TEST (FxRack, PrismCellsDrawNewOffsets)
{
    Rig rig;
    rig.cell (nib::fx::kPrism);
    const double first = rig.rack->prism.offset[0];
    rig.cell (nib::fx::kPrism);
    EXPECT_NE (rig.rack->prism.offset[0], first);
}

// Settings map through the catalogue: the Echo and Prism times follow the division and the tempo, and the
// ring modulator's carrier never goes below 0.5 Hz.
TEST (FxRack, SettingsFollowTheCatalogue)
{
    Rig rig;
    rig.samplesPerBeat = 24000.0;
    auto v = defaults (nib::fx::kPrism);
    v[0] = 13.5 / 16.0;  // 1/4
    v[1] = 0.5;          // spread 0
    v[4] = 0.0;          // no scatter
    rig.cell (nib::fx::kPrism, v);
    EXPECT_DOUBLE_EQ (rig.rack->prism.target[0], 24000.0);

    auto ring = defaults (nib::fx::kRing);
    ring[0] = 0.0;  // 2 Hz
    ring[3] = 0.0;  // spread -2 octaves: left 2 x 2^1, right 2 x 2^-1
    ring[2] = 0.0;  // sweep -4 octaves over the cell
    rig.cell (nib::fx::kRing, ring);
    EXPECT_DOUBLE_EQ (rig.rack->ringMod.freqL.target, 4.0);
    EXPECT_DOUBLE_EQ (rig.rack->ringMod.freqR.target, 1.0);
    rig.rack->set (ring.data(), rig.samplesPerBeat, 1.0);
    EXPECT_DOUBLE_EQ (rig.rack->ringMod.freqL.target, 0.5);
    EXPECT_DOUBLE_EQ (rig.rack->ringMod.freqR.target, 0.5);

    // An empty step leaves every unit's settings alone.
    rig.cell (nib::fx::kNone, v);
    EXPECT_DOUBLE_EQ (rig.rack->ringMod.freqL.target, 0.5);
}

// Nothing on the audio path allocates: triggering, setting and processing every type, tails included.
TEST (FxRack, AudioPathNeverAllocates)
{
    Rig rig;
    kit::Stereo io (kit::noise (4800, 8), kit::noise (4800, 9));
    kit::AllocTrap trap;
    for (int type = 0; type < nib::fx::kNumTypes; ++type)
    {
        rig.cell (type);
        rig.run (io);
    }
    rig.rack->reset();
    EXPECT_EQ (trap.allocations(), 0);
}
