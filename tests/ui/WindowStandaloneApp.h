#pragma once

// JUCE's Standalone app window around the editor, as the window tests open it: the window at each SIZE
// step, and the app as it opens with the settings it saved before.

#include "ui/UiKit.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace uitest
{

// The Standalone window at each SIZE step, around the editor sizes 960 x 600 ... 1920 x 1200.
struct Step
{
    int percent, width, height;
};
constexpr Step kSteps[] { { 75, 962, 658 },    { 85, 1090, 738 },   { 100, 1282, 858 },
                          { 115, 1474, 978 },  { 130, 1666, 1098 }, { 150, 1922, 1258 } };

// JUCE's Standalone window as the app opens it with the settings it saved before: a state with a
// stored scale and no stored place, or the settings shared by several starts (each close stores
// the window's place in them).
struct StandaloneApp
{
    plugintest::ScratchPresetFolder folder;
    std::unique_ptr<juce::PropertySet> ownSettings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    nib::Editor* editor = nullptr;
    nib::Processor* processor = nullptr;

    explicit StandaloneApp (float storedScale) : ownSettings (std::make_unique<juce::PropertySet>())
    {
        {
            nib::Processor saved;
            saved.uiScale = storedScale;
            juce::MemoryBlock state;
            saved.getStateInformation (state);
            ownSettings->setValue ("filterState", state.toBase64Encoding());
        }
        open (*ownSettings);
    }

    explicit StandaloneApp (juce::PropertySet& settings) { open (settings); }

    void open (juce::PropertySet& settings)
    {
        window = std::make_unique<juce::StandaloneFilterWindow> ("Frayloom Pro", juce::Colours::black, &settings, false);
        window->setVisible (true);
        processor = dynamic_cast<nib::Processor*> (window->getAudioProcessor());
        editor = processor != nullptr ? dynamic_cast<nib::Editor*> (processor->getActiveEditor()) : nullptr;
    }

    // What the window manager's frame adds around the window, as the X server has it once the
    // window manager has framed it and the two stand still (a window manager resizes its frame
    // and the window one after the other).
    juce::BorderSize<int> frame;

    // Waits for the frame, then until the editor has taken the size that the step gives with it.
    // `screen`: where the window must fit, the screen or its work area.
    const Step* settle (const juce::String& windowManager, float storedScale, juce::Rectangle<int> screen)
    {
        if (windowManager.isNotEmpty())
            waitFor ([&] { return framedByWindowManager (*window); }, 10000);
        const auto areas = [&] { return std::pair { windowArea (*window), framedWindowArea (*window) }; };
        waitFor ([&]
        {
            const auto before = areas();
            pumpMessages (100);
            const auto [inner, outer] = areas();
            frame = juce::BorderSize<int> (inner.getY() - outer.getY(), inner.getX() - outer.getX(),
                                           outer.getBottom() - inner.getBottom(), outer.getRight() - inner.getRight());
            return ! inner.isEmpty() && std::pair { inner, outer } == before && outer.contains (inner);
        }, 10000);

        const Step* step = largestFitting (storedScale, screen);
        waitFor ([&] { return step != nullptr && editorIs (*step) && screen.contains (framedWindowArea (*window)); }, 10000);
        return step;
    }

    const Step* largestFitting (float storedScale, juce::Rectangle<int> screen) const
    {
        const Step* fitting = nullptr;
        for (const auto& s : kSteps)
            if (fits (s, screen) && s.percent <= juce::roundToInt (storedScale * 100.0f))
                fitting = &s;
        return fitting;
    }

    bool fits (const Step& s, juce::Rectangle<int> screen) const
    {
        return s.width + frame.getLeftAndRight() <= screen.getWidth() && s.height + frame.getTopAndBottom() <= screen.getHeight();
    }

    bool editorIs (const Step& s) const
    {
        return editor->getWidth() == s.width - 2 && editor->getHeight() == s.height - 58;
    }
};

} // namespace uitest
