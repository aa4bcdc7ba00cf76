#pragma once

#include "ui/Chip.h"
#include "ui/Knob.h"
#include "ui/Ui.h"

#include <functional>

namespace nib::ui
{

// The panel under the PAINT grid: values, modulators, length and the selected block of one lane.
class LaneInspector : public juce::Component
{
public:
    explicit LaneInspector (Ui& ui);
    ~LaneInspector() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Re-reads the selected lane's catalogue record into the value knobs.
    void rebuild();

    // One pattern-store edit of the selected lane of the shown PAINT pattern.
    void editLane (const juce::String& name, const std::function<void (Lane&)>& edit);

    // Sets one step value of modulator `row` from the mouse position.
    void paintBars (int row, const juce::MouseEvent&);

    Ui& ui;
    Knob valueKnob[6];
    Knob depthKnob[2];
    Knob chanceKnob;
    Chip presetsChip;
    Chip lengthChip;
    Chip sourceChip[2];
    Chip targetChip[2];
    Chip rateChip[2];
    Chip retrigChip[2];
    Chip absChip[2];
    Chip conditionChip;
    int shownLane = -1;              // lane the knobs were last rebuilt for
    int barRow = -1;                 // modulator row whose step bars a gesture draws, -1 none
    int shownEditCount = 0;          // written by the content's refresh
    int shownBlock = -2;             // selBlock last drawn, written by the content's refresh
    int shownPattern = -1;           // shown PAINT pattern last drawn, written by the content's refresh
    bool dragging = false;           // a knob gesture of this panel runs

private:
    JUCE_DECLARE_NON_COPYABLE (LaneInspector)
};

} // namespace nib::ui
