#pragma once

#include "ui/Look.h"

#include <functional>

namespace nib::ui
{

// An integer field changed by dragging (right or up raises it), the wheel or a double-click to
// its default. Configured by its owner through callbacks.
class DragField : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    DragField();
    ~DragField() override;

    std::function<int()> getValue;
    std::function<void (int)> setValue;
    std::function<void()> beginGesture;
    std::function<void()> endGesture;
    std::function<juce::String (int)> toText;
    juce::String label;
    int minValue = 0;
    int maxValue = 100;
    int defaultValue = 0;
    float pixelsPerStep = 6.0f;      // [px] per value step
    int dragStart = 0;
    int lastValue = -99999;          // drawn by the last paint

    int current() const;

    // The owner's poll: repaints when the getter's value differs from what the last paint drew.
    void refresh();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (DragField)
};

} // namespace nib::ui
