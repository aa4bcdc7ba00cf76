/*
 * Filters a stereo buffer in place with one of several models (state-variable, comb, vowel,
 * ladder) and crossfades when the model changes. FilterStage owns two MultiFilters: the active one
 * takes new settings, the other plays out its last ones during the fade. Control goes setMode,
 * then set, then process: set turns knob values into damping, feedback and drive, and aim turns
 * the target into a coefficient ramp that the run loops consume sample by sample. The ramps and
 * glides are paced for one set call per 16 samples. Filter state carries over between process
 * calls, so the buffers must arrive in order.
 */
#include "engine/Filter.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{

constexpr double kFlush = 1.0e-18;

// Decaying feedback states are cut to exact zero here, long before they could reach the denormal
// range and slow the loops down.
inline double flush (double x) noexcept { return std::abs (x) < kFlush ? 0.0 : x; }

// Clamp that sends NaN to the lower bound.
inline double clampLow (double x, double lo, double hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// Rational tan(w) for 0 <= w < pi/2: enough for prewarping cutoffs up to 0.45 fs.
inline double rationalTan (double w) noexcept
{
    // Stays close up to the top of its range: at 0.45 fs, w = 1.4137 gives about 6.313, against a
    // true 6.314.
    const double w2 = w * w;
    return w * (w2 * w2 - 105.0 * w2 + 945.0) / (15.0 * w2 * w2 - 420.0 * w2 + 945.0);
}

// Band centres in Hz, one row per vowel. setVowel blends neighbouring rows, so the row order is
// the order in which a sweep passes through the vowels.
constexpr double kFormant[5][3] = {
    { 730.0, 1090.0, 2440.0 },
    { 530.0, 1840.0, 2480.0 },
    { 270.0, 2290.0, 3010.0 },
    { 570.0, 840.0, 2410.0 },
    { 300.0, 870.0, 2240.0 },
};

// One level per row of kFormant, blended in dB with the same position.
constexpr double kVowelGainDb[5] = { 11.0, 9.0, 1.0, 10.0, 1.0 };

// What outruns the vowel's gain while it turns down (a new loud onset): from -1 dBFS up, bent
// smoothly toward 0.98, with the slope and curvature of a straight line where the bend starts.
inline double bendOver (double x) noexcept
{
    // Dividing by room inside the tanh and multiplying by it outside keeps the slope at 1 where
    // the bend starts and puts the limit at knee + room = 0.98.
    constexpr double knee = MultiFilter::kVowelBend, room = 0.98 - knee;
    const double m = std::abs (x);
    return m <= knee ? x : std::copysign (knee + room * fastTanh ((m - knee) / room), x);
}

// Damping of the first Low 24 / High 24 section (Q of the first Butterworth pair).
constexpr double kFirstPairK = 1.8478;

} // namespace

//==============================================================================
void MultiFilter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The hold is 25 ms, 1200 samples at 48 kHz. The factors below are per-sample one-pole values,
    // so they must be worked out again whenever the sample rate changes.
    vowelHoldLength = static_cast<int32_t> (0.025 * sampleRate);
    vowelRelease = std::exp (-1.0 / (0.1 * sampleRate));
    vowelGainShare = 1.0 - std::exp (-1.0 / (0.00015 * sampleRate));
    vowelShare = 1.0 - std::exp (-1.0 / (0.002 * sampleRate));
    for (auto& ch : channel)
    {
        ch.comb.prepare (1.0 / 18.0, sampleRate);
        ch.combFill.setTime (0.003, sampleRate);
    }
    combFadeLength = std::max (8, static_cast<int32_t> (0.01 * sampleRate));
    clear();
}

// Empties the signal memory but leaves the coefficients. Setting snap makes the next aim write
// them directly, so a cleared filter starts on its target instead of gliding from an old one.
void MultiFilter::clear() noexcept
{
    for (auto& ch : channel)
    {
        ch.section1.reset();
        ch.section2.reset();
        ch.section3.reset();
        for (auto& s : ch.ladder)
            s = 0.0;
        ch.comb.clear();
        ch.combDamp = 0.0;
        ch.combFill.restart();
        ch.combFadeLeft = 0;
        ch.coefStep = 0.0;
        ch.stepsLeft = 0;
        ch.vowelMoving = false;
        ch.snap = true;
    }
    vowelPeak = 0.0;
    vowelHold = 0;
    vowelGain[0] = vowelGain[1] = 1.0;
}

// Moves one channel toward target, which is a position 0..4 for the vowel and a frequency in Hz
// otherwise. Frequencies glide as log2, so equal ratios take equal time. What coef holds depends
// on kind: tan(pi f / fs) for 0, a delay in samples for 1, the vowel position for 2.
void MultiFilter::aim (Channel& ch, double target) noexcept
{
    const int32_t kind = mode == kVowel ? 2 : (mode == kComb ? 1 : 0);
    const double p = kind == 2 ? clampLow (target, 0.0, 4.0)
                               : std::log2 (clampLow (target, 16.0, std::min (0.45 * sampleRate, 21000.0)));

    // A change of kind has to jump, because the old coef and glide are in another unit.
    const bool jump = kind != ch.kind || ch.snap;
    if (jump)
    {
        ch.glide = p;
    }
    else if (kind == 1 && ch.combFadeLeft > 0)
    {
        // Nothing is stored, so a later call with the same target picks it up once the fade has
        // ended.
        return;  // a new pitch waits for the running fade
    }
    else if (kind == 1 && combJumpsFar (ch, p))
    {
        // Sweeping the tap over a long distance is replaced by a crossfade: runComb blends from
        // the old delay to the new one, and the ramp is stopped so that the new tap stands still.
        ch.combFrom = ch.coef;
        ch.combFadeLeft = combFadeLength;
        ch.glide = p;
        ch.coef = sampleRate / std::exp2 (p);
        ch.coefStep = 0.0;
        ch.stepsLeft = 0;
        return;
    }
    else
    {
        // The vowel bands glide on their own terms (setVowel); the position keeps their pace.
        const double seconds = kind == 2 ? 0.004 : 0.0015;
        // At 48 kHz, 1.5 ms is 72 samples, so a call covers 16/72 = 0.22 of the remaining way. The
        // min prevents overshoot at very low sample rates.
        ch.glide += (p - ch.glide) * std::min (1.0, 16.0 / (seconds * sampleRate));
        if (std::abs (ch.glide - p) < 1.0e-6)
            ch.glide = p;
    }
    ch.kind = kind;

    double next = ch.glide;
    if (kind == 1)
        next = sampleRate / std::exp2 (ch.glide);
    else if (kind == 0)
        next = rationalTan (kPi * std::exp2 (ch.glide) / sampleRate);

    if (jump)
    {
        ch.coef = next;
        ch.coefStep = 0.0;
        ch.stepsLeft = 0;
        ch.snap = false;
    }
    else
    {
        // The ramp starts from the present coef, not from the last goal, so a call that arrives
        // before the old ramp has ended causes no step.
        ch.coefStep = (next - ch.coef) * 0.0625;
        ch.stepsLeft = 16;
    }

    // The vowel gets the unglided position p, since runVowel smooths the resulting coefficients
    // itself.
    if (kind == 2)
        setVowel (ch, p, jump);
}

// Example at 48 kHz: from 100 Hz (480 samples) toward 200 Hz, the first glide step reaches about
// 116.7 Hz or 411.5 samples. That is 68.5 samples over 16, a tap speed of about 4.3 to hold
// against kCombFarSpeed.
bool MultiFilter::combJumpsFar (const Channel& ch, double p) const noexcept
{
    // The first sample's step of the glide toward p, against the one sample the line moves.
    const double glided = ch.glide + (p - ch.glide) * std::min (1.0, 16.0 / (0.0015 * sampleRate));
    return std::abs (sampleRate / std::exp2 (glided) - ch.coef) * 0.0625 > kCombFarSpeed;
}

// Fills vowelTarget in a fixed order that runVowel relies on: three g values, three k values, then
// the level. A jump writes them to the sections at once; otherwise runVowel moves there.
void MultiFilter::setVowel (Channel& ch, double p, bool jump) noexcept
{
    // Capping i at 3 keeps row i + 1 inside the table: p = 4 becomes i = 3, t = 1.
    const int i = std::min (static_cast<int> (p), 3);
    const double t = p - i;
    const double s = std::exp2 (clampLow (shift, -2.0, 2.0));
    const double r = resonance;

    const double q1 = 3.0 + 15.0 * r;
    const double q[3] = { q1, 1.4 * q1, 1.8 * q1 };
    double* target = ch.vowelTarget;
    for (int j = 0; j < 3; ++j)
    {
        const double f0 = kFormant[i][j];
        // Blends by ratio, not by difference: p = 1.5 puts the first band at sqrt(530 * 270),
        // about 378 Hz before the shift. The upper limit keeps tan below its pole.
        const double f = std::min (f0 * std::pow (kFormant[i + 1][j] / f0, t) * s, 0.45 * sampleRate);
        target[j] = std::tan (kPi * (f < 1.0 ? 1.0 : f) / sampleRate);
        target[3 + j] = 1.0 / q[j];
    }
    // For p = 1.5 and no resonance this is 9 - 8 * 0.5 = 5 dB, so the level becomes 1.6 * 1.778 =
    // 2.84.
    const double db = kVowelGainDb[i] + (kVowelGainDb[i + 1] - kVowelGainDb[i]) * t + 5.0 * r;
    target[6] = 1.6 * std::pow (10.0, db / 20.0);

    if (jump)
    {
        ch.section1.setCoefficients (target[0], target[3]);
        ch.section2.setCoefficients (target[1], target[4]);
        ch.section3.setCoefficients (target[2], target[5]);
        ch.vowelLevel = target[6];
        // The first smoothing stage must land too, or the next move would start from an outdated
        // point.
        std::copy (target, target + 7, ch.vowelFirst);
        ch.vowelMoving = false;
        return;
    }
    ch.vowelMoving = true;
}

void MultiFilter::process (float* left, float* right, int numSamples) noexcept
{
    float* io[2] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto& ch = channel[c];
        switch (mode)
        {
            case kLow24: case kLow12: case kBand: case kHigh12: case kHigh24: case kNotch: case kPeak:
                runSvf (ch, io[c], numSamples);
                break;
            case kComb:  runComb (ch, io[c], numSamples); break;
            case kVowel: runVowel (ch, io[c], numSamples); break;
            default:     runLadder (ch, io[c], numSamples); break;
        }
    }
    // Runs after both channels are done, because the limiter takes one gain from the louder of the
    // two and so keeps the stereo balance.
    if (mode == kVowel)
        limitVowel (left, right, numSamples);
}

// The peak rises at once, holds, then decays with a 100 ms time constant. The gain derived from it
// is smoothed and therefore late on a sudden onset; bendOver catches what gets through meanwhile.
void MultiFilter::limitVowel (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double peak = std::max (std::abs (left[i]), std::abs (right[i]));
        if (peak >= vowelPeak)
        {
            vowelPeak = peak;
            vowelHold = vowelHoldLength;
        }
        else if (vowelHold > 0)
            --vowelHold;
        else
            vowelPeak = flush (vowelPeak * vowelRelease);

        const double aim = vowelPeak > kVowelCeiling ? kVowelCeiling / vowelPeak : 1.0;
        // Two one-pole stages, each landing exactly on unity once there.
        const auto follow = [this] (double& stage, double to) noexcept
        {
            stage += (to - stage) * vowelGainShare;
            if (std::abs (stage - 1.0) < 1.0e-12)
                stage = 1.0;
        };
        follow (vowelGain[0], aim);
        follow (vowelGain[1], vowelGain[0]);
        // With the gain back at exactly 1 and the peak under the ceiling, samples pass through
        // untouched.
        if (vowelGain[1] < 1.0 || vowelPeak > kVowelCeiling)
        {
            left[i] = static_cast<float> (bendOver (left[i] * vowelGain[1]));
            right[i] = static_cast<float> (bendOver (right[i] * vowelGain[1]));
        }
    }
}

void MultiFilter::runSvf (Channel& ch, float* x, int numSamples) noexcept
{
    switch (mode)
    {
        case kLow24:  runSvfMode<kLow24> (ch, x, numSamples); break;
        case kLow12:  runSvfMode<kLow12> (ch, x, numSamples); break;
        case kBand:   runSvfMode<kBand> (ch, x, numSamples); break;
        case kHigh12: runSvfMode<kHigh12> (ch, x, numSamples); break;
        case kHigh24: runSvfMode<kHigh24> (ch, x, numSamples); break;
        case kNotch:  runSvfMode<kNotch> (ch, x, numSamples); break;
        default:      runSvfMode<kPeak> (ch, x, numSamples); break;
    }
}

// M is a template parameter so that the choice of output is settled at compile time and not once
// per sample.
template <int M>
void MultiFilter::runSvfMode (Channel& ch, float* x, int numSamples) noexcept
{
    constexpr bool twoSections = M == kLow24 || M == kHigh24;
    const double k = damping;
    const double r = resonance;
    // Resonance lowers the pass band, down to 0.6 at full. The band output is scaled by k because
    // k * band is unity at the centre, as the notch relies on; the peak mode thus reaches 1 + 7 =
    // 8 at full resonance.
    const double c = 1.0 - 0.4 * r;
    const double bandGain = k * (1.0 + r);
    const double peakGain = 7.0 * r * r * k;
    const bool driven = driveGain > 1.0001;

    Svf& s1 = ch.section1;
    Svf& s2 = ch.section2;

    // The section coefficients follow coef; they only need working out again while it moves.
    if (twoSections)
    {
        // Set on entry even when no ramp is running, since the damping may have changed while the
        // cutoff stood still.
        s1.setCoefficients (ch.coef, kFirstPairK);
        s2.setCoefficients (ch.coef, k);
    }
    else
    {
        s1.setCoefficients (ch.coef, k);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (ch.stepsLeft > 0)
        {
            ch.coef += ch.coefStep;
            --ch.stepsLeft;
            if (twoSections)
            {
                s1.setCoefficients (ch.coef, kFirstPairK);
                s2.setCoefficients (ch.coef, k);
            }
            else
            {
                s1.setCoefficients (ch.coef, k);
            }
        }

        double in = x[i];
        if (driven)
            in = fastTanh (in * driveGain) * driveTrim;

        double y;
        if constexpr (M == kLow24)
            y = s2.tick (s1.tick (in).low).low * c;
        else if constexpr (M == kHigh24)
            y = s2.tick (s1.tick (in).high).high * c;
        else
        {
            const auto o = s1.tick (in);
            if constexpr (M == kLow12)
                y = o.low * c;
            else if constexpr (M == kBand)
                y = o.band * bandGain;
            else if constexpr (M == kHigh12)
                y = o.high * c;
            else if constexpr (M == kNotch)
                y = in - k * o.band;
            else
                y = in + peakGain * o.band;
        }
        x[i] = static_cast<float> (y);
    }
}

void MultiFilter::runComb (Channel& ch, float* x, int numSamples) noexcept
{
    const double fb = combFeedback;
    const double outGain = 1.0 - 0.55 * fb;
    // Leaves room at the end of the line for the neighbours that the cubic tap reads.
    const double maxDelay = static_cast<double> (ch.comb.mask) - 3.0;
    DelayLine& line = ch.comb;

    for (int i = 0; i < numSamples; ++i)
    {
        if (ch.stepsLeft > 0)
        {
            ch.coef += ch.coefStep;
            --ch.stepsLeft;
        }
        const double d = clampLow (ch.coef, 2.0, maxDelay);
        double y = cubicTap (line, line.writeIndex, d);
        if (ch.combFadeLeft > 0) [[unlikely]]
        {
            const double e = ch.combFadeLeft / (combFadeLength + 1.0);
            const double was = cubicTap (line, line.writeIndex, clampLow (ch.combFrom, 2.0, maxDelay));
            // Smoothstep weight of the old tap, falling from nearly 1 to nearly 0 as combFadeLeft
            // counts down.
            y += (was - y) * (e * e * (3.0 - 2.0 * e));
            --ch.combFadeLeft;
        }
        // A one-pole low-pass inside the loop, so high frequencies die away faster than low ones
        // with every round trip.
        ch.combDamp = flush (ch.combDamp + 0.75 * (y - ch.combDamp));

        const double in = x[i];
        double v = in * ch.combFill.next() + fb * ch.combDamp;
        const double mag = std::abs (v);
        // Linear up to 1, then bent, so that what is fed back stays bounded when input and
        // resonance add up.
        if (mag > 1.0)
            v = std::copysign (1.0 + fastTanh (mag - 1.0), v);
        line.write (static_cast<float> (v));

        x[i] = static_cast<float> ((y + in) * outGain);
    }
}

void MultiFilter::runVowel (Channel& ch, float* x, int numSamples) noexcept
{
    Svf& s1 = ch.section1;
    Svf& s2 = ch.section2;
    Svf& s3 = ch.section3;
    // Three parallel bands, the upper two at 0.63 and 0.32 of the first. The factor k evens out
    // the peak height, so these weights must be renewed whenever k moves.
    double w1 = ch.vowelLevel * s1.k;
    double w2 = ch.vowelLevel * 0.63 * s2.k;
    double w3 = ch.vowelLevel * 0.32 * s3.k;

    for (int i = 0; i < numSamples; ++i)
    {
        if (ch.vowelMoving)
        {
            const double* to = ch.vowelTarget;
            double* first = ch.vowelFirst;
            double now[7] = { s1.g, s2.g, s3.g, s1.k, s2.k, s3.k, ch.vowelLevel };
            bool arrived = true;
            for (int j = 0; j < 7; ++j)
            {
                // Two one-pole stages in a row: first follows the target and now follows first, so
                // a move starts gently. The sections' own g and k serve as the memory of the
                // second stage.
                first[j] += (to[j] - first[j]) * vowelShare;
                now[j] += (first[j] - now[j]) * vowelShare;
                arrived = arrived && std::abs (first[j] - to[j]) < 1.0e-12 && std::abs (now[j] - to[j]) < 1.0e-12;
            }
            if (arrived)
            {
                // Landing exactly on the design, so that a held vowel keeps it bit for bit.
                std::copy (to, to + 7, first);
                std::copy (to, to + 7, now);
                ch.vowelMoving = false;
            }
            s1.setCoefficients (now[0], now[3]);
            s2.setCoefficients (now[1], now[4]);
            s3.setCoefficients (now[2], now[5]);
            ch.vowelLevel = now[6];
            w1 = ch.vowelLevel * s1.k;
            w2 = ch.vowelLevel * 0.63 * s2.k;
            w3 = ch.vowelLevel * 0.32 * s3.k;
        }

        const double in = x[i];
        const double b1 = s1.tick (in).band;
        const double b2 = s2.tick (in).band;
        const double b3 = s3.tick (in).band;
        x[i] = static_cast<float> (w1 * b1 + w2 * b2 + w3 * b3);
    }
}

void MultiFilter::runLadder (Channel& ch, float* x, int numSamples) noexcept
{
    const double k = damping;
    const double h = driveGain;
    // Feedback k lowers the low end by 1 + k in the linear case; 1 + 0.5 k gives part of that
    // back. At k = 4.2 that leaves 3.1 / 5.2, about 0.6.
    const double outGain = (1.0 + 0.5 * k) * driveTrim;
    double* s = ch.ladder;

    for (int i = 0; i < numSamples; ++i)
    {
        if (ch.stepsLeft > 0)
        {
            ch.coef += ch.coefStep;
            --ch.stepsLeft;
        }
        const double g = ch.coef;
        const double G = g / (1.0 + g);
        const double G2 = G * G;
        // S is what the four stored states add to the output of this sample. With it the feedback
        // loop is solved directly for the input u, with no extra sample of delay in the loop; the
        // tanh is then applied to that solution.
        const double S = (G2 * G * s[0] + G2 * s[1] + G * s[2] + s[3]) / (1.0 + g);
        const double u = fastTanh ((h * x[i] - k * S) / (1.0 + k * G2 * G2));

        // Four trapezoidal one-pole stages in series.
        double y = u;
        for (int j = 0; j < 4; ++j)
        {
            const double v = (y - s[j]) * G;
            y = s[j] + v;
            s[j] = flush (y + v);
        }

        x[i] = static_cast<float> (y * outGain);
    }
}

//==============================================================================
void FilterStage::prepare (double sampleRate)
{
    for (auto& f : filter)
        f.prepare (sampleRate);
    crossfadeLength = std::max (8, static_cast<int32_t> (0.003 * sampleRate));
    // Mode -1 means bypass, so the stage passes audio unchanged until setMode picks a model.
    mode[0] = mode[1] = -1;
    active = 0;
    crossfadeLeft = 0;
}

void FilterStage::reset() noexcept
{
    for (auto& f : filter)
        f.clear();
    mode[0] = mode[1] = -1;
    active = 0;
    crossfadeLeft = 0;
}

void FilterStage::setMode (int32_t newMode) noexcept
{
    // Repeating the current mode does nothing, so this may be called for every piece without
    // restarting the fade.
    if (newMode == mode[active])
        return;
    active ^= 1;
    mode[active] = newMode;
    // Clearing also arms the snap, so set has to run before the next process to give the new model
    // its coefficients.
    if (newMode != -1)
        filter[active].clear();
    crossfadeLeft = crossfadeLength;
}

void FilterStage::set (double cutoffLeft, double cutoffRight, double resonance, double drive) noexcept
{
    const int32_t m = mode[active];
    if (m == -1)
        return;

    // Just the active filter is updated. The one fading out keeps its last settings.
    MultiFilter& f = filter[active];
    const double r = clampLow (resonance, 0.0, 1.0);
    const double d = clampLow (drive, 0.0, 1.0);
    f.mode = m;
    f.resonance = r;
    // The vowel reads drive as a shift in octaves, -2 to 2, so it is passed on unclamped, and the
    // drive gain is held at 1 for that mode below.
    f.shift = drive;

    // For the ladder this is the feedback amount and grows with resonance; for the others it is a
    // damping that shrinks. With no resonance, 0.7654 and kFirstPairK together form a fourth-order
    // Butterworth response.
    if (m == MultiFilter::kLadder)
        f.damping = 4.2 * r;
    else if (m == MultiFilter::kLow24 || m == MultiFilter::kHigh24)
        f.damping = 0.7654 * std::pow (0.045, r);
    else
        f.damping = 1.4142 * std::pow (0.03, r);

    // Stays below 1 even at full resonance, so the echoes of the comb die out.
    f.combFeedback = 0.985 * std::sqrt (r);

    if (m == MultiFilter::kVowel)
        f.driveGain = 1.0;
    else if (m == MultiFilter::kLadder)
        f.driveGain = 1.0 + 7.0 * d * d;
    else
        f.driveGain = 1.0 + 15.0 * d * d;
    // Gives back half of the drive in dB: a gain of 16 is trimmed by 0.25, so quiet signals rise
    // by 4.
    f.driveTrim = 1.0 / std::sqrt (f.driveGain);

    f.aim (f.channel[0], cutoffLeft);
    f.aim (f.channel[1], cutoffRight);
}

void FilterStage::process (float* left, float* right, int numSamples) noexcept
{
    // The crossfade scratch holds one piece; longer calls are taken piece by piece.
    while (numSamples > kMaxPiece)
    {
        process (left, right, kMaxPiece);
        left += kMaxPiece;
        right += kMaxPiece;
        numSamples -= kMaxPiece;
    }

    const int32_t newMode = mode[active];
    if (crossfadeLeft <= 0 && newMode == -1)
        return;

    alignas (16) float oldL[kMaxPiece];
    alignas (16) float oldR[kMaxPiece];
    const bool fading = crossfadeLeft > 0;
    if (fading)
    {
        // The old model needs the unfiltered input, so it is copied before the new one overwrites
        // the buffer. If either side is bypassed, its buffer simply stays dry and the fade runs
        // from or to the dry signal.
        std::copy (left, left + numSamples, oldL);
        std::copy (right, right + numSamples, oldR);
        if (mode[active ^ 1] != -1)
            filter[active ^ 1].process (oldL, oldR, numSamples);
    }

    if (newMode != -1)
        filter[active].process (left, right, numSamples);

    if (fading)
    {
        const int n = std::min (numSamples, static_cast<int> (crossfadeLeft));
        // The extra 1 keeps both ends off the extremes: for 144 samples e runs from 144/145 down
        // to 1/145. The count carries over, so a fade may span several calls.
        const double span = crossfadeLength + 1.0;
        for (int i = 0; i < n; ++i)
        {
            const double e = std::clamp (crossfadeLeft / span, 0.0, 1.0);
            const double w = e * e * (3.0 - 2.0 * e);
            left[i] = static_cast<float> (left[i] + (oldL[i] - left[i]) * w);
            right[i] = static_cast<float> (right[i] + (oldR[i] - right[i]) * w);
            --crossfadeLeft;
        }
    }
}

} // namespace nib
