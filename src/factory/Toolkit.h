#pragma once

// Building blocks of the factory presets. Every builder starts from the default bank and writes
// only what its preset changes, with values given in real units and stored through realToValue.

#include "model/Records.h"
#include "model/Catalogue.h"
#include "model/Formats.h"
#include "model/Rng.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace nib::factory
{

// SLICE tracks.
namespace trk
{
    constexpr int Order = 0, Loop = 1, Shape = 2, Filter = 3, FxA = 4, FxB = 5;
}

// SLICE stages, for a pattern's stage order.
namespace stage
{
    constexpr uint8_t Time = 0, Shape = 1, Filter = 2, FxA = 3, FxB = 4;
}

// PAINT lanes in catalogue order.
namespace ln
{
    constexpr int Stutter = 0, Reverse = 1, Stretch = 2, Scratch = 3, Tape = 4, Pitch = 5, Level = 6, Filter = 7,
                  Crush = 8, Drive = 9, Swirl = 10, Ring = 11, Reso = 12, Prism = 13, Echo = 14, Space = 15;
}

// Pattern step rates.
namespace rate
{
    constexpr int R4 = 0, R4T = 1, R8 = 2, R8T = 3, R16 = 4, R16T = 5, R32 = 6;
}

// Trig conditions.
namespace cond
{
    constexpr uint8_t Always = 0, C1of2 = 1, C2of2 = 2, C1of3 = 3, C2of3 = 4, C3of3 = 5,
                      C1of4 = 6, C2of4 = 7, C3of4 = 8, C4of4 = 9, First = 10, NotFirst = 11;
}

// Cell modulation sources.
namespace cm
{
    constexpr uint8_t Off = 0, Up = 1, Down = 2, Tri = 3, Peak = 4, SlopeUp = 5, SlopeDown = 6, Short = 7, Arc = 8,
                      Sine = 9, SineX2 = 10, SineX4 = 11, SquareX2 = 12, SquareX4 = 13, SawX2 = 14, SawX4 = 15,
                      Stairs2 = 16, Stairs3 = 17, Stairs4 = 18, Triplet = 19, Random = 20, RandomX4 = 21,
                      Follow = 22, Macro1 = 23, Macro2 = 24, Macro3 = 25, Macro4 = 26;
}

// Lane modulator sources.
namespace lm
{
    constexpr uint8_t Off = 0, Steps = 1, SmoothSteps = 2, Sine = 3, Tri = 4, Square = 5, SawUp = 6, SawDown = 7,
                      PulseTrain = 8, Random = 9, RandomGlide = 10, Follow = 11, BlockUp = 12, BlockDown = 13,
                      BlockArc = 14, Macro1 = 15, Macro2 = 16, Macro3 = 17, Macro4 = 18;
}

// Lane modulator cycle lengths.
namespace mr
{
    constexpr uint8_t N16 = 0, N8 = 1, N4 = 2, N2 = 3, Bar = 4, Bars2 = 5, Bars4 = 6, Bars8 = 7;
}

// Lane modulator flags.
namespace mf
{
    constexpr uint8_t None = 0, Retrigger = 1, Absolute = 2;
}

// A value slot that a `lane` call leaves as it is.
inline constexpr double keep = std::numeric_limits<double>::quiet_NaN();

// One named value in real units.
struct Val
{
    const char* name;
    double real;
};

// Patterns counted from 1, as the presets name them.
SlicePattern& slicePattern (Bank& bank, int number);
PaintPattern& paintPattern (Bank& bank, int number);

// Length and rate are always set together; swing separately.
void header (SlicePattern& p, int steps, int rate, float swing = 0.0f);
void header (PaintPattern& p, int steps, int rate, float swing = 0.0f);

// Catalogue lookups by name; an unknown name is a programming error and throws std::logic_error.
int cellType (int track, const char* typeName);
int cellSlot (int track, int type, const char* paramName);
int laneSlot (int laneNumber, const char* paramName);

// The normalised value of `real` in the format of a lane parameter (for modulator step values).
float laneValue (int laneNumber, const char* paramName, double real);

// A fresh cell of a type at a track and step (1..32): catalogue defaults, then the named values.
Cell& makeCell (SlicePattern& p, int track, int step, const char* typeName, std::initializer_list<Val> values = {});

// A tie at a track and step (1..32): it continues the cell before it.
void makeTie (SlicePattern& p, int track, int step);

// A cell followed by span - 1 ties; returns the head.
Cell& cell (SlicePattern& p, int track, int step, const char* typeName, int span, std::initializer_list<Val> values = {});

// A modulation source and depth on one named value of a cell.
void modulate (Cell& c, int track, const char* paramName, uint8_t source, float depth);

// Slice map: a Slice cell on each step whose number n is above 0 and differs from the step,
// replaying slice n. Steps are counted from 1.
void sliceMap (SlicePattern& p, std::initializer_list<int> map);

// Paints blocks {first, length, first, length, ...} and sets values in real units (slots 0..5 in
// catalogue order, `keep` for a slot left alone); returns the lane for direct writes.
Lane& lane (PaintPattern& p, int laneNumber, std::initializer_list<int> blocks, std::initializer_list<double> values);

// The same with the values named, in any order; unnamed slots stay as they are.
Lane& lane (PaintPattern& p, int laneNumber, std::initializer_list<int> blocks, std::initializer_list<Val> values);

// Moves `laneNumber` in the lane order to right after `after`; the others keep their order.
void laneAfter (PaintPattern& p, int laneNumber, int after);

// Sets modulator 1 or 2 of a lane (source, target, rate, flags and depth together); step values stay.
LaneMod& laneMod (PaintPattern& p, int laneNumber, int modulator, uint8_t source, const char* target,
                  uint8_t modRate, uint8_t flags, float depth);

// Chance and condition of the block that begins at `step` (1..32).
void blockChance (PaintPattern& p, int laneNumber, int step, int chance, uint8_t condition = cond::Always);

} // namespace nib::factory
