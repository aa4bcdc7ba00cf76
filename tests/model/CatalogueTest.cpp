/*
 * Compares the catalogue of cell types and PAINT lanes with a table written out by hand, one row
 * for each parameter slot. The first test looks up the record of each row and checks its names,
 * format, default and display text, then checks that no record is left out of the table. The
 * second reads the lane rows again to check the defaults stored in a new bank. The other two don't
 * use the table: one tests lookups at and past the edges, the other the rules that hold for all
 * records. A change to a default therefore has to be made in both the catalogue and the table.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "model/Catalogue.h"
#include "model/Records.h"

#include <cstring>
#include <set>

using nib::Fmt;

namespace
{
    // One named or empty slot of the catalogue as printed in the cell-type and lane tables:
    // track (-1 for a PAINT lane), type or lane, record name, tag, slot, parameter name, format,
    // the default's display text and its stored normalised value.
    struct Slot
    {
        // The sign picks the lookup: below zero the row goes to laneInfo, from 0 to 5 it goes to
        // cellInfo together with the type. The -1 is a mark of this table and isn't passed to a
        // lookup by the tests that read it.
        int track;
        // Cell types count from 1 here, because type 0 is the empty record and has no rows. Lanes
        // count from 0 to 15, so a 0 in this column is a real lane.
        int type;
        // Repeated in all six rows of a record, so a renamed record needs six edits here, and
        // twelve where tracks 4 and 5 both list it.
        const char* name;
        // Null for lanes, whose rows are never compared by tag. Leave it null there and filled for
        // cells: EXPECT_STREQ treats a null pointer and an empty string as different.
        const char* tag;
        // Runs from 0 to 5 and indexes the record's parameter array without a check, so a row with
        // any other number would read outside it.
        int k;
        // Empty for an unused slot. Such a row must also have Fmt::None, an empty text and a
        // default of 0, as the last test asks of the catalogue itself.
        const char* param;
        // Decides how a stored value reads. The same 0.5 shows as "+0 st" under Semitones24, "632
        // Hz" under Hz, "1.73 s" under Seconds and "50 %" under Percent, so a wrong format can go
        // unseen in the stored number and show up only in the text.
        Fmt fmt;
        // Compared as a whole string, so sign, spacing, unit and decimals count: zero is "0 %"
        // under Percent but "+0 %" under Bipolar, and a gain of zero is "+0.0 dB".
        const char* text;
        // Lies from 0 to 1 whatever the unit, and is compared without tolerance. It has to be the
        // same float as in the catalogue, which is easiest to keep by writing the same expression,
        // such as 2.0f / 3.0f, and not a shortened decimal.
        float def;
    };

    // Many defaults that pick one of a fixed number of choices are written as (index + 0.5) /
    // count, the middle of that choice's share if the choices split 0 to 1 evenly. "16 st" is
    // index 15 of 16, so 15.5 / 16. "+12 st" is index 36 of 49, counted up from -24, so 36.5 / 49.
    // The notes C1 and C2 are indices 12 and 24 of 73, twelve semitones apart. Continuous formats
    // store a plain position: the Decibels rows fit 36 * value - 24, so 5/6 reads +6 dB and 7/12
    // reads -3 dB.
    const Slot kSlots[] = {
    { 0, 1, "Slice", "SLC", 0, "Slice", Fmt::Slice, "1", 0.0f },
    { 0, 1, "Slice", "SLC", 1, "Tune", Fmt::Semitones12, "+0 st", 0.5f },
    { 0, 1, "Slice", "SLC", 2, "Offset", Fmt::Percent, "0 %", 0.0f },
    { 0, 1, "Slice", "SLC", 3, "Gain", Fmt::Decibels, "+0.0 dB", 2.0f / 3.0f },
    { 0, 1, "Slice", "SLC", 4, "", Fmt::None, "", 0.0f },
    { 0, 1, "Slice", "SLC", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 0, 2, "Back", "BCK", 0, "Steps", Fmt::Steps, "1 st", 0.5f / 16.0f },
    { 0, 2, "Back", "BCK", 1, "Tune", Fmt::Semitones12, "+0 st", 0.5f },
    { 0, 2, "Back", "BCK", 2, "Offset", Fmt::Percent, "0 %", 0.0f },
    { 0, 2, "Back", "BCK", 3, "Gain", Fmt::Decibels, "+0.0 dB", 2.0f / 3.0f },
    { 0, 2, "Back", "BCK", 4, "", Fmt::None, "", 0.0f },
    { 0, 2, "Back", "BCK", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 0, 3, "Random", "RND", 0, "Range", Fmt::Steps, "16 st", 15.5f / 16.0f },
    { 0, 3, "Random", "RND", 1, "Tune", Fmt::Semitones12, "+0 st", 0.5f },
    { 0, 3, "Random", "RND", 2, "Offset", Fmt::Percent, "0 %", 0.0f },
    { 0, 3, "Random", "RND", 3, "Gain", Fmt::Decibels, "+0.0 dB", 2.0f / 3.0f },
    { 0, 3, "Random", "RND", 4, "", Fmt::None, "", 0.0f },
    { 0, 3, "Random", "RND", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 1, "Repeat", "REP", 0, "Repeats", Fmt::Repeats, "x4", 2.5f / 9.0f },
    { 1, 1, "Repeat", "REP", 1, "Decay", Fmt::Percent, "0 %", 0.0f },
    { 1, 1, "Repeat", "REP", 2, "Pitch", Fmt::Semitones24, "+0 st", 0.5f },
    { 1, 1, "Repeat", "REP", 3, "Smooth", Fmt::Percent, "15 %", 0.15f },
    { 1, 1, "Repeat", "REP", 4, "Pan", Fmt::Percent, "0 %", 0.0f },
    { 1, 1, "Repeat", "REP", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 2, "Roll", "ROL", 0, "From", Fmt::Repeats, "x2", 0.5f / 9.0f },
    { 1, 2, "Roll", "ROL", 1, "To", Fmt::Repeats, "x16", 6.5f / 9.0f },
    { 1, 2, "Roll", "ROL", 2, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { 1, 2, "Roll", "ROL", 3, "Smooth", Fmt::Percent, "15 %", 0.15f },
    { 1, 2, "Roll", "ROL", 4, "Decay", Fmt::Percent, "0 %", 0.0f },
    { 1, 2, "Roll", "ROL", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 3, "Reverse", "REV", 0, "Part", Fmt::Part, "Full", 0.5f / 7.0f },
    { 1, 3, "Reverse", "REV", 1, "Tune", Fmt::Semitones12, "+0 st", 0.5f },
    { 1, 3, "Reverse", "REV", 2, "Decay", Fmt::Percent, "0 %", 0.0f },
    { 1, 3, "Reverse", "REV", 3, "Smooth", Fmt::Percent, "10 %", 0.1f },
    { 1, 3, "Reverse", "REV", 4, "", Fmt::None, "", 0.0f },
    { 1, 3, "Reverse", "REV", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 4, "PingPong", "PNG", 0, "Part", Fmt::Part, "1/2", 1.5f / 7.0f },
    { 1, 4, "PingPong", "PNG", 1, "Decay", Fmt::Percent, "0 %", 0.0f },
    { 1, 4, "PingPong", "PNG", 2, "", Fmt::None, "", 0.0f },
    { 1, 4, "PingPong", "PNG", 3, "", Fmt::None, "", 0.0f },
    { 1, 4, "PingPong", "PNG", 4, "", Fmt::None, "", 0.0f },
    { 1, 4, "PingPong", "PNG", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 5, "Speed", "SPD", 0, "Speed", Fmt::Speed, "0.50x", 2.5f / 11.0f },
    { 1, 5, "Speed", "SPD", 1, "Glide", Fmt::Percent, "0 %", 0.0f },
    { 1, 5, "Speed", "SPD", 2, "", Fmt::None, "", 0.0f },
    { 1, 5, "Speed", "SPD", 3, "", Fmt::None, "", 0.0f },
    { 1, 5, "Speed", "SPD", 4, "", Fmt::None, "", 0.0f },
    { 1, 5, "Speed", "SPD", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 6, "Stop", "STP", 0, "Time", Fmt::Percent, "100 %", 1.0f },
    { 1, 6, "Stop", "STP", 1, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { 1, 6, "Stop", "STP", 2, "", Fmt::None, "", 0.0f },
    { 1, 6, "Stop", "STP", 3, "", Fmt::None, "", 0.0f },
    { 1, 6, "Stop", "STP", 4, "", Fmt::None, "", 0.0f },
    { 1, 6, "Stop", "STP", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 7, "Start", "STA", 0, "Time", Fmt::Percent, "100 %", 1.0f },
    { 1, 7, "Start", "STA", 1, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { 1, 7, "Start", "STA", 2, "", Fmt::None, "", 0.0f },
    { 1, 7, "Start", "STA", 3, "", Fmt::None, "", 0.0f },
    { 1, 7, "Start", "STA", 4, "", Fmt::None, "", 0.0f },
    { 1, 7, "Start", "STA", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 8, "Scratch", "SCR", 0, "Depth", Fmt::Percent, "40 %", 0.4f },
    { 1, 8, "Scratch", "SCR", 1, "Moves", Fmt::Count8, "x2", 1.5f / 8.0f },
    { 1, 8, "Scratch", "SCR", 2, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { 1, 8, "Scratch", "SCR", 3, "Cut", Fmt::Percent, "0 %", 0.0f },
    { 1, 8, "Scratch", "SCR", 4, "Drift", Fmt::Percent, "0 %", 0.0f },
    { 1, 8, "Scratch", "SCR", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 9, "Stretch", "STR", 0, "Factor", Fmt::Factor, "2.0x", 0.25f },
    { 1, 9, "Stretch", "STR", 1, "Grain", Fmt::GrainMs, "56 ms", 0.55f },
    { 1, 9, "Stretch", "STR", 2, "Pitch", Fmt::Semitones24, "+0 st", 0.5f },
    { 1, 9, "Stretch", "STR", 3, "Jitter", Fmt::Percent, "0 %", 0.0f },
    { 1, 9, "Stretch", "STR", 4, "Density", Fmt::Grains, "2 grains", 0.5f / 3.0f },
    { 1, 9, "Stretch", "STR", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 10, "Freeze", "FRZ", 0, "Grain", Fmt::GrainMs, "65 ms", 0.6f },
    { 1, 10, "Freeze", "FRZ", 1, "Pitch", Fmt::Semitones24, "+0 st", 0.5f },
    { 1, 10, "Freeze", "FRZ", 2, "Jitter", Fmt::Percent, "25 %", 0.25f },
    { 1, 10, "Freeze", "FRZ", 3, "Fade", Fmt::Percent, "0 %", 0.0f },
    { 1, 10, "Freeze", "FRZ", 4, "Density", Fmt::Grains, "3 grains", 1.5f / 3.0f },
    { 1, 10, "Freeze", "FRZ", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 1, 11, "Buzz", "BUZ", 0, "Note", Fmt::Note, "C2", 24.5f / 73.0f },
    { 1, 11, "Buzz", "BUZ", 1, "Glide", Fmt::Semitones24, "+0 st", 0.5f },
    { 1, 11, "Buzz", "BUZ", 2, "Smooth", Fmt::Percent, "30 %", 0.3f },
    { 1, 11, "Buzz", "BUZ", 3, "Decay", Fmt::Percent, "0 %", 0.0f },
    { 1, 11, "Buzz", "BUZ", 4, "", Fmt::None, "", 0.0f },
    { 1, 11, "Buzz", "BUZ", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 1, "Gate", "GAT", 0, "Length", Fmt::Percent, "50 %", 0.5f },
    { 2, 1, "Gate", "GAT", 1, "Attack", Fmt::Percent, "0 %", 0.0f },
    { 2, 1, "Gate", "GAT", 2, "Release", Fmt::Percent, "10 %", 0.1f },
    { 2, 1, "Gate", "GAT", 3, "Depth", Fmt::Percent, "100 %", 1.0f },
    { 2, 1, "Gate", "GAT", 4, "", Fmt::None, "", 0.0f },
    { 2, 1, "Gate", "GAT", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 2, "Fade In", "FIN", 0, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { 2, 2, "Fade In", "FIN", 1, "Depth", Fmt::Percent, "100 %", 1.0f },
    { 2, 2, "Fade In", "FIN", 2, "", Fmt::None, "", 0.0f },
    { 2, 2, "Fade In", "FIN", 3, "", Fmt::None, "", 0.0f },
    { 2, 2, "Fade In", "FIN", 4, "", Fmt::None, "", 0.0f },
    { 2, 2, "Fade In", "FIN", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 3, "Fade Out", "FOU", 0, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { 2, 3, "Fade Out", "FOU", 1, "Depth", Fmt::Percent, "100 %", 1.0f },
    { 2, 3, "Fade Out", "FOU", 2, "", Fmt::None, "", 0.0f },
    { 2, 3, "Fade Out", "FOU", 3, "", Fmt::None, "", 0.0f },
    { 2, 3, "Fade Out", "FOU", 4, "", Fmt::None, "", 0.0f },
    { 2, 3, "Fade Out", "FOU", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 4, "Pump", "PMP", 0, "Depth", Fmt::Percent, "80 %", 0.8f },
    { 2, 4, "Pump", "PMP", 1, "Time", Fmt::Percent, "60 %", 0.6f },
    { 2, 4, "Pump", "PMP", 2, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { 2, 4, "Pump", "PMP", 3, "", Fmt::None, "", 0.0f },
    { 2, 4, "Pump", "PMP", 4, "", Fmt::None, "", 0.0f },
    { 2, 4, "Pump", "PMP", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 5, "Pulse", "PUL", 0, "Count", Fmt::Count16, "x4", 3.5f / 16.0f },
    { 2, 5, "Pulse", "PUL", 1, "Duty", Fmt::Percent, "50 %", 0.5f },
    { 2, 5, "Pulse", "PUL", 2, "Smooth", Fmt::Percent, "10 %", 0.1f },
    { 2, 5, "Pulse", "PUL", 3, "Depth", Fmt::Percent, "100 %", 1.0f },
    { 2, 5, "Pulse", "PUL", 4, "Accent", Fmt::Percent, "0 %", 0.0f },
    { 2, 5, "Pulse", "PUL", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 6, "Mute", "MUT", 0, "Depth", Fmt::Percent, "100 %", 1.0f },
    { 2, 6, "Mute", "MUT", 1, "", Fmt::None, "", 0.0f },
    { 2, 6, "Mute", "MUT", 2, "", Fmt::None, "", 0.0f },
    { 2, 6, "Mute", "MUT", 3, "", Fmt::None, "", 0.0f },
    { 2, 6, "Mute", "MUT", 4, "", Fmt::None, "", 0.0f },
    { 2, 6, "Mute", "MUT", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 7, "Level", "LVL", 0, "Gain", Fmt::Decibels, "+0.0 dB", 2.0f / 3.0f },
    { 2, 7, "Level", "LVL", 1, "", Fmt::None, "", 0.0f },
    { 2, 7, "Level", "LVL", 2, "", Fmt::None, "", 0.0f },
    { 2, 7, "Level", "LVL", 3, "", Fmt::None, "", 0.0f },
    { 2, 7, "Level", "LVL", 4, "", Fmt::None, "", 0.0f },
    { 2, 7, "Level", "LVL", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 8, "Bits", "BIT", 0, "Bits", Fmt::Bits, "5.5 bit", 0.3f },
    { 2, 8, "Bits", "BIT", 1, "Dither", Fmt::Percent, "0 %", 0.0f },
    { 2, 8, "Bits", "BIT", 2, "", Fmt::None, "", 0.0f },
    { 2, 8, "Bits", "BIT", 3, "", Fmt::None, "", 0.0f },
    { 2, 8, "Bits", "BIT", 4, "", Fmt::None, "", 0.0f },
    { 2, 8, "Bits", "BIT", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 9, "Rate", "RAT", 0, "Rate", Fmt::RateHz, "2.97 kHz", 0.5f },
    { 2, 9, "Rate", "RAT", 1, "Jitter", Fmt::Percent, "0 %", 0.0f },
    { 2, 9, "Rate", "RAT", 2, "", Fmt::None, "", 0.0f },
    { 2, 9, "Rate", "RAT", 3, "", Fmt::None, "", 0.0f },
    { 2, 9, "Rate", "RAT", 4, "", Fmt::None, "", 0.0f },
    { 2, 9, "Rate", "RAT", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 10, "Pan", "PAN", 0, "Pan", Fmt::Pan, "C", 0.5f },
    { 2, 10, "Pan", "PAN", 1, "Motion", Fmt::Bipolar, "+0 %", 0.5f },
    { 2, 10, "Pan", "PAN", 2, "", Fmt::None, "", 0.0f },
    { 2, 10, "Pan", "PAN", 3, "", Fmt::None, "", 0.0f },
    { 2, 10, "Pan", "PAN", 4, "", Fmt::None, "", 0.0f },
    { 2, 10, "Pan", "PAN", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 11, "Wobble", "WOB", 0, "Cycles", Fmt::Count16, "x4", 3.5f / 16.0f },
    { 2, 11, "Wobble", "WOB", 1, "Depth", Fmt::Percent, "80 %", 0.8f },
    { 2, 11, "Wobble", "WOB", 2, "Shape", Fmt::Percent, "0 %", 0.0f },
    { 2, 11, "Wobble", "WOB", 3, "Phase", Fmt::Percent, "0 %", 0.0f },
    { 2, 11, "Wobble", "WOB", 4, "Stereo", Fmt::Percent, "0 %", 0.0f },
    { 2, 11, "Wobble", "WOB", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 2, 12, "Clip", "CLP", 0, "Drive", Fmt::Decibels, "+6.0 dB", 5.0f / 6.0f },
    { 2, 12, "Clip", "CLP", 1, "Ceiling", Fmt::Decibels, "-3.0 dB", 7.0f / 12.0f },
    { 2, 12, "Clip", "CLP", 2, "", Fmt::None, "", 0.0f },
    { 2, 12, "Clip", "CLP", 3, "", Fmt::None, "", 0.0f },
    { 2, 12, "Clip", "CLP", 4, "", Fmt::None, "", 0.0f },
    { 2, 12, "Clip", "CLP", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 1, "Low", "LOW", 0, "Freq", Fmt::Hz, "893 Hz", 0.55f },
    { 3, 1, "Low", "LOW", 1, "Reso", Fmt::Percent, "30 %", 0.3f },
    { 3, 1, "Low", "LOW", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 3, 1, "Low", "LOW", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 1, "Low", "LOW", 4, "Slope", Fmt::Slope, "24 dB", 0.75f },
    { 3, 1, "Low", "LOW", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 2, "High", "HI", 0, "Freq", Fmt::Hz, "632 Hz", 0.5f },
    { 3, 2, "High", "HI", 1, "Reso", Fmt::Percent, "30 %", 0.3f },
    { 3, 2, "High", "HI", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 3, 2, "High", "HI", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 2, "High", "HI", 4, "Slope", Fmt::Slope, "24 dB", 0.75f },
    { 3, 2, "High", "HI", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 3, "Band", "BND", 0, "Freq", Fmt::Hz, "893 Hz", 0.55f },
    { 3, 3, "Band", "BND", 1, "Reso", Fmt::Percent, "40 %", 0.4f },
    { 3, 3, "Band", "BND", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 3, 3, "Band", "BND", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 3, "Band", "BND", 4, "", Fmt::None, "", 0.0f },
    { 3, 3, "Band", "BND", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 4, "Notch", "NOT", 0, "Freq", Fmt::Hz, "893 Hz", 0.55f },
    { 3, 4, "Notch", "NOT", 1, "Reso", Fmt::Percent, "20 %", 0.2f },
    { 3, 4, "Notch", "NOT", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 3, 4, "Notch", "NOT", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 4, "Notch", "NOT", 4, "", Fmt::None, "", 0.0f },
    { 3, 4, "Notch", "NOT", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 5, "Peak", "PEK", 0, "Freq", Fmt::Hz, "893 Hz", 0.55f },
    { 3, 5, "Peak", "PEK", 1, "Reso", Fmt::Percent, "50 %", 0.5f },
    { 3, 5, "Peak", "PEK", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 3, 5, "Peak", "PEK", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 5, "Peak", "PEK", 4, "", Fmt::None, "", 0.0f },
    { 3, 5, "Peak", "PEK", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 6, "Comb", "CMB", 0, "Freq", Fmt::CombHz, "271 Hz", 0.45f },
    { 3, 6, "Comb", "CMB", 1, "Reso", Fmt::Percent, "70 %", 0.7f },
    { 3, 6, "Comb", "CMB", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 3, 6, "Comb", "CMB", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 6, "Comb", "CMB", 4, "", Fmt::None, "", 0.0f },
    { 3, 6, "Comb", "CMB", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 7, "Vowel", "VOW", 0, "Vowel", Fmt::Vowel, "A", 0.0f },
    { 3, 7, "Vowel", "VOW", 1, "Reso", Fmt::Percent, "50 %", 0.5f },
    { 3, 7, "Vowel", "VOW", 2, "Morph", Fmt::Bipolar, "+0 %", 0.5f },
    { 3, 7, "Vowel", "VOW", 3, "Shift", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 7, "Vowel", "VOW", 4, "Spread", Fmt::Percent, "0 %", 0.0f },
    { 3, 7, "Vowel", "VOW", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 3, 8, "Ladder", "LAD", 0, "Freq", Fmt::Hz, "632 Hz", 0.5f },
    { 3, 8, "Ladder", "LAD", 1, "Reso", Fmt::Percent, "50 %", 0.5f },
    { 3, 8, "Ladder", "LAD", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 3, 8, "Ladder", "LAD", 3, "Drive", Fmt::Percent, "30 %", 0.3f },
    { 3, 8, "Ladder", "LAD", 4, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 3, 8, "Ladder", "LAD", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 1, "Echo", "ECH", 0, "Time", Fmt::Division, "1/8", 10.5f / 16.0f },
    { 4, 1, "Echo", "ECH", 1, "Feedback", Fmt::Percent, "50 %", 0.5f },
    { 4, 1, "Echo", "ECH", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 4, 1, "Echo", "ECH", 3, "Cross", Fmt::Percent, "35 %", 0.35f },
    { 4, 1, "Echo", "ECH", 4, "Spread", Fmt::Percent, "0 %", 0.0f },
    { 4, 1, "Echo", "ECH", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 5, 1, "Echo", "ECH", 0, "Time", Fmt::Division, "1/8", 10.5f / 16.0f },
    { 5, 1, "Echo", "ECH", 1, "Feedback", Fmt::Percent, "50 %", 0.5f },
    { 5, 1, "Echo", "ECH", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 5, 1, "Echo", "ECH", 3, "Cross", Fmt::Percent, "35 %", 0.35f },
    { 5, 1, "Echo", "ECH", 4, "Spread", Fmt::Percent, "0 %", 0.0f },
    { 5, 1, "Echo", "ECH", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 4, 2, "Space", "SPC", 0, "Size", Fmt::Percent, "60 %", 0.6f },
    { 4, 2, "Space", "SPC", 1, "Decay", Fmt::Seconds, "1.73 s", 0.5f },
    { 4, 2, "Space", "SPC", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 4, 2, "Space", "SPC", 3, "Pre", Fmt::PreDelayMs, "0 ms", 0.0f },
    { 4, 2, "Space", "SPC", 4, "Width", Fmt::Percent, "100 %", 1.0f },
    { 4, 2, "Space", "SPC", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 5, 2, "Space", "SPC", 0, "Size", Fmt::Percent, "60 %", 0.6f },
    { 5, 2, "Space", "SPC", 1, "Decay", Fmt::Seconds, "1.73 s", 0.5f },
    { 5, 2, "Space", "SPC", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 5, 2, "Space", "SPC", 3, "Pre", Fmt::PreDelayMs, "0 ms", 0.0f },
    { 5, 2, "Space", "SPC", 4, "Width", Fmt::Percent, "100 %", 1.0f },
    { 5, 2, "Space", "SPC", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 4, 3, "Drive", "DRV", 0, "Amount", Fmt::Percent, "50 %", 0.5f },
    { 4, 3, "Drive", "DRV", 1, "Type", Fmt::DriveType, "Warm", 0.5f / 5.0f },
    { 4, 3, "Drive", "DRV", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 4, 3, "Drive", "DRV", 3, "Bias", Fmt::Bipolar, "+0 %", 0.5f },
    { 4, 3, "Drive", "DRV", 4, "Level", Fmt::Decibels, "+0.0 dB", 2.0f / 3.0f },
    { 4, 3, "Drive", "DRV", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 3, "Drive", "DRV", 0, "Amount", Fmt::Percent, "50 %", 0.5f },
    { 5, 3, "Drive", "DRV", 1, "Type", Fmt::DriveType, "Warm", 0.5f / 5.0f },
    { 5, 3, "Drive", "DRV", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 5, 3, "Drive", "DRV", 3, "Bias", Fmt::Bipolar, "+0 %", 0.5f },
    { 5, 3, "Drive", "DRV", 4, "Level", Fmt::Decibels, "+0.0 dB", 2.0f / 3.0f },
    { 5, 3, "Drive", "DRV", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 4, "Ring", "RNG", 0, "Freq", Fmt::RingHz, "244 Hz", 0.6f },
    { 4, 4, "Ring", "RNG", 1, "Shape", Fmt::Percent, "0 %", 0.0f },
    { 4, 4, "Ring", "RNG", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 4, 4, "Ring", "RNG", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 4, 4, "Ring", "RNG", 4, "", Fmt::None, "", 0.0f },
    { 4, 4, "Ring", "RNG", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 4, "Ring", "RNG", 0, "Freq", Fmt::RingHz, "244 Hz", 0.6f },
    { 5, 4, "Ring", "RNG", 1, "Shape", Fmt::Percent, "0 %", 0.0f },
    { 5, 4, "Ring", "RNG", 2, "Sweep", Fmt::Octaves4, "+0.0 oct", 0.5f },
    { 5, 4, "Ring", "RNG", 3, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { 5, 4, "Ring", "RNG", 4, "", Fmt::None, "", 0.0f },
    { 5, 4, "Ring", "RNG", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 5, "Shift", "SHF", 0, "Shift", Fmt::ShiftHz, "+250 Hz", 0.75f },
    { 4, 5, "Shift", "SHF", 1, "Feedback", Fmt::Percent, "0 %", 0.0f },
    { 4, 5, "Shift", "SHF", 2, "Spread", Fmt::Percent, "0 %", 0.0f },
    { 4, 5, "Shift", "SHF", 3, "", Fmt::None, "", 0.0f },
    { 4, 5, "Shift", "SHF", 4, "", Fmt::None, "", 0.0f },
    { 4, 5, "Shift", "SHF", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 5, "Shift", "SHF", 0, "Shift", Fmt::ShiftHz, "+250 Hz", 0.75f },
    { 5, 5, "Shift", "SHF", 1, "Feedback", Fmt::Percent, "0 %", 0.0f },
    { 5, 5, "Shift", "SHF", 2, "Spread", Fmt::Percent, "0 %", 0.0f },
    { 5, 5, "Shift", "SHF", 3, "", Fmt::None, "", 0.0f },
    { 5, 5, "Shift", "SHF", 4, "", Fmt::None, "", 0.0f },
    { 5, 5, "Shift", "SHF", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 6, "Phase", "PHS", 0, "Rate", Fmt::LfoHz, "0.59 Hz", 0.45f },
    { 4, 6, "Phase", "PHS", 1, "Depth", Fmt::Percent, "70 %", 0.7f },
    { 4, 6, "Phase", "PHS", 2, "Feedback", Fmt::Percent, "50 %", 0.5f },
    { 4, 6, "Phase", "PHS", 3, "Spread", Fmt::Percent, "25 %", 0.25f },
    { 4, 6, "Phase", "PHS", 4, "", Fmt::None, "", 0.0f },
    { 4, 6, "Phase", "PHS", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 6, "Phase", "PHS", 0, "Rate", Fmt::LfoHz, "0.59 Hz", 0.45f },
    { 5, 6, "Phase", "PHS", 1, "Depth", Fmt::Percent, "70 %", 0.7f },
    { 5, 6, "Phase", "PHS", 2, "Feedback", Fmt::Percent, "50 %", 0.5f },
    { 5, 6, "Phase", "PHS", 3, "Spread", Fmt::Percent, "25 %", 0.25f },
    { 5, 6, "Phase", "PHS", 4, "", Fmt::None, "", 0.0f },
    { 5, 6, "Phase", "PHS", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 7, "Flange", "FLG", 0, "Rate", Fmt::LfoHz, "0.26 Hz", 0.3f },
    { 4, 7, "Flange", "FLG", 1, "Depth", Fmt::Percent, "70 %", 0.7f },
    { 4, 7, "Flange", "FLG", 2, "Feedback", Fmt::Bipolar, "+60 %", 0.8f },
    { 4, 7, "Flange", "FLG", 3, "Spread", Fmt::Percent, "25 %", 0.25f },
    { 4, 7, "Flange", "FLG", 4, "", Fmt::None, "", 0.0f },
    { 4, 7, "Flange", "FLG", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 7, "Flange", "FLG", 0, "Rate", Fmt::LfoHz, "0.26 Hz", 0.3f },
    { 5, 7, "Flange", "FLG", 1, "Depth", Fmt::Percent, "70 %", 0.7f },
    { 5, 7, "Flange", "FLG", 2, "Feedback", Fmt::Bipolar, "+60 %", 0.8f },
    { 5, 7, "Flange", "FLG", 3, "Spread", Fmt::Percent, "25 %", 0.25f },
    { 5, 7, "Flange", "FLG", 4, "", Fmt::None, "", 0.0f },
    { 5, 7, "Flange", "FLG", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 8, "Chorus", "CHO", 0, "Rate", Fmt::LfoHz, "0.59 Hz", 0.45f },
    { 4, 8, "Chorus", "CHO", 1, "Depth", Fmt::Percent, "50 %", 0.5f },
    { 4, 8, "Chorus", "CHO", 2, "Width", Fmt::Percent, "100 %", 1.0f },
    { 4, 8, "Chorus", "CHO", 3, "", Fmt::None, "", 0.0f },
    { 4, 8, "Chorus", "CHO", 4, "", Fmt::None, "", 0.0f },
    { 4, 8, "Chorus", "CHO", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 8, "Chorus", "CHO", 0, "Rate", Fmt::LfoHz, "0.59 Hz", 0.45f },
    { 5, 8, "Chorus", "CHO", 1, "Depth", Fmt::Percent, "50 %", 0.5f },
    { 5, 8, "Chorus", "CHO", 2, "Width", Fmt::Percent, "100 %", 1.0f },
    { 5, 8, "Chorus", "CHO", 3, "", Fmt::None, "", 0.0f },
    { 5, 8, "Chorus", "CHO", 4, "", Fmt::None, "", 0.0f },
    { 5, 8, "Chorus", "CHO", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 9, "Pitch", "PIT", 0, "Shift", Fmt::Semitones24, "+12 st", 36.5f / 49.0f },
    { 4, 9, "Pitch", "PIT", 1, "Grain", Fmt::GrainMs, "56 ms", 0.55f },
    { 4, 9, "Pitch", "PIT", 2, "Detune", Fmt::Percent, "0 %", 0.0f },
    { 4, 9, "Pitch", "PIT", 3, "Feedback", Fmt::Percent, "0 %", 0.0f },
    { 4, 9, "Pitch", "PIT", 4, "", Fmt::None, "", 0.0f },
    { 4, 9, "Pitch", "PIT", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 9, "Pitch", "PIT", 0, "Shift", Fmt::Semitones24, "+12 st", 36.5f / 49.0f },
    { 5, 9, "Pitch", "PIT", 1, "Grain", Fmt::GrainMs, "56 ms", 0.55f },
    { 5, 9, "Pitch", "PIT", 2, "Detune", Fmt::Percent, "0 %", 0.0f },
    { 5, 9, "Pitch", "PIT", 3, "Feedback", Fmt::Percent, "0 %", 0.0f },
    { 5, 9, "Pitch", "PIT", 4, "", Fmt::None, "", 0.0f },
    { 5, 9, "Pitch", "PIT", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 10, "Reso", "RES", 0, "Note", Fmt::Note, "C2", 24.5f / 73.0f },
    { 4, 10, "Reso", "RES", 1, "Decay", Fmt::Percent, "60 %", 0.6f },
    { 4, 10, "Reso", "RES", 2, "Chord", Fmt::Chord, "Fifth", 2.5f / 8.0f },
    { 4, 10, "Reso", "RES", 3, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 4, 10, "Reso", "RES", 4, "Spread", Fmt::Percent, "30 %", 0.3f },
    { 4, 10, "Reso", "RES", 5, "Mix", Fmt::Percent, "60 %", 0.6f },
    { 5, 10, "Reso", "RES", 0, "Note", Fmt::Note, "C2", 24.5f / 73.0f },
    { 5, 10, "Reso", "RES", 1, "Decay", Fmt::Percent, "60 %", 0.6f },
    { 5, 10, "Reso", "RES", 2, "Chord", Fmt::Chord, "Fifth", 2.5f / 8.0f },
    { 5, 10, "Reso", "RES", 3, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 5, 10, "Reso", "RES", 4, "Spread", Fmt::Percent, "30 %", 0.3f },
    { 5, 10, "Reso", "RES", 5, "Mix", Fmt::Percent, "60 %", 0.6f },
    { 4, 11, "Crush", "CRU", 0, "Bits", Fmt::Bits, "7.0 bit", 0.4f },
    { 4, 11, "Crush", "CRU", 1, "Rate", Fmt::RateHz, "5.09 kHz", 0.6f },
    { 4, 11, "Crush", "CRU", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 4, 11, "Crush", "CRU", 3, "Jitter", Fmt::Percent, "0 %", 0.0f },
    { 4, 11, "Crush", "CRU", 4, "", Fmt::None, "", 0.0f },
    { 4, 11, "Crush", "CRU", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 11, "Crush", "CRU", 0, "Bits", Fmt::Bits, "7.0 bit", 0.4f },
    { 5, 11, "Crush", "CRU", 1, "Rate", Fmt::RateHz, "5.09 kHz", 0.6f },
    { 5, 11, "Crush", "CRU", 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { 5, 11, "Crush", "CRU", 3, "Jitter", Fmt::Percent, "0 %", 0.0f },
    { 5, 11, "Crush", "CRU", 4, "", Fmt::None, "", 0.0f },
    { 5, 11, "Crush", "CRU", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 12, "Dust", "DST", 0, "Crackle", Fmt::Percent, "50 %", 0.5f },
    { 4, 12, "Dust", "DST", 1, "Hiss", Fmt::Percent, "20 %", 0.2f },
    { 4, 12, "Dust", "DST", 2, "Wow", Fmt::Percent, "20 %", 0.2f },
    { 4, 12, "Dust", "DST", 3, "Age", Fmt::Percent, "40 %", 0.4f },
    { 4, 12, "Dust", "DST", 4, "", Fmt::None, "", 0.0f },
    { 4, 12, "Dust", "DST", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 12, "Dust", "DST", 0, "Crackle", Fmt::Percent, "50 %", 0.5f },
    { 5, 12, "Dust", "DST", 1, "Hiss", Fmt::Percent, "20 %", 0.2f },
    { 5, 12, "Dust", "DST", 2, "Wow", Fmt::Percent, "20 %", 0.2f },
    { 5, 12, "Dust", "DST", 3, "Age", Fmt::Percent, "40 %", 0.4f },
    { 5, 12, "Dust", "DST", 4, "", Fmt::None, "", 0.0f },
    { 5, 12, "Dust", "DST", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 13, "Synth", "SYN", 0, "Note", Fmt::Note, "C1", 12.5f / 73.0f },
    { 4, 13, "Synth", "SYN", 1, "Wave", Fmt::Percent, "0 %", 0.0f },
    { 4, 13, "Synth", "SYN", 2, "Drop", Fmt::Octaves4, "+2.0 oct", 0.75f },
    { 4, 13, "Synth", "SYN", 3, "Decay", Fmt::Percent, "50 %", 0.5f },
    { 4, 13, "Synth", "SYN", 4, "Tone", Fmt::Percent, "70 %", 0.7f },
    { 4, 13, "Synth", "SYN", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 5, 13, "Synth", "SYN", 0, "Note", Fmt::Note, "C1", 12.5f / 73.0f },
    { 5, 13, "Synth", "SYN", 1, "Wave", Fmt::Percent, "0 %", 0.0f },
    { 5, 13, "Synth", "SYN", 2, "Drop", Fmt::Octaves4, "+2.0 oct", 0.75f },
    { 5, 13, "Synth", "SYN", 3, "Decay", Fmt::Percent, "50 %", 0.5f },
    { 5, 13, "Synth", "SYN", 4, "Tone", Fmt::Percent, "70 %", 0.7f },
    { 5, 13, "Synth", "SYN", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 4, 14, "Wide", "WID", 0, "Width", Fmt::Percent200, "150 %", 0.75f },
    { 4, 14, "Wide", "WID", 1, "Haas", Fmt::HaasMs, "0.0 ms", 0.0f },
    { 4, 14, "Wide", "WID", 2, "", Fmt::None, "", 0.0f },
    { 4, 14, "Wide", "WID", 3, "", Fmt::None, "", 0.0f },
    { 4, 14, "Wide", "WID", 4, "", Fmt::None, "", 0.0f },
    { 4, 14, "Wide", "WID", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 5, 14, "Wide", "WID", 0, "Width", Fmt::Percent200, "150 %", 0.75f },
    { 5, 14, "Wide", "WID", 1, "Haas", Fmt::HaasMs, "0.0 ms", 0.0f },
    { 5, 14, "Wide", "WID", 2, "", Fmt::None, "", 0.0f },
    { 5, 14, "Wide", "WID", 3, "", Fmt::None, "", 0.0f },
    { 5, 14, "Wide", "WID", 4, "", Fmt::None, "", 0.0f },
    { 5, 14, "Wide", "WID", 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { 4, 15, "Grain", "GRN", 0, "Size", Fmt::GrainMs, "49 ms", 0.5f },
    { 4, 15, "Grain", "GRN", 1, "Density", Fmt::Grains, "4 grains", 2.5f / 3.0f },
    { 4, 15, "Grain", "GRN", 2, "Pitch", Fmt::Semitones24, "+0 st", 0.5f },
    { 4, 15, "Grain", "GRN", 3, "Jitter", Fmt::Percent, "50 %", 0.5f },
    { 4, 15, "Grain", "GRN", 4, "Spread", Fmt::Percent, "60 %", 0.6f },
    { 4, 15, "Grain", "GRN", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 5, 15, "Grain", "GRN", 0, "Size", Fmt::GrainMs, "49 ms", 0.5f },
    { 5, 15, "Grain", "GRN", 1, "Density", Fmt::Grains, "4 grains", 2.5f / 3.0f },
    { 5, 15, "Grain", "GRN", 2, "Pitch", Fmt::Semitones24, "+0 st", 0.5f },
    { 5, 15, "Grain", "GRN", 3, "Jitter", Fmt::Percent, "50 %", 0.5f },
    { 5, 15, "Grain", "GRN", 4, "Spread", Fmt::Percent, "60 %", 0.6f },
    { 5, 15, "Grain", "GRN", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 4, 16, "Prism", "PRS", 0, "Time", Fmt::Division, "1/16", 7.5f / 16.0f },
    { 4, 16, "Prism", "PRS", 1, "Spread", Fmt::Bipolar, "+60 %", 0.8f },
    { 4, 16, "Prism", "PRS", 2, "Feedback", Fmt::Percent, "55 %", 0.55f },
    { 4, 16, "Prism", "PRS", 3, "Tilt", Fmt::Bipolar, "+20 %", 0.6f },
    { 4, 16, "Prism", "PRS", 4, "Scatter", Fmt::Percent, "30 %", 0.3f },
    { 4, 16, "Prism", "PRS", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { 5, 16, "Prism", "PRS", 0, "Time", Fmt::Division, "1/16", 7.5f / 16.0f },
    { 5, 16, "Prism", "PRS", 1, "Spread", Fmt::Bipolar, "+60 %", 0.8f },
    { 5, 16, "Prism", "PRS", 2, "Feedback", Fmt::Percent, "55 %", 0.55f },
    { 5, 16, "Prism", "PRS", 3, "Tilt", Fmt::Bipolar, "+20 %", 0.6f },
    { 5, 16, "Prism", "PRS", 4, "Scatter", Fmt::Percent, "30 %", 0.3f },
    { 5, 16, "Prism", "PRS", 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { -1, 0, "STUTTER", nullptr, 0, "Size", Fmt::Division, "1/16", 7.5f / 16.0f },
    { -1, 0, "STUTTER", nullptr, 1, "Accel", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 0, "STUTTER", nullptr, 2, "Pitch", Fmt::Semitones24, "+0 st", 0.5f },
    { -1, 0, "STUTTER", nullptr, 3, "Decay", Fmt::Percent, "0 %", 0.0f },
    { -1, 0, "STUTTER", nullptr, 4, "Pan", Fmt::Percent, "0 %", 0.0f },
    { -1, 0, "STUTTER", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 1, "REVERSE", nullptr, 0, "Size", Fmt::Division, "1/4", 13.5f / 16.0f },
    { -1, 1, "REVERSE", nullptr, 1, "Tune", Fmt::Semitones12, "+0 st", 0.5f },
    { -1, 1, "REVERSE", nullptr, 2, "Decay", Fmt::Percent, "0 %", 0.0f },
    { -1, 1, "REVERSE", nullptr, 3, "Smooth", Fmt::Percent, "10 %", 0.1f },
    { -1, 1, "REVERSE", nullptr, 4, "", Fmt::None, "", 0.0f },
    { -1, 1, "REVERSE", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 2, "STRETCH", nullptr, 0, "Speed", Fmt::Percent, "50 %", 0.5f },
    { -1, 2, "STRETCH", nullptr, 1, "Grain", Fmt::GrainMs, "56 ms", 0.55f },
    { -1, 2, "STRETCH", nullptr, 2, "Density", Fmt::Grains, "2 grains", 0.5f / 3.0f },
    { -1, 2, "STRETCH", nullptr, 3, "Pitch", Fmt::Semitones24, "+0 st", 0.5f },
    { -1, 2, "STRETCH", nullptr, 4, "Jitter", Fmt::Percent, "0 %", 0.0f },
    { -1, 2, "STRETCH", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 3, "SCRATCH", nullptr, 0, "Depth", Fmt::Percent, "40 %", 0.4f },
    { -1, 3, "SCRATCH", nullptr, 1, "Rate", Fmt::Division, "1/8", 10.5f / 16.0f },
    { -1, 3, "SCRATCH", nullptr, 2, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 3, "SCRATCH", nullptr, 3, "Cut", Fmt::Percent, "0 %", 0.0f },
    { -1, 3, "SCRATCH", nullptr, 4, "Drift", Fmt::Percent, "0 %", 0.0f },
    { -1, 3, "SCRATCH", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 4, "TAPE", nullptr, 0, "Mode", Fmt::TapeMode, "Stop", 0.5f / 5.0f },
    { -1, 4, "TAPE", nullptr, 1, "Time", Fmt::Division, "1/4", 13.5f / 16.0f },
    { -1, 4, "TAPE", nullptr, 2, "Curve", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 4, "TAPE", nullptr, 3, "Start", Fmt::TapeSpeed, "+1.00x", 0.75f },
    { -1, 4, "TAPE", nullptr, 4, "End", Fmt::TapeSpeed, "+0.00x", 0.5f },
    { -1, 4, "TAPE", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 5, "PITCH", nullptr, 0, "Shift", Fmt::Semitones24, "+12 st", 36.5f / 49.0f },
    { -1, 5, "PITCH", nullptr, 1, "Fine", Fmt::Cents, "+0 ct", 0.5f },
    { -1, 5, "PITCH", nullptr, 2, "Grain", Fmt::GrainMs, "56 ms", 0.55f },
    { -1, 5, "PITCH", nullptr, 3, "Detune", Fmt::Percent, "0 %", 0.0f },
    { -1, 5, "PITCH", nullptr, 4, "Feedback", Fmt::Percent, "0 %", 0.0f },
    { -1, 5, "PITCH", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 6, "LEVEL", nullptr, 0, "Rate", Fmt::Division, "1/16", 7.5f / 16.0f },
    { -1, 6, "LEVEL", nullptr, 1, "Duty", Fmt::Percent, "100 %", 1.0f },
    { -1, 6, "LEVEL", nullptr, 2, "Smooth", Fmt::Percent, "10 %", 0.1f },
    { -1, 6, "LEVEL", nullptr, 3, "Comp", Fmt::Percent, "0 %", 0.0f },
    { -1, 6, "LEVEL", nullptr, 4, "Width", Fmt::Percent200, "100 %", 0.5f },
    { -1, 6, "LEVEL", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 7, "FILTER", nullptr, 0, "Type", Fmt::FilterType, "Low 24", 0.5f / 10.0f },
    { -1, 7, "FILTER", nullptr, 1, "Freq", Fmt::Hz, "893 Hz", 0.55f },
    { -1, 7, "FILTER", nullptr, 2, "Reso", Fmt::Percent, "30 %", 0.3f },
    { -1, 7, "FILTER", nullptr, 3, "Drive", Fmt::Percent, "0 %", 0.0f },
    { -1, 7, "FILTER", nullptr, 4, "Spread", Fmt::Octaves2, "+0.0 oct", 0.5f },
    { -1, 7, "FILTER", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 8, "CRUSH", nullptr, 0, "Bits", Fmt::Bits, "7.0 bit", 0.4f },
    { -1, 8, "CRUSH", nullptr, 1, "Rate", Fmt::RateHz, "5.09 kHz", 0.6f },
    { -1, 8, "CRUSH", nullptr, 2, "Jitter", Fmt::Percent, "0 %", 0.0f },
    { -1, 8, "CRUSH", nullptr, 3, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 8, "CRUSH", nullptr, 4, "Spread", Fmt::Percent, "0 %", 0.0f },
    { -1, 8, "CRUSH", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 9, "DRIVE", nullptr, 0, "Type", Fmt::DriveType, "Warm", 0.5f / 5.0f },
    { -1, 9, "DRIVE", nullptr, 1, "Amount", Fmt::Percent, "50 %", 0.5f },
    { -1, 9, "DRIVE", nullptr, 2, "Bias", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 9, "DRIVE", nullptr, 3, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 9, "DRIVE", nullptr, 4, "Level", Fmt::Decibels, "+0.0 dB", 2.0f / 3.0f },
    { -1, 9, "DRIVE", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 10, "SWIRL", nullptr, 0, "Type", Fmt::SwirlType, "Phaser", 0.5f / 3.0f },
    { -1, 10, "SWIRL", nullptr, 1, "Rate", Fmt::LfoHz, "0.45 Hz", 0.4f },
    { -1, 10, "SWIRL", nullptr, 2, "Depth", Fmt::Percent, "70 %", 0.7f },
    { -1, 10, "SWIRL", nullptr, 3, "Feedback", Fmt::Bipolar, "+50 %", 0.75f },
    { -1, 10, "SWIRL", nullptr, 4, "Spread", Fmt::Percent, "50 %", 0.5f },
    { -1, 10, "SWIRL", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 11, "RING", nullptr, 0, "Freq", Fmt::RingHz, "244 Hz", 0.6f },
    { -1, 11, "RING", nullptr, 1, "Wave", Fmt::Wave, "Sine", 0.5f / 4.0f },
    { -1, 11, "RING", nullptr, 2, "LFO Rate", Fmt::LfoHz, "0.45 Hz", 0.4f },
    { -1, 11, "RING", nullptr, 3, "LFO Depth", Fmt::Percent, "0 %", 0.0f },
    { -1, 11, "RING", nullptr, 4, "Drive", Fmt::Percent, "0 %", 0.0f },
    { -1, 11, "RING", nullptr, 5, "Mix", Fmt::Percent, "100 %", 1.0f },
    { -1, 12, "RESO", nullptr, 0, "Note", Fmt::Note, "C2", 24.5f / 73.0f },
    { -1, 12, "RESO", nullptr, 1, "Chord", Fmt::Chord, "Fifth", 2.5f / 8.0f },
    { -1, 12, "RESO", nullptr, 2, "Decay", Fmt::Percent, "60 %", 0.6f },
    { -1, 12, "RESO", nullptr, 3, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 12, "RESO", nullptr, 4, "Spread", Fmt::Percent, "30 %", 0.3f },
    { -1, 12, "RESO", nullptr, 5, "Mix", Fmt::Percent, "60 %", 0.6f },
    { -1, 13, "PRISM", nullptr, 0, "Time", Fmt::Division, "1/16", 7.5f / 16.0f },
    { -1, 13, "PRISM", nullptr, 1, "Spread", Fmt::Bipolar, "+60 %", 0.8f },
    { -1, 13, "PRISM", nullptr, 2, "Feedback", Fmt::Percent, "55 %", 0.55f },
    { -1, 13, "PRISM", nullptr, 3, "Tilt", Fmt::Bipolar, "+20 %", 0.6f },
    { -1, 13, "PRISM", nullptr, 4, "Scatter", Fmt::Percent, "30 %", 0.3f },
    { -1, 13, "PRISM", nullptr, 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { -1, 14, "ECHO", nullptr, 0, "Time", Fmt::Division, "1/8.", 12.5f / 16.0f },
    { -1, 14, "ECHO", nullptr, 1, "Feedback", Fmt::Percent, "50 %", 0.5f },
    { -1, 14, "ECHO", nullptr, 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 14, "ECHO", nullptr, 3, "Cross", Fmt::Percent, "50 %", 0.5f },
    { -1, 14, "ECHO", nullptr, 4, "Spread", Fmt::Percent, "0 %", 0.0f },
    { -1, 14, "ECHO", nullptr, 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    { -1, 15, "SPACE", nullptr, 0, "Size", Fmt::Percent, "60 %", 0.6f },
    { -1, 15, "SPACE", nullptr, 1, "Decay", Fmt::Seconds, "1.73 s", 0.5f },
    { -1, 15, "SPACE", nullptr, 2, "Tone", Fmt::Bipolar, "+0 %", 0.5f },
    { -1, 15, "SPACE", nullptr, 3, "Pre", Fmt::PreDelayMs, "0 ms", 0.0f },
    { -1, 15, "SPACE", nullptr, 4, "Width", Fmt::Percent, "100 %", 1.0f },
    { -1, 15, "SPACE", nullptr, 5, "Mix", Fmt::Percent, "50 %", 0.5f },
    };
}

// Goes from table to catalogue row by row, then compares the number of records. The rows alone
// would prove only that what is listed is right; the count at the end catches a type that was
// added to the catalogue but not to the table. The order of the rows doesn't matter, since each
// one carries its own track, type and slot.
TEST (Catalogue, EverySlotMatchesTheTablesAndShowsItsDefaultText)
{
    // Holds track and type without the slot, so the six rows of a record leave one entry. Lanes go
    // in as -1 with their number and can't collide with cells.
    std::set<std::pair<int, int>> seen;
    for (const auto& s : kSlots)
    {
        // All rows run through the same assertions, so the line number of a failure says nothing
        // about the row. The trace adds track, type and slot to each failure inside this pass of
        // the loop.
        SCOPED_TRACE (testing::Message() << "track " << s.track << " type " << s.type << " slot " << s.k);
        seen.insert ({ s.track, s.type });

        // Set by both branches so that the slot checks after them are written once. It points into
        // the catalogue's own record, not into a copy, because both lookups hand back references;
        // it therefore stays valid after `info` goes out of scope.
        const nib::ParamInfo* p = nullptr;
        if (s.track < 0)
        {
            // Lanes are found by number alone. A number outside 0 to 15 would give lane 0 and not
            // fail by itself, so it's the name check that would reveal a mistyped row.
            const auto& info = nib::laneInfo (s.type);
            EXPECT_STREQ (info.name, s.name);
            p = &info.param[(size_t) s.k];
        }
        else
        {
            // A mistyped track or type would give the empty record here, and the name check would
            // then fail against the row's name.
            const auto& info = nib::cellInfo (s.track, s.type);
            EXPECT_STREQ (info.name, s.name);
            // Compared for cells only, since lane rows hold a null pointer in this column.
            EXPECT_STREQ (info.tag, s.tag);
            p = &info.param[(size_t) s.k];
        }

        // Checked for unused slots too, where both sides must be empty strings. A parameter added
        // to the catalogue in a slot the table lists as unused therefore fails here.
        EXPECT_STREQ (p->name, s.param);
        EXPECT_EQ (p->fmt, s.fmt);
        // Exact equality on floats is meant: both sides are constants, and a default that is
        // merely close could still change what a stored pattern or a display shows.
        EXPECT_EQ (p->def, s.def);
        // Feeds the catalogue's own format and default to the display code, so this one line ties
        // three things together: the format, the number and the text. For the Repeats slot, 2.5 /
        // 9 has to come out as "x4"; for an unused slot, Fmt::None with 0 has to come out empty.
        EXPECT_EQ (nib::ui::valueText (p->fmt, p->def), juce::String (s.text));
    }

    // Every cell type of every track and every lane is in the table above.
    size_t expected = 16;
    // Adds the cell types to the 16 lanes. One is taken off for each track because its count
    // includes the empty type 0: 3 + 11 + 12 + 8 + 16 + 16 makes 66, and with the lanes 82. Tracks
    // 4 and 5 are counted separately although they share records, which is why the table lists
    // those types once for each track.
    for (int t = 0; t < 6; ++t)
        expected += (size_t) nib::numCellTypes (t) - 1;
    // If track 2 gained one more type, 83 would be expected while the table still gave 82, and
    // this would fail until its rows were added.
    EXPECT_EQ (seen.size(), expected);
}

// Guards against a bank whose stored lane values drift from the catalogue's defaults. The first
// test covers the catalogue alone; here the numbers come out of a new bank, and the formats and
// texts come from the table.
TEST (Catalogue, BankDefaultLanesShowTheCatalogueTexts)
{
    // Nothing is written to the bank before the checks, so what they read is what its construction
    // put there.
    auto bank = std::make_unique<nib::Bank>();
    for (const auto& s : kSlots)
    {
        // Cell rows are passed over: this test looks only at the lanes of the paint patterns, and
        // a track number below zero is what marks a lane row.
        if (s.track >= 0)
            continue;
        // Looks at each pattern and not just the first, so a default that is filled in for only
        // some of them is caught.
        for (const auto& pattern : bank->paint)
        {
            // For a lane row the type column is the lane's number and k the slot, so the row for
            // SWIRL's Rate reads lane 10, value 1. A lane keeps six plain numbers without a
            // format, and their meaning depends on this order matching the catalogue's.
            const float stored = pattern.lane[(size_t) s.type].value[(size_t) s.k];
            // Uses the table's format on the bank's number. SWIRL's Rate must be stored so that
            // LfoHz shows "0.45 Hz", which the table gives for 0.4. Unused slots are checked as
            // well and must show an empty text. Comparing texts is looser than comparing floats:
            // two values that print alike both pass.
            EXPECT_EQ (nib::ui::valueText (s.fmt, stored), juce::String (s.text)) << s.name << " slot " << s.k;
        }
    }
}

// Pins down what callers get for numbers outside the catalogue. The two lookups differ: a cell
// lookup falls back to a blank record, a lane lookup to lane 0, which is a real one. Code that
// takes a lane number from elsewhere can't tell from the result that the number was wrong.
TEST (Catalogue, LookupsOutsideTheTablesGiveTheEmptyRecordOrLaneZero)
{
    // Returns a bool and asserts nothing itself, so that each EXPECT_TRUE below reports its own
    // line and the track and type that failed.
    const auto isEmpty = [] (const nib::CellInfo& c)
    {
        // Compares characters and not pointers, so it doesn't matter where the empty strings are
        // stored. Neither string may be null, since strcmp needs valid ones.
        if (std::strcmp (c.name, "") != 0 || std::strcmp (c.tag, "") != 0)
            return false;
        // A record with a blank name could still carry a parameter, so all six slots have to be
        // blank in name, format and default before the record counts as empty.
        for (const auto& p : c.param)
            if (std::strcmp (p.name, "") != 0 || p.fmt != Fmt::None || p.def != 0.0f)
                return false;
        return true;
    };

    // Type 0 is a valid number that stands for no cell type. It gives the same kind of blank
    // record as a number out of range, so one test for emptiness covers both.
    EXPECT_TRUE (isEmpty (nib::cellInfo (0, 0)));
    // Track 2 has types 0 to 12. The number 255 is far past them and is the largest a byte can
    // hold.
    EXPECT_TRUE (isEmpty (nib::cellInfo (2, 255)));
    // The first number past the end: track 3 counts 9 types, so 8 is its last. Together with the
    // check of type 8 below, this would catch a bound that is off by one in either direction.
    EXPECT_TRUE (isEmpty (nib::cellInfo (3, 9)));
    // Tracks run from 0 to 5, so 6 is the first one past the end. Type 1 exists on each real
    // track, which leaves the track as the only reason for a blank result.
    EXPECT_TRUE (isEmpty (nib::cellInfo (6, 1)));
    // The table uses -1 to mark lanes, but as a track number it finds no cell and doesn't lead to
    // the lanes.
    EXPECT_TRUE (isEmpty (nib::cellInfo (-1, 1)));
    // Here the track is good and the type is negative, so a check against the upper bound alone
    // wouldn't be enough.
    EXPECT_TRUE (isEmpty (nib::cellInfo (1, -3)));
    // Track 0 is the shortest, with types 0 to 3. Type 4 exists on the other tracks, so this shows
    // that the limit is taken from the track asked for and not from the longest one.
    EXPECT_TRUE (isEmpty (nib::cellInfo (0, 4)));
    // The last type of track 3 is still found, the other side of the edge tested with type 9.
    EXPECT_STREQ (nib::cellInfo (3, 8).name, "Ladder");

    // Tracks 4 and 5 share one record and not two equal ones, so the addresses are compared. A
    // change to an entry for track 4 therefore reaches track 5, and the table's rows for both have
    // to change together.
    EXPECT_EQ (&nib::cellInfo (4, 16), &nib::cellInfo (5, 16));
    EXPECT_STREQ (nib::cellInfo (5, 16).name, "Prism");
    // Asking twice gives the same address, so callers may keep a pointer to a record, as the first
    // test does with its parameters. A lookup that built its result anew in each call could break
    // that.
    EXPECT_EQ (&nib::cellInfo (1, 3), &nib::cellInfo (1, 3));

    // The last lane, 15, must still be found by its own number; one higher already falls back.
    EXPECT_STREQ (nib::laneInfo (15).name, "SPACE");
    // Compared by address, so the result has to be lane 0 itself and not a blank record that
    // happens to be near it in content.
    EXPECT_EQ (&nib::laneInfo (16), &nib::laneInfo (0));
    // Negative numbers take the same way as numbers that are too high.
    EXPECT_EQ (&nib::laneInfo (-1), &nib::laneInfo (0));
    // Makes sure that the shared fallback is the filled STUTTER record; the address checks alone
    // would also pass if lane 0 were blank.
    EXPECT_STREQ (nib::laneInfo (-1).name, "STUTTER");

    // These counts include the empty type 0, so the highest valid type is one less: 3 on track 0,
    // 16 on tracks 4 and 5. Written out by hand, they also back up the first test, which takes its
    // expected total from the same function and would miss a type that vanished from both count
    // and table.
    const int counts[] = { 4, 12, 13, 9, 17, 17 };
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (nib::numCellTypes (t), counts[t]);
    // A track out of range gets the count of track 0, which is 4 and not 0. Looping over types
    // with such a track is still harmless to indexing but finds only blank records, because
    // cellInfo rejects the track itself.
    EXPECT_EQ (nib::numCellTypes (9), 4);
    // Negative tracks get the same answer as those that are too high.
    EXPECT_EQ (nib::numCellTypes (-2), 4);
}

// Checks the shape shared by all records without looking at the table, so it also holds for a type
// whose rows haven't been written yet.
TEST (Catalogue, SixthSlotIsAlwaysMixAndEmptySlotsAreBlank)
{
    // Takes the six parameters alone, because cells and lanes keep them in the same kind of array.
    // The size is part of the type, so a record with another number of slots wouldn't compile
    // here.
    const auto check = [] (const std::array<nib::ParamInfo, 6>& params)
    {
        // Mix has a fixed place at index 5, even where the slots before it are unused: Mute uses
        // slot 0, leaves 1 to 4 blank and still has Mix last.
        EXPECT_STREQ (params[5].name, "Mix");
        // The format is fixed along with the place, but the default isn't: most types start at 100
        // %, Echo at 50 % and Reso at 60 %.
        EXPECT_EQ (params[5].fmt, Fmt::Percent);
        for (const auto& p : params)
        {
            // Works in both directions: a slot without a format must have no name, and a slot
            // without a name must have no format. Either one alone would leave a label without a
            // value or a value without a label.
            EXPECT_EQ (p.fmt == Fmt::None, std::strcmp (p.name, "") == 0);
            if (p.fmt == Fmt::None)
            {
                // An unused slot has to hold exactly 0, so that it reads the same in each record
                // and no forgotten default stays behind when a parameter is removed.
                EXPECT_EQ (p.def, 0.0f);
            }
            // Defaults are normalised positions and not units. A default written by mistake as 24
            // for decibels or 632 for hertz fails against these two bounds.
            EXPECT_GE (p.def, 0.0f);
            EXPECT_LE (p.def, 1.0f);
        }
    };
    // Types start at 1 because the blank record at 0 has no Mix slot and would fail the check.
    // Tracks 4 and 5 lead to the same records, so those are simply checked twice.
    for (int t = 0; t < 6; ++t)
        for (int type = 1; type < nib::numCellTypes (t); ++type)
        {
            // The assertions inside `check` report the same lines for each record, so the trace
            // supplies the name of the one being checked.
            SCOPED_TRACE (nib::cellInfo (t, type).name);
            check (nib::cellInfo (t, type).param);
            // Lanes have no such check; tags are tested only for cell types.
            const auto tagLength = std::strlen (nib::cellInfo (t, type).tag);
            // Nearly all tags have three letters; "HI" for the High filter is the one with two. A
            // blank tag, as in the empty record, fails here as well.
            EXPECT_TRUE (tagLength == 2 || tagLength == 3);
        }
    // All 16 lanes, from 0 on, since lane 0 is a real record and not a blank one like cell type 0.
    for (int i = 0; i < 16; ++i)
        check (nib::laneInfo (i).param);
}
