#pragma once

#include "ui/Chip.h"
#include "ui/Inspectors.h"
#include "ui/Knob.h"
#include "ui/Ui.h"

#include <functional>

namespace nib::ui
{

// The panel under the PAINT grid: values, modulators, length and the selected block of one lane.
class LaneInspector : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    explicit LaneInspector (Ui& ui);
    ~LaneInspector() override;

    void mouseMove (const juce::MouseEvent&) override;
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

    // The step-value well of modulator row 0 or 1 at the current size.
    juce::Rectangle<float> well (int row) const noexcept;

    // The content's poll while the PAINT page is shown: rebuilds for another lane, repaints after
    // an edit, for another block or pattern, and the wells when the lane's playing step moved;
    // repaints the knobs and chips whose state moved; enables CHANCE and the condition only while
    // a block is selected.
    void refresh();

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
    int shownEditCount = 0;          // the store's editCount last seen by refresh
    int shownBlock = -2;             // selBlock last seen by refresh
    int shownPattern = -1;           // shown PAINT pattern last seen by refresh
    bool dragging = false;           // a knob gesture of this panel runs
    int drawnStep = -1;              // the lane's playing step as the wells last drew it

private:
    void repaintIfStepMoved();

    const Lane& lane() const noexcept;
    const LaneMod& mod (int m) const noexcept;
    int laneLength() const noexcept;
    bool drawsSteps (int m) const noexcept;

    // A menu's result: one undoable edit of the lane it was opened on, in the pattern it was opened on.
    void editLaneAt (int pattern, int lane, const juce::String& name, const std::function<void (Lane&)>& edit);

    void bindKnobs();
    void bindChips();
    void showSourceMenu (int m);
    void showTargetMenu (int m);
    void showRateMenu (int m);
    void showConditionMenu();
    void showLengthMenu();
    void showPresetsMenu();

    juce::Image panel;               // the panel's face at panelScale
    float panelScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (LaneInspector)
};

} // namespace nib::ui
