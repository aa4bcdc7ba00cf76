/*
 * Generates test signals as float buffers and reduces spans of samples to levels, positions,
 * periods or comparison results. The chord, held-tone and bass generators add up in double
 * precision and scale the finished sum to its peak, so their level does not depend on how many
 * partials went in. The decibel measures end in toDb, which sets their common floor at -300.
 * Nothing is kept between calls, so a signal depends on its arguments alone.
 */
#include "kit/Signals.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace kit
{

Stereo Stereo::slice (int start, int length) const
{
    // The range is not clamped: start and start + length must lie within both channels.
    return { Buffer (left.begin() + start, left.begin() + start + length),
             Buffer (right.begin() + start, right.begin() + start + length) };
}

Buffer sine (double freqHz, double sampleRate, int n, float amplitude, double phaseCycles)
{
    Buffer out ((size_t) n);
    const double inc = freqHz / sampleRate;
    for (int i = 0; i < n; ++i)
    {
        // The phase is computed from i rather than accumulated, so rounding does not build up;
        // dropping whole cycles keeps the argument of sin small.
        const double p = phaseCycles + inc * i;
        out[(size_t) i] = amplitude * (float) std::sin (6.283185307179586 * (p - std::floor (p)));
    }
    return out;
}

Buffer noise (int n, uint32_t seed, float amplitude)
{
    Buffer out ((size_t) n);
    // Xorshift never leaves a state of zero, so seed 0 is replaced and gives the same noise as
    // seed 1.
    uint32_t s = seed != 0 ? seed : 1u;
    for (auto& x : out)
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The state read as signed and divided by 2^31 lies in -1 to 1. Seed 1 becomes 8193 and
        // then 270369, so the first sample is about 0.000126 times amplitude.
        x = amplitude * (float) ((int32_t) s * (1.0 / 2147483648.0));
    }
    return out;
}

Buffer impulse (int n, int at, float amplitude)
{
    Buffer out ((size_t) n, 0.0f);
    // A position outside the buffer leaves it silent.
    if (at >= 0 && at < n)
        out[(size_t) at] = amplitude;
    return out;
}

Buffer dc (int n, float value) { return Buffer ((size_t) n, value); }

Buffer sawChord (std::initializer_list<double> freqsHz, double sampleRate, int n, float amplitude, double topHz)
{
    std::vector<double> sum ((size_t) n, 0.0);
    // At 48 kHz the limit is 21600 Hz unless topHz is lower.
    const double highest = std::min (0.45 * sampleRate, topHz);
    for (double f : freqsHz)
        for (int h = 1; h * f < highest; ++h)
        {
            // Each harmonic as a rotating phasor: exact enough over minutes in double precision.
            const double w = 6.283185307179586 * h * f / sampleRate;
            const double c = std::cos (w), s = std::sin (w);
            double re = 1.0, im = 0.0;
            for (auto& x : sum)
            {
                // im is the sine of the harmonic's phase, 0 at the first sample; dividing by h
                // gives the sawtooth's spectrum.
                x += im / h;
                // The new real part waits in t because the next line still needs the old one.
                const double t = re * c - im * s;
                im = re * s + im * c;
                re = t;
            }
        }
    double most = 0.0;
    for (double x : sum)
        most = std::max (most, std::abs (x));
    Buffer out ((size_t) n);
    // A sum with no harmonics, or of silence, has no peak to divide by and stays at zero.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = most > 0.0 ? (float) (amplitude * sum[i] / most) : 0.0f;
    return out;
}

Stereo dual (const Buffer& mono) { return { mono, mono }; }

namespace
{

constexpr double kTwoPi = 6.283185307179586;

// Raised cosine from 0 at 0 to 1 at `length`.
double rise (int i, int length)
{
    // Testing i >= length first means a length of 0 gives full gain at i = 0 and never reaches the
    // division. Halfway through, the gain is 0.5.
    return i >= length ? 1.0 : (i <= 0 ? 0.0 : 0.5 - 0.5 * std::cos (3.141592653589793 * i / length));
}

// Fades x in over its first `length` samples and out over the `length` samples before `end`, silent after.
void fadeEnds (Buffer& x, int length, int end)
{
    const int n = (int) x.size();
    // The second factor counts down to `end` and is 0 beyond it; where the two fades overlap,
    // their gains multiply.
    for (int i = 0; i < n; ++i)
        x[(size_t) i] *= (float) (rise (i, length) * rise (end - i, length));
}

Buffer scaled (const std::vector<double>& sum, float amplitude)
{
    double most = 0.0;
    for (double v : sum)
        most = std::max (most, std::abs (v));
    Buffer out (sum.size());
    for (size_t i = 0; i < sum.size(); ++i)
        out[i] = most > 0.0 ? (float) (amplitude * sum[i] / most) : 0.0f;
    return out;
}

} // namespace

Buffer sineSweep (double f0Hz, double f1Hz, double sampleRate, int n, float amplitude, int fadeSamples)
{
    Buffer out ((size_t) n);
    // Phase of an exponential glide: the integral of f0 * (f1/f0)^(t/T).
    const double seconds = n / sampleRate, k = std::log (f1Hz / f0Hz) / seconds;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        // exp (k * t) grows from 1 to f1/f0 over the buffer. Both frequencies must be positive and
        // different, since equal ones make k zero.
        const double cycles = f0Hz * (std::exp (k * t) - 1.0) / k;
        out[(size_t) i] = amplitude * (float) std::sin (kTwoPi * (cycles - std::floor (cycles)));
    }
    fadeEnds (out, fadeSamples, n);
    return out;
}

Buffer heldTones (std::initializer_list<double> freqsHz, double sampleRate, int n, float amplitude, int fadeSamples,
                  int end)
{
    std::vector<double> sum ((size_t) n, 0.0);
    for (double f : freqsHz)
        for (int i = 0; i < n; ++i)
        {
            const double p = f * i / sampleRate;
            sum[(size_t) i] += std::sin (kTwoPi * (p - std::floor (p)));
        }
    auto out = scaled (sum, amplitude);
    // An `end` beyond the buffer is pulled back to n, so that the fade-out still completes.
    fadeEnds (out, fadeSamples, std::min (end, n));
    return out;
}

Buffer bassLine (std::initializer_list<double> notesHz, double sampleRate, int n, int noteSamples, float amplitude,
                 int fadeSamples)
{
    constexpr double kCornerHz = 250.0, kTopHz = 2000.0, kSaw = 0.5;
    const std::vector<double> notes (notesHz);
    // 192 and 576 samples at 48 kHz.
    const int attack = (int) (0.004 * sampleRate), release = (int) (0.012 * sampleRate);
    std::vector<double> sum ((size_t) n, 0.0);
    // The check for no notes guards the modulo below. noteSamples must be positive, or `from`
    // would not advance.
    for (int from = 0, k = 0; from < n && ! notes.empty(); from += noteSamples, ++k)
    {
        const double f = notes[(size_t) k % notes.size()];
        const int to = std::min (n, from + noteSamples);
        for (int i = from; i < to; ++i)
        {
            const double t = (i - from) / sampleRate;
            double v = std::sin (kTwoPi * f * t);
            for (int h = 1; h * f < kTopHz; ++h)
            {
                const double r = h * f / kCornerHz;
                // The roll-off halves a harmonic at 250 Hz and leaves a fifth of it at 500 Hz. h
                // starts at 1, so the fundamental gets a saw share on top of the sine.
                v += kSaw / h / (1.0 + r * r) * std::sin (kTwoPi * h * f * t);
            }
            // The release counts towards the note's full length, not `to`, so a note cut short by
            // the buffer's end has not necessarily died away; fadeEnds closes it.
            sum[(size_t) i] = v * rise (i - from, attack) * rise (from + noteSamples - i, release);
        }
    }
    auto out = scaled (sum, amplitude);
    fadeEnds (out, fadeSamples, n);
    return out;
}

double rms (std::span<const float> x)
{
    if (x.empty())
        return 0.0;
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

double peak (std::span<const float> x)
{
    double p = 0.0;
    // A NaN sample does not show up here: the comparison inside max fails and p is kept.
    for (float v : x)
        p = std::max (p, (double) std::abs (v));
    return p;
}

// 1e-15 is itself -300 dB, so the floor joins the curve without a jump. NaN fails the comparison
// and reads -300 as well.
double toDb (double linear) { return linear > 1e-15 ? 20.0 * std::log10 (linear) : -300.0; }
double rmsDb (std::span<const float> x) { return toDb (rms (x)); }
double peakDb (std::span<const float> x) { return toDb (peak (x)); }

double toneDb (std::span<const float> x, double freqHz, double sampleRate)
{
    // The window step divides by size - 1, which a single sample would make zero.
    if (x.size() < 2)
        return -300.0;
    // Hann-windowed Goertzel: the window keeps the tone's own mirror image and its neighbours out of the
    // reading when the span does not hold a whole number of cycles.
    const double w = 6.283185307179586 * freqHz / sampleRate;
    const double coeff = 2.0 * std::cos (w);
    const double step = 6.283185307179586 / (double) (x.size() - 1);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (step * (double) i);
        windowSum += win;
        // The recurrence resonates at freqHz; its last two states are enough to recover the real
        // and imaginary parts after the loop.
        const double s0 = x[i] * win + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos (w);
    const double im = s2 * std::sin (w);
    // A sine of amplitude A leaves a magnitude of about A * windowSum / 2, hence the factor 2:
    // amplitude 1 reads 0 dB and 0.5 about -6 dB.
    return toDb (2.0 * std::sqrt (re * re + im * im) / windowSum);
}

int onset (std::span<const float> x, float threshold, int from)
{
    for (size_t i = (size_t) std::max (from, 0); i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}

std::vector<int> onsets (std::span<const float> x, float threshold, int minGap)
{
    std::vector<int> out;
    int last = -1;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (x[i]) > threshold)
        {
            // The gap is measured from the last loud sample, not the last onset. With minGap 10,
            // loud samples at 100, 108, 117 and 130 give onsets 100 and 130. For a tone, minGap
            // must outlast the quiet stretch around each zero crossing.
            if (last < 0 || (int) i - last > minGap)
                out.push_back ((int) i);
            last = (int) i;
        }
    }
    return out;
}

double period (std::span<const float> x)
{
    double first = -1.0, lastCross = -1.0;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation: from -1 to 3 the crossing lies 0.25 of a sample after the
            // first. The test above makes the divisor positive.
            const double frac = (double) -x[i - 1] / ((double) x[i] - (double) x[i - 1]);
            const double at = (double) (i - 1) + frac;
            if (first < 0.0)
                first = at;
            else
                ++count;
            lastCross = at;
        }
    }
    // The first crossing only sets the origin, so count is the number of whole periods: crossings
    // at 10, 58 and 106 give 96 / 2 = 48.
    return count > 0 ? (lastCross - first) / count : 0.0;
}

int bestLag (std::span<const float> in, std::span<const float> out, int from, int to, int start)
{
    int best = from;
    // Below the lowest possible correlation of -1, so the first lag is accepted; the strict
    // comparison later keeps the smaller lag on a tie.
    double bestScore = -2.0;
    for (int lag = from; lag <= to; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = (size_t) start; i < out.size(); ++i)
        {
            // The subtraction is unsigned, so `start` below `lag` would wrap. `in` must also reach
            // to out.size() - from samples.
            const double x = in[i - (size_t) lag], y = out[i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // The small constant makes silence score 0 instead of dividing zero by zero.
        const double score = xy / std::sqrt (xx * yy + 1e-30);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

bool allFinite (std::span<const float> x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

::testing::AssertionResult samplesEqual (std::span<const float> expected, std::span<const float> actual,
                                         float tolerance)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "lengths differ: " << expected.size() << " vs " << actual.size();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const float e = expected[i], a = actual[i];
        // NaN matches NaN here, and e == a is needed for equal infinities, whose difference is
        // NaN. It also accepts 0 against -0.
        const bool same = (std::isnan (e) && std::isnan (a)) || e == a || std::abs (e - a) <= tolerance;
        if (! same)
        {
            std::ostringstream s;
            // Nine significant digits tell any two different floats apart, so a mismatch in the
            // last bit is visible in the message.
            s.precision (9);
            s << "first difference at sample " << i << ": expected " << e << ", got " << a;
            return ::testing::AssertionFailure() << s.str();
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult samplesEqual (const Stereo& expected, const Stereo& actual, float tolerance)
{
    // The right side is compared only once the left has passed, so a failure names one channel.
    auto l = samplesEqual (expected.left, actual.left, tolerance);
    if (! l)
        return ::testing::AssertionFailure() << "left: " << l.message();
    auto r = samplesEqual (expected.right, actual.right, tolerance);
    if (! r)
        return ::testing::AssertionFailure() << "right: " << r.message();
    return ::testing::AssertionSuccess();
}

} // namespace kit
