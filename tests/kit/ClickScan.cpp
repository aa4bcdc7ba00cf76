#include "kit/ClickScan.h"

#include "kit/Clicks.h"
#include "kit/EngineHarness.h"
#include "engine/Filter.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace kit
{

namespace
{

constexpr double kPreRoll = 0.5;     // [s] the chord before the transport starts
constexpr double kLookBack = 0.25;   // [s] of the pre-roll that is scanned
constexpr double kFadeIn = 0.05;     // [s] of the chord's own start
constexpr double kBefore = 0.006, kAfter = 0.001;  // [s] around a finding in which what plays counts

// What plays in one host block: per SLICE track the running cell's type (0 none), head step and start
// (the machine's sample count at its evaluation), per PAINT lane whether a block runs and its start.
struct Playing
{
    std::array<int, nib::kNumTracks> fired {}, head {};
    std::array<int64_t, nib::kNumTracks> cellStart {};
    uint32_t lanes = 0;
    std::array<int64_t, nib::kNumLanes> blockStart {};
    // Delays [samples] of the left and right lines of every echo that sounds: the PAINT ECHO lane, the
    // Echo of FX A and of FX B; 0 where it sleeps.
    std::array<double, 6> echoDelays {};
    // Ring frame each PAINT time lane read last where it plays recorded material; -1 where it passes the
    // input through. Frames count from the machine's reset, as sample indexes do.
    std::array<double, nib::PaintMachine::kTimeLanes> replayFrames {};
    // Gates of the effect slots (FX A and FX B racks, PAINT lanes) at the block's end.
    std::array<double, 2 * nib::fx::kNumTypes + nib::kNumLanes> gates {};
    // The PAINT DRIVE lane's wet amount at the block's end.
    double driveMix = 0.0;
    // Read rate of the SLICE TIME stage and of each PAINT time lane at the block's end; 0 where it passes
    // the input through.
    std::array<double, 1 + nib::PaintMachine::kTimeLanes> readRates {};
    // The SLICE TIME stage's read rate with its sign, and whether a PingPong cell plays it.
    double sliceRate = 0.0;
    bool pingPong = false;
};

// Whether effect slot gate `gate` opens or closes over blocks `first` to `last`.
bool gateMoves (const std::vector<Playing>& playing, size_t gate, int first, int last)
{
    const int from = std::max (first - 1, 0);
    for (int b = from; b <= last; ++b)
    {
        const double g = playing[(size_t) b].gates[gate];
        if ((g > 0.0 && g < 1.0) || (b > from && g != playing[(size_t) b - 1].gates[gate]))
            return true;
    }
    return false;
}

// How many effect slots open or close over blocks `first` to `last`: their gates' 3 ms linear ramps, and
// with them their corners, fall there.
int movingGates (const std::vector<Playing>& playing, int first, int last)
{
    int moving = 0;
    for (size_t k = 0; k < playing.front().gates.size(); ++k)
        moving += gateMoves (playing, k, first, last) ? 1 : 0;
    return moving;
}

// The largest departure that `slots` 3 ms linear gates turning at sample `at` can leave: each crossfades
// between the dry sound and a unit's output that differs from it by at most twice the level heard, so the
// gain of what is heard bends by up to 2 / (3 ms) per sample at the ramp's corners. What is bent is the
// sound heard just before and just after the turn, clear of the ramp (the departure a predictor reads
// depends on what it follows, the dry sound on one side, the unit's on the other).
double gateCornerSize (const Stereo& out, int at, int slots, double fs)
{
    constexpr int kAround = 6144, kAside = 1536;
    const int ramp = (int) (0.003 * fs);
    double size = 0.0;
    for (const int corner : { at - ramp - kAside, at + ramp + kAside })
    {
        const int lo = std::max (corner - kAround, 0), hi = std::min (corner + kAround, out.size());
        if (corner - lo < 4096 || hi - corner < 4096)
            continue;
        for (const auto* side : { &out.left, &out.right })
        {
            std::vector<float> bent ((size_t) (hi - lo));
            for (int i = lo; i < hi; ++i)
                bent[(size_t) (i - lo)] = (float) ((*side)[(size_t) i] * (1.0 + 2.0 * slots * std::clamp ((i - corner) / (double) ramp, 0.0, 1.0)));
            size = std::max (size, worst (smoothClickProfile (bent), corner - lo - 64, corner - lo + ramp + 64).size);
        }
    }
    return size;
}

// 1-based step of a pattern at quarter note p, the transport and the pattern having started at 0; swing
// lengthens the first step of each pair by w/3 and shortens the second as much.
double stepAt (double p, int steps, int rate, float swing)
{
    const double t = nib::rateBeats (rate);
    const double first = (1.0 + swing / 3.0) * t;
    const double pair = std::floor (p / (2.0 * t));
    const double r = p - pair * 2.0 * t;
    const bool second = r >= first;
    const double into = second ? (r - first) / (2.0 * t - first) : r / first;
    const auto index = (int64_t) pair * 2 + (second ? 1 : 0);
    return (double) (index % std::max (steps, 1)) + 1.0 + into;
}

int binOf (const nib::ParamInfo& info, float value) { return (int) nib::mapValue (info.fmt, value); }

// A replay this many semitones off the recorded speed reads the chord's edges twice as sharp (or its
// neighbours half as sharp): the measures take the chord's own edges for clicks.
constexpr double kPitchedSemitones = 4.0;
// From this Drive amount (12 dB of drive) the Warm and Tube curves bend the chord's peaks, and the band
// above 12 kHz comes and goes with them, as an alias-free curve's does.
constexpr double kSaturatingAmount = 1.0 / 3.0;
// The soft limiter's threshold, -1 dBFS in single precision: above it the output is bent toward full scale.
constexpr float kLimiterThreshold = 0.8912509f;

// The largest magnitude value k of a cell reaches, its modulation swinging it either way.
double reach (int track, const nib::Cell& cell, int k)
{
    const auto fmt = nib::cellInfo (track, cell.type).param[(size_t) k].fmt;
    const double v = cell.value[(size_t) k];
    const double d = cell.modSource[(size_t) k] != 0 ? std::abs ((double) cell.modDepth[(size_t) k]) : 0.0;
    return std::max (std::abs (nib::mapValue (fmt, std::clamp (v - d, 0.0, 1.0))),
                     std::abs (nib::mapValue (fmt, std::clamp (v + d, 0.0, 1.0))));
}

// The edge a cell is meant to have, from what its Part sets, or "" when it should play smoothly. Some
// edges come only with the cell's start (`started`).
// The pitched replays and lanes read the chord's edges sharper; on smooth material (`chord` false) a sine
// replayed higher is still a sine, and they are no excuse.
std::string sliceHardEdge (int track, const nib::Cell& cell, bool started, bool chord)
{
    const int type = cell.type;
    const bool pitched = chord
                      && ((track == 0 && reach (track, cell, 1) >= kPitchedSemitones)
                          || (track == 1 && type == 1 && reach (track, cell, 2) >= kPitchedSemitones)
                          || ((track == 4 || track == 5) && type == 9 && reach (track, cell, 0) >= kPitchedSemitones));
    if (pitched)
        return "pitched replay";
    switch (track)
    {
        case 1:
            if (type == 4) return "ping-pong turnaround";  // the read turns round without a fade
            if (type == 6) return "tape stop";
            return type == 8 ? "scratch speed" : "";
        case 2:
            if (type == 8 || type == 9) return "held samples";
            if (type == 12) return "clipping";
            return type == 11 ? "" : "SHAPE gain step";  // every other SHAPE cell steps the gain in 0.5 ms
        case 4:
        case 5:
            if (type == 3 && binOf (nib::cellInfo (track, type).param[1], cell.value[1]) % 3 != 0)
                return "hard drive curve";  // Hard, Fold and Rect
            if (type == 3 && reach (track, cell, 0) >= kSaturatingAmount)
                return "saturation";  // Warm and Tube bend the peaks
            if (type == 4 && started) return "carrier restart";
            if (type == 11) return "held samples";
            if (type == 12) return "crackle";
            return type == 13 && started ? "voice restart" : "";
        default: return "";
    }
}

std::string laneHardEdge (const nib::Lane& lane, int index, bool started, bool chord)
{
    const auto bin = [&] (int value) { return binOf (nib::laneInfo (index).param[(size_t) value], lane.value[(size_t) value]); };
    const auto real = [&] (int value) { return nib::mapValue (nib::laneInfo (index).param[(size_t) value].fmt, lane.value[(size_t) value]); };
    switch (index)
    {
        // STRETCH's Pitch and PITCH's Shift above 0 play the chord higher, its edges steeper than those of
        // the duller sound around a short block (or of what the shifter still plays from before it).
        case 2: return chord && real (3) > 0.0 ? "pitched up" : "";
        case 3: return "scratch speed";
        // Stop and Stop+Go fall silent; Start comes up from a standstill at every block, so the chord at
        // full speed at a block's end stands above its slowed surroundings.
        case 4: return bin (0) == 0 || bin (0) == 2 ? "tape stop" : (bin (0) == 1 ? "tape start" : "");
        case 5: return chord && real (0) > 0.0 ? "pitched up" : "";
        case 6: return lane.value[1] < 0.999f ? "rhythmic gate" : "";   // a Duty below 100 %
        case 8: return "held samples";
        case 9:
        {
            if (bin (0) % 3 != 0)
                return "hard drive curve";
            double amount = lane.value[1];
            for (const auto& m : lane.mod)
                if (m.src != 0 && m.dst == 1)
                    amount += std::abs ((double) m.depth);
            return amount >= kSaturatingAmount ? "saturation" : "";  // Warm and Tube bend the peaks
        }
        // A triangle's corners, a square's and a saw's jumps; a sine carrier only restarts.
        case 11: return bin (1) >= 1 ? "triangle, square or saw carrier" : (started ? "carrier restart" : "");
        default: return "";
    }
}

void addName (std::string& to, const std::string& name)
{
    if (to.find (name) == std::string::npos)
        to += (to.empty() ? "" : ", ") + name;
}

// Whether `source` answers true for a time [s] from which a sounding echo plays what it plays at
// `seconds`: one to eight trips through its lines, left and right in any mix (cross feed). `source` is
// given the echo (0 the PAINT ECHO lane, 1 FX A's Echo, 2 FX B's) and that time.
template <typename Source>
bool echoesFrom (double seconds, const Playing& now, double fs, Source&& source)
{
    constexpr int kTrips = 8;
    for (size_t k = 0; k < now.echoDelays.size(); k += 2)
    {
        const double left = now.echoDelays[k] / fs, right = now.echoDelays[k + 1] / fs;
        if (left <= 0.0)
            continue;
        for (int a = 0; a <= kTrips; ++a)
            for (int b = a == 0 ? 1 : 0; a + b <= kTrips; ++b)
                if (source ((int) k / 2, seconds - a * left - b * right))
                    return true;
    }
    return false;
}

// Whether `f` lies where a sounding echo repeats an earlier finding that has an intended edge, within
// 6 ms. Of either kind: a repeat on silence reads as a burst where its source, heard over sound, read as
// a click.
bool repeatsAnEdge (const ScanFinding& f, const std::vector<ScanFinding>& earlier, const Playing& now, double fs)
{
    constexpr double kNear = 0.006;  // [s]
    return echoesFrom (f.seconds, now, fs, [&] (int, double source)
    {
        return std::any_of (earlier.begin(), earlier.end(), [&] (const ScanFinding& g)
                            { return ! g.hardEdge.empty() && std::abs (g.seconds - source) <= kNear; });
    });
}

// The gate of each echo's own slot: it sets what goes into the lines, so the echo alone plays its corners.
constexpr std::array<size_t, 3> kEchoGates { 2 * nib::fx::kNumTypes + nib::PaintMachine::laneEcho, nib::fx::kEcho,
                                             nib::fx::kNumTypes + nib::fx::kEcho };

// Whether a PAINT time lane reads, in blocks `first` to `last`, recorded material within 6 ms of an
// earlier finding of the same kind that has an intended edge: it plays that edge again, backwards or at
// another speed perhaps (a REVERSE block reading the turn of a PingPong cell it recorded).
bool replaysAnEdge (const ScanFinding& f, const std::vector<ScanFinding>& earlier, const std::vector<Playing>& playing,
                    int first, int last, int start, double fs)
{
    constexpr double kNear = 0.006;  // [s]
    for (int b = first; b <= last; ++b)
        for (const double frame : playing[(size_t) b].replayFrames)
            if (frame >= 0.0)
                for (const auto& g : earlier)
                    if (g.click == f.click && ! g.hardEdge.empty() && std::abs (start + g.seconds * fs - frame) <= kNear * fs)
                        return true;
    return false;
}

// Whether a PAINT time lane reads, in blocks `first` to `last`, material it recorded within 6 ms of a
// PingPong cell's turn (the SLICE read reversing): what the scan heard then may have been another lane,
// so the turn is taken from what played, not from what was found.
bool replaysATurn (const std::vector<Playing>& playing, int first, int last, int block, double fs)
{
    const auto near = (int) std::ceil (0.006 * fs / block);
    for (int b = first; b <= last; ++b)
        for (const double frame : playing[(size_t) b].replayFrames)
            if (frame >= 0.0)
            {
                const int at = (int) (frame / block);
                for (int r = std::max (at - near, 1); r <= std::min (at + near, (int) playing.size() - 1); ++r)
                {
                    const auto& before = playing[(size_t) r - 1];
                    const auto& after = playing[(size_t) r];
                    if (before.pingPong && after.pingPong && before.sliceRate * after.sliceRate < 0.0)
                        return true;
                }
            }
    return false;
}

// How much larger than what the curve leaves on its own a departure may read and still be the curve's:
// the drive's settings are taken once per host block, where the lane sets them every 16 samples.
constexpr double kBendSlack = 1.25;

// Whether a Warm or Tube PAINT DRIVE lane, playing in blocks `first` to `last`, makes the place at sample
// `at` itself: what reaches it (`into`, the same run with the lane's wet amount at 0) is smooth there, and
// the lane's own curve, run again from its state a little before over what reached it, makes a place there
// as large as the one found: the departure is the curve's own, not one the lane passes on or one added
// after it. At any amount: a light drive bends a crossfade of two tones or a repeat's fade into products
// of its own, and the Tube curve's corner at zero bends every tone it crosses.
bool bendsAtPlace (const ScanFinding& f, const Stereo& into, const std::vector<Playing>& playing,
                   const std::vector<nib::Drive>& drives, int first, int last, int at, const ScanSettings& settings)
{
    double gain = 0.0;
    for (int b = first; b <= last; ++b)
    {
        const auto& p = playing[(size_t) b];
        if (((p.lanes >> nib::PaintMachine::laneDrive) & 1u) == 0)
            continue;
        const int curve = drives[(size_t) b].curve;
        if (curve != nib::driveCurve::kWarm && curve != nib::driveCurve::kTube)
            return false;
        gain = std::max (gain, drives[(size_t) b].drive.value);
    }
    if (gain <= 0.0 || ! f.click)
        return false;
    const int block = settings.block;
    constexpr int around = 8192;
    const int lo = std::max (at - around, 0), hi = std::min (at + around, into.size());
    for (const auto* side : { &into.left, &into.right })
    {
        const auto x = std::span<const float> (*side).subspan ((size_t) lo, (size_t) (hi - lo));
        if (worst (smoothClickProfile (x), at - lo - 64, at - lo + 64).measure >= settings.clickLimit)
            return false;
    }

    // The lane again, from the end of the block before `lo`, over what reached it.
    const int b0 = lo / block - 1;
    if (b0 < 0)
        return false;
    auto unit = drives[(size_t) b0];
    Stereo out { std::vector<float> (into.left.begin() + (b0 + 1) * block, into.left.begin() + hi),
                 std::vector<float> (into.right.begin() + (b0 + 1) * block, into.right.begin() + hi) };
    for (int s = 0; s < out.size(); s += block)
    {
        const auto b = (size_t) (b0 + 1 + s / block);
        const auto& now = drives[std::min (b, drives.size() - 1)];
        unit.curve = now.curve;
        unit.drive.target = now.drive.target;
        unit.output.target = now.output.target;
        unit.bias.target = now.bias.target;
        const int n = std::min (block, out.size() - s);
        std::vector<float> wetL (out.left.begin() + s, out.left.begin() + s + n), wetR (out.right.begin() + s, out.right.begin() + s + n);
        unit.process (wetL.data(), wetR.data(), n);
        const auto share = (float) (playing[std::min (b, playing.size() - 1)].gates[(size_t) (2 * nib::fx::kNumTypes + nib::PaintMachine::laneDrive)]
                                    * playing[std::min (b, playing.size() - 1)].driveMix);
        for (int i = 0; i < n; ++i)
            nib::blend (out.left[(size_t) (s + i)], out.right[(size_t) (s + i)], wetL[(size_t) i], wetR[(size_t) i], share);
    }
    // The curve alone must make a place there, and one nearly as large as what was found.
    const int offset = (b0 + 1) * block;
    double own = 0.0, measure = 0.0;
    for (const auto* side : { &out.left, &out.right })
    {
        const auto w = worst (smoothClickProfile (*side), at - offset - 64, at - offset + 64);
        own = std::max (own, w.size);
        measure = std::max (measure, w.measure);
    }
    return measure >= settings.clickLimit && f.size <= kBendSlack * own;
}

// Read speeds of two neighbouring interpolation tables and the rate at which a player moves from the
// first to the second (a lower cutoff: the read filters what it reads at 1 / speed of Nyquist).
constexpr double kTableSpeedBelow = 1.4142, kTableSpeedAbove = 2.0, kTableSwitch = 1.4143;

// Gain at f (of Nyquist) of the 16-tap Kaiser-windowed sinc a ring read at `speed` uses, at fractional
// position c.
double tableGain (double speed, double c, double f)
{
    const auto i0 = [] (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int l = 1; l < 40; ++l)
        {
            term *= (x / 2.0 / l) * (x / 2.0 / l);
            sum += term;
            if (term < 1e-14 * sum)
                break;
        }
        return sum;
    };
    constexpr double pi = 3.141592653589793;
    const double fc = 1.0 / speed;
    double re = 0.0, im = 0.0, total = 0.0;
    for (int k = 0; k < 16; ++k)
    {
        const double e = (k - 7) - c;
        const double w = std::abs (e / 8.0) >= 1.0 ? 0.0 : i0 (7.5 * std::sqrt (1.0 - (e / 8.0) * (e / 8.0))) / i0 (7.5);
        const double tap = w * (std::abs (e) < 1e-12 ? fc : std::sin (pi * fc * e) / (pi * e));
        total += tap;
        re += tap * std::cos (pi * f * k);
        im -= tap * std::sin (pi * f * k);
    }
    return std::hypot (re, im) / std::abs (total);
}

// The frequency [Hz, from its zero crossings] and peak of what one side plays in the 4 ms that end 32
// samples before `at` (clear of the place itself); the caller keeps those 4 ms inside the signal.
std::pair<double, double> heardBefore (const std::vector<float>& x, int at, double fs)
{
    const int span = (int) (0.004 * fs), end = at - 32;
    int crossings = 0;
    double peak = 0.0;
    for (int i = end - span + 1; i < end; ++i)
    {
        crossings += (x[(size_t) i - 1] < 0.0f) != (x[(size_t) i] < 0.0f) ? 1 : 0;
        peak = std::max (peak, (double) std::abs (x[(size_t) i]));
    }
    return { crossings / 2.0 / (span / fs), peak };
}

// Whether a time player's read rate crossed from one table to the next (1.4142 to 2) in blocks `first` to
// `last`, and the level step that switch gives the sine around sample `at` explains the departure: content
// between the two cutoffs drops (or rises) at once, phase-continuous. The sine's frequency as read is the
// output's (from its zero crossings just before) over the read rate.
bool switchesTable (const ScanFinding& f, const Stereo& out, const std::vector<Playing>& playing, int first, int last,
                    int at, double fs)
{
    constexpr double kSlack = 1.5;  // the tables' gains vary with the fractional position and the glide
    for (size_t k = 0; k < playing.front().readRates.size(); ++k)
        for (int b = std::max (first, 1); b <= last; ++b)
        {
            const double r0 = playing[(size_t) b - 1].readRates[k], r1 = playing[(size_t) b].readRates[k];
            if (r0 <= 0.0 || r1 <= 0.0 || (r0 <= kTableSwitch) == (r1 <= kTableSwitch))
                continue;
            if (at - 32 - (int) (0.004 * fs) < 0)
                continue;
            for (const auto* side : { &out.left, &out.right })
            {
                const auto [heard, peak] = heardBefore (*side, at, fs);
                const double read = heard / std::max (r0, r1) / (fs / 2.0);  // of Nyquist, as recorded
                double change = 0.0;
                for (const double c : { 0.0, 0.25, 0.5, 0.75 })
                    change = std::max (change, std::abs (1.0 - tableGain (kTableSpeedAbove, c, read) / tableGain (kTableSpeedBelow, c, read)));
                // Only above the lower table's cutoff, where the switch steps the level by a tenth or more.
                if (change >= 0.1 && f.size <= kSlack * peak * change)
                    return true;
            }
        }
    return false;
}

// Whether a time player's read rate steps in blocks `first` to `last` (a stepped Pitch or Tune value moved
// by its modulator: the read speeds up or slows down at once, with no break in its phase) by a quarter of
// a semitone or more beyond the glide of the block before, and the departure at `at` is no larger than 1.5
// times what such a step leaves on a sine at the frequency and level heard just before it.
bool stepsReadRate (const ScanFinding& f, const Stereo& out, const std::vector<Playing>& playing, int first, int last,
                    int at, double fs)
{
    constexpr double kSlack = 1.5;
    constexpr int kHalf = 3072;
    for (size_t k = 0; k < playing.front().readRates.size(); ++k)
        for (int b = std::max (first, 2); b <= last; ++b)
        {
            const double r0 = playing[(size_t) b - 1].readRates[k], r1 = playing[(size_t) b].readRates[k];
            const double before = playing[(size_t) b - 2].readRates[k];
            if (r0 <= 0.0 || r1 <= 0.0)
                continue;
            const double step = r1 / r0 / (before > 0.0 ? r0 / before : 1.0);
            if (std::abs (12.0 * std::log2 (step)) < 0.25 || at - 32 - (int) (0.004 * fs) < 0)
                continue;
            for (const auto* side : { &out.left, &out.right })
            {
                const auto [heard, peak] = heardBefore (*side, at, fs);
                std::vector<float> sine (2 * kHalf);
                double phase = 0.0;
                for (int i = 0; i < 2 * kHalf; ++i)
                {
                    sine[(size_t) i] = (float) (peak * std::sin (phase));
                    phase += 2.0 * 3.141592653589793 * heard * (i < kHalf ? 1.0 : step) / fs;
                }
                if (f.size <= kSlack * worst (smoothClickProfile (sine), kHalf - 64, kHalf + 64).size)
                    return true;
            }
        }
    return false;
}

// The longest chord a scan plays, made once per sample rate (its thousands of harmonics take a while).
const std::vector<float>& chordFor (double sampleRate);

} // namespace

std::vector<float> scanChord (double sampleRate, int n)
{
    auto chord = sawChord ({ 110.0, 138.59, 164.81, 220.0 }, sampleRate, n, 0.4f, 5500.0);
    const int fade = (int) (kFadeIn * sampleRate);
    for (int i = 0; i < std::min (fade, n); ++i)
        chord[(size_t) i] *= (float) (0.5 - 0.5 * std::cos (3.141592653589793 * i / fade));
    return chord;
}

namespace
{
const std::vector<float>& chordFor (double sampleRate)
{
    static std::mutex lock;
    static std::map<double, std::vector<float>> made;
    const std::scoped_lock hold (lock);
    auto& chord = made[sampleRate];
    if (chord.empty())
        chord = scanChord (sampleRate, (int) ((kPreRoll + 32.0) * sampleRate) + 1024);
    return chord;
}
} // namespace

const char* materialName (Material m)
{
    switch (m)
    {
        case Material::sweep: return "sweep";
        case Material::tones: return "tones";
        case Material::bass: return "bass";
        default: return "chord";
    }
}

std::optional<Material> materialNamed (const std::string& name)
{
    for (const auto m : kMaterials)
        if (name == materialName (m))
            return m;
    return std::nullopt;
}

Stereo scanMaterial (Material m, double sampleRate, int n)
{
    const int fade = (int) (kFadeIn * sampleRate);
    switch (m)
    {
        case Material::sweep: return dual (sineSweep (40.0, 16000.0, sampleRate, n, 0.5f, fade));
        case Material::tones:
            return { heldTones ({ 220.0, 329.63 }, sampleRate, n, 0.5f, fade, 3 * n / 4),
                     heldTones ({ 277.18, 440.0 }, sampleRate, n, 0.5f, fade, 3 * n / 4) };
        case Material::bass:
        {
            // Eighth notes at 120 BPM: A1 A1 C2 E2 G2 A2 A#2 E2, and the line a little apart on the right.
            const int eighth = (int) (0.25 * sampleRate);
            return { bassLine ({ 55.0, 55.0, 65.41, 82.41, 98.0, 110.0, 116.54, 82.41 }, sampleRate, n, eighth, 0.708f, fade),
                     bassLine ({ 55.0, 55.0, 65.41, 82.41, 98.0, 110.0, 116.54, 73.42 }, sampleRate, n, eighth, 0.708f, fade) };
        }
        default:
        {
            const auto& chord = chordFor (sampleRate);
            return dual (std::vector<float> (chord.begin(), chord.begin() + std::min (n, (int) chord.size())));
        }
    }
}

bool holdsContent (const nib::Bank& bank, int pattern)
{
    for (const auto& track : bank.slice[(size_t) pattern].cell)
        for (const auto& cell : track)
            if (cell.type != 0)
                return true;
    for (const auto& lane : bank.paint[(size_t) pattern].lane)
        if (lane.on != 0)
            return true;
    return false;
}

double scanSeconds (const nib::Bank& bank, int pattern, double bpm)
{
    const auto& s = bank.slice[(size_t) pattern];
    const auto& p = bank.paint[(size_t) pattern];
    const double passBeats = std::max (s.steps * nib::rateBeats (s.rate), p.steps * nib::rateBeats (p.rate));
    return std::clamp (4.0 * passBeats * 60.0 / bpm, 8.0, 32.0);
}

std::vector<ScanFinding> scanPattern (const nib::Bank& bank, int pattern, const ScanSettings& settings)
{
    const double fs = settings.sampleRate;
    const int startBlock = (int) (kPreRoll * fs) / settings.block;
    const int start = startBlock * settings.block;
    const int n = start + (int) (scanSeconds (bank, pattern, settings.bpm) * fs);
    const Stereo input = scanMaterial (settings.material, fs, n);
    const bool chord = settings.material == Material::chord;

    std::vector<Playing> playing;
    std::vector<nib::Drive> drives;  // the PAINT DRIVE lane's unit after each block
    const auto render = [&] (const nib::Bank& played, std::vector<Playing>* into)
    {
    EngineHarness h (fs, settings.block, played);
    h.bpm = settings.bpm;
    h.params.slicePattern = pattern;
    h.params.paintPattern = pattern;
    h.afterBlock = [&] (const nib::Engine& e, const BlockState&)
    {
        if (into == nullptr)
            return;
        Playing p;
        for (int t = 0; t < nib::kNumTracks; ++t)
        {
            const auto& track = e.slice.track[(size_t) t];
            p.fired[(size_t) t] = track.fired;
            p.head[(size_t) t] = track.head;
            p.cellStart[(size_t) t] = track.start;
        }
        for (int i = 0; i < nib::kNumLanes; ++i)
        {
            p.lanes |= e.paint.lanes[i].running ? 1u << i : 0u;
            p.blockStart[(size_t) i] = e.paint.lanes[i].start;
        }
        const std::array<std::pair<const nib::Slot*, const nib::Echo*>, 3> echoes { {
            { &e.paint.slots[nib::PaintMachine::laneEcho], &e.paint.echo },
            { &e.slice.fxA.rack.slots[nib::fx::kEcho], &e.slice.fxA.rack.echo },
            { &e.slice.fxB.rack.slots[nib::fx::kEcho], &e.slice.fxB.rack.echo } } };
        for (size_t k = 0; k < echoes.size(); ++k)
            if (! echoes[k].first->asleep)
            {
                p.echoDelays[2 * k] = echoes[k].second->delay;
                p.echoDelays[2 * k + 1] = echoes[k].second->delay * echoes[k].second->spreadFactor;
            }
        for (int k = 0; k < nib::fx::kNumTypes; ++k)
        {
            p.gates[(size_t) k] = e.slice.fxA.rack.slots[k].gate;
            p.gates[(size_t) (nib::fx::kNumTypes + k)] = e.slice.fxB.rack.slots[k].gate;
        }
        for (int i = 0; i < nib::kNumLanes; ++i)
            p.gates[(size_t) (2 * nib::fx::kNumTypes + i)] = e.paint.slots[i].gate;
        for (size_t i = 0; i < p.replayFrames.size(); ++i)
        {
            const auto& player = e.paint.time[i].player[e.paint.time[i].active];
            p.replayFrames[i] = player.spec.isThroughLive() ? -1.0 : player.lastPos;
        }
        p.driveMix = e.paint.slots[nib::PaintMachine::laneDrive].mix;
        const auto rate = [] (const nib::TimeStage& stage)
        {
            const auto& player = stage.player[stage.active];
            return player.spec.isThroughLive() ? 0.0 : std::abs (player.lastRate);
        };
        p.readRates[0] = rate (e.slice.time);
        p.sliceRate = e.slice.time.player[e.slice.time.active].lastRate;
        p.pingPong = e.slice.track[1].fired == 4;
        for (size_t i = 0; i < p.replayFrames.size(); ++i)
            p.readRates[i + 1] = rate (e.paint.time[i]);
        into->push_back (p);
        drives.push_back (e.paint.drive);
    };
    auto plan = EngineHarness::blocks (n, settings.block);
    for (int b = 0; b < startBlock; ++b)
        plan[(size_t) b].playing = false;
    return h.run (input, plan);
    };
    auto rec = render (bank, &playing);
    if (settings.step != 0.0f)
        for (int i = std::clamp (start + (int) std::lround (settings.stepAt * fs), 0, n); i < n; ++i)
        {
            rec.out.left[(size_t) i] += settings.step;
            rec.out.right[(size_t) i] += settings.step;
        }

    // What reaches the PAINT DRIVE lane: the same run with the lane's wet amount at 0. It is the output
    // only where the machines run SLICE before PAINT and no lane follows DRIVE in the pattern's order.
    std::optional<Stereo> intoDrive;
    const auto driveInput = [&]() -> const Stereo*
    {
        const auto& order = bank.paint[(size_t) pattern].order;
        const auto drive = std::find (order.begin(), order.end(), (uint8_t) nib::PaintMachine::laneDrive);
        if (drive == order.end() || nib::EngineParams().routing != 0)
            return nullptr;
        for (auto o = drive + 1; o != order.end(); ++o)
            if (bank.paint[(size_t) pattern].lane[(size_t) *o].on != 0)
                return nullptr;
        if (! intoDrive)
        {
            auto dry = bank;
            auto& lane = dry.paint[(size_t) pattern].lane[nib::PaintMachine::laneDrive];
            lane.value[5] = 0.0f;
            for (auto& m : lane.mod)
                if (m.dst == 5)
                    m.src = 0;
            intoDrive = render (dry, nullptr).out;
        }
        return &*intoDrive;
    };

    // Both channels, from a little before the start; what both sides show counts once, at its larger reading.
    const int from = start - (int) (kLookBack * fs);
    struct Event
    {
        Spike spike;
        bool click;
    };
    std::vector<Event> events;
    for (const auto* side : { &rec.out.left, &rec.out.right })
    {
        const auto x = std::span<const float> (*side).subspan ((size_t) from);
        for (const auto& s : above (chord ? clickProfile (x) : smoothClickProfile (x), settings.clickLimit))
            events.push_back ({ s, true });
        for (const auto& s : above (burstProfile (x, fs), settings.burstLimitDb))
            events.push_back ({ s, false });
    }
    std::sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.spike.at < b.spike.at; });
    std::vector<Event> merged;
    for (const auto& e : events)
    {
        const auto same = std::find_if (merged.rbegin(), merged.rend(), [&] (const Event& m)
                                        { return m.click == e.click && e.spike.at - m.spike.at < 1024; });
        if (same == merged.rend())
            merged.push_back (e);
        else if (e.spike.measure > same->spike.measure)
            *same = e;
    }

    const auto& slice = bank.slice[(size_t) pattern];
    const auto& paint = bank.paint[(size_t) pattern];
    std::vector<ScanFinding> findings;
    for (const auto& e : merged)
    {
        const int at = from + e.spike.at;
        ScanFinding f;
        f.pattern = pattern + 1;
        f.material = settings.material;
        f.click = e.click;
        f.measure = e.spike.measure;
        f.size = e.spike.size;
        f.seconds = (at - start) / fs;
        const double ppq = std::max (0.0, f.seconds * settings.bpm / 60.0);
        f.sliceStep = stepAt (ppq, slice.steps, slice.rate, slice.swing);
        f.paintStep = stepAt (ppq, paint.steps, paint.rate, paint.swing);

        // The machines count samples from their reset, as `at` does.
        std::string cells, lanes;
        const int64_t early = at - (int64_t) (kBefore * fs), late = at + (int64_t) (kAfter * fs);
        // Each record holds what plays at its block's end; what played at the start of the first block,
        // a lane that ended within it and whose unit still fades out, is in the record before.
        const int first = std::max (0, (int) (early / settings.block) - 1);
        const int last = std::min ((int) playing.size() - 1, (int) (late / settings.block));
        for (int b = first; b <= last; ++b)
        {
            const auto& p = playing[(size_t) b];
            for (int t = 0; t < nib::kNumTracks; ++t)
                if (const int type = p.fired[(size_t) t]; type != 0)
                {
                    addName (cells, std::string (nib::sliceTrackName (t)) + " " + nib::cellInfo (t, type).name);
                    const auto& cell = slice.cell[(size_t) t][(size_t) std::clamp (p.head[(size_t) t], 0, nib::kMaxSteps - 1)];
                    const bool started = p.cellStart[(size_t) t] >= early && p.cellStart[(size_t) t] <= late;
                    if (const auto edge = sliceHardEdge (t, cell, started, chord); ! edge.empty())
                        addName (f.hardEdge, edge);
                }
            for (int i = 0; i < nib::kNumLanes; ++i)
                if ((p.lanes >> i) & 1u)
                {
                    addName (lanes, nib::laneInfo (i).name);
                    const bool started = p.blockStart[(size_t) i] >= early && p.blockStart[(size_t) i] <= late;
                    if (const auto edge = laneHardEdge (paint.lane[(size_t) i], i, started, chord); ! edge.empty())
                        addName (f.hardEdge, edge);
                }
        }
        for (const auto* side : { &rec.out.left, &rec.out.right })
            for (int64_t i = std::max<int64_t> (early, 0); i <= std::min<int64_t> (late, side->size() - 1); ++i)
                if (std::abs ((*side)[(size_t) i]) > kLimiterThreshold)
                {
                    addName (f.hardEdge, "soft limiter");
                    break;
                }
        // A slot's gate turning is an edge the slot is meant to have; on smooth material its corner shows.
        // The gate must turn within its ramp's length before the place (a departure shows at a corner or
        // within the predictor's reach after it), as near as the host blocks tell.
        const int ramp = (int) (0.003 * fs);
        const auto cornerBlocks = [&] (int sample)
        {
            return std::pair { std::max (0, (sample - ramp - 32) / settings.block),
                               std::min ((int) playing.size() - 1, (sample + 32) / settings.block) };
        };
        const auto [cornerFirst, cornerLast] = cornerBlocks (at);
        if (! chord && f.click)
            if (const int slots = movingGates (playing, cornerFirst, cornerLast); slots > 0 && f.size <= gateCornerSize (rec.out, at, slots, fs))
                addName (f.hardEdge, "effect gate corner");
        if (f.hardEdge.empty() && ! chord && ((lanes.find ("DRIVE") != std::string::npos)))
            if (const auto* into = driveInput(); into != nullptr && bendsAtPlace (f, *into, playing, drives, first, last, at, settings))
                f.hardEdge = "saturation";
        if (f.hardEdge.empty() && f.click && settings.material == Material::sweep && switchesTable (f, rec.out, playing, first, last, at, fs))
            f.hardEdge = "read table switch";
        if (f.hardEdge.empty() && f.click && ! chord && stepsReadRate (f, rec.out, playing, first, last, at, fs))
            f.hardEdge = "read rate step";
        f.playing = (cells.empty() ? "" : "SLICE " + cells) + (cells.empty() || lanes.empty() ? "" : "; ") + (lanes.empty() ? "" : "PAINT " + lanes);
        const auto& now = playing[(size_t) std::clamp (at / settings.block, 0, (int) playing.size() - 1)];
        if (f.hardEdge.empty() && repeatsAnEdge (f, findings, now, fs))
            f.hardEdge = "echo of an intended edge";
        // An echo's send gate turning is a corner that only the echo plays back, a trip or more later: the
        // gate turned within its ramp before the source (as near as the host blocks tell), and the place is
        // no larger than a corner of the sound heard there gives.
        if (f.hardEdge.empty() && ! chord && f.click
            && echoesFrom (f.seconds, now, fs, [&] (int echo, double source)
                           {
                               const int from = start + (int) std::lround (source * fs);
                               if (from <= 0)
                                   return false;
                               const auto [a, b] = cornerBlocks (from);
                               return a <= b && gateMoves (playing, kEchoGates[(size_t) echo], a, b)
                                   && f.size <= gateCornerSize (rec.out, from, 1, fs);
                           }))
            f.hardEdge = "echo of a gate corner";
        if (f.hardEdge.empty() && (replaysAnEdge (f, findings, playing, first, last, start, fs)
                                   || replaysATurn (playing, first, last, settings.block, fs)))
            f.hardEdge = "replay of an intended edge";
        findings.push_back (f);
    }
    return findings;
}

} // namespace kit
