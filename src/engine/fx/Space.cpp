#include "engine/fx/Space.h"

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
    reset();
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
    if (firstSet)
    {
        size.jumpTo (size.target);
        firstSet = false;
    }

    // Each line falls by 60 dB over the decay time at the target size.
    // (Worked out again only when the size target or the decay changed: set runs every 16 samples.)
    const double decaySamples = std::max (0.05, decay) * sampleRate;
    if (size.target != designedSize || decaySamples != designedDecay)
    {
        designedSize = size.target;
        designedDecay = decaySamples;
        for (int j = 0; j < kLines; ++j)
            lineGain[j] = std::pow (0.001, lineLength[j] * size.target / decaySamples);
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

    double lineMax[kLines];
    for (int j = 0; j < kLines; ++j)
        lineMax[j] = maxDistance (line[j]);

    auto diffuse = [] (DelayLine* aps, const FixedCubicTap* taps, DelayLine& pre, const FixedCubicTap& preTap,
                       double x) noexcept
    {
        pre.write (static_cast<float> (x));
        double v = preTap.read (pre);
        for (int a = 0; a < kAllpasses; ++a)
        {
            const double g = kAllpassGain[a];
            const double d = taps[a].read (aps[a]);
            const double stored = v - g * d;
            aps[a].write (static_cast<float> (stored));
            v = d + g * stored;
        }
        return v;
    };

    // The 0.47 Hz modulation of the line lengths moves so little within a piece of 32 samples that it is
    // worked out at the piece's ends and followed in a straight line between them.
    constexpr int kModPiece = 32;
    double mod[kLines], modNext[kLines], modSlope[kLines];
    const auto modAt = [&] (double phase, double* out) noexcept
    {
        for (int j = 0; j < kLines; ++j)
            out[j] = fastSin (phase + j * 0.125) * modScale * kModDepth[j];
    };

    for (int start = 0; start < numSamples; start += kModPiece)
    {
        const int end = std::min (numSamples, start + kModPiece);
        // Phase of the first sample of the piece and of the sample after its end.
        const double phase0 = modPhase + modStep;
        modAt (phase0, mod);
        modAt (phase0 + (end - start) * modStep, modNext);
        for (int j = 0; j < kLines; ++j)
            modSlope[j] = (modNext[j] - mod[j]) / (end - start);
        modPhase += (end - start) * modStep;
        modPhase -= std::floor (modPhase);

        for (int i = start; i < end; ++i)
        {
            const double sz = size.step();

            const double dl = diffuse (allpassL, apTapL, predelayL, preTapL, left[i]);
            const double dr = diffuse (allpassR, apTapR, predelayR, preTapR, right[i]);

            // Four-point reads of the eight lines: the loads first, then the arithmetic for all lines side
            // by side. Distances are at least 2, so truncation is the floor.
            double frac[kLines], p0[kLines], p1[kLines], p2[kLines], p3[kLines];
            for (int j = 0; j < kLines; ++j)
            {
                const double dist = std::clamp (lineLength[j] * sz + mod[j], 2.0, lineMax[j]);
                mod[j] += modSlope[j];
                const auto n = static_cast<uint64_t> (dist);
                frac[j] = dist - static_cast<double> (n);
                const float* b = line[j].buffer.data();
                const uint64_t m = line[j].mask, base = line[j].writeIndex - n;
                p0[j] = b[(base + 1) & m];
                p1[j] = b[base & m];
                p2[j] = b[(base - 1) & m];
                p3[j] = b[(base - 2) & m];
            }
            double tap[kLines];
            for (int j = 0; j < kLines; ++j)
                tap[j] = catmullRom (frac[j], p0[j], p1[j], p2[j], p3[j]);

            // The line filters of all eight lines side by side.
            double y[kLines];
            for (int j = 0; j < kLines; ++j)
            {
                const double z = flush (damp[j] + dampCoef * (tap[j] - damp[j]));
                const double q = flush (lowCut[j] + lowCutCoef * (z - lowCut[j]));
                damp[j] = z;
                lowCut[j] = q;
                y[j] = (z - q) * lineGain[j];
            }
            const double s = 0.25 * (((y[0] + y[1]) + (y[2] + y[3])) + ((y[4] + y[5]) + (y[6] + y[7])));

            for (int j = 0; j < kLines; ++j)
                line[j].write (static_cast<float> (y[j] - s + 0.5 * ((j & 1) == 0 ? dl : dr)));

            const double lo = y[0] - y[1] + y[2] + y[3] - y[4] + y[5] - y[6] - y[7];
            const double ro = y[0] + y[1] - y[2] + y[3] + y[4] - y[5] - y[6] + y[7];
            const double mid = (lo + ro) * 0.5;
            const double side = (lo - ro) * 0.5 * width;
            left[i] = static_cast<float> (0.62 * (mid + side));
            right[i] = static_cast<float> (0.62 * (mid - side));
        }
    }
}

} // namespace nib
