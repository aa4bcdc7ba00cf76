#pragma once

#include "ui/Ui.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// The SLICE step grid: six track rows with their headers; set, lengthen, change and delete cells.
class SliceGrid : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit SliceGrid (Ui* ui);
    ~SliceGrid() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void headerClick (int row, juce::Point<int> position, const juce::MouseEvent&);
    void cellMenu (int track, int step);

    Ui* ui;
    int dragMode = 0;                // 0 none, 1 length drag, 2 value drag
    int dragTrack = 0;
    int dragStep = 0;
    float dragStartValue = 0.0f;

    // What the grid last showed, compared by the content's refresh: playing step of the shown
    // pattern (or -1), SLICE activeMask, the store's editCount, sliceSolo, and the shown pattern.
    int watched[5] { -2, 0, 0, 0, -1 };

private:
    JUCE_DECLARE_NON_COPYABLE (SliceGrid)
};

} // namespace nib::ui
