#pragma once

#include "ui/Ui.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nib::ui
{

// The five SLICE stages in the shown pattern's processing order; drag a stage to move it.
class StageOrder : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    explicit StageOrder (Ui& ui);
    ~StageOrder() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The content's poll while the SLICE page is shown: the strip shows the shown pattern's
    // order, which an edit, an undo or a pattern change may move, so it repaints every time.
    void refresh() { repaint(); }

    // Slot 0..4 under x; left of the strip is 0, right of it 4.
    int slotAt (float x) const;

    // The box slot i is drawn in: a fifth of the width, 2 pixels in from its edges.
    juce::Rectangle<float> slotBox (int i) const;

    // Takes the stage at slot `from` out of the order and puts it in at slot `to`.
    static void move (SlicePattern&, int from, int to) noexcept;

    Ui& ui;
    int dragFrom = -1;               // slot where the press began, -1 none
    int dragTo = -1;                 // slot under the mouse during the press, -1 none

private:
    float slotWidth() const { return (float) getWidth() / (float) kNumStages; }

    JUCE_DECLARE_NON_COPYABLE (StageOrder)
};

// The SLICE machine's recent input per step, the playing step, the replay position and FROZEN.
class WaveStrip : public juce::Component
{
public:
    explicit WaveStrip (Ui& ui);
    ~WaveStrip() override;

    void paint (juce::Graphics&) override;

    // The content's poll while the SLICE page is shown: repaints when the replay position, the
    // playing step, the shown pattern, its step count or the freeze switch moved, and at every call
    // while a step plays.
    void refresh();

    Ui& ui;

    // What refresh last saw.
    struct Watched
    {
        float loopPos = -2.0f;
        int step = -2;
        int pattern = -1;
        int steps = -1;
        bool frozen = false;
    } watched;

private:
    bool isFrozen() const;

    juce::RangedAudioParameter* freeze;

    JUCE_DECLARE_NON_COPYABLE (WaveStrip)
};

} // namespace nib::ui
