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

    // The content's poll while the SLICE page is shown: rebuilds when the selection, the type of
    // the selected step's head cell (0 when none) or the shown pattern moved, or after an edit that
    // no knob gesture of this panel is making; repaints the knobs and chips whose state moved and
    // shows each AMOUNT knob while its slot is modulated.
    void refresh();

    // Applies `fn` to the head cell of the selected step as one edit named `name` (inside a knob
    // gesture: as part of it). Changes nothing when the step holds no cell.
    void edit (const juce::String& name, const std::function<void (Cell&)>& fn);

    // The real cell at the head of the selected step of the shown pattern; null when the step is
    // empty or lies at or beyond the pattern's length.
    const Cell* headCell() const;

    // Whether slot k shows its AMOUNT knob: a head cell whose type has a parameter in slot k and
    // modulates it. A source stored on a slot without a parameter shows nothing.
    bool showsAmount (int k) const;

    // The playhead is on the selected cell (head or tie) of the shown pattern and its track runs.
    bool selectedCellPlays() const;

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
    int shownEditCount = 0;          // the store's editCount at the last rebuild by refresh
    bool dragging = false;           // a knob gesture of this panel runs

private:
    // Where a menu was opened: its result edits that place, and only if it still holds a cell (or
    // still holds none) as it did then.
    struct Target
    {
        int pattern = 0, track = 0, step = 0;
        bool hadCell = false;
    };

    Target here() const;
    bool holdsCell (const Target&) const;
    void editAt (const Target&, const juce::String& name, const std::function<void (Cell&)>& fn);
    void placeAt (const Target&, const juce::String& name, const Cell& cell, bool freshTies);

    // What the kept picture of the panel shows.
    struct Picture
    {
        int width = 0, height = 0;
        float scale = 0.0f;
        int track = -1, step = -1, type = -1;
        juce::Image image;

        bool operator== (const Picture& o) const noexcept
        {
            return width == o.width && height == o.height && scale == o.scale && track == o.track && step == o.step && type == o.type;
        }
    };
    Picture picture;
    void paintPanel (juce::Graphics&);

    void showSourceMenu (int slot);
    void showConditionMenu();
    void showPresetsMenu();
    void showUserMenu();

    JUCE_DECLARE_NON_COPYABLE (CellInspector)
};

} // namespace nib::ui
