#pragma once

#include "ui/Ui.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// The five SLICE stages in the shown pattern's processing order; drag a stage to move it.
class StageOrder : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    explicit StageOrder (Ui* ui);
    ~StageOrder() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    Ui* ui;
    int dragFrom = -1;               // slot where the press began, -1 none
    int dragTo = -1;                 // slot under the mouse during the press, -1 none

private:
    JUCE_DECLARE_NON_COPYABLE (StageOrder)
};

// The SLICE machine's recent input per step, the playing step, the replay position and FROZEN.
class WaveStrip : public juce::Component
{
public:
    explicit WaveStrip (Ui* ui);
    ~WaveStrip() override;

    void paint (juce::Graphics&) override;

    Ui* ui;

    // What the content's refresh last saw; the strip itself never touches it.
    struct Watched
    {
        float loopPos = -2.0f;
        int step = -2;
        int pattern = -1;
    } watched;

private:
    JUCE_DECLARE_NON_COPYABLE (WaveStrip)
};

} // namespace nib::ui
