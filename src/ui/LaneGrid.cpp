#include "ui/LaneGrid.h"

#include "ui/Draw.h"
#include "ui/Look.h"

namespace nib::ui
{

LaneGrid::LaneGrid (Ui* u) : ui (u) {}
LaneGrid::~LaneGrid() = default;

void LaneGrid::mouseMove (const juce::MouseEvent&) {}
void LaneGrid::mouseDown (const juce::MouseEvent&) {}
void LaneGrid::mouseDrag (const juce::MouseEvent&) {}
void LaneGrid::mouseUp (const juce::MouseEvent&) {}
void LaneGrid::mouseDoubleClick (const juce::MouseEvent&) {}
void LaneGrid::headerClick (int, juce::Point<int>, const juce::MouseEvent&) {}
void LaneGrid::blockMenu (int, int) {}

void LaneGrid::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 8.0f);
    drawCaption (g, "PAINT LANES", getLocalBounds().toFloat().reduced (12.0f, 6.0f), col::dim, 10.0f,
                 juce::Justification::topLeft, 0.1f);
}

} // namespace nib::ui
