// Banks nobody would write, played the way no host would: random banks (raw values from all over their
// ranges, validated as every stored bank is) with dice-rolled patterns beside them, under random
// parameters, tempos, host block sizes, transport stops and jumps and MIDI pattern keys, at sample rates
// from 22.05 to 192 kHz. The output guard never has to step in, no denormal reaches the output, and the
// audio path never allocates. The sanitizer build runs these too, which is where a read out of range shows.

#include "engine/Engine.h"

#include "kit/AllocTrap.h"
#include "kit/BusyEngine.h"
#include "kit/RandomBank.h"
#include "kit/Signals.h"
#include "model/Dice.h"
#include "model/Rng.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// One run of the fuzz test. Every random draw in this file starts from `seed`, so repeating a seed
// and rate repeats the same bank, parameters and host behaviour.
struct FuzzRun
{
    uint32_t seed;
    double rate;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FuzzRun; otherwise a failure shows the parameter as raw bytes.
void PrintTo (const FuzzRun& run, std::ostream* os) { *os << "seed " << run.seed << " at " << run.rate << " Hz"; }

constexpr double kSeconds = 16.0;

// A random bank whose patterns 4..7 are rolled by the dice at every strength from its own user steps.
std::unique_ptr<nib::Bank> fuzzBank (uint32_t seed)
{
    auto bank = kit::randomBank (seed);
    // Copied before the first roll: the dice read the user steps from here while they overwrite
    // patterns of `bank`, so patterns 5 to 7 do not depend on what was rolled before them.
    const auto users = std::make_unique<nib::Bank> (*bank);
    nib::Rng rng (seed * 7919u + 1u);
    for (int p = 4; p < 8; ++p)
    {
        // p % 3 gives strengths 1, 2, 0, 1 for patterns 4 to 7, so each of the three occurs.
        for (int t = 0; t < nib::kNumTracks; ++t)
            nib::randomiseTrack (bank->slice[(size_t) p], t, p % 3, rng, *users);
        for (int lane = 0; lane < nib::kNumLanes; ++lane)
            nib::randomiseLane (bank->paint[(size_t) p], lane, p % 3, rng, true, true);
    }
    return bank;
}

// The order of the draws is part of each seed's run: adding, removing or moving one changes all
// values drawn after it, here and in the test's loop, which shares the generator.
void randomParams (nib::EngineParams& p, nib::Rng& r)
{
    const auto chance = [&r] (uint32_t oneIn) { return r.below (oneIn) == 0; };
    p.inGain = (float) (r.bipolar() * 24.0);
    p.outGain = (float) (r.bipolar() * 24.0);
    p.mix = chance (3) ? 1.0f : (float) r.uniform();
    p.tempo = (float) (40.0 + 200.0 * r.uniform());
    p.routing = (int32_t) r.below (3);
    p.switchQuant = (int32_t) r.below (4);
    p.run = (int32_t) r.below (2);
    p.midiMode = (int32_t) r.below (3);
    p.mixMode = (int32_t) r.below (2);
    p.sliceSolo = chance (4) ? (int32_t) r.below (64) : 0;
    p.paintSolo = chance (4) ? (int32_t) (r.next() & 0xffffu) : 0;
    p.safety = chance (2);
    // Switches stay on seven times in eight, here and for the tracks and lanes below, so that most
    // settings leave something to play.
    p.sliceOn = ! chance (8);
    p.paintOn = ! chance (8);
    p.freeze = chance (6);
    p.sliceMix = chance (2) ? 1.0f : (float) r.uniform();
    p.paintMix = chance (2) ? 1.0f : (float) r.uniform();
    p.slicePattern = (int32_t) r.below (16);
    p.paintPattern = (int32_t) r.below (16);
    for (auto& on : p.sliceTrack)
        on = ! chance (8);
    for (auto& on : p.lane)
        on = ! chance (8);
    for (auto& m : p.macro)
        m = (float) r.uniform();
}

class EngineFuzz : public ::testing::TestWithParam<FuzzRun>
{
};

} // namespace

TEST_P (EngineFuzz, RandomBanksAndHostsPlayCleanly)
{
    const auto [seed, fs] = GetParam();
    const auto bank = fuzzBank (seed);
    auto engine = std::make_unique<nib::Engine>();
    // Prepared for 512 samples although blocks of 1000 and 4096 follow, so the engine also has to
    // cut host blocks into pieces.
    engine->prepare (fs, 512, *bank);

    nib::Rng r (seed);
    const auto chance = [&r] (uint32_t oneIn) { return r.below (oneIn) == 0; };
    const int total = (int) (kSeconds * fs);
    kit::Stereo io = kit::noiseBursts (total, fs);
    constexpr std::array<int, 9> sizes { 1, 3, 16, 64, 100, 256, 512, 1000, 4096 };
    constexpr std::array<double, 7> tempos { 20.0, 45.0, 90.0, 120.0, 174.0, 300.0, 999.0 };
    constexpr std::array<double, 5> bars { 4.0, 3.0, 3.5, 7.0, 1.0 };

    nib::EngineParams params;
    nib::Transport t;
    t.bpm = 120.0;
    t.hasBpm = t.hasPpq = t.playing = true;
    std::vector<nib::MidiEvent> events;
    // A block gets at most 3 events, so push_back never grows the vector while the allocation trap
    // is counting.
    events.reserve (8);

    // Flushing is turned off for this thread, so that denormals are not hidden from the output
    // check by the test's own floating-point mode.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    int64_t allocations = 0;
    int sliceActive = 0, paintActive = 0;  // blocks after which a track or lane was sounding
    {
        // The trap covers the test's own loop as well, so nothing in this scope may allocate. The
        // expectations come after it.
        kit::AllocTrap trap;
        int block = 256;
        for (int pos = 0; pos < total;)
        {
            if (chance (20))
                block = sizes[r.below ((uint32_t) sizes.size())];
            // The last block is cut to what remains; n is at least 1, which the draw of event
            // offsets below relies on.
            const int n = std::min (block, total - pos);
            if (chance (30))
                randomParams (params, r);
            if (chance (100))
            {
                t.hasBpm = ! chance (8);
                t.bpm = chance (2) ? tempos[r.below ((uint32_t) tempos.size())] : 20.0 + 979.0 * r.uniform();
                t.beatsPerBar = bars[r.below ((uint32_t) bars.size())];
            }
            if (chance (150))
                t.playing = ! t.playing;
            // One jump in four lands at or before zero, as in a host's count-in.
            if (chance (120))
                t.ppq = chance (4) ? -8.0 * r.uniform() : 1000.0 * r.uniform();
            // Drawn anew for every block, so a missing position lasts about one block, whereas a
            // missing tempo stays until the next tempo change.
            t.hasPpq = ! chance (200);
            if (chance (60))
                engine->requestPattern ((int) r.below (2), (int) r.below (16));

            events.clear();
            if (chance (10))
            {
                const int count = 1 + (int) r.below (3);
                for (int e = 0; e < count; ++e)
                {
                    nib::MidiEvent ev;
                    ev.offset = (int32_t) r.below ((uint32_t) n);
                    // Kind 0 is a note-on with velocity 1 to 127, 1 a note-on with velocity 0,
                    // which counts as a release, 2 and 3 are note-offs, and 4 and 5 are
                    // controllers 120 and 123, which let go of all keys.
                    const uint32_t kind = r.below (6);
                    if (kind < 4)
                    {
                        ev.status = kind < 2 ? 0x90 : 0x80;
                        // Notes 36 to 55 or 60 to 79: the pattern keys end at 51 and 75, so four
                        // notes of each range must be ignored.
                        ev.data1 = (uint8_t) ((r.below (2) == 0 ? 36 : 60) + r.below (20));
                        ev.data2 = kind == 0 ? (uint8_t) (1 + r.below (127)) : 0;
                    }
                    else
                    {
                        ev.status = 0xB0;
                        ev.data1 = kind == 4 ? 120 : 123;
                    }
                    events.push_back (ev);
                }
                // Offsets are drawn in any order, but the engine is handed its events in time
                // order. The sort works in place and does not allocate.
                std::sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.offset < b.offset; });
            }

            engine->setParams (params);
            engine->process (io.left.data() + pos, io.right.data() + pos, n, events.data(), (int) events.size(), t);
            // The host's position moves on only while it plays: 256 samples at 120 BPM and 48 kHz
            // add 256 * 120 / 2880000 = 0.0107 quarter notes.
            if (t.playing)
                t.ppq += n * t.bpm / (fs * 60.0);
            pos += n;
            sliceActive += engine->slice.activeMask.load (std::memory_order_relaxed) != 0;
            paintActive += engine->paint.activeMask.load (std::memory_order_relaxed) != 0;
        }
        allocations = trap.allocations();
    }
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);

    // Without sound from both machines the checks below would pass on a run that tested little.
    EXPECT_GT (sliceActive, 0);
    EXPECT_GT (paintActive, 0);
    // Counts chunks muted for non-finite output, so it catches bad values that the silence put in
    // their place would hide from the audio checks.
    EXPECT_EQ (engine->silencedChunks, 0u);
    EXPECT_EQ (allocations, 0);
    // Random gains reach +48 dB in all, so only the output's sanity is bounded here, not its level.
    EXPECT_TRUE (kit::cleanAudio (io.left, 1.0e5f));
    EXPECT_TRUE (kit::cleanAudio (io.right, 1.0e5f));
}

INSTANTIATE_TEST_SUITE_P (SeedsAndRates, EngineFuzz,
                          ::testing::Values (FuzzRun { 1, 44100.0 }, FuzzRun { 2, 48000.0 }, FuzzRun { 3, 96000.0 },
                                             FuzzRun { 4, 192000.0 }, FuzzRun { 5, 22050.0 }, FuzzRun { 6, 88200.0 },
                                             FuzzRun { 7, 48000.0 }, FuzzRun { 8, 44100.0 }, FuzzRun { 9, 176400.0 },
                                             FuzzRun { 10, 48000.0 }),
                          [] (const auto& info)
                          {
                              // Test names allow only letters, digits and underscores, so the rate
                              // is cast to int to lose its decimal point: "seed1_44100Hz". The
                              // seed keeps names unique where rates repeat.
                              return "seed" + std::to_string (info.param.seed) + "_" + std::to_string ((int) info.param.rate) + "Hz";
                          });
