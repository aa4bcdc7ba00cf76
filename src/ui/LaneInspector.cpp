#include "ui/LaneInspector.h"

#include "ui/Draw.h"

namespace nib::ui
{

LaneInspector::LaneInspector (Ui& u) : ui (u)
{
    rebuild();
}

LaneInspector::~LaneInspector() = default;

void LaneInspector::mouseDown (const juce::MouseEvent&) {}
void LaneInspector::mouseDrag (const juce::MouseEvent&) {}
void LaneInspector::mouseUp (const juce::MouseEvent&) {}

void LaneInspector::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 8.0f);
    drawCaption (g, "LANE", getLocalBounds().toFloat().reduced (12.0f, 6.0f), col::dim, 10.0f,
                 juce::Justification::topLeft, 0.1f);
}

void LaneInspector::resized() {}

void LaneInspector::rebuild()
{
    shownLane = ui.selLane;
}

void LaneInspector::editLane (const juce::String&, const std::function<void (Lane&)>&) {}
void LaneInspector::paintBars (int, const juce::MouseEvent&) {}

} // namespace nib::ui
