#pragma once

// The dice: refill one SLICE track or one PAINT lane with random material at strength 0 "Gentle",
// 1 "Medium" or 2 "Wild". A roll is fully determined by the generator state and the inputs; the number
// and order of draws is fixed, so the same state and pattern give the same result and final state.
// Message thread only (the libraries are built on first use).

#include "model/Records.h"
#include "model/Rng.h"

namespace nib
{

// Rolls track 0..5 of the pattern from the track's cell library and the bank's user steps of that track
// (the bank is only read; its lock masks are not consulted). The pattern is validated at the end.
// A track outside 0..5 leaves the pattern and the generator untouched; the strength is clamped to 0..2.
void randomiseTrack (SlicePattern& pattern, int track, int strength, Rng& rng, const Bank& bank);

// Rolls lane 0..15 of the pattern: new blocks if `blocks`, new values from the lane's presets if `values`
// (blocks first). The pattern is validated at the end, also when both flags are false.
// A lane outside 0..15 leaves the pattern and the generator untouched; the strength is clamped to 0..2.
void randomiseLane (PaintPattern& pattern, int lane, int strength, Rng& rng, bool blocks, bool values);

} // namespace nib
