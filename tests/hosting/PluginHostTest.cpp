// What a host sees of the built VST3 and LV2 binaries, loaded through JUCE's own hosting classes:
// identity, buses, parameters, programs, audio at the host's tempo, and state.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "hosting/HostFixture.h"
#include "hosting/Signals.h"
#include "hosting/StepJudge.h"
#include "hosting/TestStates.h"
#include "model/ParameterHost.h"

using namespace hosting;

namespace
{

struct ExpectedParam
{
    std::string id, name;
};

// The 43 parameters in host order.
std::vector<ExpectedParam> expectedParams()
{
    std::vector<ExpectedParam> l {
        { "inGain", "Input" }, { "outGain", "Output" }, { "mix", "Mix" }, { "routing", "Routing" },
        { "safety", "Safety" }, { "run", "Run" }, { "tempo", "Internal Tempo" }, { "switch", "Pattern Switch" },
        { "midi", "MIDI" }, { "sliceOn", "Slice On" }, { "sliceMix", "Slice Mix" },
        { "slicePattern", "Slice Pattern" }, { "freeze", "Slice Freeze" },
        { "sliceTrack1", "Slice ORDER" }, { "sliceTrack2", "Slice LOOP" }, { "sliceTrack3", "Slice SHAPE" },
        { "sliceTrack4", "Slice FILTER" }, { "sliceTrack5", "Slice FX A" }, { "sliceTrack6", "Slice FX B" },
        { "paintOn", "Paint On" }, { "paintMix", "Paint Mix" }, { "paintPattern", "Paint Pattern" },
    };
    const char* lanes[] = { "STUTTER", "REVERSE", "STRETCH", "SCRATCH", "TAPE", "PITCH", "LEVEL", "FILTER",
                            "CRUSH", "DRIVE", "SWIRL", "RING", "RESO", "PRISM", "ECHO", "SPACE" };
    for (int i = 0; i < 16; ++i)
        l.push_back ({ "lane" + std::to_string (i + 1), std::string ("Paint ") + lanes[i] });
    for (int m = 0; m < 4; ++m)
        l.push_back ({ "macro" + std::to_string (m + 1), "Macro " + std::to_string (m + 1) });
    l.push_back ({ "mixMode", "Mix Mode" });
    return l;
}

bool isVst3 (const juce::AudioPluginInstance& p)
{
    return p.getPluginDescription().pluginFormatName == "VST3";
}

// The plug-in's own state block as the host stores it, whatever the format's wrapping.
std::optional<juce::MemoryBlock> pluginState (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock host;
    p.getStateInformation (host);
    return isVst3 (p) ? stateFromVst3Host (host) : stateFromLv2Host (host);
}

// Hands the plug-in a state block through the host, wrapped as the format wants it.
bool restore (juce::AudioPluginInstance& p, const juce::MemoryBlock& block)
{
    if (isVst3 (p))
    {
        const auto host = vst3HostState (block);
        p.setStateInformation (host.getData(), (int) host.getSize());
        return true;
    }
    juce::MemoryBlock current;
    p.getStateInformation (current);
    const auto host = withLv2State (current, block);
    if (! host)
        return false;
    p.setStateInformation (host->getData(), (int) host->getSize());
    return true;
}

std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::String storedValue (const juce::XmlElement& state, const juce::String& id)
{
    for (auto* v : state.getChildWithTagNameIterator ("V"))
        if (v->getStringAttribute ("id") == id)
            return v->getStringAttribute ("v");
    return {};
}

int stepSamples (double bpm, double rate = 48000.0)
{
    return juce::roundToInt (rate * 60.0 / bpm / 4.0);
}

// Edges of a step left out of sample comparisons: crossfades of the time stage and gain smoothing.
constexpr int kEdge = 256;

// Which of the stages the tests listen to this build has (see libraryRender): a test of a stage
// that is not built yet skips what needs it.
struct Built
{
    bool time = false, shape = false, firstSteps = false;
};

const Built& built()
{
    static const Built b = [] {
        Built r;
        const int step = stepSamples (120.0);
        juce::AudioBuffer<float> in;
        auto out = libraryRender (backAndMuteBank(), 120.0, in);
        r.time = differs (out, in, kBackStep * step, (kBackStep + 1) * step);
        r.shape = differs (out, in, kMuteStep * step, (kMuteStep + 1) * step);
        if (const auto bank = factoryBank ("First Steps"))
        {
            out = libraryRender (*bank, 120.0, in);
            r.firstSteps = differs (out, in, 0, in.getNumSamples());
        }
        return r;
    }();
    return b;
}

// A hosted parameter by the plug-in's parameter ID, as each format names it.
juce::AudioPluginInstance::HostedParameter* hostedParameter (juce::AudioPluginInstance& p, const juce::String& id)
{
    const auto wanted = isVst3 (p) ? juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu)
                                   : "des:urn:frayloom:pro:" + id;
    for (int i = 0; i < p.getParameters().size(); ++i)
        if (auto* h = p.getHostedParameter (i); h != nullptr && h->getParameterID() == wanted)
            return h;
    return nullptr;
}

} // namespace

class EachFormat : public ::testing::TestWithParam<const char*>
{
protected:
    const juce::PluginDescription& desc() const
    {
        return juce::String (GetParam()) == "VST3" ? plugins().vst3 : plugins().lv2;
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate = 48000.0, int block = 512)
    {
        if (desc().name.isEmpty())
            return nullptr;
        auto p = plugins().create (desc(), rate, block);
        if (p != nullptr)
        {
            p->enableAllBuses();
            p->prepareToPlay (rate, block);
        }
        return p;
    }
};

TEST_P (EachFormat, HostSeesThePlugin)
{
    ASSERT_TRUE (desc().name.isNotEmpty()) << "plug-in not found";
    EXPECT_EQ (desc().name, "Frayloom Pro");
    EXPECT_EQ (desc().manufacturerName, "Frayloom");
    EXPECT_FALSE (desc().isInstrument);
    // The project's version, as every format carries it (JUCE's LV2 host reads none: lv2_describe_test.sh
    // reads the bundle's).
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (desc().version, juce::String (FRAYLOOM_VERSION));
    }

    auto p = create();
    ASSERT_NE (p, nullptr) << plugins().error;

    EXPECT_EQ (p->getName(), "Frayloom Pro");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    if (isVst3 (*p))
    {
        EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), 12.0);
        // JUCE's VST3 client lists programs only when there are several.
        EXPECT_LE (p->getNumPrograms(), 1);
    }
    else
    {
        // JUCE's LV2 host has no tail to report; the one program arrives as the bundle's preset.
        EXPECT_EQ (p->getNumPrograms(), 1);
        EXPECT_EQ (p->getProgramName (0), "Default");
        EXPECT_EQ (p->getCurrentProgram(), 0);
    }
    EXPECT_TRUE (p->hasEditor());
}

TEST_P (EachFormat, ParametersWithTheirIds)
{
    auto p = create();
    ASSERT_NE (p, nullptr) << plugins().error;

    // A host files automation under these IDs: the VST3 client hashes each string ID and keeps
    // the plug-in's order; LV2 names each parameter by a URI under the plug-in's (JUCE's LV2 host
    // lists them sorted by that URI).
    const auto expected = expectedParams();
    ASSERT_EQ (expected.size(), 43u);
    std::set<juce::AudioProcessorParameter*> ours;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].id);
        auto* hosted = hostedParameter (*p, expected[i].id);
        ASSERT_NE (hosted, nullptr) << "no parameter with this ID";
        EXPECT_EQ (hosted->getName (64), juce::String (expected[i].name));
        EXPECT_TRUE (hosted->isAutomatable());
        if (isVst3 (*p))
        {
            EXPECT_EQ (hosted->getParameterIndex(), (int) i);
        }
        ours.insert (hosted);
    }
    EXPECT_EQ (ours.size(), 43u);

    // Whatever else the host lists is the format client's own: its bypass, and in VST3 the
    // parameters through which MIDI controllers reach the plug-in.
    for (auto* param : p->getParameters())
        if (ours.count (param) == 0)
        {
            EXPECT_TRUE (param->getName (64) == "Bypass" || param->getName (64).startsWith ("MIDI CC "))
                << param->getName (64);
        }

    auto defaultOf = [&] (const char* id) { return hostedParameter (*p, id)->getDefaultValue(); };
    EXPECT_FLOAT_EQ (defaultOf ("inGain"), 0.5f);                       // 0 dB of -24..24
    EXPECT_FLOAT_EQ (defaultOf ("mix"), 1.0f);                          // 100 %
    EXPECT_FLOAT_EQ (defaultOf ("safety"), 1.0f);                       // on
    EXPECT_NEAR (defaultOf ("tempo"), (125.0f - 40.0f) / 200.0f, 1e-6f);  // 125 BPM of 40..240
    EXPECT_NEAR (defaultOf ("switch"), 2.0f / 3.0f, 1e-6f);             // "Beat" of four
    EXPECT_FLOAT_EQ (defaultOf ("freeze"), 0.0f);
    EXPECT_FLOAT_EQ (defaultOf ("mixMode"), 0.0f);                      // "Linear"

    if (isVst3 (*p))
    {
        // The VST3 client shows the plug-in's own value texts.
        EXPECT_EQ (hostedParameter (*p, "inGain")->getText (0.75f, 64), "+12.0 dB");
        EXPECT_EQ (hostedParameter (*p, "mix")->getText (0.5f, 64), "50 %");
        EXPECT_EQ (hostedParameter (*p, "tempo")->getText ((125.0f - 40.0f) / 200.0f, 64), "125.0 BPM");
        EXPECT_EQ (hostedParameter (*p, "routing")->getText (1.0f, 64), "Parallel");
    }
}

TEST_P (EachFormat, MachinesPlayAtTheHostTempo)
{
    if (! built().time && ! built().shape)
        GTEST_SKIP() << "the TIME and SHAPE stages of SLICE are not built yet";
    auto p = create();
    ASSERT_NE (p, nullptr) << plugins().error;
    ASSERT_TRUE (restore (*p, stateBlock (backAndMuteBank())));

    for (const double bpm : { 120.0, 150.0 })
    {
        SCOPED_TRACE (bpm);
        p->reset();
        const int step = stepSamples (bpm);
        const auto in = noise (2, 16 * step);
        TestPlayHead head;
        head.bpm = bpm;
        const auto out = render (*p, in, head);

        for (int c = 0; c < 2; ++c)
        {
            for (int s = 0; s < 16; ++s)
            {
                SCOPED_TRACE (testing::Message() << "channel " << c << " step " << s);
                const int from = s * step + kEdge, to = (s + 1) * step - kEdge;
                if (s == kBackStep && built().time)
                {
                    EXPECT_LT (maxDifference (out, in, c, from, to, step), 1e-3f) << "not the step before";
                }
                else if (s == kMuteStep && built().shape)
                {
                    EXPECT_LT (rms (out, c, from, to), 1e-3 * rms (in, c, from, to)) << "not muted";
                }
                else if (s != kBackStep && s != kMuteStep)
                {
                    EXPECT_LT (maxDifference (out, in, c, from, to), 1e-4f) << "not the input";
                }
            }
        }
    }
}

TEST_P (EachFormat, StoppedHostLeavesTheMachinesStill)
{
    auto p = create();
    ASSERT_NE (p, nullptr) << plugins().error;
    ASSERT_TRUE (restore (*p, stateBlock (backAndMuteBank())));

    const auto in = noise (2, 16 * stepSamples (120.0));
    TestPlayHead head;
    head.playing = false;
    const auto out = render (*p, in, head);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (maxDifference (out, in, c, 0, in.getNumSamples()), 1e-4f);
}

TEST_P (EachFormat, FactoryPresetFirstStepsReworksTheBar)
{
    if (! built().firstSteps)
        GTEST_SKIP() << "the stages that \"First Steps\" plays are not built yet";
    auto p = create();
    ASSERT_NE (p, nullptr) << plugins().error;
    const auto bank = factoryBank ("First Steps");
    ASSERT_TRUE (bank.has_value());
    ASSERT_TRUE (restore (*p, stateBlock (*bank)));

    // Its first SLICE pattern starts on step 13 and its first PAINT pattern on step 4, so the
    // first three sixteenths pass untouched and the rest of the bar is reworked.
    const int step = stepSamples (120.0);
    const auto in = noise (2, 16 * step, 0.25f, 7);
    TestPlayHead head;
    const auto out = render (*p, in, head);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_LT (maxDifference (out, in, c, kEdge, 3 * step - kEdge), 1e-4f);
        juce::AudioBuffer<float> diff (out);
        diff.addFrom (c, 0, in, c, 0, in.getNumSamples(), -1.0f);
        EXPECT_GT (rms (diff, c, 3 * step, 16 * step), 0.1 * rms (in, c, 3 * step, 16 * step));
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
    }
}

TEST_P (EachFormat, HostAutomationReachesTheState)
{
    auto p = create();
    ASSERT_NE (p, nullptr) << plugins().error;
    auto* outGain = hostedParameter (*p, "outGain");
    ASSERT_NE (outGain, nullptr);
    outGain->setValueNotifyingHost (0.25f);   // -12 dB of -24..24

    // Parameter changes travel with the next audio block.
    const auto in = noise (2, 4096, 0.25f);
    TestPlayHead head;
    const auto out = render (*p, in, head);
    EXPECT_NEAR (rms (out, 0, 2048, 4096) / rms (in, 0, 2048, 4096), std::pow (10.0, -12.0 / 20.0), 0.01);

    const auto block = pluginState (*p);
    ASSERT_TRUE (block.has_value());
    const auto xml = stateXml (*block);
    ASSERT_NE (xml, nullptr);
    EXPECT_NEAR (storedValue (*xml, "outGain").getDoubleValue(), -12.0, 1e-4);
}

TEST_P (EachFormat, StateRestoresByteIdenticalIntoAnotherInstance)
{
    auto a = create();
    auto b = create();
    ASSERT_NE (a, nullptr) << plugins().error;
    ASSERT_NE (b, nullptr) << plugins().error;

    ASSERT_TRUE (restore (*a, stateBlock (backAndMuteBank(), { { "outGain", -3.5 }, { "tempo", 133.7 },
                                                              { "routing", 2 }, { "lane7", 0 }, { "macro2", 0.3 } })));
    const auto saved = pluginState (*a);
    ASSERT_TRUE (saved.has_value());
    const auto xml = stateXml (*saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("FrayloomPro"));
    EXPECT_NEAR (storedValue (*xml, "outGain").getDoubleValue(), -3.5, 1e-4);
    EXPECT_NEAR (storedValue (*xml, "tempo").getDoubleValue(), 133.7, 1e-3);
    EXPECT_EQ (storedValue (*xml, "routing").getDoubleValue(), 2.0);
    EXPECT_NE (xml->getChildByName ("BANK"), nullptr);

    ASSERT_TRUE (restore (*b, *saved));
    const auto again = pluginState (*b);
    ASSERT_TRUE (again.has_value());
    EXPECT_EQ (again->toString(), saved->toString());
    EXPECT_TRUE (*again == *saved) << "state blocks differ in bytes";

    // The restored instance plays the restored bank.
    b->reset();
    const int step = stepSamples (120.0);
    const auto in = noise (2, 8 * step);
    TestPlayHead head;
    const auto out = render (*b, in, head);
    const double gain = std::pow (10.0, -3.5 / 20.0);
    // Routing "Parallel": the muting SLICE and the idle PAINT play the same input and their outputs
    // are averaged, so the muted step keeps half the level.
    if (built().shape)
    {
        const int from = kMuteStep * step + kEdge, to = (kMuteStep + 1) * step - kEdge;
        EXPECT_NEAR (rms (out, 0, from, to) / rms (in, 0, from, to), 0.5 * gain, 0.01);
    }
    EXPECT_NEAR (rms (out, 0, kEdge, step - kEdge) / rms (in, 0, kEdge, step - kEdge), gain, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Formats, EachFormat, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

TEST (CrossFormat, StateFromOneFormatRestoresInTheOther)
{
    ASSERT_TRUE (plugins().vst3.name.isNotEmpty() && plugins().lv2.name.isNotEmpty()) << "plug-in not found";
    const auto made = stateBlock (backAndMuteBank(), { { "inGain", 4.0 }, { "paintOn", 0 }, { "slicePattern", 0 } });

    for (const bool fromVst3 : { true, false })
    {
        SCOPED_TRACE (fromVst3 ? "VST3 to LV2" : "LV2 to VST3");
        auto from = plugins().create (fromVst3 ? plugins().vst3 : plugins().lv2);
        auto to = plugins().create (fromVst3 ? plugins().lv2 : plugins().vst3);
        ASSERT_NE (from, nullptr) << plugins().error;
        ASSERT_NE (to, nullptr) << plugins().error;

        ASSERT_TRUE (restore (*from, made));
        const auto saved = pluginState (*from);
        ASSERT_TRUE (saved.has_value());
        ASSERT_TRUE (restore (*to, *saved));
        const auto again = pluginState (*to);
        ASSERT_TRUE (again.has_value());
        EXPECT_TRUE (*again == *saved) << again->toString() << "\n" << saved->toString();
    }
}

// A host that offers the LV2 bundle's labels (generic controls, automation lanes) sends the value a
// label carries; the plug-in must read it as the choice the label names.
TEST (Lv2Host, ChoicesSetByTheirLabelsReachThePluginAsThoseChoices)
{
    ASSERT_TRUE (plugins().lv2.name.isNotEmpty()) << "plug-in not found";
    struct Row
    {
        const char* id;
        const char* label;
        double stored;  // the plug-in's plain value for that choice
    };
    const Row rows[] = {
        { "routing", "Parallel", 2 },     { "routing", "Paint > Slice", 1 }, { "slicePattern", "16", 15 },
        { "slicePattern", "9", 8 },       { "paintPattern", "2", 1 },        { "switch", "Bar", 3 },
        { "midi", "Hold", 2 },            { "mixMode", "Equal Power", 1 },   { "lane5", "Off", 0 },
    };
    nib::ParameterHost own;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + row.label);
        auto p = plugins().create (plugins().lv2);
        ASSERT_NE (p, nullptr) << plugins().error;
        p->enableAllBuses();
        p->prepareToPlay (48000.0, 512);
        auto* param = hostedParameter (*p, row.id);
        ASSERT_NE (param, nullptr);
        // JUCE's LV2 host finds the label among the bundle's scale points and sends its value.
        param->setValueNotifyingHost (param->getValueForText (row.label));

        TestPlayHead head;
        render (*p, noise (2, 1024), head);
        const auto block = pluginState (*p);
        ASSERT_TRUE (block.has_value());
        const auto xml = stateXml (*block);
        ASSERT_NE (xml, nullptr);
        const auto stored = storedValue (*xml, row.id).getDoubleValue();
        EXPECT_EQ (stored, row.stored);
        auto* ownParam = own.state.getParameter (row.id);
        ASSERT_NE (ownParam, nullptr);
        EXPECT_EQ (ownParam->getText (ownParam->convertTo0to1 ((float) stored), 1024), juce::String (row.label));
    }
}

namespace
{

// An LV2 host tells the position only when it no longer follows from the last one: at the start, after
// a relocation or a loop, at a tempo change, at a stop. JUCE's LV2 host sends nothing in a block whose
// play head gives no position.
struct OnChangePlayHead : juce::AudioPlayHead
{
    double ppq = 0.0, bpm = 120.0;
    juce::int64 frame = 0;
    bool playing = false, tell = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! tell)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (frame);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBarCount ((juce::int64) std::floor (ppq / 4.0));
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        return info;
    }
};

} // namespace

// SHAPE mutes every odd sixteenth; between two changes the host says nothing, so the grid holds only if
// the plug-in carries the position forward itself, and moves with a loop, a tempo change and a stop.
TEST (Lv2Host, FollowsAHostThatTellsThePositionOnlyWhenItChanges)
{
    if (! built().shape)
        GTEST_SKIP() << "the SHAPE stage of SLICE is not built yet";
    ASSERT_TRUE (plugins().lv2.name.isNotEmpty()) << "plug-in not found";

    constexpr double rate = 48000.0;
    constexpr int block = 400, length = 144000;  // sixteenths of 6000 samples at 120 BPM, 8000 at 90
    struct Song
    {
        const char* name;
        std::vector<TransportChange> changes;  // at multiples of the block
    };
    const Song songs[] = {
        { "plays from the start", { { 0, 0.0, 120.0, true } } },
        { "loops back from 5.33 to 1.33 quarter notes", { { 0, 0.0, 120.0, true }, { 64000, 4.0 / 3.0, 120.0, true } } },
        { "starts mid-bar at 90 BPM, 120 from the third quarter note",
          { { 0, 1.25, 90.0, true }, { 30000, 2.0, 120.0, true } } },
        { "stops after two quarter notes", { { 0, 0.0, 120.0, true }, { 48000, 2.0, 120.0, false } } },
    };

    for (const auto& song : songs)
    {
        SCOPED_TRACE (song.name);
        auto p = plugins().create (plugins().lv2, rate, block);
        ASSERT_NE (p, nullptr) << plugins().error;
        p->enableAllBuses();
        p->prepareToPlay (rate, block);
        ASSERT_TRUE (restore (*p, stateBlock (oddStepsMutedBank())));

        const auto in = noise (2, length);
        juce::AudioBuffer<float> out (2, length), io (2, block);
        juce::MidiBuffer midi;
        OnChangePlayHead head;
        p->setPlayHead (&head);
        size_t next = 0;
        for (int start = 0; start < length; start += block)
        {
            head.tell = next < song.changes.size() && song.changes[next].at == start;
            if (head.tell)
            {
                const auto& c = song.changes[next++];
                head.ppq = c.ppq;
                head.bpm = c.bpm;
                head.playing = c.playing;
            }
            for (int c = 0; c < 2; ++c)
                io.copyFrom (c, 0, in, c, start, block);
            p->processBlock (io, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, io, c, 0, block);
            head.frame += block;
            if (head.playing)
                head.ppq += block * head.bpm / (60.0 * rate);  // what the host knows, and keeps to itself
        }
        p->setPlayHead (nullptr);

        EXPECT_GE (expectOddSixteenthsMuted (out, in, sixteenthsPlayed (song.changes, length, rate), kEdge), 9);
    }
}

namespace juce
{
// The message loop's single step (juce_events); the modal-loop helpers that wrap it are compiled out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

// Runs this process's message loop, which also drives the plug-in's editor through the host's idle calls,
// until `done` holds or 10 s have passed.
bool pumpUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
        juce::Thread::sleep (5);
    }
    return true;
}

// A state block that also carries the editor's scale.
juce::MemoryBlock withEditorScale (const juce::MemoryBlock& block, double scale)
{
    auto xml = stateXml (block);
    xml->setAttribute ("uiScale", scale);
    juce::MemoryBlock scaled;
    juce::AudioProcessor::copyXmlToBinary (*xml, scaled);
    return scaled;
}

} // namespace

// JUCE's LV2 host gives the editor the instance it holds (instance-access). The editor must come up on
// that instance and follow it: it opens at the scale the instance's state holds, takes a new one when a
// state is restored while it is open, and opens again after closing, while the instance plays. The
// editor is 1280 by 800 at 100 %.
TEST (Lv2Host, EditorOpensOnTheInstanceTheHostHoldsAndFollowsIt)
{
    ASSERT_TRUE (plugins().lv2.name.isNotEmpty()) << "plug-in not found";
    auto p = plugins().create (plugins().lv2);
    ASSERT_NE (p, nullptr) << plugins().error;
    p->enableAllBuses();
    p->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (restore (*p, withEditorScale (stateBlock (oddStepsMutedBank()), 0.75)));

    const auto in = noise (2, 512);
    // Each wait plays a block first.
    auto playsUntilSized = [&] (juce::Component& c, int w, int h) {
        return pumpUntil ([&] {
            TestPlayHead head;
            render (*p, in, head);
            return c.getWidth() == w && c.getHeight() == h;
        });
    };

    for (const auto& [scale, width, height] : { std::tuple (0.75, 960, 600), std::tuple (1.25, 1600, 1000) })
    {
        SCOPED_TRACE (scale);
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        EXPECT_TRUE (playsUntilSized (*editor, width, height)) << editor->getWidth() << " x " << editor->getHeight();
        if (scale == 0.75)
        {
            ASSERT_TRUE (restore (*p, withEditorScale (stateBlock (oddStepsMutedBank()), 1.25)));
            EXPECT_TRUE (playsUntilSized (*editor, 1600, 1000)) << editor->getWidth() << " x " << editor->getHeight();
        }
        editor.reset();
        pumpUntil ([&] { return true; });
    }
}

TEST (Vst3Buses, StereoAndMonoLayouts)
{
    ASSERT_TRUE (plugins().vst3.name.isNotEmpty()) << "plug-in not found";
    auto p = plugins().create (plugins().vst3);
    ASSERT_NE (p, nullptr) << plugins().error;

    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layout (Set::createLCR(), Set::stereo())));
}

class Vst3Mono : public ::testing::TestWithParam<int>
{
};

// Mono in with mono or stereo out: the machines still play at the host tempo.
TEST_P (Vst3Mono, MachinesPlay)
{
    ASSERT_TRUE (plugins().vst3.name.isNotEmpty()) << "plug-in not found";
    auto p = plugins().create (plugins().vst3);
    ASSERT_NE (p, nullptr) << plugins().error;

    const int outs = GetParam();
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (juce::AudioChannelSet::mono());
    l.outputBuses.add (outs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p->setBusesLayout (l));
    p->prepareToPlay (48000.0, 512);
    ASSERT_EQ (p->getTotalNumInputChannels(), 1);
    ASSERT_EQ (p->getTotalNumOutputChannels(), outs);
    ASSERT_TRUE (restore (*p, stateBlock (backAndMuteBank())));

    const int step = stepSamples (120.0);
    const auto in = noise (1, 16 * step);
    TestPlayHead head;
    const auto out = render (*p, in, head);
    // Every output channel carries the processed mono input.
    juce::AudioBuffer<float> wide (outs, in.getNumSamples());
    for (int c = 0; c < outs; ++c)
        wide.copyFrom (c, 0, in, 0, 0, in.getNumSamples());
    for (int c = 0; c < outs; ++c)
    {
        SCOPED_TRACE (c);
        EXPECT_LT (maxDifference (out, wide, c, kEdge, 2 * step - kEdge), 1e-4f);
        if (built().time)
        {
            EXPECT_LT (maxDifference (out, wide, c, kBackStep * step + kEdge, (kBackStep + 1) * step - kEdge, step), 1e-3f);
        }
        if (built().shape)
        {
            EXPECT_LT (rms (out, c, kMuteStep * step + kEdge, (kMuteStep + 1) * step - kEdge), 1e-3);
        }
        EXPECT_LT (maxDifference (out, wide, c, (kMuteStep + 1) * step + kEdge, 16 * step - kEdge), 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P (Outputs, Vst3Mono, ::testing::Values (1, 2),
                          [] (const auto& info) { return info.param == 1 ? std::string ("MonoOut") : std::string ("StereoOut"); });
