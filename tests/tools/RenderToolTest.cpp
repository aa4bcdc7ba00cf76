// The render tool as its users meet it: every bad option named with a non-zero exit, and a built-in
// drum loop that is clean test material (headroom, and hits that decay instead of being cut off).

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <memory>

namespace
{

struct Run
{
    int exitCode = -1;
    juce::String output;  // stdout and stderr
};

Run render (juce::StringArray args)
{
    args.insert (0, FRAYLOOM_RENDER_TOOL);
    juce::ChildProcess process;
    Run r;
    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    r.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

// Both channels of a WAV file the tool wrote; empty when it cannot be read.
juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio (2, n);
    reader->read (&audio, 0, n, 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
        return false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

} // namespace

TEST (RenderTool, BadOptionsAreNamedAndFail)
{
    const auto scratch = juce::File::createTempFile ("render.wav");
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* named;  // what the message must name
    };
    const Case cases[] = {
        { { "--tempo", "abc" }, 2, "--tempo" },
        { { "--tempo", "120x" }, 2, "--tempo" },
        { { "--tempo", "nan" }, 2, "--tempo" },
        { { "--tempo", "5" }, 2, "--tempo" },
        { { "--tempo", "1e9" }, 2, "--tempo" },
        { { "--block", "0" }, 2, "--block" },
        { { "--block", "2.5" }, 2, "--block" },
        { { "--block", "70000" }, 2, "--block" },
        { { "--rate", "100" }, 2, "--rate" },
        { { "--bars", "0" }, 2, "--bars" },
        { { "--bars", "" }, 2, "--bars" },
        { { "--bars" }, 2, "--bars" },
        { { "--frobnicate" }, 2, "--frobnicate" },
        { { "--in", "x.wav", "--rate", "44100" }, 2, "--rate" },
        { { "--in", "x.wav", "--bars", "8" }, 2, "--bars" },
        { { "--slice-pattern", "0" }, 2, "--slice-pattern" },
        { { "--slice-pattern", "17" }, 2, "--slice-pattern" },
        { { "--slice-pattern", "2.5" }, 2, "--slice-pattern" },
        { { "--slice-pattern" }, 2, "--slice-pattern" },
        { { "--paint-pattern", "x" }, 2, "--paint-pattern" },
        { { "--paint-pattern", "-1" }, 2, "--paint-pattern" },
        { { "--paint-pattern", "" }, 2, "--paint-pattern" },
        { { "--preset", "No Such Preset" }, 1, "No Such Preset" },
        { { "--in", "/nonexistent/loop.wav" }, 1, "/nonexistent/loop.wav" },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "--out", scratch.getFullPathName() });
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto r = render (args);
        EXPECT_EQ (r.exitCode, c.exitCode);
        EXPECT_TRUE (r.output.contains (c.named)) << r.output;
        EXPECT_FALSE (r.output.contains ("real-time factor")) << r.output;
    }
    scratch.deleteFile();
}

// "Init" passes its input through untouched, so its render is the drum loop itself. At 20 BPM the
// first kick sounds alone from 0.1 s to the hat at 1.5 s: a decaying low sine whose curvature (second
// difference) shrinks once its pitch has settled. Cut off while still sounding, even at a zero
// crossing, it would leave a kink far beyond that.
TEST (RenderTool, DrumLoopPeaksAtMinusThreeAndEveryHitDecays)
{
    const auto wavFile = juce::File::createTempFile ("drums.wav");
    const auto r = render ({ "--preset", "Init", "--tempo", "20", "--bars", "1", "--out", wavFile.getFullPathName() });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    double fs = 0.0;
    const auto audio = readWav (wavFile, &fs);
    wavFile.deleteFile();
    const int n = audio.getNumSamples();
    ASSERT_GT (n, 0);

    EXPECT_NEAR (juce::Decibels::gainToDecibels (audio.getMagnitude (0, n)), -3.0, 0.1);

    const float* x = audio.getReadPointer (0);
    auto curvature = [&] (double from, double to)
    {
        float m = 0.0f;
        for (int i = (int) (from * fs); i < (int) (to * fs); ++i)
            m = std::max (m, std::abs (x[i] - 2.0f * x[i - 1] + x[i - 2]));
        return m;
    };
    EXPECT_LE (curvature (0.25, 1.45), curvature (0.10, 0.20));

    // The loop ends after every hit has died away: the last 100 ms are silent, the last sample is 0.
    EXPECT_LT (audio.getMagnitude (0, n - (int) (0.1 * fs), (int) (0.1 * fs)), 1e-4f);
    EXPECT_EQ (x[n - 1], 0.0f);
}

// "First Steps" fills SLICE patterns 1 to 8 and PAINT patterns 1-4 and 6-8: SLICE 9 and PAINT 5 and 9 are
// empty and pass the drum loop through as "Init" does. So each option must reach its own machine: an
// empty pair sounds dry, SLICE 5 alone changes the sound, and PAINT 5 and 9 beside it sound the same.
TEST (RenderTool, PatternOptionsChooseEachMachinesPattern)
{
    auto play = [] (juce::StringArray args)
    {
        const auto wavFile = juce::File::createTempFile ("patterns.wav");
        args.addArray ({ "--bars", "2", "--out", wavFile.getFullPathName() });
        const auto r = render (args);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        auto audio = readWav (wavFile);
        wavFile.deleteFile();
        return audio;
    };
    const auto dry = play ({ "--preset", "Init" });
    const auto emptyPair = play ({ "--preset", "First Steps", "--slice-pattern", "9", "--paint-pattern", "5" });
    const auto slice5 = play ({ "--preset", "First Steps", "--slice-pattern", "5", "--paint-pattern", "5" });
    const auto slice5paint9 = play ({ "--preset", "First Steps", "--slice-pattern", "5", "--paint-pattern", "9" });
    const auto paint1 = play ({ "--preset", "First Steps", "--slice-pattern", "9", "--paint-pattern", "1" });

    ASSERT_GT (dry.getNumSamples(), 0);
    EXPECT_TRUE (sameAudio (emptyPair, dry));
    EXPECT_FALSE (sameAudio (slice5, dry));
    EXPECT_TRUE (sameAudio (slice5paint9, slice5));
    EXPECT_FALSE (sameAudio (paint1, dry));
    EXPECT_FALSE (sameAudio (paint1, slice5));
}
