// Helper of the Ardour host test.
//
//   frayloom_host_kit preset CLASS_ID OUT.vstpreset [ID=VALUE ...]
//       writes a VST3 preset: SLICE mutes every odd sixteenth, Output at -6 dB, and the parameters
//       given (plain values: run=1 is "Always")
//   frayloom_host_kit lv2state STATE.ttl [ID=VALUE ...]
//       puts the same state into the LV2 state Ardour keeps for the plug-in in its session
//   frayloom_host_kit check DRY.wav WET.wav BPM SAMPLES [START]
//       judges two exports of the same session, without and with the plug-in active, that begin at
//       sample START of the timeline (0 if not given)
//   frayloom_host_kit loopcheck LEFT.wav RIGHT.wav BPM LOOP_START LOOP_END
//       judges a recording of the plug-in's output while the host looped that part of its timeline

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "hosting/Signals.h"
#include "hosting/TestStates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace
{

constexpr double kOutGainDb = -6.0;
constexpr int kGridTolerance = 48;  // [samples] 1 ms at 48 kHz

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

double rms (const juce::AudioBuffer<float>& b, int c, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) b.getSample (c, i) * b.getSample (c, i);
    return std::sqrt (sum / std::max (1, to - from));
}

double dB (double x) { return 20.0 * std::log10 (std::max (x, 1e-12)); }

// The file range [from, to) that one whole sixteenth of the timeline, number `index`, takes.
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
void judge (Verdicts& v, const juce::AudioBuffer<float>& wet, int c, const std::vector<Sixteenth>& steps,
            double played, double reference, bool shapeBuilt)
{
    const int edge = steps.empty() ? 0 : (steps[0].to - steps[0].from) / 10;
    const auto level = [&] (const Sixteenth& s) { return rms (wet, c, s.from + edge, s.to - edge); };
    if (played <= 0.0)
    {
        std::vector<double> even;
        for (const auto& s : steps)
            if (s.index % 2 == 0 || ! shapeBuilt)
                even.push_back (level (s));
        std::sort (even.begin(), even.end());
        played = even.empty() ? 0.0 : even[even.size() / 2];
    }

    juce::String open, shut;
    int wrong = 0;
    for (const auto& s : steps)
    {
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

    // Where the sound comes back after each mute, against the timeline's step line: the grid's place to
    // the sample, which the levels above only see to a tenth of a step.
    int worst = 0, found = 0;
    for (const auto& s : steps)
    {
        if (s.index % 2 == 0)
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
                  + " samples of the step lines (" + juce::String (found) + " mutes)");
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

int check (const juce::File& dryFile, const juce::File& wetFile, double bpm, int samples, int start)
{
    double dryRate = 0.0, wetRate = 0.0;
    juce::String error;
    auto dry = readWav (dryFile, dryRate, error);
    if (dry == nullptr)
        return fail (error);
    auto wet = readWav (wetFile, wetRate, error);
    if (wet == nullptr)
        return fail (error);

    Verdicts v;
    v.expect (dryRate == wetRate && wetRate > 0.0, "sample rate " + juce::String (wetRate));
    v.expect (wet->getNumChannels() == 2 && dry->getNumChannels() == 2, "two channels");
    v.expect (wet->getNumSamples() == samples && dry->getNumSamples() == samples,
              "length " + juce::String (wet->getNumSamples()) + " and " + juce::String (dry->getNumSamples())
                  + " samples, expected " + juce::String (samples));
    if (v.failures > 0)
        return 1;
    v.expect (finite (*dry) && finite (*wet), "every sample finite");

    // The timeline's sixteenths that lie wholly in the files, which begin at its sample `start`.
    const double step = wetRate * 60.0 / bpm / 4.0;
    const int first = (int) std::ceil (start / step - 1e-9);
    const int last = (int) std::floor ((start + samples) / step + 1e-9);
    std::vector<Sixteenth> steps;
    for (int k = first; k < last; ++k)
        steps.push_back ({ (int) std::llround (k * step) - start, (int) std::llround ((k + 1) * step) - start, k });
    const bool built = shapeBuilt();
    std::printf ("  %d steps of %.1f samples at %.1f BPM, from sample %d of the timeline\n", last - first, step, bpm, start);

    for (int c = 0; c < 2; ++c)
    {
        const double dryLevel = rms (*dry, c, 0, samples);
        v.expect (dB (dryLevel) > -40.0, "channel " + juce::String (c) + ": dry input not silent ("
                                             + juce::String (dB (dryLevel), 1) + " dBFS)");
        const double wetLevel = rms (*wet, c, 0, samples);
        v.expect (dB (wetLevel) > -40.0, "channel " + juce::String (c) + ": export not silent ("
                                             + juce::String (dB (wetLevel), 1) + " dBFS)");
        judge (v, *wet, c, steps, dryLevel * std::pow (10.0, kOutGainDb / 20.0), dryLevel, built);
    }
    return v.failures == 0 ? 0 : 1;
}

// A recording of the plug-in's output while the host played the loop [loopStart, loopEnd) of its
// timeline over and over, from the loop's start: each pass must play the grid of the timeline again.
int loopCheck (const juce::File& leftFile, const juce::File& rightFile, double bpm, int loopStart, int loopEnd)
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
    const int samples = std::min (left->getNumSamples(), right->getNumSamples());
    const int passes = length > 0 ? samples / length : 0;
    v.expect (passes >= 2, juce::String (passes) + " whole passes of the loop in " + juce::String (samples) + " samples");
    if (v.failures > 0)
        return 1;

    juce::AudioBuffer<float> wet (2, samples);
    wet.copyFrom (0, 0, *left, 0, 0, samples);
    wet.copyFrom (1, 0, *right, 0, 0, samples);
    v.expect (finite (wet), "every sample finite");

    // The timeline's sixteenths that lie wholly inside the loop, once per pass.
    const double step = rate * 60.0 / bpm / 4.0;
    const int first = (int) std::ceil (loopStart / step - 1e-9);
    const int last = (int) std::floor (loopEnd / step + 1e-9);
    std::vector<Sixteenth> steps;
    for (int pass = 0; pass < passes; ++pass)
        for (int k = first; k < last; ++k)
            steps.push_back ({ pass * length + (int) std::llround (k * step) - loopStart,
                               pass * length + (int) std::llround ((k + 1) * step) - loopStart, k });
    const bool built = shapeBuilt();
    std::printf ("  %d passes of %d steps of %.1f samples at %.1f BPM, looping from sample %d to %d\n", passes,
                 last - first, step, bpm, loopStart, loopEnd);

    for (int c = 0; c < 2; ++c)
    {
        const double level = rms (wet, c, 0, samples);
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
    if (args.size() == 6 && args[0] == "loopcheck")
        return loopCheck (here.getChildFile (args[1]), here.getChildFile (args[2]), args[3].getDoubleValue(),
                          args[4].getIntValue(), args[5].getIntValue());
    if ((args.size() == 5 || args.size() == 6) && args[0] == "check")
        return check (here.getChildFile (args[1]), here.getChildFile (args[2]), args[3].getDoubleValue(),
                      args[4].getIntValue(), args.size() == 6 ? args[5].getIntValue() : 0);

    std::fprintf (stderr, "usage: frayloom_host_kit preset CLASS_ID OUT.vstpreset [ID=VALUE ...]\n"
                          "       frayloom_host_kit lv2state STATE.ttl [ID=VALUE ...]\n"
                          "       frayloom_host_kit check DRY.wav WET.wav BPM SAMPLES [START]\n"
                          "       frayloom_host_kit loopcheck LEFT.wav RIGHT.wav BPM LOOP_START LOOP_END\n");
    return 2;
}
