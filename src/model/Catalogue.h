#pragma once

// The vocabulary of the two machines: what each SLICE cell type and PAINT lane is called and what its six
// stored values mean. Tables are filled once on first use and constant afterwards; lookups are lock-free.

#include "model/Formats.h"

namespace nib
{

// One parameter slot. An empty slot is { "", Fmt::None, 0 }.
struct ParamInfo
{
    const char* name = "";
    Fmt fmt = Fmt::None;
    float def = 0.0f;        // [normalised]
};

// One SLICE cell type. The empty record has name "" and tag "" and six empty slots.
struct CellInfo
{
    const char* name = "";
    const char* tag = "";    // two or three capitals
    std::array<ParamInfo, 6> param {};
};

// One PAINT lane effect.
struct LaneInfo
{
    const char* name = "";   // in capitals
    std::array<ParamInfo, 6> param {};
};

// Cell types per track, the empty type 0 included: 4, 12, 13, 9, 17, 17. A track outside 0..5 counts as 0.
int numCellTypes (int track) noexcept;

// Type 1..numCellTypes-1 of track 0..5 gives its record (tracks 4 and 5 share the FX table);
// anything else (empty, tie, out of range) gives the empty record.
const CellInfo& cellInfo (int track, int type) noexcept;

// Lane 0..15 gives its record; any other number gives lane 0.
const LaneInfo& laneInfo (int lane) noexcept;

} // namespace nib
