#pragma once

#include "ui/Chip.h"
#include "ui/DragField.h"
#include "ui/Ui.h"

namespace nib::ui
{

// The strip at the top of a pattern page: the sixteen pattern chips of one machine, STEPS, SWING and
// RATE of the shown pattern, the EDIT tools and DICE menus, and (SLICE only) FREEZE.
class PatternBar : public juce::Component
{
public:
    PatternBar (Ui& ui, int machine);
    ~PatternBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Polled by the content's refresh while the bar's page is shown.
    void refresh();

    void showToolsMenu();
    void showDiceMenu();

    Ui& ui;
    const int machine;               // 0 SLICE, 1 PAINT
    Chip patternChips[16];
    DragField stepsField;
    DragField swingField;
    Chip rateChip;
    Chip diceChip;
    Chip editChip;
    Chip freezeChip;                 // SLICE bar only
    int shownEditCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (PatternBar)
};

} // namespace nib::ui
