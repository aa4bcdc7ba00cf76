/*
 * Exercises the processor as a host would: it asks for its answers, negotiates buses, prepares it,
 * hands it audio and MIDI blocks and reads back what they left. Atomics carry work between
 * threads: processBlock parks program changes and macro values for housekeeping, and the editor
 * leaves pattern requests for the next block, with -1 as the empty mark. The events a block
 * accepted stay readable afterwards, which is how the MIDI tests see filtering, clamping and the
 * size limit. prepareToPlay comes before audio except where an unprepared block is the case under
 * test.
 */
#include <gtest/gtest.h>

#include "kit/AllocTrap.h"
#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"

using plugintest::FixedPlayHead;
using plugintest::ProcessorFixture;
using Set = juce::AudioChannelSet;
using PositionInfo = juce::AudioPlayHead::PositionInfo;

namespace
{
    juce::AudioProcessor::BusesLayout layout (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    // Takes pairs of sample position and message. The buffer sorts by position and keeps insertion
    // order among equals, so a test controls which message the processor sees last.
    juce::MidiBuffer midiOf (std::initializer_list<std::pair<int, juce::MidiMessage>> list)
    {
        juce::MidiBuffer b;
        for (auto& [pos, m] : list)
            b.addEvent (m, pos);
        return b;
    }
}

class ProcessorTest : public ::testing::Test, public ProcessorFixture {};

TEST_F (ProcessorTest, HostFacingAnswers)
{
    EXPECT_EQ (p().getName(), "Frayloom Pro");
    EXPECT_DOUBLE_EQ (p().getTailLengthSeconds(), 12.0);
    EXPECT_TRUE (p().acceptsMidi());
    EXPECT_FALSE (p().producesMidi());
    EXPECT_FALSE (p().isMidiEffect());
    EXPECT_TRUE (p().hasEditor());
    EXPECT_EQ (p().getNumPrograms(), 1);
    EXPECT_EQ (p().getProgramName (3), "Default");
    // The host's program selection is ignored, since there is a single program. Presets are chosen
    // by MIDI program changes instead, through pendingProgram.
    p().setCurrentProgram (3);
    EXPECT_EQ (p().getCurrentProgram(), 0);
    EXPECT_EQ (p().getParameters().size(), nib::kNumParameters);
    EXPECT_EQ (p().getTotalNumInputChannels(), 2);
    EXPECT_EQ (p().getTotalNumOutputChannels(), 2);
}

TEST_F (ProcessorTest, BusLayouts)
{
    EXPECT_TRUE (p().checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p().checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (p().checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    // Mono may widen to stereo, but stereo is not folded down to mono, and an input bus is
    // required.
    EXPECT_FALSE (p().checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p().checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    EXPECT_FALSE (p().checkBusesLayoutSupported (layout (Set::createLCR(), Set::stereo())));
}

TEST_F (ProcessorTest, FreshProcessorState)
{
    EXPECT_EQ (p().presetManager.getCurrentName(), "Init");
    EXPECT_EQ (p().presetManager.getCurrentCategory(), "Start");
    EXPECT_FALSE (p().presetManager.isDirty());
    EXPECT_EQ (p().learnMacro.load(), -1);
    // The -1 marks mean that no controller is assigned and no value is parked. Zero could not
    // serve, as it is both a valid controller number and a valid macro value.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (p().macroCc[k].load(), -1);
        EXPECT_EQ (p().pendingMacro[k].load(), -1.0f);
        EXPECT_NE (p().macroParam[(size_t) k], nullptr);
    }
    // Room for a full block of events is reserved up front, so that filling the list on the audio
    // thread does not allocate.
    EXPECT_GE (p().events.capacity(), (size_t) nib::Processor::kMaxEvents);
}

TEST_F (ProcessorTest, PrepareSizesTheMonoScratch)
{
    p().prepareToPlay (48000.0, 8);
    // The scratch follows the block size but does not go below 16: a size of 8 gives 16, and 1024
    // gives 1024.
    EXPECT_EQ (p().monoScratch.size(), 16u);
    p().prepareToPlay (44100.0, 1024);
    EXPECT_EQ (p().monoScratch.size(), 1024u);
    EXPECT_EQ (p().getLatencySamples(), 0);
}

TEST (Transport, ReadFromThePlayHead)
{
    // Sets one field and leaves the others absent, so each check sees only the rule for that
    // field.
    auto withBpm = [] (double bpm) { PositionInfo i; i.setBpm (bpm); return nib::transportFrom (i); };
    // The tempo range excludes both ends, 1 and 2000. A rejected tempo clears the flag and leaves
    // 120 as the value, so code that reads bpm without looking at hasBpm still gets a usable
    // number.
    EXPECT_FALSE (withBpm (2000.0).hasBpm);
    EXPECT_TRUE (withBpm (1999.9).hasBpm);
    EXPECT_DOUBLE_EQ (withBpm (1999.9).bpm, 1999.9);
    EXPECT_FALSE (withBpm (1.0).hasBpm);
    EXPECT_FALSE (withBpm (std::numeric_limits<double>::quiet_NaN()).hasBpm);
    EXPECT_DOUBLE_EQ (withBpm (2000.0).bpm, 120.0);

    // The bar length is counted in quarter notes, numerator * 4 / denominator: 7/8 gives 28 / 8 =
    // 3.5, and 6/8 gives 3. A numerator of zero falls back to 4.
    auto withSig = [] (int num, int den) { PositionInfo i; i.setTimeSignature (juce::AudioPlayHead::TimeSignature { num, den }); return nib::transportFrom (i).beatsPerBar; };
    EXPECT_DOUBLE_EQ (withSig (7, 8), 3.5);
    EXPECT_DOUBLE_EQ (withSig (3, 4), 3.0);
    EXPECT_DOUBLE_EQ (withSig (6, 8), 3.0);
    EXPECT_DOUBLE_EQ (withSig (0, 4), 4.0);

    auto withPpq = [] (double ppq) { PositionInfo i; i.setPpqPosition (ppq); return nib::transportFrom (i); };
    // A negative position is valid, as hosts report one during pre-roll. Only values that are too
    // large or not finite are refused.
    EXPECT_TRUE (withPpq (-12.5).hasPpq);
    EXPECT_DOUBLE_EQ (withPpq (-12.5).ppq, -12.5);
    EXPECT_FALSE (withPpq (1.0e9).hasPpq);
    EXPECT_FALSE (withPpq (std::numeric_limits<double>::infinity()).hasPpq);

    PositionInfo playing;
    playing.setIsPlaying (true);
    EXPECT_TRUE (nib::transportFrom (playing).playing);

    const auto none = nib::transportFrom ({});
    EXPECT_DOUBLE_EQ (none.bpm, 120.0);
    EXPECT_DOUBLE_EQ (none.ppq, 0.0);
    EXPECT_DOUBLE_EQ (none.beatsPerBar, 4.0);
    EXPECT_FALSE (none.hasBpm || none.hasPpq || none.playing);
}

TEST_F (ProcessorTest, MidiIntake)
{
    p().prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();

    // Program change: parked for the timer, never forwarded; the last one before the timer wins.
    auto midi = midiOf ({ { 0, juce::MidiMessage::programChange (3, 5) }, { 1, juce::MidiMessage::programChange (1, 9) } });
    p().processBlock (audio, midi);
    EXPECT_EQ (p().pendingProgram.load(), 9);
    EXPECT_TRUE (p().events.empty());
    // The block empties the buffer it was given, so the host gets no MIDI back from a plugin that
    // says it produces none.
    EXPECT_TRUE (midi.isEmpty());

    // With the option off nothing is parked.
    p().pendingProgram = -1;
    p().programChange = false;
    // The message is still kept out of the event list: the option decides whether a program change
    // is parked, not whether it is forwarded.
    midi = midiOf ({ { 0, juce::MidiMessage::programChange (1, 4) } });
    p().processBlock (audio, midi);
    EXPECT_EQ (p().pendingProgram.load(), -1);
    EXPECT_TRUE (p().events.empty());

    // Learn: controller 74 at 127 on macro 3 (index 2) learns, delivers 1.0 and is forwarded.
    p().learnMacro = 2;
    midi = midiOf ({ { 5, juce::MidiMessage::controllerEvent (1, 74, 127) } });
    p().processBlock (audio, midi);
    EXPECT_EQ (p().macroCc[2].load(), 74);
    EXPECT_EQ (p().learnMacro.load(), -1);
    EXPECT_FLOAT_EQ (p().pendingMacro[2].load(), 1.0f);
    ASSERT_EQ (p().events.size(), 1u);
    EXPECT_EQ (p().events[0].offset, 5);
    // Channel 1 is stored as 0 in the low four bits, so the status is the bare controller code
    // 0xB0.
    EXPECT_EQ (p().events[0].status, 0xB0);
    EXPECT_EQ (p().events[0].data1, 74);

    // Two macros on one controller both receive it; controller 120 is never learned.
    p().macroCc[0] = 74;
    // Macro index 2 still holds 74 from the step above, so controller 74 drives it together with
    // index 0, and index 1 joins them by learning.
    p().learnMacro = 1;
    midi = midiOf ({ { 0, juce::MidiMessage::controllerEvent (2, 120, 0) }, { 1, juce::MidiMessage::controllerEvent (1, 74, 0) } });
    p().processBlock (audio, midi);
    EXPECT_EQ (p().macroCc[1].load(), 74);  // learned by the second message, not by 120
    EXPECT_FLOAT_EQ (p().pendingMacro[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (p().pendingMacro[2].load(), 0.0f);
    // Refusing to learn 120 does not drop it; both controllers are forwarded.
    EXPECT_EQ (p().events.size(), 2u);
}

TEST_F (ProcessorTest, MidiOffsetsAndShortMessages)
{
    p().prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();

    juce::MidiBuffer midi;
    const juce::uint8 shortCc[] = { 0xB0, 0x07 };
    // Three bytes are usual for a controller; here the second data byte is missing and must read
    // as 0. The offset of -3 lies before the block and is moved to 0.
    midi.addEvent (shortCc, 2, -3);
    // Position 64 is one past the end of a 64-sample block, so the event is moved to 63 rather
    // than lost.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 64);
    midi.addEvent (juce::MidiMessage (0xF8), 3);  // clock: one byte, dropped

    p().learnMacro = 0;
    p().processBlock (audio, midi);
    ASSERT_EQ (p().events.size(), 2u);
    EXPECT_EQ (p().events[0].offset, 0);
    EXPECT_EQ (p().events[0].data2, 0);
    EXPECT_EQ (p().events[1].offset, 63);
    EXPECT_EQ (p().learnMacro.load(), 0);  // a two-byte controller is never learned
}

TEST_F (ProcessorTest, AtMost4096EventsPerBlock)
{
    p().prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    juce::MidiBuffer midi;
    for (int i = 0; i < 5000; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i & 127), i % 512);
    // Shares the last position with earlier events and is added after them, so it is message 5001,
    // well past the 4096 that fit.
    midi.addEvent (juce::MidiMessage::programChange (1, 7), 511);

    p().processBlock (audio, midi);
    EXPECT_EQ (p().events.size(), 4096u);
    EXPECT_EQ (p().pendingProgram.load(), -1);  // dropped unseen once the list is full
}

TEST_F (ProcessorTest, DryMixReturnsTheInputInEveryLayout)
{
    setReal (nib::id::mix, 0.0f);

    struct Case { Set in, out; int bufferChannels; };
    for (auto c : { Case { Set::stereo(), Set::stereo(), 2 }, Case { Set::mono(), Set::mono(), 1 }, Case { Set::mono(), Set::stereo(), 2 } })
    {
        ASSERT_TRUE (p().setBusesLayout (layout (c.in, c.out)));
        p().prepareToPlay (48000.0, 16);
        // 40 samples are more than the 16 prepared for, so a mono block does not fit the scratch
        // buffer in one pass and has to be worked through in pieces.
        juce::AudioBuffer<float> audio (c.bufferChannels, 40);
        for (int i = 0; i < 40; ++i)
            for (int ch = 0; ch < c.bufferChannels; ++ch)
                audio.setSample (ch, i, ch == 1 && c.in == Set::stereo() ? -0.25f : 0.5f);
        juce::MidiBuffer midi;

        // Several blocks so the gain and mix smoothers have settled at their targets.
        for (int b = 0; b < 4; ++b)
        {
            // processBlock writes over its buffer; working on a copy gives every block the same
            // input.
            juce::AudioBuffer<float> copy (audio);
            p().processBlock (copy, midi);
            if (b == 3)
            {
                for (int i = 0; i < 40; ++i)
                {
                    EXPECT_NEAR (copy.getSample (0, i), 0.5f, 1.0e-5f);
                    if (c.bufferChannels == 2)
                    {
                        EXPECT_NEAR (copy.getSample (1, i), c.in == Set::stereo() ? -0.25f : 0.5f, 1.0e-5f);
                    }
                }
            }
        }
    }
}

TEST_F (ProcessorTest, OutputPeaksRiseUntilTaken)
{
    setReal (nib::id::mix, 0.0f);
    p().prepareToPlay (48000.0, 32);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, 32);
    audio.clear();
    audio.setSample (0, 3, -0.75f);
    audio.setSample (1, 9, 0.25f);
    p().processBlock (audio, midi);
    // The peak is a magnitude, so -0.75 reads as 0.75. Exchanging with zero takes the value and
    // restarts the measurement in one step, so a peak stored in between is not lost.
    EXPECT_NEAR (p().outPeak[0].exchange (0.0f), 0.75f, 1.0e-4f);
    EXPECT_NEAR (p().outPeak[1].exchange (0.0f), 0.25f, 1.0e-4f);
}

TEST_F (ProcessorTest, EmptyBlocksAndBlocksBeforePrepare)
{
    juce::MidiBuffer midi = midiOf ({ { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
    juce::AudioBuffer<float> none (2, 0);
    // With no samples there is nothing to render, yet the MIDI buffer must still be emptied.
    p().processBlock (none, midi);
    EXPECT_TRUE (midi.isEmpty());

    // A mono block before prepareToPlay: silence, no endless loop over an empty scratch buffer.
    ASSERT_TRUE (p().setBusesLayout (layout (Set::mono(), Set::mono())));
    juce::AudioBuffer<float> mono (1, 64);
    for (int i = 0; i < 64; ++i)
        mono.setSample (0, i, 0.5f);
    p().processBlock (mono, midi);
    // The output has to be exactly zero, not the 0.5 that went in: an unprepared processor mutes
    // rather than passes audio through.
    EXPECT_EQ (mono.getMagnitude (0, 64), 0.0f);
}

TEST_F (ProcessorTest, EditorRequestWinsOverAChangedPatternParameter)
{
    p().prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    juce::MidiBuffer midi;
    // Runs once before either change, so that the next block sees the parameter move as well as
    // the request, and the two compete.
    p().processBlock (audio, midi);

    setReal (nib::id::slicePattern, 3.0f);
    p().patternRequest[0] = 15;
    p().processBlock (audio, midi);
    // The block takes the request and puts -1 back, so it is not applied again in the next block.
    EXPECT_EQ (p().patternRequest[0].load(), -1);
    EXPECT_EQ (p().engine->slice.requested, 15);
}

TEST_F (ProcessorTest, AudioCallbackNeverAllocates)
{
    p().prepareToPlay (48000.0, 256);
    FixedPlayHead head;
    PositionInfo info;
    info.setBpm (128.0);
    info.setIsPlaying (true);
    p().setPlayHead (&head);

    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    // Grown before the loop, and outside the trap's lifetime, to hold the events added below.
    midi.ensureSize (4096);

    for (int block = 0; block < 400; ++block)
    {
        // Position in beats is seconds * beats per second: block 1 starts at 256 / 48000 * 128 /
        // 60, about 0.0114.
        info.setPpqPosition (block * 256 / 48000.0 * 128.0 / 60.0);
        // The play head keeps its own copy, so it has to be assigned again for every block.
        head.info = info;
        for (int i = 0; i < 256; ++i)
        {
            audio.setSample (0, i, std::sin ((float) (block * 256 + i) * 0.05f) * 0.5f);
            audio.setSample (1, i, std::cos ((float) (block * 256 + i) * 0.03f) * 0.5f);
        }
        midi.clear();
        // Notes run from 36 to 51, and the offset moves by one sample per block, so over 400
        // blocks notes land on every position of the buffer.
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 16, (juce::uint8) 100), block % 256);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, block & 127), 10);
        if (block % 50 == 0)
            p().patternRequest[1] = block % 16;
        if (block % 7 == 0)
        {
            // An editor edit: the store publishes a pattern for the next block to take.
            p().store.changeSlice (block % 16, [] (nib::SlicePattern& sp) { sp.swing = sp.swing > 0.5f ? 0.0f : 1.0f; });
            setReal (nib::macroId (block % 4), (float) (block % 10) / 10.0f);
        }

        // Created after the edits above, because publishing a pattern or notifying a parameter may
        // allocate; only the audio callback is held to zero.
        kit::AllocTrap trap;
        p().processBlock (audio, midi);
        ASSERT_EQ (trap.allocations(), 0) << "block " << block;
    }
    // The play head is local and is destroyed before the processor, so the pointer must not
    // outlive this test.
    p().setPlayHead (nullptr);
}
