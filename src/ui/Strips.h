#pragma once

#include "ui/Ui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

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

    // The content's poll while the SLICE page is shown: repaints when the shown pattern's order
    // moved (an edit, an undo, another shown pattern); the drag highlight repaints itself.
    void refresh();

    // Slot 0..4 under x; left of the strip is 0, right of it 4.
    int slotAt (float x) const;

    // The box slot i is drawn in: a fifth of the width, 2 pixels in from its edges.
    juce::Rectangle<float> slotBox (int i) const;

    // Takes the stage at slot `from` out of the order and puts it in at slot `to`.
    static void move (SlicePattern&, int from, int to) noexcept;

    Ui& ui;
    int dragFrom = -1;               // slot where the press began, -1 none
    int dragTo = -1;                 // slot under the mouse during the press, -1 none

    // The order refresh last asked to be drawn; 0xff before the first refresh.
    std::array<uint8_t, kNumStages> watched;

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

    // The content's poll while the SLICE page is shown. Another shown pattern, step count, freeze
    // switch or playing pattern repaints the strip; otherwise only the steps whose bars or lighting
    // changed and the replay line's old and new places are asked for, so a silent or stopped
    // machine costs nothing.
    void refresh();

    Ui& ui;

    // What refresh last asked to be drawn.
    struct Watched
    {
        float loopPos = -2.0f;
        int step = -2;
        int pattern = -1;
        int steps = -1;
        bool frozen = false;
        bool playsShown = false;
        float peaks[kMaxSteps][8] {};  // per step, the eight bins of the input peaks
    } watched;

    // Where step i of the shown pattern is drawn, with a pixel to spare each side; and the replay
    // line at a position.
    juce::Rectangle<int> stepArea (int i) const;
    juce::Rectangle<int> lineArea (float loopPos) const;

private:
    // The step area: it starts where the SLICE grid's steps start.
    struct Geometry
    {
        float x0, gw, ih, stw;
        int n;
    };
    Geometry geometry() const;
    bool isFrozen() const;

    juce::RangedAudioParameter* freeze;

    JUCE_DECLARE_NON_COPYABLE (WaveStrip)
};

} // namespace nib::ui
