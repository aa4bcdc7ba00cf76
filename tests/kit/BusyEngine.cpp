/*
 * Builds a bank with densely filled slice and paint patterns, makes bursts of noise, and renders
 * audio through the engine while patterns, routing and freeze keep changing. busyBank combines
 * fillBusySlice and paintEveryLane; BusyRender prepares the engine with a bank, and each run
 * continues the timeline where the last one stopped. cleanAudio then judges the samples of a
 * result.
 */
#include "kit/BusyEngine.h"

#include "model/Catalogue.h"
#include "model/Formats.h"

#include <cfloat>
#include <cmath>

namespace kit
{

namespace
{
// Resets the cell, then gives it the type's default values. The first five parameters that have a
// format are modulated, with depths alternating between 0.6 and -0.6; the sixth gets a value only.
void setCell (nib::SlicePattern& p, int track, int step, int type, int modSource)
{
    auto& c = p.cell[(size_t) track][(size_t) step];
    c = nib::Cell {};
    c.type = (uint8_t) type;
    const auto& info = nib::cellInfo (track, type);
    for (size_t k = 0; k < 6; ++k)
    {
        c.value[k] = info.param[k].def;
        if (k < 5 && info.param[k].fmt != nib::Fmt::None)
        {
            c.modSource[k] = (uint8_t) modSource;
            c.modDepth[k] = (k % 2 == 0) ? 0.6f : -0.6f;
        }
    }
}
} // namespace

void fillBusySlice (nib::Bank& b)
{
    const std::array<uint8_t, 5> orders[] = { { 0, 1, 2, 3, 4 }, { 4, 3, 2, 1, 0 }, { 3, 0, 4, 1, 2 }, { 2, 4, 0, 3, 1 } };
    for (int pi = 0; pi < 4; ++pi)
    {
        auto& p = b.slice[(size_t) pi];
        // Lengths are 16, 13, 10 and 7 steps.
        p.steps = 16 - 3 * pi;
        p.rate = 3 + pi % 3;
        p.swing = 0.3f * (float) pi;
        p.order = orders[pi];
        for (int s = 0; s < p.steps; ++s)
        {
            const int m = 1 + (s + 5 * pi) % 26;
            for (int t = 0; t < nib::kNumTracks; ++t)
            {
                // Leaves out type 0: the modulo below gives 0 to types - 1, and adding 1 makes
                // that 1 to types.
                const int types = nib::numCellTypes (t) - 1;
                setCell (p, t, s, 1 + (s * (t + 1) + pi) % types, (m + t) % 27);
            }
            p.cell[1][(size_t) s].chance = (uint8_t) (50 + (s * 7) % 51);
            p.cell[4][(size_t) s].cond = (uint8_t) (s % 12);
        }
        // A few ties, so cells also run over several steps.
        p.cell[4][3].type = nib::kTie;
        // Two ties in a row. They are set after the loop because setCell would reset them.
        p.cell[5][6].type = nib::kTie;
        p.cell[5][7].type = nib::kTie;
    }
}

void paintEveryLane (nib::PaintPattern& pat, int variant)
{
    for (int i = 0; i < 16; ++i)
    {
        const int k = i + variant;
        auto& lane = pat.lane[(size_t) i];
        lane.on |= 0xffffu;
        // Switches off one step between 3 and 9, so each lane has a gap; k = 5 clears step 8.
        lane.on &= ~(1u << (k % 7 + 3));
        // Two bits eight apart, moved by k % 4: k = 2 sets bits 2 and 10.
        lane.start = 0x0101u << (k % 4);
        // Every third k gives 0, the others 5 to 19: k = 1 gives 6, k = 16 gives 5.
        lane.steps = (uint8_t) (k % 3 == 0 ? 0 : 5 + k % 16);
        lane.chance.fill (80);
        lane.mod[0] = { (uint8_t) (1 + k % 18), (uint8_t) (k % 6), (uint8_t) (k % 8), (uint8_t) (k % 4), 0.8f, {} };
        lane.mod[0].v.fill (0.3f);
        lane.mod[1] = { (uint8_t) (9 + k % 10), (uint8_t) ((k + 3) % 5), 1, 0, -0.6f, {} };
        lane.value[5] = 1.0f;
    }
    pat.lane[7].value[0] = nib::binCentre (nib::Fmt::FilterType, 9);  // Ladder
    pat.lane[9].value[1] = 1.0f;   // full drive
    pat.lane[14].value[1] = 1.0f;  // long echo feedback
    pat.lane[15].value[1] = 1.0f;  // long reverb
}

std::unique_ptr<nib::Bank> busyBank()
{
    auto b = std::make_unique<nib::Bank>();
    fillBusySlice (*b);
    for (int v = 0; v < 4; ++v)
    {
        auto& p = b->paint[(size_t) v];
        p.steps = 16 + 4 * v;
        p.rate = 3 + v % 3;
        p.swing = 0.25f * (float) v;
        paintEveryLane (p, v);
    }
    return b;
}

Stereo noiseBursts (int n, double fs)
{
    // Each channel gets its own noise. It sounds for the first third of every 1.5 s, then the
    // input is exactly zero, which leaves the engine's tails to be heard alone.
    Stereo s (noise (n, 17, 0.7f), noise (n, 29, 0.7f));
    const int period = (int) (1.5 * fs);
    for (int i = 0; i < n; ++i)
        if (i % period > period / 3)
            s.left[(size_t) i] = s.right[(size_t) i] = 0.0f;
    return s;
}

BusyRender::BusyRender (double sampleRate, int blockSize, const nib::Bank& bank) : fs (sampleRate), block (blockSize)
{
    engine->prepare (fs, block, bank);
    transport.bpm = 150.0;
    transport.hasBpm = transport.hasPpq = transport.playing = true;
    params.macro = { 0.2f, 0.7f, 0.5f, 1.0f };
}

// Processes io in place. At 150 BPM one second moves ppq by 2.5.
void BusyRender::run (Stereo& io)
{
    // Number of whole intervals before pos: at 48 kHz, sample 200000 with 2 s gives 200000 / 96000
    // = 2, so slice pattern 2. The differing intervals below spread the changes out.
    const auto every = [this] (int64_t pos, double seconds) { return pos / (int64_t) (seconds * fs); };
    const int64_t start = rendered;
    rendered += io.size();
    for (int pos = 0; pos < io.size(); pos += block)
    {
        // The last block is shorter when io is no multiple of the block size.
        const int n = std::min (block, io.size() - pos);
        params.slicePattern = (int) (every (start + pos, 2.0) % 4);
        params.paintPattern = (int) (every (start + pos, 3.0) % 4);
        params.routing = (int32_t) (every (start + pos, 5.0) % 3);
        // On in the fourth of every five 0.8 s intervals, first from about 2.4 s to 3.2 s. Like
        // the choices above, it is read only at a block's start, so the block size shifts the
        // switch slightly.
        params.freeze = every (start + pos, 0.8) % 5 == 3;
        // From the sample count, not summed per block, so every block size sees the same positions.
        transport.ppq = (double) (start + pos) * transport.bpm / (fs * 60.0);
        engine->setParams (params);
        engine->process (io.left.data() + pos, io.right.data() + pos, n, nullptr, 0, transport);
    }
}

::testing::AssertionResult cleanAudio (std::span<const float> x, float maxLevel)
{
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Must come first: NaN fails every comparison and would pass both tests below.
        if (! std::isfinite (x[i]))
            return ::testing::AssertionFailure() << "not finite at " << i;
        // Zero is below FLT_MIN too but is no denormal, hence the exception.
        if (x[i] != 0.0f && std::abs (x[i]) < FLT_MIN)
            return ::testing::AssertionFailure() << "denormal at " << i;
        if (std::abs (x[i]) > maxLevel)
            return ::testing::AssertionFailure() << "level " << x[i] << " at " << i;
    }
    return ::testing::AssertionSuccess();
}

// Gives names such as 48000Hz_64. The cast drops the decimal point, which GoogleTest does not
// allow in a parameter name.
std::string rateAndBlockName (const ::testing::TestParamInfo<RateAndBlock>& info)
{
    return std::to_string ((int) std::get<0> (info.param)) + "Hz_" + std::to_string (std::get<1> (info.param));
}

} // namespace kit
