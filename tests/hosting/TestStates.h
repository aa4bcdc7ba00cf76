#pragma once

// What the host tests feed the plug-in binaries: banks with a known effect on the audio, plug-in
// state blocks built from them, and the wrappers the hosts put around such a block (JUCE's VST3
// and LV2 host states, a VST3 preset file).

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/Records.h"

#include <optional>
#include <utility>
#include <vector>

namespace hosting
{

// SLICE pattern 1 (16 sixteenths): ORDER "Back" one step on step index kBackStep and SHAPE "Mute"
// on step index kMuteStep; every other step passes the input unchanged.
inline constexpr int kBackStep = 2;
inline constexpr int kMuteStep = 5;
nib::Bank backAndMuteBank();

// SLICE pattern 1 (16 sixteenths): SHAPE "Mute" on every odd step, so the output pulses in eighths.
nib::Bank oddStepsMutedBank();

// The bank of a factory preset by name (an empty optional when there is none).
std::optional<nib::Bank> factoryBank (const juce::String& name);

// A plug-in state block: root "FrayloomPro" holding one "V" per given parameter (real values) and
// the bank. Everything left out takes its default when the plug-in reads it.
using ParamValues = std::vector<std::pair<juce::String, double>>;
juce::MemoryBlock stateBlock (const nib::Bank& bank, const ParamValues& params = {});

// The plug-in's own state block found in a larger blob: magic, length, text and the closing zero.
std::optional<juce::MemoryBlock> findStateBlock (const void* data, size_t size);

// JUCE's VST3 host state (an XML "VST3PluginState" whose "IComponent" child holds the component's
// bytes): the plug-in block inside, and a host state that carries a given block.
std::optional<juce::MemoryBlock> stateFromVst3Host (const juce::MemoryBlock& hostState);
juce::MemoryBlock vst3HostState (const juce::MemoryBlock& pluginState);

// JUCE's LV2 host state (a Turtle document whose state string holds the block in JUCE's base64):
// the plug-in block inside, and a copy of a host state with its block replaced.
std::optional<juce::MemoryBlock> stateFromLv2Host (const juce::MemoryBlock& hostState);
std::optional<juce::MemoryBlock> withLv2State (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginState);

// A VST3 preset file (".vstpreset") whose component chunk is the given block.
juce::MemoryBlock vstPresetFile (const juce::MemoryBlock& pluginState, const juce::String& classId);

} // namespace hosting
