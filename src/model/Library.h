#pragma once

// Named ready-made contents: whole cells for each SLICE track, value sets for each PAINT lane.
// The lists are built once, on first use (message thread), and never change afterwards.

#include <array>
#include <vector>

#include <juce_core/juce_core.h>

#include "model/Records.h"

namespace nib
{

struct CellPreset
{
    juce::String name;
    Cell cell;
};

struct LanePreset
{
    juce::String name;
    std::array<float, 6> values {};  // [normalised], in the order of the lane's catalogue slots
};

// The cell list of a SLICE track. Tracks 4 (FX A) and 5 (FX B) hold equal contents in separate lists;
// a negative track gives the ORDER list, a track above 5 an empty list.
const std::vector<CellPreset>& cellPresets (int track);

// The value sets of a PAINT lane, clamped to 0..15; entry 0 is always "Init", the catalogue defaults.
const std::vector<LanePreset>& lanePresets (int lane);

} // namespace nib
