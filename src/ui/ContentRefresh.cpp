#include "ui/Content.h"

#include "plugin/PluginProcessor.h"

#include <cmath>

namespace nib::ui
{

namespace
{
    bool differs (float a, float b)
    {
        return ! (a == b);  // NaN counts as a change
    }
}

void Content::refresh()
{
    const auto& engine = *processor.engine;

    // A restore while the editor is open (host session load, undo of a state) moves the page too.
    if (const int storedPage = processor.uiPage.load() > 0 ? 1 : 0; storedPage != page)
    {
        setPage (storedPage);
        return;
    }

    // The shown pattern follows the engine whenever its queued-or-playing pattern changes.
    const int queued[2] { engine.slice.queuedPattern.load(), engine.paint.queuedPattern.load() };
    const int playing[2] { engine.slice.playPattern.load(), engine.paint.playPattern.load() };
    for (int m = 0; m < 2; ++m)
    {
        const int v = queued[m] >= 0 ? queued[m] : playing[m];
        if (v != shownPattern[m])
        {
            shownPattern[m] = v;
            ui.pattern[m] = juce::jlimit (0, 15, v);
        }
    }

    for (auto* c : { &presetChip, &favChip, &mixModeChip, &routingChip, &runChip, &switchQuantChip, &midiModeChip,
                     &safetyChip, &progFavChip, &sliceOnChip, &paintOnChip })
        c->refresh();

    for (auto* k : { &sliceMixKnob, &paintMixKnob, &inputKnob, &outputKnob, &mixKnob })
        k->refresh();
    for (auto& k : macroKnobs)
        k.refresh();

    tempoField.refresh();

    refreshMeter();

    if (page == 0)
        refreshSlicePage();
    else
        refreshPaintPage();

    // The tab band shows each machine's playing pattern with a dot per step, so it changes with the
    // pattern and its length as well as with the playing step, stopped or not.
    bool bandMoved = false;
    for (int m = 0; m < 2; ++m)
    {
        const auto now = tabShows (m);
        bandMoved = bandMoved || now.step != shownStep[m] || now.pattern != bandPattern[m] || now.steps != bandSteps[m];
        shownStep[m] = now.step;
        bandPattern[m] = now.pattern;
        bandSteps[m] = now.steps;
    }
    if (bandMoved)
        repaint (tabBand());
}

void Content::refreshMeter()
{
    bool changed = false;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = processor.outPeak[ch].exchange (0.0f);
        const float oldLevel = meter.level[ch], oldPeak = meter.peak[ch];

        float level = std::max (0.86f * meter.level[ch], x);
        meter.level[ch] = level < 0.0001f ? 0.0f : level;

        if (x >= meter.peak[ch])
        {
            meter.peak[ch] = x;
            meter.peakHold[ch] = 40;
        }
        else if (meter.peakHold[ch]-- <= 1)
        {
            const float peak = 0.93f * meter.peak[ch];
            meter.peak[ch] = peak < 0.0001f ? 0.0f : peak;
        }

        changed = changed || differs (oldLevel, meter.level[ch]) || differs (oldPeak, meter.peak[ch]);
    }

    if (changed)
        meter.repaint();
}

// Each panel of the shown page polls what it shows, in this order.
void Content::refreshSlicePage()
{
    sliceBar.refresh();
    waveStrip.refresh();
    sliceGrid.refresh();
    cellInspector.refresh();
    stageOrder.refresh();
}

void Content::refreshPaintPage()
{
    paintBar.refresh();
    laneGrid.refresh();
    laneInspector.refresh();
}

} // namespace nib::ui
