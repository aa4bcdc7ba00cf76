#pragma once

// The smallest processor that owns a parameter state built from the layout: the 43 parameters as the
// plug-in declares them, without its engine, for tests and build tools that read ranges and texts.

#include "model/Parameters.h"

namespace nib
{

struct ParameterHost : juce::AudioProcessor
{
    ParameterHost() : juce::AudioProcessor (BusesProperties()), state (*this, nullptr, "STATE", createParameterLayout()) {}

    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

} // namespace nib
