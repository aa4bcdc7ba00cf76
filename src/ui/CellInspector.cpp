#include "ui/CellInspector.h"

#include "plugin/PluginProcessor.h"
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

    const auto& p = ui.processor->store.bank.slice[(size_t) juce::jlimit (0, 15, ui.pattern[0])];
    shownType = 0;
    if (ui.selStep >= 0 && ui.selStep < p.steps)
    {
        const auto& cells = p.cell[(size_t) juce::jlimit (0, kNumTracks - 1, ui.selTrack)];
        int s = ui.selStep;
        while (s > 0 && cells[(size_t) s].type == kTie)
            --s;
        const int type = cells[(size_t) s].type;
        shownType = type == kTie ? 0 : type;
    }
    repaint();
}

} // namespace nib::ui
