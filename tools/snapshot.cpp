// Renders the editor to a PNG as a user sees it while a preset plays: the processor comes from the
// plug-in's entry point, plays a few seconds of a drum loop at 120 BPM (so the playing steps, live
// values and input peaks are real), then its editor is drawn with a cell or block selected.
// Needs an X display (run under xvfb-run).
//
//   snapshot --preset NAME [--page slice|paint] [--scale 1.0] [--seconds 3] --out file.png

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <cmath>
#include <cstdio>

// Turns command-line options into one PNG of the editor, through a single straight run in main.
// The processor is made and its preset loaded, then blocks from drum are pushed through it while
// PlayHead reports the matching position. Only after playback is the editor created, given a
// selection by selectSomething and drawn into an image. PlayHead.sample is the one clock: it
// drives the drum signal, the reported transport and the end of the loop. Each failure leaves main
// through fail with exit code 2.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    struct Options
    {
        juce::String preset { "Init" };
        int page = 0;
        float scale = 1.0f;
        double seconds = 3.0;
        juce::File out;
    };

    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "snapshot: %s\n", message.toRawUTF8());
        return 2;
    }

    // Works out the position afresh on each request from sample, which main moves on between
    // blocks.
    struct PlayHead : juce::AudioPlayHead
    {
        juce::int64 sample = 0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setTimeInSamples (sample);
            // 120 BPM is two quarter notes a second, so sample 24000 gives 0.5 s and position 1.0.
            info.setPpqPosition ((double) sample / 48000.0 * 2.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    // One sample of a plain loop at 120 BPM: a kick on every beat, a noise hat on every eighth.
    float drum (juce::int64 n, juce::Random& noise)
    {
        const double t = (double) (n % 24000) / 48000.0;          // within the beat [s]
        const double h = (double) (n % 12000) / 48000.0;          // within the eighth [s]
        // The sine's phase is the integral of a falling pitch, 50 + 60 exp(-30 t) Hz, so each kick
        // starts at 110 Hz and settles towards 50 Hz without a phase jump inside the beat.
        const double kick = std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 * t + 60.0 * (1.0 - std::exp (-t * 30.0)) / 30.0))
                            * std::exp (-t * 9.0);
        const double hat = (noise.nextFloat() * 2.0 - 1.0) * std::exp (-h * 60.0) * 0.25;
        // The kick stays within 0.5 and the hat within 0.25, so the sum cannot exceed 0.75.
        return (float) (0.5 * kick + hat);
    }

    // Selects something to show in the inspector: the first SLICE cell, or the first PAINT block.
    void selectSomething (nib::ui::Ui& ui, const nib::Bank& bank)
    {
        // The clamp keeps the index within 0 to 15 whatever ui.pattern holds.
        const auto& slice = bank.slice[(size_t) juce::jlimit (0, 15, ui.pattern[0])];
        for (int t = 0; t < nib::kNumTracks; ++t)
            for (int s = 0; s < slice.steps; ++s)
                if (slice.cell[(size_t) t][(size_t) s].type != 0 && slice.cell[(size_t) t][(size_t) s].type != nib::kTie)
                {
                    ui.selTrack = t;
                    ui.selStep = s;
                    // break leaves only the step loop; this ends the track loop too, so a later
                    // track cannot replace the selection.
                    t = nib::kNumTracks;
                    break;
                }

        const auto& paint = bank.paint[(size_t) juce::jlimit (0, 15, ui.pattern[1])];
        for (int i = 0; i < nib::kNumLanes; ++i)
            if (const auto on = paint.lane[(size_t) i].on; on != 0)
            {
                ui.selLane = i;
                int s = 0;
                // Finds the lowest set bit: 0b1000 gives step 3. The loop ends because on is known
                // to be nonzero here.
                while (((on >> s) & 1u) == 0)
                    ++s;
                ui.selBlock = s;
                break;
            }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Moves i past the value it returns, so the option loop doesn't read it as an option. When
        // nothing follows, it returns an empty string.
        const auto value = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--preset")
            o.preset = value();
        else if (arg == "--page")
        {
            const auto p = value();
            if (p != "slice" && p != "paint")
                return fail ("--page takes slice or paint");
            o.page = p == "paint" ? 1 : 0;
        }
        else if (arg == "--scale")
        {
            const auto s = value();
            o.scale = s.getFloatValue();
            // getFloatValue stops at the first character it cannot parse, so "1.5x" would pass as
            // 1.5 without the character check.
            if (! s.containsOnly ("0123456789.") || o.scale < 0.5f || o.scale > 2.0f)
                return fail ("--scale takes a number from 0.5 to 2");
        }
        else if (arg == "--seconds")
        {
            const auto s = value();
            o.seconds = s.getDoubleValue();
            if (! s.containsOnly ("0123456789.") || o.seconds < 0.0 || o.seconds > 60.0)
                return fail ("--seconds takes a number from 0 to 60");
        }
        else if (arg == "--out")
            o.out = juce::File::getCurrentWorkingDirectory().getChildFile (value());
        else
            return fail ("unknown option " + arg);
    }
    if (o.out == juce::File())
        return fail ("--out is required");

    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto* processor = dynamic_cast<nib::Processor*> (plugin.get());
    if (processor == nullptr)
        return fail ("the entry point made no Frayloom processor");

    auto& pm = processor->presetManager;
    int index = -1;
    // There is no early exit, so the last of several presets with the same name wins.
    for (int i = 0; i < (int) pm.presets.size(); ++i)
        if (pm.presets[(size_t) i].name == o.preset)
            index = i;
    if (index < 0 || ! pm.load (index))
        return fail ("no preset named \"" + o.preset + "\" (render --list names them)");

    PlayHead playHead;
    processor->setPlayHead (&playHead);
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The fixed seed gives every run the same hat noise.
    juce::Random noise (7);
    const auto total = (juce::int64) (o.seconds * 48000.0);
    // Whole blocks only: 3 s is 144000 samples, which takes 282 blocks and ends at 144384. With 0
    // seconds nothing is played.
    while (playHead.sample < total)
    {
        // Both channels are refilled for each block because processBlock works in place and leaves
        // its output in the buffer.
        for (int i = 0; i < 512; ++i)
        {
            const float x = drum (playHead.sample + i, noise);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        processor->processBlock (buffer, midi);
        // Advanced after processBlock, so during the call the play head reports the block's first
        // sample.
        playHead.sample += 512;
    }

    processor->uiScale = o.scale;
    processor->uiPage = o.page;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* ours = dynamic_cast<nib::Editor*> (editor.get());
    if (ours == nullptr)
        return fail ("the processor made no Frayloom editor");

    // Refreshed once before selectSomething reads ui.pattern, and again after it has written the
    // selection.
    ours->content.refresh();
    selectSomething (ours->content.ui, processor->store.bank);
    ours->content.refresh();

    const auto image = ours->createComponentSnapshot (ours->getLocalBounds());
    o.out.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old image has to go first.
    o.out.deleteFile();
    juce::FileOutputStream stream (o.out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        return fail ("cannot write " + o.out.getFullPathName());

    std::printf ("wrote %s (%d x %d)\n", o.out.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    // The editor must be destroyed before its processor.
    editor.reset();
    // playHead is declared after plugin and so is destroyed first; clearing the pointer keeps the
    // processor from holding a dangling one.
    processor->setPlayHead (nullptr);
    return 0;
}
