#include "ui/CellInspector.h"

#include "ui/Draw.h"

namespace nib::ui
{

CellInspector::CellInspector (Ui& u) : ui (u)
{
    rebuild();
}

CellInspector::~CellInspector() = default;

void CellInspector::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 8.0f);
    drawCaption (g, "CELL", getLocalBounds().toFloat().reduced (12.0f, 6.0f), col::dim, 10.0f,
                 juce::Justification::topLeft, 0.1f);
}

void CellInspector::resized() {}

void CellInspector::rebuild()
{
    shownTrack = ui.selTrack;
    shownStep = ui.selStep;
}

} // namespace nib::ui
