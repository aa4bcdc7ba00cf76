/*
 * Builds the processor, tears it down and answers the host's questions about it. The constructor
 * sets up the presets, caches the parameter pointers, makes the engine and starts the timer last,
 * so the first housekeeping tick finds them all in place. The engine made there is the one that
 * prepareToPlay readies and reset clears. The factory at the end makes the processor and reports
 * it to the LV2 entry.
 */
#include "plugin/PluginProcessor.h"

#include "model/Parameters.h"
#include "plugin/Lv2Time.h"
#include "ui/PluginEditor.h"

namespace nib
{

namespace
{
    // An unknown id stops a debug build at the assertion; in a release build the null pointer is
    // returned.
    std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
    {
        auto* p = state.getRawParameterValue (id);
        jassert (p != nullptr);
        return p;
    }
}

// The parameter tree gets no undo manager, so only the store and the preset manager are handed
// undoManager. It is declared before them in the class, hence already built when they take it.
Processor::Processor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "FrayloomPro", createParameterLayout()),
      store (&undoManager),
      presetManager (parameters, store, undoManager)
{
    presetManager.rescan();
    presetManager.markClean ("Init", "Start");

    raw.inGain = rawValue (parameters, id::inGain);
    raw.outGain = rawValue (parameters, id::outGain);
    raw.mix = rawValue (parameters, id::mix);
    raw.routing = rawValue (parameters, id::routing);
    raw.safety = rawValue (parameters, id::safety);
    raw.run = rawValue (parameters, id::run);
    raw.tempo = rawValue (parameters, id::tempo);
    raw.switchQuant = rawValue (parameters, id::switchQuant);
    raw.midiMode = rawValue (parameters, id::midiMode);
    raw.mixMode = rawValue (parameters, id::mixMode);
    raw.sliceOn = rawValue (parameters, id::sliceOn);
    raw.sliceMix = rawValue (parameters, id::sliceMix);
    raw.slicePattern = rawValue (parameters, id::slicePattern);
    raw.freeze = rawValue (parameters, id::freeze);
    raw.paintOn = rawValue (parameters, id::paintOn);
    raw.paintMix = rawValue (parameters, id::paintMix);
    raw.paintPattern = rawValue (parameters, id::paintPattern);
    for (int t = 0; t < 6; ++t)
        raw.sliceTrack[(size_t) t] = rawValue (parameters, sliceTrackId (t));
    for (int i = 0; i < 16; ++i)
        raw.lane[(size_t) i] = rawValue (parameters, laneId (i));
    for (int k = 0; k < 4; ++k)
        raw.macro[(size_t) k] = rawValue (parameters, macroId (k));

    engine = std::make_unique<Engine>();

    // Up to 4096 events then fit without the vector reallocating.
    events.reserve (kMaxEvents);
    // The raw cells only give values to read; housekeeping needs the parameter objects to send
    // learned controller values to the host as gestures.
    for (int k = 0; k < 4; ++k)
        macroParam[(size_t) k] = parameters.getParameter (macroId (k));

    startTimer (50);
}

Processor::~Processor()
{
    // The housekeeping, JUCE's parameter-state timer and the undo manager's change messages run on
    // the message thread; none may run while the members go.
    holdMessageThread();
    stopTimer();
}

const juce::String Processor::getName() const { return "Frayloom Pro"; }

void Processor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The scratch buffer and the engine share this size: a host asking for 0 or 8 samples gets 16,
    // one asking for 512 gets 512.
    const int n = std::max (16, samplesPerBlock);
    monoScratch.assign ((size_t) n, 0.0f);

    if (auto bank = store.copyBank())
        engine->prepare (sampleRate, n, *bank);

    setLatencySamples (0);
}

void Processor::releaseResources() {}

double Processor::getTailLengthSeconds() const { return 12.0; }
bool Processor::acceptsMidi() const { return true; }
bool Processor::producesMidi() const { return false; }
bool Processor::isMidiEffect() const { return false; }

void Processor::reset()
{
    engine->reset();
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

bool Processor::hasEditor() const { return true; }

// The host sees a single fixed program; favourites are chosen through pendingProgram, which
// housekeeping reads.
int Processor::getNumPrograms() { return 1; }
int Processor::getCurrentProgram() { return 0; }
void Processor::setCurrentProgram (int) {}
const juce::String Processor::getProgramName (int) { return "Default"; }
void Processor::changeProgramName (int, const juce::String&) {}

// Mono may widen to stereo, but stereo in with mono out is refused, as is any other input layout,
// a disabled one included.
bool Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in == juce::AudioChannelSet::stereo())
        return out == juce::AudioChannelSet::stereo();

    if (in == juce::AudioChannelSet::mono())
        return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();

    return false;
}

} // namespace nib

// The note reaches a capture only while one is open on this thread; otherwise it does nothing.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new nib::Processor();
    nib::lv2::ProcessorCapture::note (processor);
    return processor;
}
