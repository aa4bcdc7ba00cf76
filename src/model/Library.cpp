/*
 * Turns compact recipe tables, written in real units, into ready-made cells and lane value sets. A
 * recipe may give fewer values than there are slots: the builders start from the catalogue
 * defaults, then convert each given value with the format of its slot and write it over the
 * default. A recipe therefore has meaning only together with the catalogue entry that its track
 * and type, or its lane, select. The two public functions keep the finished lists in local
 * statics, so the first call to each builds all of its lists and later calls only pick one by
 * index.
 */
#include "model/Library.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/Catalogue.h"
#include "model/Formats.h"

namespace nib
{
namespace
{

// Zero cannot play this part, because it is a real value that recipes do set. Test for it with
// std::isnan: a NaN compares unequal even to itself.
constexpr double skip = std::numeric_limits<double>::quiet_NaN();  // leaves a slot at its default

// Real values for the first, second ... slot, in the units that mapValue gives for each slot's format.
struct Reals
{
    // Only the first count entries were given by the recipe; the zeros after them are padding and
    // must not be read as values.
    std::array<double, 6> v {};
    int count = 0;
};

// Takes the count from the number of arguments, so reals (1, 0, 0.5) gives v = { 1, 0, 0.5, 0, 0,
// 0 } and count = 3. The casts let whole and fractional numbers mix in one call, which brace
// initialisation would otherwise reject as narrowing.
template <typename... T>
constexpr Reals reals (T... xs) noexcept
{
    static_assert (sizeof... (T) <= 6);
    return Reals { { static_cast<double> (xs)... }, static_cast<int> (sizeof... (T)) };
}

// One row of a cell table. The track is not part of the row: it comes from the buildList call that
// reads the table. Fields left out at the end of a row mean "no values given" and "no modulation".
struct CellRecipe
{
    const char* name;
    // Counts within one track, so the same number selects different catalogue entries in different
    // tables. It is stored in a uint8_t and must stay within 0..255.
    int type;
    Reals values {};
    // 0 means no modulation, and modParam and modDepth are then ignored.
    int modSource = 0;
    // The 0-based slot that the source acts on, 0..5.
    int modParam = 0;
    double modDepth = 0.0;
};

// One row of the lane table. Unlike a cell recipe it carries its own lane number, since all lanes
// share a single table.
struct LaneRecipe
{
    int lane;
    const char* name;
    Reals values {};
};

//==============================================================================
constexpr CellRecipe orderRecipes[] = {
    { "Back 1", 2, reals (1) },
    { "Back 2", 2, reals (2) },
    { "Back 3", 2, reals (3) },
    { "Back 4", 2, reals (4) },
    { "Back 8", 2, reals (8) },
    { "Back 1 Up", 2, reals (1, 12) },
    { "Back 2 Down", 2, reals (2, -12) },
    { "Back 1 Offbeat", 2, reals (1, 0, 0.5) },
    { "Random 4", 3, reals (4) },
    { "Random 8", 3, reals (8) },
    { "Random 16", 3, reals (16) },
    { "Random Pitch", 3, reals (8), 20, 1, 0.3 },
    { "Slice 1", 1, reals (0) },
    { "Slice 5", 1, reals (4) },
    { "Slice 9", 1, reals (8) },
    { "Slice 13", 1, reals (12) },
    { "Ghost (50 %)", 2, reals (1, 0, 0, -6, skip, 0.5) },
};

// Row order is list order. A row without values, such as "Reverse", takes every slot from the
// catalogue. A written 0 is not a gap: "Repeat Up" sets its second slot to a real 0 in order to
// reach the third.
constexpr CellRecipe loopRecipes[] = {
    { "Repeat x2", 1, reals (2) },
    { "Repeat x3", 1, reals (3) },
    { "Repeat x4", 1, reals (4) },
    { "Repeat x6", 1, reals (6) },
    { "Repeat x8", 1, reals (8) },
    { "Repeat x16", 1, reals (16) },
    { "Repeat Fade", 1, reals (8, 0.35) },
    { "Repeat Up", 1, reals (8, 0, 12) },
    { "Repeat Down", 1, reals (8, 0, -12) },
    { "Repeat Ping", 1, reals (4, 0, 0, 0.1, 0.9) },
    { "Roll Up", 2, reals (2, 16, 0.3) },
    { "Roll Down", 2, reals (16, 2, -0.3) },
    { "Reverse", 3 },
    { "Reverse Halves", 3, reals (2) },
    { "Reverse Low", 3, reals (1, -5) },
    { "PingPong", 4, reals (2) },
    { "Half Speed", 5, reals (0.5) },
    { "Double Speed", 5, reals (2) },
    { "Glide Down", 5, reals (0.5, 1) },
    { "Tape Stop", 6, reals (1) },
    { "Quick Stop", 6, reals (0.4, 0.6) },
    { "Tape Start", 7, reals (1) },
    { "Scratch", 8, reals (0.4, 2) },
    { "Scratch Cut", 8, reals (0.55, 4, 0.3, 0.8) },
    { "Stretch 2x", 9, reals (2) },
    { "Stretch 4x", 9, reals (4, 80) },
    { "Freeze", 10 },
    { "Freeze Up", 10, reals (60, 12) },
    { "Buzz Low", 11, reals (36) },
    { "Buzz High", 11, reals (60, 0, 0.4, 0.2) },
    { "Buzz Drop", 11, reals (60, -24, 0.3) },
};

// Each value is read in the unit of its slot, so equal numbers in different rows need not end as
// equal stored values.
constexpr CellRecipe shapeRecipes[] = {
    { "Gate Short", 1, reals (0.25, 0, 0.05) },
    { "Gate Half", 1, reals (0.5) },
    { "Gate Long", 1, reals (0.8, 0, 0.15) },
    { "Fade In", 2 },
    { "Fade Out", 3 },
    { "Swell", 2, reals (0.6) },
    { "Pump", 4 },
    { "Pump Soft", 4, reals (0.5, 0.8, 0.3) },
    { "Pulse x2", 5, reals (2) },
    { "Pulse x3", 5, reals (3) },
    { "Pulse x4 Accent", 5, reals (4, 0.5, 0.1, 1, 0.7) },
    { "Pulse x8", 5, reals (8, 0.4) },
    { "Mute", 6 },
    { "Duck -6 dB", 7, reals (-6) },
    { "Boost +6 dB", 7, reals (6) },
    { "Bits 8", 8, reals (8) },
    { "Bits 4", 8, reals (4) },
    { "Rate 8 kHz", 9, reals (8000) },
    { "Rate 2 kHz", 9, reals (2000) },
    { "Pan Left", 10, reals (-0.8) },
    { "Pan Right", 10, reals (0.8) },
    { "Pan Sweep", 10, reals (-1, 1) },
    { "Wobble x4", 11, reals (4) },
    { "Wobble x8 Stereo", 11, reals (8, 0.8, 0.4, 0, 1) },
    { "Clip", 12 },
};

// Three sweeps ask beyond +-4 octaves on purpose and land on the end of the range.
constexpr CellRecipe filterRecipes[] = {
    { "Low Dark", 1, reals (300, 0.2) },
    { "Low Warm", 1, reals (1200, 0.3) },
    { "Low Sweep Up", 1, reals (200, 0.45, 5) },
    { "Low Sweep Down", 1, reals (8000, 0.45, -5) },
    { "Low Gentle", 1, reals (2500, 0.1, 0, 0, 12) },
    { "High Thin", 2, reals (1500, 0.2) },
    { "High Sweep Up", 2, reals (60, 0.35, 6) },
    { "Band Phone", 3, reals (1500, 0.3) },
    { "Band Sweep", 3, reals (300, 0.55, 4) },
    { "Notch", 4 },
    { "Peak", 5, reals (2000, 0.6) },
    { "Comb Low", 6, reals (110, 0.8) },
    { "Comb High", 6, reals (900, 0.75) },
    { "Vowel A", 7, reals (0) },
    { "Vowel O-E", 7, reals (3, 0.6, -0.5) },
    { "Vowel Talk", 7, reals (2, 0.7), 21, 0, 0.5 },
    { "Ladder Squelch", 8, reals (400, 0.8, 3, 0.5) },
    { "Wide Low", 1, reals (900, 0.4, 0, 1.5) },
};

// Serves two tracks: the list built from it for track 4 is copied for track 5, so a change here
// shows in both.
constexpr CellRecipe fxRecipes[] = {
    { "Echo 1/8.", 1, reals (12) },
    { "Echo 1/16", 1, reals (7, 0.4) },
    { "Echo Long", 1, reals (13, 0.7, -0.3) },
    { "Echo Ping", 1, reals (10, 0.55, 0.2, 1) },
    { "Space Room", 2, reals (0.3, 0.8) },
    { "Space Hall", 2, reals (0.7, 3) },
    { "Space Huge", 2, reals (1, 9, 0.2, 40) },
    { "Drive Warm", 3, reals (0.4) },
    { "Drive Fold", 3, reals (0.6, 2) },
    { "Drive Hard", 3, reals (0.5, 1) },
    { "Ring 300 Hz", 4, reals (300) },
    { "Ring Sweep", 4, reals (100, 0.2, 4) },
    { "Shift Up", 5, reals (120, 0.3) },
    { "Shift Down", 5, reals (-150, 0.3) },
    { "Phase", 6 },
    { "Flange", 7 },
    { "Chorus", 8 },
    { "Pitch +12", 9, reals (12) },
    { "Pitch -12", 9, reals (-12) },
    { "Pitch +7", 9, reals (7) },
    { "Reso Fifth", 10, reals (45, 0.6, 2) },
    { "Reso Minor", 10, reals (45, 0.7, 3) },
    { "Crush 8 Bit", 11, reals (8, 12000) },
    { "Dust", 12 },
    { "Synth Drop", 13, reals (36, 0, 3, 0.4) },
    { "Synth Saw", 13, reals (48, 1, 0, 0.6, 0.5) },
    { "Wide", 14, reals (1.5) },
    { "Grain Cloud", 15 },
    { "Grain Up", 15, reals (50, 4, 12) },
    { "Prism", 16 },
};

// Lane by lane, in list order.
const std::vector<LaneRecipe>& laneRecipes()
{
    // Built on the first call and kept, so the returned reference stays valid. Rows are picked by
    // their lane number, so only the order of rows within one lane decides the order of its list.
    static const std::vector<LaneRecipe> table {
        { 0, "1/32 Buzz", reals (4) },
        { 0, "1/8 Repeat", reals (10) },
        { 0, "Accelerate", reals (10, 1) },
        { 0, "Rise", reals (7, 0.5, 12) },
        { 0, "Fade Away", reals (7, 0, 0, 0.4) },
        { 0, "Ping Pong", reals (7, 0, 0, 0, 0.9) },

        { 1, "1/8 Flips", reals (10) },
        { 1, "Half Bar", reals (15) },
        { 1, "Low Reverse", reals (13, -7) },

        { 2, "Half", reals (0.5) },
        { 2, "Crawl", reals (0.12, 100, 3) },
        { 2, "Freeze", reals (0, 120, 4, 0, 0.3) },
        { 2, "Shimmer", reals (0.3, 70, 3, 12, 0.2) },

        { 3, "Baby Scratch", reals (0.35, 7) },
        { 3, "Chirp", reals (0.5, 7, 0.4, 0.7) },
        { 3, "Drag", reals (0.25, 13, -0.3, 0, 0.6) },

        { 4, "Stop 1/2", reals (0, 15) },
        { 4, "Stop 1/8", reals (0, 10, 0.4) },
        { 4, "Spin Up", reals (1, 13) },
        { 4, "Rewind", reals (3, 15, 0, 1, -2) },
        { 4, "Wobbly", reals (4, 15, 0, 0.6) },

        { 5, "Octave Up", reals (12) },
        { 5, "Octave Down", reals (-12) },
        { 5, "Fifth", reals (7) },
        { 5, "Wide Double", reals (0, 0, 40, 0.4) },
        { 5, "Spiral", reals (12, 0, 70, 0, 0.6) },

        { 6, "Trance Gate", reals (7, 0.5, 0.1) },
        { 6, "Chop 1/32", reals (4, 0.35, 0.05) },
        { 6, "Squash", reals (7, 1, 0.1, 0.8) },
        { 6, "Mono", reals (7, 1, 0.1, 0, 0) },
        { 6, "Wide", reals (7, 1, 0.1, 0, 1.8) },

        { 7, "Low Dark", reals (0, 400, 0.2) },
        { 7, "High Thin", reals (4, 1800, 0.25) },
        { 7, "Band Radio", reals (2, 1500, 0.3) },
        { 7, "Vowel", reals (8, 1000, 0.6) },
        { 7, "Ladder Acid", reals (9, 700, 0.8, 0.4) },
        { 7, "Comb", reals (7, 2000, 0.75) },

        { 8, "8 Bit", reals (8) },
        { 8, "Telephone", reals (6, 6000, 0, 0.3) },
        { 8, "Broken", reals (4, 2500, 0.6) },

        { 9, "Warm", reals (0, 0.35) },
        { 9, "Hard Clip", reals (1, 0.55) },
        { 9, "Fold", reals (2, 0.6) },
        { 9, "Fuzz", reals (4, 0.7, 0.3) },

        { 10, "Slow Phase", reals (0, 0.2, 0.8, 0.6) },
        { 10, "Jet", reals (1, 0.15, 0.9, 0.8) },
        { 10, "Wide Chorus", reals (2, 0.6, 0.6, 0, 1) },

        { 11, "Metal", reals (440) },
        { 11, "Tremolo", reals (6, 0) },
        { 11, "Robot", reals (80, 2, 0.5, 0.3) },
        { 11, "Siren", reals (300, 1, 0.3, 1) },

        { 12, "Fifth", reals (45, 2) },
        { 12, "Minor", reals (45, 3, 0.7) },
        { 12, "Bell", reals (69, 1, 0.85, 0.4) },

        { 13, "Rain", reals (10, 0.9, 0.6, 0.5, 0.4) },
        { 13, "Rise", reals (7, 1, 0.75, -0.6, 0.2) },
        { 13, "Scatter", reals (12, 0.3, 0.5, 0, 1) },

        { 14, "1/8.", reals (12) },
        { 14, "Ping Pong", reals (10, 0.55, 0, 1) },
        { 14, "Dub", reals (14, 0.75, -0.4, 0.6, 0.3) },
        { 14, "Slap", reals (4, 0.15, 0.2, 0) },

        { 15, "Room", reals (0.3, 0.9) },
        { 15, "Hall", reals (0.7, 3) },
        { 15, "Cathedral", reals (1, 10, 0.1, 40) },
        { 15, "Dark Plate", reals (0.5, 2, -0.5, 10) },
    };
    return table;
}

//==============================================================================
CellPreset build (int track, const CellRecipe& r)
{
    CellPreset p;
    p.name = r.name;

    Cell c;  // the empty cell
    // The type is set on an otherwise empty cell, so whatever the steps below do not write keeps
    // the empty cell's content.
    c.type = static_cast<uint8_t> (r.type);

    const auto& info = cellInfo (track, r.type);
    // Defaults go in first, so that a short recipe still ends as a complete cell. Slots without a
    // format are passed over and keep what the empty cell holds.
    for (size_t k = 0; k < 6; ++k)
        if (info.param[k].fmt != Fmt::None)
            c.value[k] = info.param[k].def;

    // Values go to slots by position. "Ghost (50 %)" gives 1, 0, 0, -6, skip, 0.5: slots 0 to 3
    // and slot 5 are converted and overwritten, while slot 4 keeps the default written above.
    for (int j = 0; j < r.values.count && j < 6; ++j)
        if (! std::isnan (r.values.v[(size_t) j]))
            c.value[(size_t) j] = realToValue (info.param[(size_t) j].fmt, r.values.v[(size_t) j]);

    // The range test guards the two array writes below. "Random Pitch" has source 20, slot 1 and
    // depth 0.3, so only modSource[1] and modDepth[1] change.
    if (r.modSource != 0 && r.modParam >= 0 && r.modParam < 6)
    {
        c.modSource[(size_t) r.modParam] = static_cast<uint8_t> (r.modSource);
        // The depth is stored as written; unlike the values it does not pass through realToValue.
        c.modDepth[(size_t) r.modParam] = static_cast<float> (r.modDepth);
    }

    p.cell = c;
    return p;
}

// The array is taken by reference so that N is deduced from it: a row added to a table needs no
// count changed elsewhere.
template <size_t N>
std::vector<CellPreset> buildList (int track, const CellRecipe (&recipes)[N])
{
    std::vector<CellPreset> list;
    list.reserve (N);
    for (const auto& r : recipes)
        list.push_back (build (track, r));
    return list;
}

using CellLists = std::array<std::vector<CellPreset>, 6>;

CellLists buildCellLists()
{
    CellLists lists;
    // The number passed must be the track the table was written for, because build looks up each
    // type under that track. A mismatch would compile and give cells with another track's defaults
    // and formats.
    lists[0] = buildList (0, orderRecipes);
    lists[1] = buildList (1, loopRecipes);
    lists[2] = buildList (2, shapeRecipes);
    lists[3] = buildList (3, filterRecipes);
    lists[4] = buildList (4, fxRecipes);
    return lists;  // list 5 stays empty: FX B has its own copy below
}

using LaneLists = std::array<std::vector<LanePreset>, 16>;

LaneLists buildLaneLists()
{
    const auto& recipes = laneRecipes();
    LaneLists lists;

    // Goes through the whole recipe table once per lane. That cost is paid a single time, as the
    // result is kept in a static.
    for (int i = 0; i < 16; ++i)
    {
        const auto& info = laneInfo (i);
        std::array<float, 6> defaults {};
        // All six defaults are copied here, without the format test that cells have.
        for (size_t k = 0; k < 6; ++k)
            defaults[k] = info.param[k].def;

        auto& list = lists[(size_t) i];
        // Pushed before any recipe, which is what makes entry 0 the defaults for every lane, even
        // one without recipes.
        list.push_back ({ "Init", defaults });

        for (const auto& r : recipes)
        {
            if (r.lane != i)
                continue;

            // Each preset starts from its own copy of the defaults. "Low Dark" on lane 7 gives 0,
            // 400 and 0.2, so slots 0 to 2 are converted and slots 3 to 5 stay at their defaults.
            LanePreset p { r.name, defaults };
            for (int k = 0; k < r.values.count && k < 6; ++k)
                if (! std::isnan (r.values.v[(size_t) k]))
                    p.values[(size_t) k] = realToValue (info.param[(size_t) k].fmt, r.values.v[(size_t) k]);
            list.push_back (std::move (p));
        }
    }
    return lists;
}

} // namespace

//==============================================================================
const std::vector<CellPreset>& cellPresets (int track)
{
    // The language runs a local static's initialiser once, even if several threads arrive
    // together. The order of these two matters: fxB copies from lists, so lists must be complete
    // first.
    static const CellLists lists = buildCellLists();
    static const std::vector<CellPreset> fxB = lists[4];

    // Must come before the general lookup, since lists[5] is the empty list that stands for tracks
    // out of range.
    if (track == 5)
        return fxB;
    if (track < 0)
        return lists[0];
    // buildCellLists never fills entry 5, so this gives a valid reference to an empty list rather
    // than an index past the array.
    if (track > 5)
        return lists[5];
    return lists[(size_t) track];
}

const std::vector<LanePreset>& lanePresets (int lane)
{
    static const LaneLists lists = buildLaneLists();
    // A lane out of range gets its nearest neighbour: -3 gives lane 0 and 40 gives lane 15.
    return lists[(size_t) std::clamp (lane, 0, 15)];
}

} // namespace nib
