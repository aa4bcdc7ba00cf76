/*
 * Gives the panels one place to ask what is shown, what plays and where edits go. It holds no
 * pattern data: the lookups go through the processor to the store's bank and the engine's two
 * machines, so the processor must outlive it. References to patterns point into the bank itself
 * and show later edits there.
 */
#include "ui/Ui.h"

#include "model/Catalogue.h"
#include "model/Library.h"
#include "plugin/PluginProcessor.h"

#include <juce_core/juce_core.h>

namespace nib::ui
{

Ui::Ui (Processor& p)
    : processor (&p)
{
    for (int t = 0; t < kNumTracks; ++t)
        lastCell[t] = initialCell (t);

    // Never 0, so the generator never freezes.
    rng.state = juce::Time::getMillisecondCounter() | 1u;
}

Cell Ui::initialCell (int track)
{
    const auto& presets = cellPresets (track);
    if (! presets.empty())
        return presets.front().cell;

    Cell c;
    c.type = 1;
    const auto& info = cellInfo (track, 1);
    // Slots the type doesn't use have no format and keep what a new Cell holds.
    for (int k = 0; k < kNumValues; ++k)
        if (info.param[(size_t) k].fmt != Fmt::None)
            c.value[(size_t) k] = info.param[(size_t) k].def;
    return c;
}

void Ui::edited() const
{
    if (onEdited)
        onEdited();
}

PatternStore& Ui::store() const
{
    return processor->store;
}

// Machine 0 is SLICE and any other number reads as PAINT. The limit keeps the result a valid index
// into the bank for shownSlice and shownPaint.
int Ui::shownIndex (int machine) const
{
    return juce::jlimit (0, kNumPatterns - 1, pattern[machine == 0 ? 0 : 1]);
}

const SlicePattern& Ui::shownSlice() const
{
    return processor->store.bank.slice[(size_t) shownIndex (0)];
}

const PaintPattern& Ui::shownPaint() const
{
    return processor->store.bank.paint[(size_t) shownIndex (1)];
}

const SliceMachine& Ui::sliceMachine() const
{
    return processor->engine->slice;
}

const PaintMachine& Ui::paintMachine() const
{
    return processor->engine->paint;
}

int Ui::playingPattern (int machine) const
{
    return machine == 0 ? sliceMachine().playPattern.load() : paintMachine().playPattern.load();
}

int Ui::queuedPattern (int machine) const
{
    return machine == 0 ? sliceMachine().queuedPattern.load() : paintMachine().queuedPattern.load();
}

// Compares with the pattern on show, so a machine playing another pattern gives -1 and no step
// lights up.
int Ui::playingStep (int machine) const
{
    if (machine == 0)
        return sliceMachine().playPattern.load() == pattern[0] ? sliceMachine().playStep.load() : -1;
    return paintMachine().playPattern.load() == pattern[1] ? paintMachine().playStep.load() : -1;
}

int Ui::lanePlayingStep (int lane) const
{
    // An engine never prepared holds 0 in its lane steps: a stopped machine lights nothing.
    return playingStep (1) >= 0 ? (int) paintMachine().laneStep[juce::jlimit (0, kNumLanes - 1, lane)].load() : -1;
}

} // namespace nib::ui
