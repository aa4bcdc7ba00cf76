#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hosting
{

// Loads the built plug-in binaries through JUCE's own hosting, as a host would.
struct LoadedPlugins
{
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription vst3, lv2;
    juce::String error;

    LoadedPlugins();
    std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& d, double rate = 48000.0, int block = 512);
};

LoadedPlugins& plugins();

} // namespace hosting
