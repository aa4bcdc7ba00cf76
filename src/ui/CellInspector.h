#pragma once

#include "ui/Chip.h"
#include "ui/Knob.h"
#include "ui/Ui.h"

namespace nib::ui
{

// The panel under the SLICE grid: values, modulation, chance and condition of the selected cell.
class CellInspector : public juce::Component
{
public:
    explicit CellInspector (Ui& ui);
    ~CellInspector() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Re-reads the selected cell's catalogue record into the knobs and chips.
    void rebuild();

    Ui& ui;
    Knob valueKnob[6];
    Knob amountKnob[6];
    Knob chanceKnob;
    Chip sourceChip[6];
    Chip conditionChip;
    Chip presetsChip;
    Chip userChip;
    int shownTrack = -1;             // selTrack at the last rebuild
    int shownStep = -1;              // selStep at the last rebuild
    int shownType = -1;              // head cell type at the last rebuild, 0 none
    int shownPattern = -1;           // shown SLICE pattern at the last rebuild
    int shownEditCount = 0;          // written by the content's refresh
    bool dragging = false;           // a knob gesture of this panel runs

private:
    JUCE_DECLARE_NON_COPYABLE (CellInspector)
};

} // namespace nib::ui
