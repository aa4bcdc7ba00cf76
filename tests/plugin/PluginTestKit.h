#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <cstdlib>
#include <memory>

namespace plugintest
{

// A scratch preset folder for one test: NIB_PRESET_DIR points into it while the object lives.
struct ScratchPresetFolder
{
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("frayloom-presets-" + juce::String ((int) getpid()), "", false);
    juce::File presets = root.getChildFile ("Presets");

    // A fixture made inside another gives the outer one its folder back, rather than the user's own.
    juce::String previous = juce::SystemStats::getEnvironmentVariable ("NIB_PRESET_DIR", {});

    ScratchPresetFolder()
    {
        root.createDirectory();
        setenv ("NIB_PRESET_DIR", presets.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchPresetFolder()
    {
        if (previous.isNotEmpty())
            setenv ("NIB_PRESET_DIR", previous.toRawUTF8(), 1);
        else
            unsetenv ("NIB_PRESET_DIR");
        root.deleteRecursively();
    }
};

// A fresh processor with its own preset folder, prepared for stereo at 48 kHz.
struct ProcessorFixture
{
    ScratchPresetFolder folder;
    std::unique_ptr<nib::Processor> processor = std::make_unique<nib::Processor>();

    nib::Processor& p() { return *processor; }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* r = p().parameters.getParameter (id);
        jassert (r != nullptr);
        return *r;
    }

    void setReal (const juce::String& id, float real)
    {
        auto& r = param (id);
        r.setValueNotifyingHost (r.convertTo0to1 (real));
    }

    float real (const juce::String& id) { auto& r = param (id); return r.convertFrom0to1 (r.getValue()); }

    // Loads the listed preset of that name; false when it does not load or is not listed.
    bool loadPreset (const juce::String& name)
    {
        auto& pm = p().presetManager;
        for (int i = 0; i < (int) pm.presets.size(); ++i)
            if (pm.presets[(size_t) i].name == name)
                return pm.load (i);
        ADD_FAILURE() << name << " not listed";
        return false;
    }
};

// A play head that reports what a test sets.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

} // namespace plugintest
