#include "ui/SliceGrid.h"

#include "ui/Draw.h"
#include "ui/Look.h"

namespace nib::ui
{

SliceGrid::SliceGrid (Ui* u) : ui (u) {}
SliceGrid::~SliceGrid() = default;

void SliceGrid::mouseMove (const juce::MouseEvent&) {}
void SliceGrid::mouseDown (const juce::MouseEvent&) {}
void SliceGrid::mouseDrag (const juce::MouseEvent&) {}
void SliceGrid::mouseUp (const juce::MouseEvent&) {}
void SliceGrid::mouseDoubleClick (const juce::MouseEvent&) {}
void SliceGrid::headerClick (int, juce::Point<int>, const juce::MouseEvent&) {}
void SliceGrid::cellMenu (int, int) {}

void SliceGrid::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 8.0f);
    drawCaption (g, "SLICE GRID", getLocalBounds().toFloat().reduced (12.0f, 6.0f), col::dim, 10.0f,
                 juce::Justification::topLeft, 0.1f);
}

} // namespace nib::ui
