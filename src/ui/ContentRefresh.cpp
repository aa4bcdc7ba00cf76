#include "ui/Content.h"

#include "model/Steps.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace nib::ui
{

namespace
{
    void knobRule (Knob& k)
    {
        if (k.needsRepaint())
            k.repaint();
    }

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
        knobRule (*k);
    for (auto& k : macroKnobs)
        knobRule (k);

    if (tempoField.getValue && tempoField.getValue() != tempoField.lastValue)
        tempoField.repaint();

    refreshMeter();

    if (page == 0)
        refreshSlicePage();
    else
        refreshPaintPage();

    // The tab band shows each machine's playing pattern with a dot per step, so it changes with the
    // pattern and its length as well as with the playing step, stopped or not.
    const int playStep[2] { engine.slice.playStep.load(), engine.paint.playStep.load() };
    bool bandMoved = false;
    for (int m = 0; m < 2; ++m)
    {
        const int p = juce::jlimit (0, 15, playing[m]);
        const int n = m == 0 ? processor.store.bank.slice[(size_t) p].steps : processor.store.bank.paint[(size_t) p].steps;
        bandMoved = bandMoved || playStep[m] != shownStep[m] || playing[m] != bandPattern[m] || n != bandSteps[m];
        shownStep[m] = playStep[m];
        bandPattern[m] = playing[m];
        bandSteps[m] = n;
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

void Content::refreshSlicePage()
{
    const auto& slice = processor.engine->slice;
    const int editCount = processor.store.editCount.load();
    const int shown = juce::jlimit (0, 15, ui.pattern[0]);

    sliceBar.refresh();

    const float loopPos = slice.loopPos.load();
    const int playStep = slice.playStep.load();
    if (differs (loopPos, waveStrip.watched.loopPos) || playStep >= 0 || playStep != waveStrip.watched.step
        || shown != waveStrip.watched.pattern)
    {
        waveStrip.watched = { loopPos, playStep, shown };
        waveStrip.repaint();
    }

    const int gridStep = slice.playPattern.load() == ui.pattern[0] ? playStep : -1;
    const int now[8] { gridStep, (int) slice.activeMask.load(), editCount, processor.sliceSolo.load(), shown,
                       ui.selTrack, ui.selStep, sliceGrid.tracksOn() };
    if (! std::equal (std::begin (now), std::end (now), std::begin (sliceGrid.watched)))
    {
        std::copy (std::begin (now), std::end (now), std::begin (sliceGrid.watched));
        sliceGrid.repaint();
    }

    auto& inspector = cellInspector;
    const auto& pattern = processor.store.bank.slice[(size_t) shown];
    const auto* head = steps::headCell (pattern, ui.selTrack, ui.selStep);
    const int type = head != nullptr ? head->type : 0;
    const bool selectionMoved = ui.selTrack != inspector.shownTrack || ui.selStep != inspector.shownStep
                                || type != inspector.shownType || shown != inspector.shownPattern;
    if (selectionMoved || (editCount != inspector.shownEditCount && ! inspector.dragging))
    {
        inspector.shownEditCount = editCount;
        inspector.shownPattern = shown;
        inspector.rebuild();
    }

    for (int k = 0; k < 6; ++k)
    {
        knobRule (inspector.valueKnob[k]);
        knobRule (inspector.amountKnob[k]);
        inspector.sourceChip[k].refresh();

        if (type != 0)
        {
            const bool show = inspector.showsAmount (k);
            if (inspector.amountKnob[k].isVisible() != show)
                inspector.amountKnob[k].setVisible (show);
        }
    }

    knobRule (inspector.chanceKnob);
    inspector.conditionChip.refresh();

    stageOrder.repaint();
}

void Content::refreshPaintPage()
{
    const auto& paint = processor.engine->paint;
    const int editCount = processor.store.editCount.load();
    const int shown = juce::jlimit (0, 15, ui.pattern[1]);

    paintBar.refresh();

    const int gridStep = paint.playPattern.load() == ui.pattern[1] ? paint.playStep.load() : -1;
    const int now[5] { gridStep, (int) paint.activeMask.load(), editCount, processor.paintSolo.load(), shown };
    if (! std::equal (std::begin (now), std::end (now), std::begin (laneGrid.watched)))
    {
        std::copy (std::begin (now), std::end (now), std::begin (laneGrid.watched));
        laneGrid.repaint();
    }
    else
    {
        laneGrid.repaintIfLanesChanged();
    }

    auto& inspector = laneInspector;
    if (ui.selLane != inspector.shownLane)
        inspector.rebuild();

    // A new selection or another shown pattern changes the caption and wells without any edit.
    if (editCount != inspector.shownEditCount || ui.selBlock != inspector.shownBlock || shown != inspector.shownPattern)
    {
        inspector.shownEditCount = editCount;
        inspector.shownBlock = ui.selBlock;
        inspector.shownPattern = shown;
        inspector.repaint();
    }
    else
    {
        inspector.repaintIfStepMoved();
    }

    for (auto& k : inspector.valueKnob)
        knobRule (k);
    for (int m = 0; m < 2; ++m)
    {
        knobRule (inspector.depthKnob[m]);
        for (auto* c : { &inspector.sourceChip[m], &inspector.targetChip[m], &inspector.rateChip[m],
                         &inspector.retrigChip[m], &inspector.absChip[m] })
            c->refresh();
    }
    knobRule (inspector.chanceKnob);
    inspector.conditionChip.refresh();
    inspector.lengthChip.refresh();

    const bool blockSelected = ui.selBlock >= 0;
    inspector.chanceKnob.setEnabled (blockSelected);
    inspector.conditionChip.setEnabled (blockSelected);
}

} // namespace nib::ui
