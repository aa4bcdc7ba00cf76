#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Engine.h"
#include "model/PatternStore.h"
#include "plugin/Presets.h"
#include "plugin/TeardownGuard.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace nib
{

// The host transport of one block as the engine takes it: tempo only within (1, 2000) BPM, a finite
// position below 1e9 quarter notes, beats per bar from a valid time signature.
Transport transportFrom (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

// The plug-in object the host creates. Owns the undo history, the parameters, the pattern store,
// the preset manager and the engine, plus the few settings the editor and MIDI learn share with
// the audio thread. Files: PluginProcessor.cpp (construction, host questions), ProcessBlock.cpp
// (audio callback), PluginState.cpp (state save and restore), Housekeeping.cpp (50 ms timer).
// Hosts may free it on any thread; TeardownGuard keeps the message thread out of it meanwhile.
class Processor : private TeardownGuard,
                  public juce::AudioProcessor,
                  private juce::Timer
{
public:
    Processor();
    ~Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // A restored preset identity and editor settings parked for the message thread.
    struct Pending
    {
        juce::String presetName { "Init" };
        juce::String presetCategory { "Start" };
        bool presetDirty = false;
        float uiScale = 1.0f;
        int uiPage = 0;
        std::atomic<bool> ready { false };
    };

    // Value cells of the 43 parameters, resolved once so the audio thread reads each with one load.
    struct RawParams
    {
        std::atomic<float>* inGain = nullptr;
        std::atomic<float>* outGain = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* routing = nullptr;
        std::atomic<float>* safety = nullptr;
        std::atomic<float>* run = nullptr;
        std::atomic<float>* tempo = nullptr;
        std::atomic<float>* switchQuant = nullptr;
        std::atomic<float>* midiMode = nullptr;
        std::atomic<float>* mixMode = nullptr;
        std::atomic<float>* sliceOn = nullptr;
        std::atomic<float>* sliceMix = nullptr;
        std::atomic<float>* slicePattern = nullptr;
        std::atomic<float>* freeze = nullptr;
        std::atomic<float>* paintOn = nullptr;
        std::atomic<float>* paintMix = nullptr;
        std::atomic<float>* paintPattern = nullptr;
        std::array<std::atomic<float>*, 6> sliceTrack {};
        std::array<std::atomic<float>*, 16> lane {};
        std::array<std::atomic<float>*, 4> macro {};
    };

    juce::UndoManager undoManager { 4000, 60 };
    juce::AudioProcessorValueTreeState parameters;
    PatternStore store;
    PresetManager presetManager;

    std::atomic<float> outPeak[2] { 0.0f, 0.0f };
    std::atomic<float> uiScale { 1.0f };
    std::atomic<int> uiPage { 0 };
    std::atomic<int> patternRequest[2] { -1, -1 };
    std::atomic<int> sliceSolo { 0 };
    std::atomic<int> paintSolo { 0 };
    std::atomic<bool> programChange { true };
    std::atomic<int> macroCc[4] { -1, -1, -1, -1 };
    std::atomic<int> learnMacro { -1 };

    juce::CriticalSection uiLock;
    Pending pending;

    RawParams raw;
    std::atomic<int> pendingProgram { -1 };
    std::atomic<float> pendingMacro[4] { -1.0f, -1.0f, -1.0f, -1.0f };
    std::array<juce::RangedAudioParameter*, 4> macroParam {};

    std::unique_ptr<Engine> engine;
    EngineParams snapshot;
    std::vector<MidiEvent> events;
    std::vector<float> monoScratch;

    // The housekeeping the 50 ms timer runs; public so a test can run one tick without a message loop.
    void housekeeping();

    static constexpr int kMaxEvents = 4096;
    static constexpr const char* kStateVersion = "0.1.2";

private:
    void timerCallback() override;

    // The message-thread half of a state restore: also what the timer runs for a parked one.
    void applyRestoredIdentity (const juce::String& name, const juce::String& category, bool dirty,
                                float scale, int page);

    void readSnapshot();
    void takeMidi (juce::MidiBuffer& midi, int numSamples);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace nib
