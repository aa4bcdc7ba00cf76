#pragma once

#include "model/Records.h"
#include "model/Rng.h"

#include <functional>
#include <memory>

namespace nib
{
class Processor;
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
};

} // namespace nib::ui
