#pragma once

#include "ui/Ui.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// The PAINT lane grid: sixteen lanes in the pattern's lane order; paint, erase, move, resize blocks.
class LaneGrid : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit LaneGrid (Ui* ui);
    ~LaneGrid() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void headerClick (int row, juce::Point<int> position, const juce::MouseEvent&);
    void blockMenu (int lane, int step);

    Ui* ui;
    int dragMode = 0;                // 0 none, 1 paint, 2 erase, 3 resize, 4 move, 5 lane-name drag
    int dragLane = 0;
    int dragStep = 0;
    int blockStart = 0;
    int blockLen = 1;
    int nameFrom = 0;
    int nameTo = -1;

    // What the grid last showed, compared by the content's refresh: PAINT playing step of the shown
    // pattern (or -1), PAINT activeMask, the store's editCount, paintSolo, and the shown pattern.
    int watched[5] { -2, 0, 0, 0, -1 };

private:
    JUCE_DECLARE_NON_COPYABLE (LaneGrid)
};

} // namespace nib::ui
