#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/Catalogue.h"
#include "model/Formats.h"
#include "model/Library.h"

namespace
{

struct NameType
{
    const char* name;
    int type;
};

const std::vector<std::vector<NameType>> expectedCells {
    { // ORDER
      { "Back 1", 2 }, { "Back 2", 2 }, { "Back 3", 2 }, { "Back 4", 2 }, { "Back 8", 2 }, { "Back 1 Up", 2 },
      { "Back 2 Down", 2 }, { "Back 1 Offbeat", 2 }, { "Random 4", 3 }, { "Random 8", 3 }, { "Random 16", 3 },
      { "Random Pitch", 3 }, { "Slice 1", 1 }, { "Slice 5", 1 }, { "Slice 9", 1 }, { "Slice 13", 1 },
      { "Ghost (50 %)", 2 } },
    { // LOOP
      { "Repeat x2", 1 }, { "Repeat x3", 1 }, { "Repeat x4", 1 }, { "Repeat x6", 1 }, { "Repeat x8", 1 },
      { "Repeat x16", 1 }, { "Repeat Fade", 1 }, { "Repeat Up", 1 }, { "Repeat Down", 1 }, { "Repeat Ping", 1 },
      { "Roll Up", 2 }, { "Roll Down", 2 }, { "Reverse", 3 }, { "Reverse Halves", 3 }, { "Reverse Low", 3 },
      { "PingPong", 4 }, { "Half Speed", 5 }, { "Double Speed", 5 }, { "Glide Down", 5 }, { "Tape Stop", 6 },
      { "Quick Stop", 6 }, { "Tape Start", 7 }, { "Scratch", 8 }, { "Scratch Cut", 8 }, { "Stretch 2x", 9 },
      { "Stretch 4x", 9 }, { "Freeze", 10 }, { "Freeze Up", 10 }, { "Buzz Low", 11 }, { "Buzz High", 11 },
      { "Buzz Drop", 11 } },
    { // SHAPE
      { "Gate Short", 1 }, { "Gate Half", 1 }, { "Gate Long", 1 }, { "Fade In", 2 }, { "Fade Out", 3 },
      { "Swell", 2 }, { "Pump", 4 }, { "Pump Soft", 4 }, { "Pulse x2", 5 }, { "Pulse x3", 5 },
      { "Pulse x4 Accent", 5 }, { "Pulse x8", 5 }, { "Mute", 6 }, { "Duck -6 dB", 7 }, { "Boost +6 dB", 7 },
      { "Bits 8", 8 }, { "Bits 4", 8 }, { "Rate 8 kHz", 9 }, { "Rate 2 kHz", 9 }, { "Pan Left", 10 },
      { "Pan Right", 10 }, { "Pan Sweep", 10 }, { "Wobble x4", 11 }, { "Wobble x8 Stereo", 11 }, { "Clip", 12 } },
    { // FILTER
      { "Low Dark", 1 }, { "Low Warm", 1 }, { "Low Sweep Up", 1 }, { "Low Sweep Down", 1 }, { "Low Gentle", 1 },
      { "High Thin", 2 }, { "High Sweep Up", 2 }, { "Band Phone", 3 }, { "Band Sweep", 3 }, { "Notch", 4 },
      { "Peak", 5 }, { "Comb Low", 6 }, { "Comb High", 6 }, { "Vowel A", 7 }, { "Vowel O-E", 7 },
      { "Vowel Talk", 7 }, { "Ladder Squelch", 8 }, { "Wide Low", 1 } },
    { // FX A (and FX B)
      { "Echo 1/8.", 1 }, { "Echo 1/16", 1 }, { "Echo Long", 1 }, { "Echo Ping", 1 }, { "Space Room", 2 },
      { "Space Hall", 2 }, { "Space Huge", 2 }, { "Drive Warm", 3 }, { "Drive Fold", 3 }, { "Drive Hard", 3 },
      { "Ring 300 Hz", 4 }, { "Ring Sweep", 4 }, { "Shift Up", 5 }, { "Shift Down", 5 }, { "Phase", 6 },
      { "Flange", 7 }, { "Chorus", 8 }, { "Pitch +12", 9 }, { "Pitch -12", 9 }, { "Pitch +7", 9 },
      { "Reso Fifth", 10 }, { "Reso Minor", 10 }, { "Crush 8 Bit", 11 }, { "Dust", 12 }, { "Synth Drop", 13 },
      { "Synth Saw", 13 }, { "Wide", 14 }, { "Grain Cloud", 15 }, { "Grain Up", 15 }, { "Prism", 16 } },
};

const std::vector<std::vector<const char*>> expectedLanes {
    { "Init", "1/32 Buzz", "1/8 Repeat", "Accelerate", "Rise", "Fade Away", "Ping Pong" },
    { "Init", "1/8 Flips", "Half Bar", "Low Reverse" },
    { "Init", "Half", "Crawl", "Freeze", "Shimmer" },
    { "Init", "Baby Scratch", "Chirp", "Drag" },
    { "Init", "Stop 1/2", "Stop 1/8", "Spin Up", "Rewind", "Wobbly" },
    { "Init", "Octave Up", "Octave Down", "Fifth", "Wide Double", "Spiral" },
    { "Init", "Trance Gate", "Chop 1/32", "Squash", "Mono", "Wide" },
    { "Init", "Low Dark", "High Thin", "Band Radio", "Vowel", "Ladder Acid", "Comb" },
    { "Init", "8 Bit", "Telephone", "Broken" },
    { "Init", "Warm", "Hard Clip", "Fold", "Fuzz" },
    { "Init", "Slow Phase", "Jet", "Wide Chorus" },
    { "Init", "Metal", "Tremolo", "Robot", "Siren" },
    { "Init", "Fifth", "Minor", "Bell" },
    { "Init", "Rain", "Rise", "Scatter" },
    { "Init", "1/8.", "Ping Pong", "Dub", "Slap" },
    { "Init", "Room", "Hall", "Cathedral", "Dark Plate" },
};

const nib::CellPreset& cellPreset (int track, const char* name)
{
    for (const auto& p : nib::cellPresets (track))
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no cell preset " << name << " on track " << track;
    static const nib::CellPreset none {};
    return none;
}

const nib::LanePreset& lanePreset (int lane, const char* name)
{
    for (const auto& p : nib::lanePresets (lane))
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no lane preset " << name << " on lane " << lane;
    static const nib::LanePreset none {};
    return none;
}

float centre (int index, int bins) { return (static_cast<float> (index) + 0.5f) / static_cast<float> (bins); }

} // namespace

//==============================================================================
TEST (Library, CellListsHoldTheirPresetsInOrder)
{
    const size_t sizes[] = { 17, 31, 25, 18, 30, 30 };
    for (int t = 0; t < 6; ++t)
    {
        const auto& list = nib::cellPresets (t);
        ASSERT_EQ (list.size(), sizes[t]) << "track " << t;
        const auto& expected = expectedCells[(size_t) std::min (t, 4)];
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ (list[i].name, juce::String (expected[i].name)) << "track " << t << " #" << i;
            EXPECT_EQ (list[i].cell.type, expected[i].type) << list[i].name;
            EXPECT_EQ (list[i].cell.chance, 100) << list[i].name;
            EXPECT_EQ (list[i].cell.cond, 0) << list[i].name;
        }
    }
}

TEST (Library, TrackLookupEdges)
{
    EXPECT_EQ (&nib::cellPresets (-1), &nib::cellPresets (0));
    EXPECT_EQ (&nib::cellPresets (-100), &nib::cellPresets (0));
    EXPECT_TRUE (nib::cellPresets (6).empty());
    EXPECT_TRUE (nib::cellPresets (1000).empty());

    // FX B is its own list with the FX A contents.
    const auto& a = nib::cellPresets (4);
    const auto& b = nib::cellPresets (5);
    EXPECT_NE (&a, &b);
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].name, b[i].name);
        EXPECT_TRUE (a[i].cell == b[i].cell) << a[i].name;
    }

    // Looked up twice, the same list.
    EXPECT_EQ (&nib::cellPresets (2), &nib::cellPresets (2));
    EXPECT_EQ (&nib::lanePresets (7), &nib::lanePresets (7));
}

TEST (Library, LaneListsStartWithInitAndHoldTheirPresetsInOrder)
{
    const size_t sizes[] = { 7, 4, 5, 4, 6, 6, 6, 7, 4, 5, 4, 5, 4, 4, 5, 5 };
    size_t recipes = 0;
    for (int lane = 0; lane < 16; ++lane)
    {
        const auto& list = nib::lanePresets (lane);
        ASSERT_EQ (list.size(), sizes[lane]) << "lane " << lane;
        recipes += list.size() - 1;
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ (list[i].name, juce::String (expectedLanes[(size_t) lane][i])) << "lane " << lane << " #" << i;

        const auto& info = nib::laneInfo (lane);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ (list[0].values[k], info.param[k].def) << "lane " << lane << " slot " << k;
    }
    EXPECT_EQ (recipes, 65u);

    EXPECT_EQ (&nib::lanePresets (16), &nib::lanePresets (15));  // SPACE, not STUTTER
    EXPECT_EQ (&nib::lanePresets (-3), &nib::lanePresets (0));
}

TEST (Library, OnlyTwoCellPresetsCarryModulation)
{
    for (int t = 0; t < 6; ++t)
        for (const auto& p : nib::cellPresets (t))
        {
            std::array<uint8_t, 6> src {};
            std::array<float, 6> depth {};
            if (p.name == "Random Pitch")
            {
                src[1] = 20;  // "Random" on Tune
                depth[1] = 0.3f;
            }
            else if (p.name == "Vowel Talk")
            {
                src[0] = 21;  // "Random x4" on Vowel
                depth[0] = 0.5f;
            }
            EXPECT_EQ (p.cell.modSource, src) << p.name;
            EXPECT_EQ (p.cell.modDepth, depth) << p.name;
        }
    EXPECT_STREQ (nib::cellModName (cellPreset (0, "Random Pitch").cell.modSource[1]), "Random");
    EXPECT_STREQ (nib::cellInfo (0, 3).param[1].name, "Tune");
}

// Each row: a preset, a slot and the real value asked for, read back through the slot's format.
struct RealCase
{
    int trackOrLane;
    const char* name;
    int slot;
    double real;
    double tolerance;  // relative; 0 for stepped and exactly representable values
};

TEST (Library, CellPresetsStoreTheirRealValues)
{
    const RealCase cases[] = {
        { 0, "Back 8", 0, 8, 0 },            { 0, "Back 1 Up", 1, 12, 0 },       { 0, "Back 2 Down", 1, -12, 0 },
        { 0, "Back 1 Offbeat", 2, 0.5, 1e-6 }, { 0, "Random 16", 0, 16, 0 },     { 0, "Slice 13", 0, 12, 0 },
        { 0, "Ghost (50 %)", 3, -6, 1e-6 },  { 0, "Ghost (50 %)", 5, 0.5, 1e-6 },
        { 1, "Repeat x6", 0, 6, 0 },          { 1, "Repeat Fade", 1, 0.35, 1e-6 }, { 1, "Repeat Down", 2, -12, 0 },
        { 1, "Repeat Ping", 4, 0.9, 1e-6 },   { 1, "Roll Down", 0, 16, 0 },       { 1, "Roll Down", 1, 2, 0 },
        { 1, "Roll Down", 2, -0.3, 1e-6 },    { 1, "Reverse Halves", 0, 2, 0 },   { 1, "Reverse Low", 1, -5, 0 },
        { 1, "Double Speed", 0, 2, 0 },       { 1, "Quick Stop", 1, 0.6, 1e-6 },
        { 1, "Scratch Cut", 1, 4, 0 },        { 1, "Stretch 4x", 0, 4, 1e-6 },    { 1, "Stretch 4x", 1, 80, 1e-6 },
        { 1, "Freeze Up", 0, 60, 1e-6 },      { 1, "Buzz Low", 0, 36, 0 },        { 1, "Buzz Drop", 1, -24, 0 },
        { 2, "Gate Short", 2, 0.05, 1e-6 },   { 2, "Pulse x4 Accent", 4, 0.7, 1e-6 }, { 2, "Pulse x8", 0, 8, 0 },
        { 2, "Duck -6 dB", 0, -6, 1e-6 },     { 2, "Bits 4", 0, 4, 1e-6 },        { 2, "Rate 2 kHz", 0, 2000, 1e-6 },
        { 2, "Pan Left", 0, -0.8, 1e-6 },     { 2, "Pan Sweep", 1, 1, 0 },        { 2, "Wobble x8 Stereo", 0, 8, 0 },
        { 3, "Low Dark", 0, 300, 1e-6 },      { 3, "High Sweep Up", 0, 60, 1e-6 }, { 3, "Band Sweep", 2, 4, 1e-6 },
        { 3, "Comb Low", 0, 110, 1e-6 },      { 3, "Vowel O-E", 0, 3, 1e-6 },     { 3, "Vowel O-E", 2, -0.5, 1e-6 },
        { 3, "Ladder Squelch", 3, 0.5, 1e-6 }, { 3, "Wide Low", 3, 1.5, 1e-6 },
        { 4, "Echo 1/8.", 0, 12, 0 },         { 4, "Echo Ping", 3, 1, 0 },        { 4, "Space Huge", 1, 9, 1e-6 },
        { 4, "Space Huge", 3, 40, 1e-6 },     { 4, "Drive Fold", 1, 2, 0 },       { 4, "Ring Sweep", 0, 100, 1e-6 },
        { 4, "Shift Down", 0, -150, 1e-5 },   { 4, "Pitch -12", 0, -12, 0 },      { 4, "Reso Minor", 2, 3, 0 },
        { 4, "Reso Minor", 0, 45, 0 },        { 4, "Crush 8 Bit", 1, 12000, 1e-6 }, { 4, "Synth Saw", 0, 48, 0 },
        { 4, "Synth Drop", 2, 3, 1e-6 },      { 4, "Wide", 0, 1.5, 1e-6 },        { 4, "Grain Up", 1, 4, 0 },
        { 5, "Grain Up", 2, 12, 0 },
    };
    for (const auto& c : cases)
    {
        const auto& p = cellPreset (c.trackOrLane, c.name);
        const auto fmt = nib::cellInfo (c.trackOrLane, p.cell.type).param[(size_t) c.slot].fmt;
        const double real = nib::mapValue (fmt, p.cell.value[(size_t) c.slot]);
        if (c.tolerance == 0)
            EXPECT_EQ (real, c.real) << c.name << " slot " << c.slot;
        else
            EXPECT_NEAR (real, c.real, std::abs (c.real) * c.tolerance + 1e-9) << c.name << " slot " << c.slot;
        if (nib::isStepped (fmt))
        {
            EXPECT_EQ (p.cell.value[(size_t) c.slot], nib::binCentre (fmt, nib::binIndex (fmt, p.cell.value[(size_t) c.slot])))
                << c.name << " stores a bin centre";
        }
    }
}

TEST (Library, UnnamedSlotsKeepTheCatalogueDefaults)
{
    struct Case { int track; const char* name; int firstDefaultSlot; };
    const Case cases[] = {
        { 0, "Back 1", 1 }, { 1, "Repeat x2", 1 }, { 1, "Reverse", 0 }, { 1, "Freeze", 0 }, { 2, "Fade In", 0 },
        { 2, "Gate Half", 1 }, { 3, "Notch", 0 }, { 3, "Peak", 2 }, { 4, "Echo 1/16", 2 }, { 4, "Prism", 0 },
        { 5, "Chorus", 0 },
    };
    for (const auto& c : cases)
    {
        const auto& cell = cellPreset (c.track, c.name).cell;
        const auto& info = nib::cellInfo (c.track, cell.type);
        for (int k = c.firstDefaultSlot; k < 6; ++k)
        {
            const float expected = info.param[(size_t) k].fmt == nib::Fmt::None ? (k == 5 ? 1.0f : 0.0f)
                                                                                : info.param[(size_t) k].def;
            EXPECT_EQ (cell.value[(size_t) k], expected) << c.name << " slot " << k;
        }
    }

    // "Reverse": the Reverse type with every catalogue default; its empty fifth slot stays 0.
    const auto& reverse = cellPreset (1, "Reverse").cell;
    EXPECT_EQ (reverse.type, 3);
    EXPECT_EQ (reverse.value, (std::array<float, 6> { centre (0, 7), 0.5f, 0.0f, 0.1f, 0.0f, 1.0f }));
}

TEST (Library, CellPresetEdgeCases)
{
    // The empty fifth slot of "Ghost (50 %)" is skipped and stays at the empty cell's 0; Mix is 50 %.
    const auto& ghost = cellPreset (0, "Ghost (50 %)").cell;
    EXPECT_EQ (ghost.value[4], 0.0f);
    EXPECT_FLOAT_EQ (ghost.value[5], 0.5f);
    EXPECT_EQ (ghost.value[0], centre (0, 16));
    EXPECT_EQ (ghost.value[1], centre (12, 25));

    // Stepped values land on bin centres: Slope 12 dB is bin 0 of 2; "Slice 5" is bin 4 of 32, shown "5".
    EXPECT_EQ (cellPreset (3, "Low Gentle").cell.value[4], 0.25f);
    const auto& slice5 = cellPreset (0, "Slice 5").cell;
    EXPECT_EQ (slice5.value[0], 4.5f / 32.0f);
    EXPECT_EQ (nib::ui::valueText (nib::Fmt::Slice, slice5.value[0]), juce::String ("5"));
    EXPECT_EQ (cellPreset (0, "Slice 1").cell.value[0], centre (0, 32));  // not the catalogue's 0

    // Sweeps asked beyond +-4 octaves land on the ends of the range.
    EXPECT_EQ (cellPreset (3, "Low Sweep Up").cell.value[2], 1.0f);
    EXPECT_EQ (cellPreset (3, "High Sweep Up").cell.value[2], 1.0f);
    EXPECT_LT (cellPreset (3, "Low Sweep Down").cell.value[2], 1.0e-9f);
    EXPECT_NEAR (nib::mapValue (nib::Fmt::Octaves4, cellPreset (3, "Low Sweep Down").cell.value[2]), -4.0, 1e-9);

    // A percent of 1 and of 0 sit on the range ends.
    EXPECT_EQ (cellPreset (1, "Glide Down").cell.value[1], 1.0f);
    EXPECT_EQ (cellPreset (2, "Pulse x4 Accent").cell.value[3], 1.0f);
}

TEST (Library, LanePresetsStoreTheirRealValues)
{
    const RealCase cases[] = {
        { 0, "1/32 Buzz", 0, 4, 0 },     { 0, "Accelerate", 1, 1, 0 },      { 0, "Rise", 2, 12, 0 },
        { 0, "Fade Away", 3, 0.4, 1e-6 }, { 0, "Ping Pong", 4, 0.9, 1e-6 },
        { 1, "Half Bar", 0, 15, 0 },     { 1, "Low Reverse", 1, -7, 0 },
        { 2, "Crawl", 0, 0.12, 1e-6 },   { 2, "Crawl", 1, 100, 1e-6 },     { 2, "Crawl", 2, 3, 0 },
        { 2, "Freeze", 2, 4, 0 },        { 2, "Shimmer", 3, 12, 0 },        { 2, "Shimmer", 4, 0.2, 1e-6 },
        { 3, "Chirp", 1, 7, 0 },         { 3, "Drag", 2, -0.3, 1e-6 },      { 3, "Drag", 4, 0.6, 1e-6 },
        { 4, "Spin Up", 0, 1, 0 },       { 4, "Rewind", 0, 3, 0 },          { 4, "Rewind", 3, 1, 1e-6 },
        { 4, "Rewind", 4, -2, 1e-6 },       { 4, "Wobbly", 0, 4, 0 },          { 4, "Wobbly", 3, 0.6, 1e-6 },
        { 5, "Octave Down", 0, -12, 0 }, { 5, "Wide Double", 2, 40, 1e-6 }, { 5, "Spiral", 4, 0.6, 1e-6 },
        { 6, "Chop 1/32", 0, 4, 0 },     { 6, "Squash", 3, 0.8, 1e-6 },     { 6, "Wide", 4, 1.8, 1e-6 },
        { 7, "High Thin", 0, 4, 0 },     { 7, "High Thin", 1, 1800, 1e-6 }, { 7, "Ladder Acid", 0, 9, 0 },
        { 7, "Comb", 0, 7, 0 },          { 7, "Vowel", 1, 1000, 1e-6 },
        { 8, "Telephone", 1, 6000, 1e-6 }, { 8, "Broken", 0, 4, 1e-6 },
        { 9, "Fuzz", 0, 4, 0 },          { 9, "Fuzz", 2, 0.3, 1e-6 },       { 9, "Hard Clip", 1, 0.55, 1e-6 },
        { 10, "Jet", 0, 1, 0 },          { 10, "Jet", 1, 0.15, 1e-6 },      { 10, "Wide Chorus", 0, 2, 0 },
        { 11, "Tremolo", 0, 6, 1e-6 },   { 11, "Robot", 1, 2, 0 },          { 11, "Siren", 2, 0.3, 1e-6 },
        { 12, "Minor", 1, 3, 0 },        { 12, "Bell", 0, 69, 0 },          { 12, "Bell", 1, 1, 0 },
        { 13, "Rise", 3, -0.6, 1e-6 },   { 13, "Scatter", 0, 12, 0 },
        { 14, "Dub", 0, 14, 0 },         { 14, "Dub", 2, -0.4, 1e-6 },      { 14, "Slap", 0, 4, 0 },
        { 15, "Cathedral", 1, 10, 1e-6 }, { 15, "Cathedral", 3, 40, 1e-6 }, { 15, "Dark Plate", 2, -0.5, 1e-6 },
    };
    for (const auto& c : cases)
    {
        const auto& p = lanePreset (c.trackOrLane, c.name);
        const auto fmt = nib::laneInfo (c.trackOrLane).param[(size_t) c.slot].fmt;
        const double real = nib::mapValue (fmt, p.values[(size_t) c.slot]);
        if (c.tolerance == 0)
            EXPECT_EQ (real, c.real) << c.name << " slot " << c.slot;
        else
            EXPECT_NEAR (real, c.real, std::abs (c.real) * c.tolerance + 1e-9) << c.name << " slot " << c.slot;
    }

    // Slots a recipe does not name keep the catalogue defaults.
    const auto& stutter = nib::laneInfo (0);
    const auto& buzz = lanePreset (0, "1/32 Buzz").values;
    for (size_t k = 1; k < 6; ++k)
        EXPECT_EQ (buzz[k], stutter.param[k].def) << k;
    const auto& metal = lanePreset (11, "Metal").values;
    for (size_t k = 1; k < 6; ++k)
        EXPECT_EQ (metal[k], nib::laneInfo (11).param[k].def) << k;
}
