#pragma once

#include "ui/Chip.h"
#include "ui/DragField.h"
#include "ui/Ui.h"

#include <functional>

namespace nib::ui
{

// The strip at the top of a pattern page: the sixteen pattern chips of one machine, STEPS, SWING and
// RATE of the shown pattern, the EDIT tools and DICE menus, and (SLICE only) FREEZE.
// Files: PatternBar.cpp (chips, fields, rate, drawing, refresh), PatternTools.cpp (EDIT menu),
// PatternDice.cpp (DICE menu).
class PatternBar : public juce::Component
{
public:
    PatternBar (Ui& ui, int machine);
    ~PatternBar() override;

    void paintOverChildren (juce::Graphics&) override;  // the outlines; the bar fills no background
    void resized() override;

    // Polled by the content's refresh while the bar's page is shown.
    void refresh();

    void showToolsMenu();
    void showDiceMenu();

    // Shows pattern i at once and asks the engine for it (host parameter and request); no edit.
    void choosePattern (int i);

    Ui& ui;
    const int machine;               // 0 SLICE, 1 PAINT
    Chip patternChips[16];
    DragField stepsField;
    DragField swingField;
    Chip rateChip;
    Chip diceChip;
    Chip editChip;
    Chip freezeChip;                 // bound and shown on the SLICE bar only
    int shownEditCount = 0;

    // Besides the edit count, the refresh watches the shown and the queued pattern: both move an
    // outline that no chip draws itself.
    int shownPattern = -1;
    int shownQueued = -1;

    // Time base of the queued outline's blink [ms]; a test sets its own.
    std::function<juce::uint32()> clock;

    // The shown pattern number of this bar's machine, within 0..15.
    int shownNumber() const;

    // Where the outline of chip i is drawn (the chip grown by 1.5 on every side).
    juce::Rectangle<float> outlineOf (int chip) const;

private:
    void showRateMenu();
    void beginFieldGesture();
    void endFieldGesture();
    void applyTool (int id, int pattern);
    void applyDice (int id, int pattern, int trackOrLane);

    // Runs an edit on pattern `index` through the store only when it changes the validated pattern,
    // so an edit that changes nothing publishes nothing, makes no undo step and leaves the preset's
    // modified mark alone. The edit runs once on a copy to find out; dice draws of an edit that
    // changed nothing stay drawn. Returns whether the pattern changed.
    template <typename Pattern>
    bool changePattern (int index, const std::function<void (Pattern&)>& edit);

    // The same for an edit of the fields both pattern records share (steps, rate, swing).
    template <typename Edit>
    bool changeHeader (int index, const Edit& edit)
    {
        return machine == 0 ? changePattern<SlicePattern> (index, edit) : changePattern<PaintPattern> (index, edit);
    }

    // A one-shot edit of pattern `index`: at most one undo step named `name`, then the after-edit hook.
    void editOnce (int index, const juce::String& name, const std::function<void()>& change);

    juce::RangedAudioParameter* patternParameter = nullptr;
    int fieldPattern = -1;           // pattern of the open STEPS or SWING gesture, -1 none

    JUCE_DECLARE_NON_COPYABLE (PatternBar)
};

} // namespace nib::ui
