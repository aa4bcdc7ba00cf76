#include "engine/fx/Prism.h"

#include "engine/Simd.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nib
{

namespace
{
constexpr int kLanes = 2 * Prism::kVoices;
constexpr double kRightLater = 1.013;  // the right side is 1.3 per cent later
constexpr double kGlide = 0.0005;      // per-sample share of the distance to a new delay
constexpr double kMaxLoopGain = 0.95;

double bandCentre (int i, double fs) noexcept
{
    return std::min (150.0 * std::pow (66.66666666666667, i / 11.0), 0.45 * fs);
}
} // namespace

void Prism::prepare (double fs)
{
    lineL.prepare (3.0, fs);
    lineR.prepare (3.0, fs);
    rng = 622938u;
    fadeStep = 1.0 / (0.03 * fs);
    for (auto& l : level)
        l.setTime (0.02, fs);
    loopBound.setTime (0.02, fs);
    if (fs == sampleRate && tablesBuilt)
    {
        reset();  // the bands and the loop-gain table depend on the rate alone
        return;
    }
    sampleRate = fs;
    tablesBuilt = true;

    double g[kVoices];
    for (int i = 0; i < kVoices; ++i)
    {
        Svf s;
        s.setCoefficients (std::tan (kPi * bandCentre (i, fs) / fs), kBandDamping);
        g[i] = s.g;
        for (int lane : { i, i + kVoices })
        {
            bands.a1[lane] = s.a1;
            bands.a2[lane] = s.a2;
            bands.a3[lane] = s.a3;
        }
    }

    // The feedback loop passes the delay lines (unit gain), the cubic read (at most unit gain) and the
    // level-weighted band sum. Whatever the delays, its gain at any frequency is at most the sum of the
    // band magnitudes times their levels; the peak of that sum over frequency bounds the loop gain.
    // Each band is a bilinear-transformed k s / (s^2 + k s + 1), so its magnitude at a digital frequency
    // w is that of the analog prototype at tan(w / 2) / g.
    constexpr int kGrid = 4096;
    const double lowest = 2.0 * kPi * 5.0 / fs;
    const double highest = kPi * 0.9999;
    std::vector<double> mags (static_cast<size_t> (kGrid * kVoices));
    bandSumPeak = 0.0;
    for (int j = 0; j < kGrid; ++j)
    {
        const double w = lowest * std::pow (highest / lowest, j / double (kGrid - 1));
        const double t = std::tan (0.5 * w);
        double sum = 0.0;
        for (int i = 0; i < kVoices; ++i)
        {
            const double o = t / g[i];
            const double m = kBandDamping * o / std::sqrt ((1.0 - o * o) * (1.0 - o * o) + kBandDamping * kBandDamping * o * o);
            mags[static_cast<size_t> (j * kVoices + i)] = m;
            sum += m;
        }
        bandSumPeak = std::max (bandSumPeak, sum);
    }
    for (int m = 0; m < kLoopTableSize; ++m)
    {
        const double tilt = -1.0 + 2.0 * m / (kLoopTableSize - 1);
        double lv[kVoices];
        for (int i = 0; i < kVoices; ++i)
            lv[i] = 0.55 * std::exp2 (2.0 * tilt * voicePosition (i));
        double peak = 0.0;
        for (int j = 0; j < kGrid; ++j)
        {
            double sum = 0.0;
            for (int i = 0; i < kVoices; ++i)
                sum += lv[i] * mags[static_cast<size_t> (j * kVoices + i)];
            peak = std::max (peak, sum);
        }
        loopPeak[static_cast<size_t> (m)] = peak * 1.0001;  // margin for the frequency grid
    }
    bandSumPeak *= 1.0001;

    reset();
}

void Prism::reset() noexcept
{
    lineL.clear();
    lineR.clear();
    std::fill (std::begin (bands.ic1), std::end (bands.ic1), 0.0);
    std::fill (std::begin (bands.ic2), std::end (bands.ic2), 0.0);
    std::fill (std::begin (delay), std::end (delay), 0.0);
    fade = 1.0;
    settling = false;
    snap = true;
}

void Prism::drawOffsets() noexcept
{
    for (double& o : offset)
        o = randomBipolar (rng);
}

double Prism::loopGainBound (double tilt) const noexcept
{
    const double a = std::abs (tilt);
    if (! (a <= 1.0))
        return 0.55 * std::exp2 (std::min (a, 64.0)) * bandSumPeak;  // every level is at most 0.55 x 2^|tilt|

    // The bound is convex in the tilt, so the straight line between two table points lies above it.
    const double x = (tilt + 1.0) * 0.5 * (kLoopTableSize - 1);
    const int i = std::min (static_cast<int> (x), kLoopTableSize - 2);
    const double f = x - i;
    return loopPeak[static_cast<size_t> (i)] + (loopPeak[static_cast<size_t> (i + 1)] - loopPeak[static_cast<size_t> (i)]) * f;
}

void Prism::set (double time, double spread, double feedbackIn, double tilt, double scatter) noexcept
{
    double next[kVoices];
    for (int i = 0; i < kVoices; ++i)
    {
        const double x = voicePosition (i);
        const double seconds = time * std::exp2 (2.0 * spread * x) * (1.0 + 0.45 * scatter * offset[i]);
        next[i] = std::max (0.002, std::min (seconds, 2.9)) * sampleRate;  // NaN falls to 2 ms
        level[i].target = 0.55 * std::exp2 (2.0 * tilt * x);
    }

    // The band sum can exceed unity where neighbouring bands overlap and with tilt; scale the feedback
    // by its peak so the loop gain stays at or below 0.95 at every setting.
    feedbackAmount = kMaxLoopGain * std::clamp (feedbackIn, 0.0, 1.0);
    loopBound.target = std::max (1.0, loopGainBound (tilt));

    if (snap)
    {
        std::copy (std::begin (next), std::end (next), std::begin (target));
        std::copy (std::begin (next), std::end (next), std::begin (delay));
        for (auto& l : level)
            l.jumpTo (l.target);
        loopBound.jumpTo (loopBound.target);
        fade = 1.0;
        snap = false;
    }
    else if (fade >= 1.0)  // while a fade runs, new delays wait for a later set
    {
        bool far = false;
        for (int i = 0; i < kVoices; ++i)
            far = far || ! (std::abs (next[i] - target[i]) <= kLargestGlide);
        if (far)
        {
            std::copy (std::begin (delay), std::end (delay), std::begin (fadeFrom));
            std::copy (std::begin (next), std::end (next), std::begin (delay));
            fade = 0.0;
        }
        std::copy (std::begin (next), std::end (next), std::begin (target));
    }

    settling = ! (loopBound.settled() && std::all_of (std::begin (level), std::end (level), [] (const Smoother& l) { return l.settled(); }));
    feedback = feedbackAmount / loopBound.value;
}

void Prism::process (float* left, float* right, int numSamples) noexcept
{
    if (lineL.buffer.empty() || lineR.buffer.empty()) [[unlikely]]
    {
        std::fill (left, left + numSamples, 0.0f);
        std::fill (right, right + numSamples, 0.0f);
        return;
    }

    const double maxDistance = static_cast<double> (lineL.mask) - 3.0;  // frames - 4
    const float* bufL = lineL.buffer.data();
    const float* bufR = lineR.buffer.data();
    const uint64_t mask = lineL.mask;

    alignas (32) double gain[kLanes];
    for (int i = 0; i < kVoices; ++i)
        gain[i] = gain[i + kVoices] = kBandDamping * level[i].value;

    // Lanes in pairs (Simd.h keeps each lane's arithmetic exactly as it is alone): left voices i, i + 1
    // in pair i / 2, right voices in pair 6 + i / 2.
    constexpr int kPairs = kLanes / 2;
    constexpr int kVoicePairs = kVoices / 2;
    const Double2 two (2.0), far (maxDistance), later (kRightLater), glide (kGlide);
    constexpr uint64_t kAhead = 32;  // [frames] two cache lines
    alignas (16) int32_t whole[kLanes];
    alignas (16) double contrib[kLanes];
    Double2 frac[kPairs];

    // Where lane pair k reads for the delays `dv`: whole samples into `into`, the fractions into `parts`.
    auto place = [&] (const Double2& dv, int k, int32_t* into, Double2* parts) noexcept
    {
        // Distances are positive, so truncation is the floor.
        const Double2 dl = dv.clamp (two, far);
        const Double2 dr = (dv * later).clamp (two, far);
        dl.truncate (into + 2 * k);
        dr.truncate (into + kVoices + 2 * k);
        parts[k] = dl - dl.truncated();
        parts[kVoicePairs + k] = dr - dr.truncated();
    };

    // The delays being faded out stand still, so their reads are placed once per call.
    alignas (16) int32_t wholeOld[kLanes];
    Double2 fracOld[kPairs];
    if (fade < 1.0)
        for (int k = 0; k < kVoicePairs; ++k)
            place (Double2::load (fadeFrom + 2 * k), k, wholeOld, fracOld);

    for (int s = 0; s < numSamples; ++s)
    {
        if (settling)
            glideSettings (gain);

        for (int k = 0; k < kVoicePairs; ++k)
        {
            const Double2 dv = Double2::load (delay + 2 * k);
            const Double2 now = dv + glide * (Double2::load (target + 2 * k) - dv);
            now.store (delay + 2 * k);
            place (now, k, whole, frac);
        }

        const bool fading = fade < 1.0;
        const double w = fading ? fade * fade * (3.0 - 2.0 * fade) : 1.0;
        if (fading)
            fade = std::min (fade + fadeStep, 1.0);

        const uint64_t posL = lineL.writeIndex;
        const uint64_t posR = lineR.writeIndex;
        for (int k = 0; k < kPairs; ++k)
        {
            // The four-point reads of both lanes go straight into registers: gathered through small
            // float arrays, every pair of them stalled on a store the load could not be forwarded from.
            const float* b = k < kVoicePairs ? bufL : bufR;
            const uint64_t pos = k < kVoicePairs ? posL : posR;
            auto read = [b, mask, pos, k] (const int32_t* at, const Double2& t) noexcept
            {
                const uint64_t baseA = pos - static_cast<uint64_t> (at[2 * k]);
                const uint64_t baseB = pos - static_cast<uint64_t> (at[2 * k + 1]);
                auto pair = [b, mask] (uint64_t a, uint64_t c) noexcept
                {
                    return Double2 (static_cast<double> (b[a & mask]), static_cast<double> (b[c & mask]));
                };
                return catmullRom (t, pair (baseA + 1, baseB + 1), pair (baseA, baseB), pair (baseA - 1, baseB - 1),
                                   pair (baseA - 2, baseB - 2));
            };
            // Each read walks forward a sample at a time through seconds-old sound, 24 streams no
            // hardware prefetcher follows: the line two ahead is asked for now, each lane every 4th sample.
            if (((s ^ k) & 3) == 0)
            {
                prefetch (b + ((pos - static_cast<uint64_t> (whole[2 * k]) + kAhead) & mask));
                prefetch (b + ((pos - static_cast<uint64_t> (whole[2 * k + 1]) + kAhead) & mask));
            }
            Double2 tap = read (whole, frac[k]);
            if (fading)
            {
                const Double2 old = read (wholeOld, fracOld[k]);
                tap = old + (tap - old) * Double2 (w);
            }
            const Double2 ic1 = Double2::load (bands.ic1 + 2 * k), ic2 = Double2::load (bands.ic2 + 2 * k);
            const Double2 a1 = Double2::load (bands.a1 + 2 * k), a2 = Double2::load (bands.a2 + 2 * k);
            const Double2 a3 = Double2::load (bands.a3 + 2 * k);
            const Double2 d = tap - ic2;
            const Double2 band = a1 * ic1 + a2 * d;
            const Double2 low = ic2 + a2 * ic1 + a3 * d;
            (2.0 * band - ic1).flushed().store (bands.ic1 + 2 * k);
            (2.0 * low - ic2).flushed().store (bands.ic2 + 2 * k);
            (band * Double2::load (gain + 2 * k)).store (contrib + 2 * k);
        }

        double sumL = 0.0, sumR = 0.0;
        for (int i = 0; i < kVoices; ++i)
        {
            sumL += contrib[i];
            sumR += contrib[i + kVoices];
        }

        // Soft limit above 0.9, never beyond 1. A dying loop is flushed to zero before it reaches the
        // denormal range of the float lines.
        auto limit = [] (double v) noexcept {
            const double a = std::abs (v);
            if (a < 1e-18)
                return 0.0;
            return a > 0.9 ? std::copysign (0.9 + 0.1 * fastTanh (10.0 * (a - 0.9)), v) : v;
        };
        lineL.write (static_cast<float> (limit (left[s] + feedback * sumL)));
        lineR.write (static_cast<float> (limit (right[s] + feedback * sumR)));
        left[s] = static_cast<float> (sumL);
        right[s] = static_cast<float> (sumR);
    }
}

void Prism::glideSettings (double* gain) noexcept
{
    bool moving = false;
    for (int i = 0; i < kVoices; ++i)
    {
        gain[i] = gain[i + kVoices] = kBandDamping * level[i].step();
        moving = moving || ! level[i].settled();
    }
    feedback = feedbackAmount / loopBound.step();
    settling = moving || ! loopBound.settled();
}

} // namespace nib
