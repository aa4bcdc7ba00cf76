#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// The stereo output meter. It draws what its owner writes; the ballistics live in the owner's refresh.
class Meter : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    juce::String caption;
    float level[2] { 0.0f, 0.0f };   // [linear]
    float peak[2] { 0.0f, 0.0f };    // held peak [linear]
    int peakHold[2] { 0, 0 };        // refreshes before the held peak falls

    // Height share of a linear level on the bar: -48 dBFS at the bottom, +3 dBFS at the top.
    static float barPosition (float linear) noexcept;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (Meter)
};

} // namespace nib::ui
