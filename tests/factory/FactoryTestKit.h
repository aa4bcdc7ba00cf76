#pragma once

// Checks of factory banks written in the notation of the preset tables: one line per cell, lane or
// modulator, values by parameter name in real units. Every checker also verifies that what a table does
// not name keeps the default bank's content.

#include "factory/FactoryBank.h"
#include "factory/Toolkit.h"
#include "model/Catalogue.h"
#include "model/Formats.h"
#include "model/Records.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace factorytest
{

using nib::factory::Val;

const nib::Bank& defaultBank();
const nib::FactoryPreset& preset (int row);
const nib::Bank& bankOf (int row);

// Patterns that differ from the default bank, as "S1 S3 P8".
std::string changedPatterns (const nib::Bank& bank);

// Heads (cells that are neither empty nor ties) and ties of a pattern, or of one track.
int heads (const nib::SlicePattern& p, int track = -1);
int ties (const nib::SlicePattern& p, int track = -1);

// The cells of a track as "step Name span" runs: "13 Repeat 2, 15 Repeat 2".
std::string runs (const nib::SlicePattern& p, int track);

// The blocks of a lane by the block rule of the records, as "13+2 15+1 16+1".
std::string blocks (const nib::Lane& lane);

// A pattern in the notation of the preset tables, one row per cell or lane, values as display texts;
// checks print it when they fail, so a wrong pattern can be read against its table at once.
std::string describe (const nib::SlicePattern& p);
std::string describe (const nib::PaintPattern& p);

// Real value and display text of a cell's or a lane's named value.
double cellReal (const nib::SlicePattern& p, int track, int step, const char* param);
std::string cellText (const nib::SlicePattern& p, int track, int step, const char* param);
double laneReal (const nib::PaintPattern& p, int lane, const char* param);
std::string laneText (const nib::PaintPattern& p, int lane, const char* param);

// Extra state of a checked cell beyond its values.
struct CellExtra
{
    int chance = 100;
    int cond = 0;
    std::vector<std::tuple<const char*, int, float>> mods {}; // parameter, source, depth
};

// Checks one SLICE pattern against its table; the destructor checks that every cell not named is empty.
class SliceCheck
{
public:
    SliceCheck (const nib::Bank& bank, int number, int steps = 16, int rate = 4, float swing = 0.0f,
                std::array<uint8_t, 5> order = { 0, 1, 2, 3, 4 });
    ~SliceCheck();

    // A head of the named type with `span - 1` ties after it; named values in real units, every other
    // value at the catalogue default of a fresh cell.
    void cell (int track, int step, const char* type, int span, std::initializer_list<Val> values = {},
               const CellExtra& extra = {});

    const nib::SlicePattern& pattern;

private:
    int number;
    bool visited[6][32] {};
};

// Checks one PAINT pattern; the destructor checks that lanes, modulators, chances and own lengths not
// named keep the default.
class PaintCheck
{
public:
    PaintCheck (const nib::Bank& bank, int number, int steps = 16, int rate = 4, float swing = 0.0f);
    ~PaintCheck();

    // Final blocks "first+length ..." and the named values in real units; other values at the default.
    void lane (int lane, const char* blockList, std::initializer_list<Val> values = {});
    void mod (int lane, int modulator, uint8_t source, const char* target, uint8_t rate, uint8_t flags, float depth,
              const std::vector<float>& stepValues = {});
    void chance (int lane, int step, int chance, int cond = 0);
    void ownLength (int lane, int steps);
    void order (std::initializer_list<int> laneOrder);

    const nib::PaintPattern& pattern;

private:
    int number;
    bool laneSeen[16] {};
    bool modSeen[16][2] {};
    bool chanceSeen[16][32] {};
    bool lengthSeen[16] {};
    bool orderSeen = false;
};

// Heads of SLICE patterns 1, 2, ... as listed in `cells`, and their ties as listed in `tieCounts`.
void expectCounts (const nib::Bank& b, std::initializer_list<int> cells, std::initializer_list<int> tieCounts);

// A cell's extra state that only adds modulators.
inline CellExtra mods (std::vector<std::tuple<const char*, int, float>> m) { return { 100, 0, std::move (m) }; }

// Relative closeness for values that went through a normalised float.
::testing::AssertionResult near (double actual, double expected);

} // namespace factorytest
