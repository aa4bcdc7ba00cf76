#pragma once

#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace nib::ui
{

// The small labelled button of the editor: an on/off toggle, the opener of a menu (with a chevron)
// or a plain action. Configured by its owner through callbacks; it never polls by itself.
class Chip : public juce::Component,
             public juce::SettableTooltipClient
{
public:
    Chip();
    ~Chip() override;

    std::function<void()> onClick;
    std::function<bool()> isOn;
    std::function<juce::String()> getText;
    juce::String text;
    juce::Colour colour = col::master;
    bool dropDown = false;
    float fontSize = 11.0f;
    bool pressed = false;
    bool lastOn = false;             // drawn by the last paint
    juce::String lastText;

    // Repaints when the on state or the text differs from what the last paint drew.
    void refresh();

    // A switch over a host parameter (which must outlive the chip): on above 0.5, a click flips it.
    void attachToggle (juce::RangedAudioParameter& parameter, const juce::String& text, juce::Colour colour);

    // Shows the current choice of a choice parameter and opens a menu of all choices.
    void attachChoice (juce::AudioParameterChoice& parameter, juce::Colour colour);

    bool currentOn() const;
    juce::String currentText() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (Chip)
};

// Switches a host parameter on (above 0.5) or off, inside one change gesture: a toggle chip's click,
// and the grids' track and lane dots.
void flipSwitch (juce::RangedAudioParameter&);

} // namespace nib::ui
