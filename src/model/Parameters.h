#pragma once

// The 43 host parameters and their IDs.

#include <juce_audio_processors/juce_audio_processors.h>

namespace nib
{

// Fixed parameter IDs. Two of them are shorter than their names: the host, saved states and preset files
// see "switch" and "midi".
namespace id
{
    inline const juce::String inGain { "inGain" };
    inline const juce::String outGain { "outGain" };
    inline const juce::String mix { "mix" };
    inline const juce::String routing { "routing" };
    inline const juce::String safety { "safety" };
    inline const juce::String mixMode { "mixMode" };
    inline const juce::String run { "run" };
    inline const juce::String tempo { "tempo" };
    inline const juce::String switchQuant { "switch" };
    inline const juce::String midiMode { "midi" };
    inline const juce::String sliceOn { "sliceOn" };
    inline const juce::String sliceMix { "sliceMix" };
    inline const juce::String slicePattern { "slicePattern" };
    inline const juce::String freeze { "freeze" };
    inline const juce::String paintOn { "paintOn" };
    inline const juce::String paintMix { "paintMix" };
    inline const juce::String paintPattern { "paintPattern" };
}

inline constexpr int kNumParameters = 43;
inline constexpr int kVersionHint = 1;

// IDs formed from a 0-based index: sliceTrackId (0) is "sliceTrack1", laneId (15) "lane16", macroId (3) "macro4".
juce::String sliceTrackId (int track);
juce::String laneId (int lane);
juce::String macroId (int macro);

// All 43 parameters in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The six per-instance parameters (run, tempo, switch, midi, safety, freeze) stay out of presets.
bool isInstanceParameter (const juce::String& parameterId);

} // namespace nib
