#pragma once

#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace nib::ui
{

// The rotary control for one normalised value 0..1. It knows nothing about where the value lives:
// the owner supplies getter, setter, gesture brackets and texts, or binds a host parameter with
// attach(). The knob never polls; the owner repaints it when the getter differs from lastValue.
class Knob : public juce::Component,
             public juce::SettableTooltipClient
{
public:
    Knob();
    ~Knob() override;

    std::function<float()> getValue;
    std::function<void (float)> setValue;
    std::function<void()> beginGesture;
    std::function<void()> endGesture;
    std::function<juce::String (float)> toText;
    std::function<float()> getMod;           // modulated position 0..1; negative = none

    juce::String label;                      // empty: the knob draws nothing and ignores the mouse
    juce::Colour colour = col::master;
    float defaultValue = 0.0f;
    bool bipolar = false;
    int steps = 0;                           // below 2: continuous
    bool textBeside = false;                 // caption and value right of the dial instead of above and below it

    float dragValue = 0.0f;                  // unsnapped value accumulated by a drag
    float lastMouseY = 0.0f;
    float lastValue = -2.0f;                 // drawn by the last paint
    float lastMod = -2.0f;
    juce::String lastLabel;
    bool dragging = false;

    // Binds the knob to a host parameter, which must outlive it.
    void attach (juce::RangedAudioParameter& parameter, const juce::String& label, juce::Colour colour);

    // The one path by which user input changes the value: clamp, snap to a step's centre, store
    // when different, repaint.
    void apply (float v);

    // The getter's value clamped to 0..1, or 0 without a getter.
    float current() const;

    // The modulated position, or -1 without a getter.
    float modulation() const;

    // True when the refresh should repaint: value, modulation or label moved since the last paint.
    bool needsRepaint() const;

    // The owner's poll: repaints when needsRepaint().
    void refresh();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    static constexpr float kArcStart = 3.8327432f;  // [rad] clockwise from twelve o'clock
    static constexpr float kArcSweep = 4.900884f;

private:
    bool acceptsInput() const;

    // Where paint() puts things, in the knob's own coordinates: the dial's centre and track radius,
    // the caption's and the value text's boxes.
    struct Layout
    {
        juce::Point<float> centre;
        float radius = 0.0f;
        juce::Rectangle<float> caption, value;
        juce::Justification textJustification = juce::Justification::centred;
    };
    Layout layout() const;

    JUCE_DECLARE_NON_COPYABLE (Knob)
};

} // namespace nib::ui
