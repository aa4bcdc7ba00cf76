// Helper of the Ardour host test.
//
//   frayloom_host_kit preset CLASS_ID OUT.vstpreset [ID=VALUE ...]
//       writes a VST3 preset: SLICE mutes every odd sixteenth, Output at -6 dB, and the parameters
//       given (plain values: run=1 is "Always")
//   frayloom_host_kit lv2state STATE.ttl [ID=VALUE ...]
//       puts the same state into the LV2 state Ardour keeps for the plug-in in its session
//   frayloom_host_kit check WET.wav GRID BPM SAMPLES START
//       judges two exports of the same session, without and with the plug-in active, that begin at
//       sample START of the timeline
//   frayloom_host_kit loopcheck LEFT.wav RIGHT.wav GRID BPM LOOP_START LOOP_END
//       judges a recording of the plug-in's output while the host looped that part of its timeline
//
// GRID holds the host's own sixteenth lines, "k sample" a line from k = 0; the steps are judged on them.
// The plug-in's input is the host test's Timeline Noise (tests/hosting/ardour/timeline_noise.lua).

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "hosting/Signals.h"
#include "hosting/TestStates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace
{

constexpr double kOutGainDb = -6.0;
constexpr int kGridTolerance = 48;  // [samples] 1 ms at 48 kHz
using hosting::rms;

int fail (const juce::String& message)
{
    std::fprintf (stderr, "host_kit: %s\n", message.toRawUTF8());
    return 1;
}

// The state block both formats carry: odd sixteenths muted, Output at -6 dB, plus "id=value" pairs.
std::optional<juce::MemoryBlock> kitState (const juce::StringArray& pairs)
{
    hosting::ParamValues params { { "outGain", kOutGainDb } };
    for (const auto& pair : pairs)
    {
        if (! pair.containsChar ('=') || ! pair.fromFirstOccurrenceOf ("=", false, false).containsOnly ("0123456789.-"))
            return std::nullopt;
        params.push_back ({ pair.upToFirstOccurrenceOf ("=", false, false),
                            pair.fromFirstOccurrenceOf ("=", false, false).getDoubleValue() });
    }
    return hosting::stateBlock (hosting::oddStepsMutedBank(), params);
}

int writePreset (const juce::String& classId, const juce::File& out, const juce::StringArray& pairs)
{
    if (classId.length() != 32 || ! classId.containsOnly ("0123456789abcdefABCDEF"))
        return fail ("class ID must be 32 hex digits: " + classId);
    const auto state = kitState (pairs);
    if (! state)
        return fail ("parameters must be given as id=value: " + pairs.joinIntoString (" "));
    const auto preset = hosting::vstPresetFile (*state, classId);
    out.getParentDirectory().createDirectory();
    if (! out.replaceWithData (preset.getData(), preset.getSize()))
        return fail ("cannot write " + out.getFullPathName());
    std::printf ("host_kit: wrote %s (%d bytes)\n", out.getFullPathName().toRawUTF8(), (int) preset.getSize());
    return 0;
}

// JUCE's LV2 wrapper keeps its state block in the host's state as <...:StateString> "JUCE base64".
int writeLv2State (const juce::File& ttl, const juce::StringArray& pairs)
{
    const auto state = kitState (pairs);
    if (! state)
        return fail ("parameters must be given as id=value: " + pairs.joinIntoString (" "));
    const auto text = ttl.loadFileAsString();
    const int key = text.indexOf ("StateString>");
    const int open = key < 0 ? -1 : text.indexOfChar (key, '"');
    const int close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');
    if (close < 0 || text.indexOf (close, "StateString>") >= 0)
        return fail ("no single StateString in " + ttl.getFullPathName());
    const auto updated = text.substring (0, open + 1) + state->toBase64Encoding() + text.substring (close);
    if (! ttl.replaceWithText (updated, false, false, "\n"))
        return fail ("cannot write " + ttl.getFullPathName());
    std::printf ("host_kit: state put into %s\n", ttl.getFullPathName().toRawUTF8());
    return 0;
}

std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file, double& rate, juce::String& error)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName();
        return nullptr;
    }
    rate = reader->sampleRate;
    auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}

// What Timeline Noise plays at timeline sample t on channel c: splitmix64 of 2t + c, its top 24 bits as a
// value in [-0.5, 0.5).
float timelineNoise (int64_t t, int c)
{
    auto z = (uint64_t) (2 * t + c) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (float) ((double) (z >> 40) / 16777216.0 - 0.5);
}

double dB (double x) { return 20.0 * std::log10 (std::max (x, 1e-12)); }

// The file range [from, to) that one sixteenth of the timeline, number `index`, takes: the whole of it, or
// the part a loop's end cuts off.
struct Sixteenth
{
    int from = 0, to = 0;
    int64_t index = 0;
};

struct Verdicts
{
    int failures = 0;

    void expect (bool ok, const juce::String& what)
    {
        std::printf ("  %s %s\n", ok ? "ok  " : "FAIL", what.toRawUTF8());
        failures += ok ? 0 : 1;
    }
};

// One channel of the plug-in's output against the grid: every odd sixteenth muted, every even one at
// `played`, and the sound back where each muted one ends. `played` 0 takes the median of the even ones.
// A tenth of a whole step at each side of a step is left out of its level; a part of a step too short
// for that has no level, only its line.
void judge (Verdicts& v, const juce::AudioBuffer<float>& wet, int c, const std::vector<Sixteenth>& steps,
            double played, double reference, bool shapeBuilt)
{
    int edge = 0;
    for (const auto& s : steps)
        edge = std::max (edge, (s.to - s.from) / 10);
    const auto level = [&] (const Sixteenth& s) { return rms (wet, c, s.from + edge, s.to - edge); };
    const auto hasLevel = [&] (const Sixteenth& s) { return s.to - s.from >= 4 * edge; };
    if (played <= 0.0)
    {
        std::vector<double> even;
        for (const auto& s : steps)
            if (hasLevel (s) && (s.index % 2 == 0 || ! shapeBuilt))
                even.push_back (level (s));
        std::sort (even.begin(), even.end());
        played = even.empty() ? 0.0 : even[even.size() / 2];
    }

    juce::String open, shut;
    int wrong = 0;
    for (const auto& s : steps)
    {
        if (! hasLevel (s))
            continue;
        const double l = level (s) / reference;
        const bool muted = shapeBuilt && s.index % 2 == 1;
        const bool ok = muted ? l < 0.01 * played / reference : std::abs (dB (l * reference / played)) < 1.0;
        (muted ? shut : open) << juce::String (dB (l), 1) << " ";
        wrong += ok ? 0 : 1;
    }
    std::printf ("  channel %d, level per step (dB):\n    played %s\n    muted  %s\n", c, open.toRawUTF8(),
                 shut.toRawUTF8());
    v.expect (wrong == 0, "channel " + juce::String (c) + ": sixteenths at " + juce::String (dB (played / reference), 1)
                              + (shapeBuilt ? " dB, every odd one muted (" : " dB (") + juce::String (wrong)
                              + " steps wrong)");
    if (! shapeBuilt)
        return;

    // Where the sound comes back after each mute, against the timeline's step line (or the loop's start,
    // where a loop goes back from a muted step to a played one): the grid's place to the sample, which
    // the levels above only see to a tenth of a step. A line at the file's end has nothing after it.
    int worst = 0, found = 0;
    for (const auto& s : steps)
    {
        if (s.index % 2 == 0 || s.to + edge > wet.getNumSamples())
            continue;
        const int line = s.to;
        int i = std::max (0, line - edge);
        const int end = std::min (wet.getNumSamples(), line + edge);
        while (i < end && std::abs (wet.getSample (c, i)) >= 1.0e-6f)
            ++i;
        while (i < end && std::abs (wet.getSample (c, i)) < 1.0e-6f)
            ++i;
        const bool returned = i < end && i > line - edge;
        found += returned ? 1 : 0;
        worst = std::max (worst, returned ? std::abs (i - line) : edge);
    }
    v.expect (found > 0 && worst <= kGridTolerance,
              "channel " + juce::String (c) + ": the sound returns within " + juce::String (worst)
                  + " samples of the lines (" + juce::String (found) + " mutes)");
}

bool finite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

// Whether this build mutes with the SHAPE stage; until it does, every step plays at the gain.
bool shapeBuilt()
{
    juce::AudioBuffer<float> probeIn;
    const auto probeOut = hosting::libraryRender (hosting::oddStepsMutedBank(), 120.0, probeIn);
    const int probeStep = juce::roundToInt (48000.0 * 60.0 / 120.0 / 4.0);
    const bool built = hosting::differs (probeOut, probeIn, probeStep, 2 * probeStep);
    if (! built)
        std::printf ("  the SHAPE stage is not built yet: mutes not checked\n");
    return built;
}

// The host's sixteenth lines, line k at lines[k], read from GRID; they must be those of `bpm` quarter
// notes a minute at `rate` to a sample, or the session is not the one the test asked for.
std::optional<std::vector<int64_t>> readGrid (Verdicts& v, const juce::File& file, double bpm, double rate)
{
    juce::StringArray text;
    text.addLines (file.loadFileAsString());
    text.removeEmptyStrings();
    std::vector<int64_t> lines;
    for (const auto& line : text)
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        if (fields.size() != 2 || fields[0].getLargeIntValue() != (int64_t) lines.size())
        {
            v.expect (false, "grid line \"" + line + "\" in " + file.getFullPathName());
            return std::nullopt;
        }
        lines.push_back (fields[1].getLargeIntValue());
    }
    const double step = rate * 60.0 / bpm / 4.0;
    double worst = lines.empty() ? 1.0e9 : 0.0;
    for (size_t k = 0; k < lines.size(); ++k)
        worst = std::max (worst, std::abs ((double) lines[k] - (double) k * step));
    v.expect (worst <= 1.0, juce::String ((int) lines.size()) + " sixteenth lines of the host, each within "
                                + juce::String (worst, 1) + " samples of " + juce::String (bpm, 1) + " BPM's");
    if (worst > 1.0)
        return std::nullopt;
    return lines;
}

// The host's sixteenths in the timeline's [from, to), placed from sample `at` of a file whose sample `at`
// is the timeline's `from`: those that lie wholly in it, and with `cut` also the parts of those its ends cut.
void addSteps (std::vector<Sixteenth>& steps, const std::vector<int64_t>& lines, int64_t from, int64_t to, int at,
               bool cut)
{
    for (size_t k = 0; k + 1 < lines.size(); ++k)
    {
        const auto a = std::max (lines[k], from), b = std::min (lines[k + 1], to);
        if (a < b && (cut || (a == lines[k] && b == lines[k + 1])))
            steps.push_back ({ at + (int) (a - from), at + (int) (b - from), (int64_t) k });
    }
}

// Where pass `pass` of a loop [loopStart, loopStart + length) lies in one channel of a recording, found
// from its content: the timeline noise the plug-in passed in its played steps. A real-time recording may
// begin a period or so early or late (Ardour aligns it by the capture latencies it has worked out when it
// starts); what the plug-in did at each timeline sample is told by the content, not by that.
struct PassPlace
{
    int offset = 0;             // [samples] where the pass begins in the recording, past pass * length
    double correlation = 0.0;   // of the recording's sound with the timeline's noise at that place
};

PassPlace findPass (const juce::AudioBuffer<float>& rec, int c, int pass, int64_t loopStart, int length,
                    const std::vector<Sixteenth>& steps)
{
    constexpr int kSearch = 4096;  // [samples] four of Ardour's periods either way
    constexpr int kWindow = 512;   // [samples] from the middle of each step of the loop
    struct Window
    {
        int from = 0;  // [samples] into the pass
        std::array<double, kWindow> noise {};
        double power = 0.0;
    };
    std::vector<Window> windows;
    for (const auto& s : steps)
        if (s.to - s.from >= kWindow)
        {
            auto& w = windows.emplace_back();
            w.from = (s.from + s.to) / 2 - kWindow / 2;
            for (int i = 0; i < kWindow; ++i)
            {
                w.noise[(size_t) i] = timelineNoise (loopStart + w.from + i, c);
                w.power += w.noise[(size_t) i] * w.noise[(size_t) i];
            }
        }

    const auto* r = rec.getReadPointer (c);
    PassPlace best { 0, -2.0 };
    for (int offset = -kSearch; offset <= kSearch; ++offset)
    {
        double rx = 0.0, rr = 0.0, xx = 0.0;
        for (const auto& w : windows)
        {
            const int at = pass * length + offset + w.from;
            if (at < 0 || at + kWindow > rec.getNumSamples())
                continue;
            double wrx = 0.0, wrr = 0.0;
            for (int i = 0; i < kWindow; ++i)
            {
                wrx += r[at + i] * w.noise[(size_t) i];
                wrr += (double) r[at + i] * r[at + i];
            }
            // Muted windows tell nothing either way.
            if (wrr > 0.0)
            {
                rx += wrx;
                rr += wrr;
                xx += w.power;
            }
        }
        const double correlation = rr > 0.0 ? rx / std::sqrt (rr * xx) : -1.0;
        if (correlation > best.correlation)
            best = { offset, correlation };
    }
    return best;
}

// The input is Timeline Noise, whose every sample is known: the dry signal is computed, not exported, so
// that each case costs Ardour one export and the plug-in is never switched off under a running session.
int check (const juce::File& wetFile, const juce::File& gridFile, double bpm, int samples, int start)
{
    double wetRate = 0.0;
    juce::String error;
    auto wet = readWav (wetFile, wetRate, error);
    if (wet == nullptr)
        return fail (error);

    Verdicts v;
    v.expect (wetRate > 0.0, "sample rate " + juce::String (wetRate));
    v.expect (wet->getNumChannels() == 2, "two channels");
    v.expect (wet->getNumSamples() == samples, "length " + juce::String (wet->getNumSamples())
                                                   + " samples, expected " + juce::String (samples));
    const auto lines = readGrid (v, gridFile, bpm, wetRate);
    if (v.failures > 0 || ! lines)
        return 1;
    v.expect (finite (*wet), "every sample finite");

    juce::AudioBuffer<float> dry (2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            dry.setSample (c, i, timelineNoise (start + i, c));

    std::vector<Sixteenth> steps;
    addSteps (steps, *lines, start, start + samples, 0, false);
    const bool built = shapeBuilt();
    std::printf ("  %d of the host's sixteenths (%.1f BPM), from sample %d of the timeline\n", (int) steps.size(),
                 bpm, start);

    // The export holds the timeline from `start`, each channel its own: told by its content.
    for (int c = 0; c < 2; ++c)
    {
        const auto place = findPass (*wet, c, 0, start, samples, steps);
        v.expect (place.offset == 0 && place.correlation > 0.9,
                  "channel " + juce::String (c) + ": the played steps are the input from sample " + juce::String (start)
                      + " (best match " + juce::String (place.offset) + " samples off, correlation "
                      + juce::String (place.correlation, 3) + ")");
    }

    for (int c = 0; c < 2; ++c)
    {
        const double dryLevel = rms (dry, c, 0, samples);
        const double wetLevel = rms (*wet, c, 0, samples);
        v.expect (dB (wetLevel) > -40.0, "channel " + juce::String (c) + ": export not silent ("
                                             + juce::String (dB (wetLevel), 1) + " dBFS)");
        judge (v, *wet, c, steps, dryLevel * std::pow (10.0, kOutGainDb / 20.0), dryLevel, built);
    }
    return v.failures == 0 ? 0 : 1;
}

// A recording of the plug-in's output while the host played the loop [loopStart, loopEnd) of its
// timeline over and over, from the loop's start: each pass must play the grid of the timeline again.
int loopCheck (const juce::File& leftFile, const juce::File& rightFile, const juce::File& gridFile, double bpm,
               int loopStart, int loopEnd)
{
    double rate = 0.0, rightRate = 0.0;
    juce::String error;
    auto left = readWav (leftFile, rate, error);
    if (left == nullptr)
        return fail (error);
    auto right = readWav (rightFile, rightRate, error);
    if (right == nullptr)
        return fail (error);

    Verdicts v;
    const int length = loopEnd - loopStart;
    v.expect (rate == rightRate && rate > 0.0, "sample rate " + juce::String (rate));
    v.expect (length > 0, "a loop of " + juce::String (length) + " samples");
    const auto lines = readGrid (v, gridFile, bpm, rate);
    if (v.failures > 0 || ! lines)
        return 1;
    const int samples = std::min (left->getNumSamples(), right->getNumSamples());
    juce::AudioBuffer<float> rec (2, samples);
    rec.copyFrom (0, 0, *left, 0, 0, samples);
    rec.copyFrom (1, 0, *right, 0, 0, samples);
    v.expect (finite (rec), "every sample finite");

    // Each pass of each channel, placed by its content; judged are the passes whole in both channels.
    std::vector<Sixteenth> loopSteps;
    addSteps (loopSteps, *lines, loopStart, loopEnd, 0, true);
    if (loopSteps.empty())
        return fail ("no sixteenth of the host's grid in the loop");
    std::vector<std::array<int, 2>> passes;  // where each whole pass begins in each channel
    for (int pass = 0; pass * length < samples; ++pass)
    {
        std::array<PassPlace, 2> place;
        std::array<int, 2> at {};
        bool whole = true;
        for (size_t c = 0; c < 2; ++c)
        {
            place[c] = findPass (rec, (int) c, pass, loopStart, length, loopSteps);
            at[c] = pass * length + place[c].offset;
            whole = whole && at[c] >= 0 && at[c] + length <= samples;
        }
        if (! whole)
            continue;
        passes.push_back (at);
        for (size_t c = 0; c < 2; ++c)
            v.expect (place[c].correlation > 0.9,
                      "pass " + juce::String (pass + 1) + ", channel " + juce::String ((int) c) + ": from sample "
                          + juce::String (at[c]) + " (" + juce::String (place[c].offset) + " from its place in time), "
                          + "the timeline's noise (correlation " + juce::String (place[c].correlation, 3) + ")");
    }
    v.expect (passes.size() >= 3, juce::String ((int) passes.size()) + " whole passes of the loop in "
                                      + juce::String (samples) + " samples");
    if (v.failures > 0)
        return 1;

    // The passes as the timeline played them, one after the other.
    juce::AudioBuffer<float> wet (2, (int) passes.size() * length);
    std::vector<Sixteenth> steps;
    for (size_t p = 0; p < passes.size(); ++p)
    {
        for (size_t c = 0; c < 2; ++c)
            wet.copyFrom ((int) c, (int) p * length, rec, (int) c, passes[p][c], length);
        addSteps (steps, *lines, loopStart, loopEnd, (int) p * length, true);
    }
    const bool built = shapeBuilt();
    std::printf ("  %d passes of the host's sixteenths %d to %d (%.1f BPM), looping from sample %d to %d\n",
                 (int) passes.size(), (int) loopSteps.front().index, (int) loopSteps.back().index, bpm, loopStart,
                 loopEnd);

    for (int c = 0; c < 2; ++c)
    {
        const double level = rms (wet, c, 0, wet.getNumSamples());
        v.expect (dB (level) > -40.0, "channel " + juce::String (c) + ": recording not silent ("
                                          + juce::String (dB (level), 1) + " dBFS)");
        judge (v, wet, c, steps, 0.0, 1.0, built);
    }
    return v.failures == 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto here = juce::File::getCurrentWorkingDirectory();
    if (args.size() >= 3 && args[0] == "preset")
        return writePreset (args[1], here.getChildFile (args[2]),
                            juce::StringArray (args.begin() + 3, args.size() - 3));
    if (args.size() >= 2 && args[0] == "lv2state")
        return writeLv2State (here.getChildFile (args[1]), juce::StringArray (args.begin() + 2, args.size() - 2));
    if (args.size() == 7 && args[0] == "loopcheck")
        return loopCheck (here.getChildFile (args[1]), here.getChildFile (args[2]), here.getChildFile (args[3]),
                          args[4].getDoubleValue(), args[5].getIntValue(), args[6].getIntValue());
    if (args.size() == 6 && args[0] == "check")
        return check (here.getChildFile (args[1]), here.getChildFile (args[2]), args[3].getDoubleValue(),
                      args[4].getIntValue(), args[5].getIntValue());

    std::fprintf (stderr, "usage: frayloom_host_kit preset CLASS_ID OUT.vstpreset [ID=VALUE ...]\n"
                          "       frayloom_host_kit lv2state STATE.ttl [ID=VALUE ...]\n"
                          "       frayloom_host_kit check WET.wav GRID BPM SAMPLES START\n"
                          "       frayloom_host_kit loopcheck LEFT.wav RIGHT.wav GRID BPM LOOP_START LOOP_END\n");
    return 2;
}
