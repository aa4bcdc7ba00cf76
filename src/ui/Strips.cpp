#include "ui/Strips.h"

#include "ui/Draw.h"
#include "ui/Look.h"

namespace nib::ui
{

StageOrder::StageOrder (Ui* u) : ui (u)
{
    setTooltip ("Order of the stages in the signal path. Drag to move.");
}

StageOrder::~StageOrder() = default;
void StageOrder::mouseDown (const juce::MouseEvent&) {}
void StageOrder::mouseDrag (const juce::MouseEvent&) {}
void StageOrder::mouseUp (const juce::MouseEvent&) {}

void StageOrder::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 8.0f);
    drawCaption (g, "STAGES", getLocalBounds().toFloat().reduced (12.0f, 6.0f), col::dim, 10.0f,
                 juce::Justification::topLeft, 0.1f);
}

WaveStrip::WaveStrip (Ui* u) : ui (u) {}
WaveStrip::~WaveStrip() = default;

void WaveStrip::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 8.0f);
    drawCaption (g, "INPUT", getLocalBounds().toFloat().reduced (12.0f, 6.0f), col::dim, 10.0f,
                 juce::Justification::topLeft, 0.1f);
}

} // namespace nib::ui
