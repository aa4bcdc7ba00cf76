#include "engine/fx/Space.h"

#include "engine/Simd.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{

constexpr double kLineMs[Space::kLines] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.9, 71.3, 79.9 };
constexpr double kAllpassMs[Space::kAllpasses] = { 4.77, 3.59, 12.73, 9.31 };
constexpr double kAllpassGain[Space::kAllpasses] = { 0.72, 0.72, 0.6, 0.6 };
constexpr double kRightAllpassScale = 1.09;
// Modulation depth per line, as a share of 0.00022 fs: even lines move less.
constexpr double kModDepth[Space::kLines] = { 0.6, 1.0, 0.6, 1.0, 0.6, 1.0, 0.6, 1.0 };

inline double flush (double x) noexcept { return std::abs (x) < 1.0e-18 ? 0.0 : x; }

// Clamp that sends NaN to the lower bound, so a bad setting can never reach a delay-line index.
inline double clampLow (double x, double lo, double hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// DelayLine::prepare takes a duration; this asks for a whole number of frames (plus its margin of 8).
void prepareFrames (DelayLine& line, double frames, double sampleRate)
{
    line.prepare ((std::trunc (frames) + 0.5) / sampleRate, sampleRate);
}

inline double maxDistance (const DelayLine& l) noexcept { return static_cast<double> (l.mask) - 3.0; }

// What tap.read (line) gives for n consecutive write indexes from `first` on, none of them written in
// between: one straight pass over the samples unless the four-point window wraps.
void readRun (const DelayLine& line, const FixedCubicTap& tap, uint64_t first, double* out, int n) noexcept
{
    const float* b = line.buffer.data();
    const uint64_t m = line.mask;
    const uint64_t low = (first - tap.n - 2) & m;
    if (low + static_cast<uint64_t> (n) + 3 <= m + 1)
    {
        const float* p = b + low;
        for (int i = 0; i < n; ++i)
            out[i] = tap.w0 * p[i + 3] + tap.w1 * p[i + 2] + tap.w2 * p[i + 1] + tap.w3 * p[i];
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const uint64_t pos = first + static_cast<uint64_t> (i);
        out[i] = tap.w0 * b[(pos - tap.n + 1) & m] + tap.w1 * b[(pos - tap.n) & m] + tap.w2 * b[(pos - tap.n - 1) & m]
               + tap.w3 * b[(pos - tap.n - 2) & m];
    }
}

// One channel's predelay and four all-passes over n samples, stage after stage: each line is touched only
// by its own stage, so this gives exactly what running every stage sample by sample gives. x holds the
// input and receives the diffused signal.
void diffuseRun (DelayLine& pre, const FixedCubicTap& preTap, DelayLine* aps, const FixedCubicTap* taps,
                 const float* in, double* x, int n) noexcept
{
    // The predelay writes each sample before tapping it. Writing the whole run first changes nothing
    // unless the tap reaches back so far that the run's writes cover what it reads.
    const uint64_t w = pre.writeIndex;
    if (preTap.n + static_cast<uint64_t> (n) + 4 <= pre.frames())
    {
        for (int i = 0; i < n; ++i)
            pre.write (in[i]);
        readRun (pre, preTap, w + 1, x, n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            pre.write (in[i]);
            x[i] = preTap.read (pre);
        }
    }

    double d[Space::kMaxRun];
    for (int a = 0; a < Space::kAllpasses; ++a)
    {
        const double g = kAllpassGain[a];
        DelayLine& ap = aps[a];
        if (taps[a].n > static_cast<uint64_t> (n))  // the run reads nothing it writes itself
        {
            readRun (ap, taps[a], ap.writeIndex, d, n);
            for (int i = 0; i < n; ++i)
            {
                const double stored = x[i] - g * d[i];
                ap.write (static_cast<float> (stored));
                x[i] = d[i] + g * stored;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const double di = taps[a].read (ap);
                const double stored = x[i] - g * di;
                ap.write (static_cast<float> (stored));
                x[i] = di + g * stored;
            }
        }
    }
}

} // namespace

void Space::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (int j = 0; j < kLines; ++j)
    {
        lineLength[j] = sampleRate * kLineMs[j] * 0.001;
        // Room for the largest size and the modulation.
        prepareFrames (line[j], 1.75 * lineLength[j] + 64.0, sampleRate);
    }
    for (int a = 0; a < kAllpasses; ++a)
    {
        allpassLength[a] = sampleRate * kAllpassMs[a] * 0.001;
        prepareFrames (allpassL[a], 1.2 * allpassLength[a] + 16.0, sampleRate);
        prepareFrames (allpassR[a], 1.2 * allpassLength[a] + 16.0, sampleRate);
    }
    predelayL.prepare (0.26, sampleRate);
    predelayR.prepare (0.26, sampleRate);
    size.coef = Smoother::coefFor (0.25, sampleRate);
    designedSize = designedDecay = -1.0;
    designedTone = 99.0;
    wake();
    reset();
}

void Space::wake() noexcept
{
    modPhase = 0.0;
    modOffset = 0;
}

void Space::reset() noexcept
{
    for (auto& l : line)
        l.clear();
    for (int a = 0; a < kAllpasses; ++a)
    {
        allpassL[a].clear();
        allpassR[a].clear();
    }
    predelayL.clear();
    predelayR.clear();
    for (int j = 0; j < kLines; ++j)
        damp[j] = lowCut[j] = 0.0;
    firstSet = true;
}

void Space::set (double newSize, double decay, double tone, double predelayMs, double newWidth) noexcept
{
    size.target = clampLow (newSize, 0.0, 1.0) * 1.35 + 0.35;

    // Each line falls by 60 dB over the decay time at the target size.
    // (Worked out again only when the size target or the decay changed: set runs every 16 samples.)
    const double decaySamples = std::max (0.05, decay) * sampleRate;
    if (size.target != designedSize || decaySamples != designedDecay)
    {
        designedSize = size.target;
        designedDecay = decaySamples;
        for (int j = 0; j < kLines; ++j)
            lineGainTarget[j] = std::pow (0.001, lineLength[j] * size.target / decaySamples);
    }
    if (firstSet)
    {
        size.jumpTo (size.target);
        for (int j = 0; j < kLines; ++j)
            lineGain[j] = lineGainTarget[j];
        firstSet = false;
    }

    if (tone != designedTone)
    {
        designedTone = tone;
        const double u = tone < 0.0 ? std::pow (0.12, std::min (1.0, -tone))
                                    : std::pow (2.1333333333333333, std::min (1.0, tone));
        const double dampCorner = std::min (0.45 * sampleRate, 7500.0 * u);
        dampCoef = 1.0 - std::exp (-kTwoPi * dampCorner / sampleRate);

        const double lowCorner = tone > 0.0 ? 90.0 * std::pow (7.777777777777778, std::clamp (tone, 0.0, 1.0)) : 90.0;
        lowCutCoef = 1.0 - std::exp (-kTwoPi * lowCorner / sampleRate);
    }

    predelay = clampLow (predelayMs * 0.001 * sampleRate, 2.0, 1.0e9);
    width = newWidth;
}

void Space::process (float* left, float* right, int numSamples) noexcept
{
    if (! line[0].prepared()) [[unlikely]]
        return;

    const double modStep = 0.47 / sampleRate;
    const double modScale = 0.00022 * sampleRate;

    // The predelay and the diffusers sit at distances that hold for the whole call.
    FixedCubicTap preTapL, preTapR, apTapL[kAllpasses], apTapR[kAllpasses];
    preTapL.setDistance (std::clamp (predelay, 2.0, maxDistance (predelayL)));
    preTapR.setDistance (std::clamp (predelay, 2.0, maxDistance (predelayR)));
    for (int a = 0; a < kAllpasses; ++a)
    {
        apTapL[a].setDistance (std::clamp (allpassLength[a], 2.0, maxDistance (allpassL[a])));
        apTapR[a].setDistance (std::clamp (allpassLength[a] * kRightAllpassScale, 2.0, maxDistance (allpassR[a])));
    }

    // The lines' storage, masks and write indexes held locally for the call.
    double lineMax[kLines];
    float* lineData[kLines];
    uint64_t lineMask[kLines], lineWrite[kLines];
    for (int j = 0; j < kLines; ++j)
    {
        lineMax[j] = maxDistance (line[j]);
        lineData[j] = line[j].buffer.data();
        lineMask[j] = line[j].mask;
        lineWrite[j] = line[j].writeIndex;
    }

    // The 0.47 Hz modulation of the line lengths moves so little within a stretch of kMaxRun samples that it
    // is worked out at the stretch's ends and followed in a straight line between them. The stretches are
    // counted from the wake, not from the call, so the same samples are made whatever the pieces.
    const auto modAt = [&] (double phase, double* out) noexcept
    {
        for (int j = 0; j < kLines; ++j)
            out[j] = fastSin (phase + j * 0.125) * modScale * kModDepth[j];
    };

    constexpr int kPairs = kLines / 2;
    const Double2 two (2.0), dampCoefv (dampCoef), lowCutCoefv (lowCutCoef);
    Double2 maxv[kPairs], dampv[kPairs], lowCutv[kPairs];
    for (int k = 0; k < kPairs; ++k)
    {
        maxv[k] = Double2::load (lineMax + 2 * k);
        dampv[k] = Double2::load (damp + 2 * k);
        lowCutv[k] = Double2::load (lowCut + 2 * k);
    }

    for (int start = 0; start < numSamples;)
    {
        if (modOffset == 0)
        {
            // Phase of the stretch's first sample and of the first sample after it.
            double next[kLines];
            modAt (modPhase + modStep, modStart);
            modAt (modPhase + (kMaxRun + 1) * modStep, next);
            for (int j = 0; j < kLines; ++j)
                modSlope[j] = (next[j] - modStart[j]) / kMaxRun;

            // A new decay or size moves the line gains over about 20 ms: stepped, the whole tail would
            // jump in level at once.
            const double glide = 1.0 - std::exp (-kMaxRun / (0.02 * sampleRate));
            for (int j = 0; j < kLines; ++j)
            {
                const double towards = lineGainTarget[j] - lineGain[j];
                lineGainSlope[j] = std::abs (towards) < 1.0e-9 ? 0.0 : towards * glide / kMaxRun;
            }
        }
        const int end = std::min (numSamples, start + kMaxRun - modOffset);
        Double2 modv[kPairs], slopev[kPairs], gainv[kPairs], gainSlopev[kPairs];
        for (int k = 0; k < kPairs; ++k)
        {
            modv[k] = Double2::load (modStart + 2 * k);
            slopev[k] = Double2::load (modSlope + 2 * k);
            gainv[k] = Double2::load (lineGain + 2 * k);
            gainSlopev[k] = Double2::load (lineGainSlope + 2 * k);
        }
        const int firstOffset = modOffset;
        modOffset += end - start;
        if (modOffset == kMaxRun)
        {
            modOffset = 0;
            for (int j = 0; j < kLines; ++j)
                lineGain[j] += lineGainSlope[j] * kMaxRun;
            modPhase += kMaxRun * modStep;
            modPhase -= std::floor (modPhase);
        }

        // The size glide and the diffusers of both channels for the whole stretch first: nothing in the
        // network feeds back into them.
        const int n = end - start;
        double sizes[kMaxRun], diffusedL[kMaxRun], diffusedR[kMaxRun];
        for (int i = 0; i < n; ++i)
            sizes[i] = size.step();
        diffuseRun (predelayL, preTapL, allpassL, apTapL, left + start, diffusedL, n);
        diffuseRun (predelayR, preTapR, allpassR, apTapR, right + start, diffusedR, n);

        for (int i = start; i < end; ++i)
        {
            const double sz = sizes[i - start];
            const double dl = diffusedL[i - start];
            const double dr = diffusedR[i - start];

            // The eight lines in four pairs (Simd.h keeps every lane's arithmetic as it is alone): the
            // distances, the scattered four-point loads, then interpolation, line filters and feedback
            // gain. Distances are at least 2 and far below 2^31, so a 32-bit truncation is the floor.
            const Double2 szv (sz), offset (static_cast<double> (firstOffset + i - start));
            int32_t whole[kLines];
            Double2 frac[kPairs];
            for (int k = 0; k < kPairs; ++k)
            {
                const Double2 mod = modv[k] + slopev[k] * offset;
                const Double2 dist = (Double2::load (lineLength + 2 * k) * szv + mod).clamp (two, maxv[k]);
                dist.truncate (whole + 2 * k);
                frac[k] = dist - dist.truncated();
            }
            double y[kLines];
            for (int k = 0; k < kPairs; ++k)
            {
                // The reads of both lanes go straight into registers (gathered through float arrays,
                // each pair stalled on stores a wider load cannot be forwarded from).
                const int a = 2 * k, c = 2 * k + 1;
                const float* ba = lineData[a];
                const float* bc = lineData[c];
                const uint64_t ma = lineMask[a], mc = lineMask[c];
                const uint64_t baseA = lineWrite[a] - static_cast<uint64_t> (whole[a]);
                const uint64_t baseC = lineWrite[c] - static_cast<uint64_t> (whole[c]);
                auto at = [&] (uint64_t back) noexcept
                {
                    return Double2 (static_cast<double> (ba[(baseA - back) & ma]), static_cast<double> (bc[(baseC - back) & mc]));
                };
                const Double2 t = frac[k];
                const Double2 tap = catmullRom (t, at (static_cast<uint64_t> (-1)), at (0), at (1), at (2));
                const Double2 z = (dampv[k] + dampCoefv * (tap - dampv[k])).flushed();
                const Double2 q = (lowCutv[k] + lowCutCoefv * (z - lowCutv[k])).flushed();
                dampv[k] = z;
                lowCutv[k] = q;
                ((z - q) * (gainv[k] + gainSlopev[k] * offset)).store (y + 2 * k);
            }
            const double s = 0.25 * (((y[0] + y[1]) + (y[2] + y[3])) + ((y[4] + y[5]) + (y[6] + y[7])));

            alignas (16) float in[kLines];
            const Double2 sv (s), diffused (dl, dr);
            for (int k = 0; k < kPairs; ++k)
                (Double2::load (y + 2 * k) - sv + 0.5 * diffused).store (in + 2 * k);
            for (int j = 0; j < kLines; ++j)
                lineData[j][lineWrite[j]++ & lineMask[j]] = in[j];

            const double lo = y[0] - y[1] + y[2] + y[3] - y[4] + y[5] - y[6] - y[7];
            const double ro = y[0] + y[1] - y[2] + y[3] + y[4] - y[5] - y[6] + y[7];
            const double mid = (lo + ro) * 0.5;
            const double side = (lo - ro) * 0.5 * width;
            left[i] = static_cast<float> (0.62 * (mid + side));
            right[i] = static_cast<float> (0.62 * (mid - side));
        }
        start = end;
    }
    for (int k = 0; k < kPairs; ++k)
    {
        dampv[k].store (damp + 2 * k);
        lowCutv[k].store (lowCut + 2 * k);
    }
    for (int j = 0; j < kLines; ++j)
        line[j].writeIndex = lineWrite[j];
}

} // namespace nib
