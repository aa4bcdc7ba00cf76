#pragma once

#include "model/Records.h"
#include "model/Rng.h"

#include <functional>
#include <memory>

namespace nib
{
class PaintMachine;
class PatternStore;
class Processor;
class SliceMachine;
}

namespace nib::ui
{

// The editing context every panel shares: which processor, which pattern of each machine is shown,
// what is selected, the clipboards, the dice generator and the after-edit hook. Lives as long as the
// editor's content.
struct Ui
{
    explicit Ui (Processor& processor);

    Processor* processor;
    int pattern[2] { 0, 0 };         // shown and edited pattern per machine (0 SLICE, 1 PAINT)
    int selTrack = 1;                // SLICE track 0..5
    int selStep = 0;                 // SLICE step 0..31
    int selLane = 0;                 // PAINT lane 0..15
    int selBlock = -1;               // first step of the selected PAINT block, -1 none
    Cell lastCell[kNumTracks];       // what a click writes into an empty step, per track
    std::unique_ptr<SlicePattern> sliceClipboard;
    std::unique_ptr<PaintPattern> paintClipboard;
    std::unique_ptr<Lane> laneClipboard;
    Rng rng;
    std::function<void()> onEdited;  // every panel calls it after changing the model

    // The cell a click first writes on track t: the track's first ready-made cell, or its first
    // type at the catalogue defaults when the track has none.
    static Cell initialCell (int track);

    // Runs onEdited when it is set.
    void edited() const;

    // What the panels ask of the processor. The engine's display fields and the working bank are
    // read with plain loads on the message thread.
    PatternStore& store() const;
    int shownIndex (int machine) const;              // pattern[machine] held within 0..15
    const SlicePattern& shownSlice() const;
    const PaintPattern& shownPaint() const;
    const SliceMachine& sliceMachine() const;
    const PaintMachine& paintMachine() const;

    int playingPattern (int machine) const;
    int queuedPattern (int machine) const;           // -1 when none

    // The machine's playing step while it plays the shown pattern, else -1.
    int playingStep (int machine) const;

    // A PAINT lane's own playing step while the machine plays the shown pattern, else -1.
    int lanePlayingStep (int lane) const;
};

} // namespace nib::ui
