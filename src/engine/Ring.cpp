#include "engine/Ring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace nib
{

namespace
{

constexpr double kReadSpeeds[SincTable::kSpeeds] = { 1.0, 1.4142, 2.0, 2.8284, 4.0, 5.6568 };

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x) noexcept
{
    const double h = 0.5 * x;
    double sum = 1.0;
    double term = 1.0;  // (x/2)^l / l!
    for (int l = 1; l <= 39; ++l)
    {
        term *= h / l;
        const double t2 = term * term;
        sum += t2;
        if (t2 < 1e-14 * sum)
            break;
    }
    return sum;
}

// sin(pi x) for x in 0..1 (the grain window), by the odd Taylor polynomial on a folded argument.
inline double sinPi (double x) noexcept
{
    // Fold onto -0.5..0.5 around the peak, where the series converges quickly.
    double y = (x > 0.5 ? 1.0 - x : x) * 3.141592653589793;  // 0..pi/2
    const double y2 = y * y;
    return y * (1.0 + y2 * (-1.0 / 6.0 + y2 * (1.0 / 120.0 + y2 * (-1.0 / 5040.0 + y2 * (1.0 / 362880.0
           + y2 * (-1.0 / 39916800.0 + y2 * (1.0 / 6227020800.0)))))));
}

// 16 interleaved stereo frames (32 floats) against the duplicated, phase-interpolated taps.
// Eight independent lanes so the compiler turns it into straight vector multiply-adds.
inline void sincKernel (const SincTable::Packed& p, float w, const float* frames, float& left, float& right) noexcept
{
    float acc[8] = {};
    for (int j = 0; j < 32; j += 8)
        for (int q = 0; q < 8; ++q)
            acc[q] += (p.base[j + q] + p.delta[j + q] * w) * frames[j + q];
    left = (acc[0] + acc[2]) + (acc[4] + acc[6]);
    right = (acc[1] + acc[3]) + (acc[5] + acc[7]);
}

} // namespace

//==============================================================================
SincTable::SincTable()
{
    const double i0Beta = besselI0 (7.5);
    for (int s = 0; s < kSpeeds; ++s)
    {
        const double fc = 1.0 / kReadSpeeds[s];
        for (int j = 0; j <= kPhases; ++j)
        {
            const double c = j / 256.0;
            double row[kTaps];
            double sum = 0.0;
            for (int k = 0; k < kTaps; ++k)
            {
                const double e = (k - 7) - c;
                const double r = e / 8.0;
                const double w = std::abs (r) >= 1.0 ? 0.0 : besselI0 (7.5 * std::sqrt (1.0 - r * r)) / i0Beta;
                const double sinc = std::abs (e) < 1e-12 ? fc : std::sin (3.141592653589793 * fc * e) / (3.141592653589793 * e);
                row[k] = w * sinc;
                sum += row[k];
            }
            for (int k = 0; k < kTaps; ++k)
                taps[s][j][k] = static_cast<float> (row[k] / sum);
        }

        for (int j = 0; j < kPhases; ++j)
        {
            for (int k = 0; k < kTaps; ++k)
            {
                const float a = taps[s][j][k];
                const float d = taps[s][j + 1][k] - a;
                packed[s][j].base[2 * k] = packed[s][j].base[2 * k + 1] = a;
                packed[s][j].delta[2 * k] = packed[s][j].delta[2 * k + 1] = d;
            }
        }
    }
}

const SincTable& SincTable::get()
{
    static const SincTable table;
    return table;
}

//==============================================================================
void Ring::prepare (double wantedFrames)
{
    int64_t frames = 1024;
    while (static_cast<double> (frames) < wantedFrames && frames < (int64_t (1) << 40))
        frames <<= 1;
    // Reads never reach frames older than the last clear, so a ring prepared again at its size keeps its
    // storage as it is.
    if (data.size() != static_cast<size_t> (frames * 2))
        data.assign (static_cast<size_t> (frames * 2), 0.0f);
    mask = frames - 1;
    written = 0;
    sinc = &SincTable::get();
}

void Ring::clearStorage() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    written = 0;
}

void Ring::write (const float* left, const float* right, int n) noexcept
{
    if (data.empty()) [[unlikely]]
        return;
    // At most two contiguous runs (before and after the wrap), each a plain interleaving loop.
    for (int k = 0; k < n;)
    {
        const int64_t at = written & mask;
        const int run = static_cast<int> (std::min<int64_t> (n - k, mask + 1 - at));
        float* d = data.data() + at * 2;
        const float* l = left + k;
        const float* r = right + k;
        int j = 0;
#if defined(__SSE2__)
        for (; j + 4 <= run; j += 4)
        {
            const __m128 a = _mm_loadu_ps (l + j), b = _mm_loadu_ps (r + j);
            _mm_storeu_ps (d + 2 * j, _mm_unpacklo_ps (a, b));
            _mm_storeu_ps (d + 2 * j + 4, _mm_unpackhi_ps (a, b));
        }
#endif
        for (; j < run; ++j)
        {
            d[2 * j] = l[j];
            d[2 * j + 1] = r[j];
        }
        written += run;
        k += run;
    }
}

void Ring::read (double position, int table, float& left, float& right) const noexcept
{
    // Nothing recorded, or a position no caller could mean (NaN, far outside any ring): silence.
    if (written <= 0 || ! (position > -1.0e15 && position < 1.0e15)) [[unlikely]]
    {
        left = right = 0.0f;
        return;
    }

    const double fl = std::floor (position);
    const auto i = static_cast<int64_t> (fl);
    const double frac = position - fl;
    const int64_t old = oldest();

    if (table == 0 && frac == 0.0)
    {
        // Ahead of the write head the newest frame holds, as on every other read path.
        if (i >= old)
        {
            const auto k = static_cast<size_t> ((std::min (i, written - 1) & mask) * 2);
            left = data[k];
            right = data[k + 1];
        }
        else
        {
            left = right = 0.0f;
        }
        return;
    }

    if (i < old - 1)
    {
        left = right = 0.0f;
        return;
    }

    // Just below an integer (from a negative position) frac rounds to 1: stay on the last row pair.
    const double x = frac * 256.0;
    int ph = static_cast<int> (x);
    if (ph > SincTable::kPhases - 1)
        ph = SincTable::kPhases - 1;
    const auto w = static_cast<float> (x - ph);
    const auto t = static_cast<unsigned> (table) < static_cast<unsigned> (SincTable::kSpeeds) ? table : SincTable::kSpeeds - 1;
    const SincTable::Packed& taps = sinc->packed[t][ph];

    const int64_t first = i - 7;
    const int64_t firstIndex = first & mask;
    if (first >= old && i + 8 < written && firstIndex <= mask - 15) [[likely]]
    {
        sincKernel (taps, w, data.data() + firstIndex * 2, left, right);
        return;
    }

    // Edges of the recording or the wrap of the buffer: gather, silence before the oldest frame,
    // hold the newest frame after the write head.
    alignas (32) float frames[32];
    const int64_t newestFrame = written - 1;
    for (int k = 0; k < 16; ++k)
    {
        const int64_t n = first + k;
        if (n < old)
        {
            frames[2 * k] = frames[2 * k + 1] = 0.0f;
        }
        else
        {
            const auto idx = static_cast<size_t> ((std::min (n, newestFrame) & mask) * 2);
            frames[2 * k] = data[idx];
            frames[2 * k + 1] = data[idx + 1];
        }
    }
    sincKernel (taps, w, frames, left, right);
}

//==============================================================================
void Granulator::prepare (double newSampleRate) noexcept
{
    seed = 0x51f15eedu;
    sampleRate = newSampleRate;
    decimation = std::max (1, static_cast<int> (std::round (newSampleRate / 12000.0)));
}

void Granulator::rest() noexcept
{
    for (auto& g : grain)
        g = GrainVoice {};
    started = false;
    last = 0;
}

double Granulator::startPosition (const Ring& ring, double c, double r, int L) const noexcept
{
    // Neither overtake the write head over the grain's life nor start on the oldest frames.
    const double hi = static_cast<double> (ring.written - 1) - std::max (r - 1.0, 0.0) * L - 9.0;
    const double lo = static_cast<double> (ring.oldest() + 16);
    double s = c;
    if (! (s <= hi))
        s = hi;
    if (! (s >= lo))
        s = lo;
    return s;
}

double Granulator::align (const Ring& ring, double s, double r, int L) const noexcept
{
    constexpr int kMaxRef = 160;
    constexpr int kMaxOffsets = 320;
    const int d = decimation;
    const GrainVoice& prev = grain[last];

    const double R = std::min (0.012 * sampleRate, L / 3.0);
    const int W = std::min (L / 2, static_cast<int> (std::floor (0.012 * sampleRate)));
    const int N = W / d;
    const int M = std::min (N, kMaxRef);
    const int S0 = (2 * static_cast<int> (std::floor (R))) / d;
    const double prevFloor = std::floor (prev.pos);
    const auto refStart = static_cast<int64_t> (prevFloor);
    if (N < 16 || S0 < 2 || refStart + static_cast<int64_t> (M) * d >= ring.written)
        return s;

    const int S = std::min (S0, kMaxOffsets - 1) + 1;
    const int half = S / 2;
    const auto sFloor = static_cast<int64_t> (std::floor (s));
    const int64_t base = sFloor - static_cast<int64_t> (half) * d;

    // ref is padded with zeros to a multiple of 8 so the dot products run in whole vector lanes.
    const int M8 = (M + 7) & ~7;
    alignas (32) float ref[kMaxRef] = {};
    float eRef = 0.0f;
    for (int i = 0; i < M; ++i)
    {
        ref[i] = ring.mono (refStart + static_cast<int64_t> (i) * d);
        eRef += ref[i] * ref[i];
    }
    if (eRef < 1e-7f)
        return s;

    alignas (32) float cand[kMaxRef + kMaxOffsets + 8] = {};
    const int C = std::max (1, M + S);
    for (int j = 0; j < C; ++j)
        cand[j] = ring.mono (base + static_cast<int64_t> (j) * d);

    double e = 1e-9;
    for (int j = 0; j < M; ++j)
        e += static_cast<double> (cand[j]) * cand[j];

    const double penalty = 1e-4 * std::sqrt (static_cast<double> (eRef));
    double bestScore = -1e30;
    int best = half;
    for (int o = 0; o < S; ++o)
    {
        float acc[8] = {};
        const float* c = cand + o;
        for (int i = 0; i < M8; i += 8)
            for (int q = 0; q < 8; ++q)
                acc[q] += ref[i + q] * c[i + q];
        const double dot = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
        const double score = dot / std::sqrt (e) - penalty * std::abs (o - half);
        if (score > bestScore)
        {
            bestScore = score;
            best = o;
        }
        const double cin = cand[o + M];
        const double cout = cand[o];
        e = std::max (e + cin * cin - cout * cout, 1e-9);
    }

    int64_t chosen = sFloor + static_cast<int64_t> (best - half) * d;
    if (d > 1)
    {
        const int64_t coarse = chosen;
        const int K = std::min (N, 96);
        double bestFine = -1e30;
        for (int f = -(d - 1); f <= d - 1; ++f)
        {
            double num = 0.0, den = 0.0;
            for (int i = 0; i < K; ++i)
            {
                const double m = ring.mono (coarse + f + static_cast<int64_t> (i) * d);
                num += m * ref[i];
                den += m * m;
            }
            const double score = num / std::sqrt (1e-9 + den);
            if (score > bestFine)
            {
                bestFine = score;
                chosen = coarse + f;
            }
        }
    }

    return startPosition (ring, static_cast<double> (chosen) + (prev.pos - prevFloor), r, L);
}

int Granulator::freeVoice (int grains) const noexcept
{
    for (int k = 0; k < kMaxGrains; ++k)
        if (! grain[k].on)
            return k;

    // Every voice sounds. A grain cut short would drop out of the sum at once: only one in its last few
    // samples gives way, as happens in steady play when the length is not a multiple of the grain count.
    int ending = 0;
    for (int k = 1; k < kMaxGrains; ++k)
        if (grain[k].length - grain[k].age < grain[ending].length - grain[ending].age)
            ending = k;
    return grain[ending].length - grain[ending].age < grains ? ending : -1;
}

void Granulator::process (const Ring& ring, double centre, double rate, double grainLength, double jitter,
                          double spread, float& left, float& right, int grains) noexcept
{
    const double len = grainLength >= 64.0 ? std::min (grainLength, 0.2 * static_cast<double> (ring.frames())) : 64.0;
    const double r = rate >= 0.125 ? std::min (rate, 8.0) : 0.125;
    int h = std::min (grains, kMaxGrains);
    if (h < 3)
        h = 2;
    const int L = std::max (32, static_cast<int> (std::floor (len)));

    if (! started)
    {
        started = true;
        const double s = startPosition (ring, centre, r, L);
        const int ages[kMaxGrains] = { (h - 1) * L / h, (h - 2) * L / h, (h - 3) * L / h, 0 };
        const bool on[kMaxGrains] = { true, true, grains > 2, grains > 3 };
        for (int k = 0; k < kMaxGrains; ++k)
        {
            grain[k] = GrainVoice {};
            if (on[k])
            {
                grain[k].pos = s;
                grain[k].rate = r;
                grain[k].age = ages[k];
                grain[k].length = L;
                grain[k].on = true;
            }
        }
        last = h - 1;
        countdown = L / h - 1;
    }
    else if (countdown > 0)
    {
        --countdown;
    }
    else if (const int slot = freeVoice (h); slot >= 0)  // otherwise it waits for a voice to end
    {
        double c = centre;
        if (jitter > 0.001)
        {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            c += static_cast<int32_t> (seed) * (1.0 / 2147483648.0) * L * jitter;
        }
        double s = startPosition (ring, c, r, L);
        if (jitter < 0.05 && grain[last].on)
            s = align (ring, s, r, L);

        const float D = static_cast<float> (spread * -0.85) * sign;
        sign = -sign;
        GrainVoice& g = grain[slot];
        g.pos = s;
        g.rate = r;
        g.age = 0;
        g.length = L;
        g.gainL = 1.0f - std::max (D, 0.0f);
        g.gainR = 1.0f + std::min (D, 0.0f);
        g.on = true;
        last = slot;
        countdown = L / h - 1;
    }

    float sumL = 0.0f, sumR = 0.0f, sumV = 0.0f;
    for (auto& g : grain)
    {
        if (! g.on)
            continue;
        const double sn = sinPi (static_cast<double> (g.age) / g.length);
        const auto v = static_cast<float> (sn * sn);
        float l, rr;
        ring.read (g.pos, SincTable::forRate (std::abs (g.rate)), l, rr);
        g.pos += g.rate;
        if (++g.age >= g.length)
            g.on = false;
        sumV += v;
        sumL += v * g.gainL * l;
        sumR += v * g.gainR * rr;
    }
    // Normalised by the window sum, but never divided by less than 0.25: where few grains overlap the
    // output fades with their windows instead of jumping down to the bare sum as the sum crosses 0.25.
    const float norm = std::max (sumV, 0.25f);
    left = sumL / norm;
    right = sumR / norm;
}

} // namespace nib
