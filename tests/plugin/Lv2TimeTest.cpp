#include <gtest/gtest.h>

#include "plugin/Lv2Time.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <cmath>
#include <string>
#include <vector>

// The tables name only the fields a row sets or checks.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using nib::lv2::CarriedPlayHead;
using nib::lv2::PositionAnnouncement;

namespace
{

constexpr double kRate = 48000.0;

// What the play head must report at a block's first sample; unset fields are not checked.
struct Expect
{
    bool playing = false;
    std::optional<double> ppq, bpm;
    std::optional<int64_t> samples, bar;
    std::optional<double> barStart;
};

// One host block: its length, the positions that came with it, what the processor reads.
struct Block
{
    int length = 1200;
    std::vector<PositionAnnouncement> told;
    Expect expect;
};

struct Song
{
    const char* name;
    std::vector<Block> blocks;
};

void play (const Song& song)
{
    SCOPED_TRACE (song.name);
    CarriedPlayHead head (kRate);
    for (size_t i = 0; i < song.blocks.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "block " << i);
        const auto& b = song.blocks[i];
        head.beginBlock (b.length);
        for (const auto& a : b.told)
            head.announce (a);

        const auto pos = head.getPosition();
        ASSERT_TRUE (pos.hasValue());
        const auto& e = b.expect;
        EXPECT_EQ (pos->getIsPlaying(), e.playing);
        if (e.ppq)
        {
            ASSERT_TRUE (pos->getPpqPosition().hasValue());
            EXPECT_NEAR (*pos->getPpqPosition(), *e.ppq, 1e-9);
        }
        if (e.bpm)
        {
            ASSERT_TRUE (pos->getBpm().hasValue());
            EXPECT_NEAR (*pos->getBpm(), *e.bpm, 1e-9);
        }
        if (e.samples)
        {
            EXPECT_EQ (pos->getTimeInSamples().orFallback (-1), *e.samples);
        }
        if (e.bar)
        {
            EXPECT_EQ (pos->getBarCount().orFallback (-1), *e.bar);
        }
        if (e.barStart)
        {
            ASSERT_TRUE (pos->getPpqPositionOfLastBarStart().hasValue());
            EXPECT_NEAR (*pos->getPpqPositionOfLastBarStart(), *e.barStart, 1e-9);
        }
    }
}

// What Ardour sends: frame, speed, bar, barBeat, beat unit, beats per bar and tempo, no time:beat.
PositionAnnouncement ardour (double frame, double speed, int64_t bar, double barBeat, double bpm)
{
    return { .frame = frame, .speed = speed, .bar = bar, .barBeat = barBeat, .beatUnit = 4.0,
             .beatsPerBar = 4.0, .beatsPerMinute = bpm };
}

} // namespace

// Blocks of 1200 samples at 48 kHz: 0.05 quarter notes at 120 BPM, 0.0375 at 90.
TEST (Lv2Time, CarriesTheLastPositionUntilTheHostTellsAnother)
{
    play ({ "a song played as a host that announces only changes plays it", {
        { 1200, { ardour (0, 0, 0, 0.0, 120) }, { .playing = false, .ppq = 0.0, .bpm = 120.0, .samples = 0, .bar = 0 } },
        { 1200, {}, { .playing = false, .ppq = 0.0, .samples = 0 } },                                  // stopped: stays
        { 1200, { ardour (0, 1, 0, 0.0, 120) }, { .playing = true, .ppq = 0.0, .samples = 0 } },       // start
        { 1200, {}, { .playing = true, .ppq = 0.05, .bpm = 120.0, .samples = 1200, .bar = 0, .barStart = 0.0 } },
        { 1200, {}, { .playing = true, .ppq = 0.10, .samples = 2400 } },
        { 1200, { ardour (3600, 1, 0, 0.15, 90) }, { .playing = true, .ppq = 0.15, .bpm = 90.0, .samples = 3600 } },
        { 1200, {}, { .playing = true, .ppq = 0.1875, .bpm = 90.0, .samples = 4800 } },              // the new tempo
        { 1200, { ardour (500000, 1, 3, 3.9, 90) }, { .playing = true, .ppq = 15.9, .samples = 500000, .bar = 3, .barStart = 12.0 } },
        { 1200, {}, { .playing = true, .ppq = 15.9375, .bar = 3, .barStart = 12.0 } },
        { 1200, {}, { .playing = true, .ppq = 15.975, .bar = 3 } },
        { 1200, {}, { .playing = true, .ppq = 16.0125, .samples = 503600, .bar = 4, .barStart = 16.0 } },  // a new bar
        { 1200, { ardour (96000, 1, 1, 0.0, 90) }, { .playing = true, .ppq = 4.0, .samples = 96000, .bar = 1, .barStart = 4.0 } },  // loop back
        { 1200, { { .offset = 300, .speed = 0.0 } }, { .playing = false, .ppq = 4.046875, .samples = 97500 } },  // stop 300 samples in
        { 1200, {}, { .playing = false, .ppq = 4.046875, .samples = 97500, .bar = 1 } },
    } });
}

TEST (Lv2Time, BeatsCountInTheHostsBeatUnit)
{
    play ({ "6/8, three eighths a second; an eighth is half a quarter note", {
        { 1200, { { .speed = 1.0, .bar = 2, .barBeat = 1.5, .beatUnit = 8.0, .beatsPerBar = 6.0, .beatsPerMinute = 180.0 } },
          { .playing = true, .ppq = 6.75, .bpm = 90.0, .bar = 2, .barStart = 6.0 } },
        { 1200, {}, { .playing = true, .ppq = 6.7875, .bpm = 90.0, .bar = 2, .barStart = 6.0 } },
    } });

    CarriedPlayHead head (kRate);
    head.beginBlock (64);
    head.announce ({ .speed = 1.0, .bar = 0, .barBeat = 0.0, .beatUnit = 8.0, .beatsPerBar = 6.0, .beatsPerMinute = 180.0 });
    const auto sig = head.getPosition()->getTimeSignature();
    ASSERT_TRUE (sig.hasValue());
    EXPECT_EQ (sig->numerator, 6);
    EXPECT_EQ (sig->denominator, 8);
}

TEST (Lv2Time, OtherWaysHostsTellThePosition)
{
    play ({ "the global beat alone gives the bar", {
        { 1200, { { .speed = 1.0, .beat = 10.5, .beatUnit = 4.0, .beatsPerBar = 4.0, .beatsPerMinute = 120.0 } },
          { .playing = true, .ppq = 10.5, .bar = 2, .barStart = 8.0 } },
        { 1200, {}, { .playing = true, .ppq = 10.55, .bar = 2, .barStart = 8.0 } },
    } });
    play ({ "a position 600 samples into the block stands for the block's start 600 samples earlier", {
        { 1200, { { .offset = 600, .frame = 48600.0, .speed = 1.0, .beat = 2.025, .beatUnit = 4.0, .beatsPerBar = 4.0,
                    .beatsPerMinute = 120.0 } },
          { .playing = true, .ppq = 2.0, .samples = 48000 } },
        { 1200, {}, { .playing = true, .ppq = 2.05, .samples = 49200 } },
    } });
    play ({ "a relocation told in samples only moves the beats with it", {
        { 1200, { ardour (0, 1, 0, 0.0, 120) }, { .playing = true, .ppq = 0.0 } },
        { 1200, { { .frame = 48000.0 } }, { .playing = true, .ppq = 2.0, .samples = 48000, .bar = 0 } },
        { 1200, {}, { .playing = true, .ppq = 2.05, .samples = 49200 } },
    } });
    play ({ "samples and speed without a tempo: the transport plays, its beat is unknown", {
        { 1200, { { .frame = 1000.0, .speed = 1.0 } }, { .playing = true, .samples = 1000 } },
        { 1200, {}, { .playing = true, .samples = 2200 } },
    } });
    play ({ "played backwards", {
        { 1200, { ardour (96000, -1, 1, 0.0, 120) }, { .playing = true, .ppq = 4.0, .samples = 96000, .bar = 1 } },
        { 1200, {}, { .playing = true, .ppq = 3.95, .samples = 94800, .bar = 0, .barStart = 0.0 } },
    } });
}

TEST (Lv2Time, NothingUntilTheHostTellsAPosition)
{
    CarriedPlayHead head (kRate);
    EXPECT_FALSE (head.getPosition().hasValue());
    head.beginBlock (512);
    head.beginBlock (512);
    EXPECT_FALSE (head.getPosition().hasValue());
}

// The LV2 entry finds JUCE's atom input and its own time input at these indices; the bundle step
// (tools/lv2_time_port.cpp) declares the time input there.
TEST (Lv2Time, PortIndicesFollowJucesPorts)
{
    // Audio in 0-1, out 2-3; JUCE's atom input 4, atom output 5, latency 6, free-wheeling 7, enabled 8.
    EXPECT_EQ (nib::lv2::atomInputIndex (2, 2), 4);
    EXPECT_EQ (nib::lv2::timePortIndex (2, 2), 9);
    EXPECT_EQ (nib::lv2::timePortIndex (1, 2), 8);
}

namespace
{

// A host's URID map: each URI gets the next number.
struct UridMap
{
    std::vector<std::string> uris;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
        auto& list = static_cast<UridMap*> (h)->uris;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == uri)
                return (LV2_URID) i + 1;
        list.emplace_back (uri);
        return (LV2_URID) list.size();
    } };
    LV2_URID operator() (const char* uri) { return map.map (map.handle, uri); }
};

} // namespace

TEST (Lv2Time, ReadsPositionObjectsFromTheAtomSequence)
{
    UridMap urid;
    const nib::lv2::TimeUrids urids (urid.map);

    alignas (8) uint8_t buffer[2048] {};
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &urid.map);
    lv2_atom_forge_set_buffer (&forge, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    const uint8_t noteOn[] { 0x90, 60, 100 };
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_atom (&forge, sizeof noteOn, urid (LV2_MIDI__MidiEvent));
    lv2_atom_forge_write (&forge, noteOn, sizeof noteOn);

    lv2_atom_forge_frame_time (&forge, 3);  // an object that is not a position
    lv2_atom_forge_object (&forge, &object, 0, urid (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
    lv2_atom_forge_float (&forge, 0.5f);
    lv2_atom_forge_pop (&forge, &object);

    // Ardour's types: frame Long, speed Float, bar Long, barBeat Float, beatUnit Int, the rest Float.
    lv2_atom_forge_frame_time (&forge, 17);
    lv2_atom_forge_object (&forge, &object, 0, urid (LV2_TIME__Position));
    lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
    lv2_atom_forge_long (&forge, 96000);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
    lv2_atom_forge_float (&forge, 1.0f);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__barBeat));
    lv2_atom_forge_float (&forge, 3.25f);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__bar));
    lv2_atom_forge_long (&forge, 7);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
    lv2_atom_forge_int (&forge, 8);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerBar));
    lv2_atom_forge_float (&forge, 6.0f);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float (&forge, 140.0f);
    lv2_atom_forge_pop (&forge, &object);

    // Other hosts' types (a Double beat, an Int frame), and values the clock must never take.
    lv2_atom_forge_frame_time (&forge, 40);
    lv2_atom_forge_object (&forge, &object, 0, urid (LV2_TIME__Position));
    lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
    lv2_atom_forge_int (&forge, 1234);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beat));
    lv2_atom_forge_double (&forge, 9.5);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
    lv2_atom_forge_double (&forge, std::nan (""));
    lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
    lv2_atom_forge_int (&forge, 0);
    lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
    lv2_atom_forge_string (&forge, "fast", 4);
    lv2_atom_forge_pop (&forge, &object);
    lv2_atom_forge_pop (&forge, &sequence);

    std::vector<PositionAnnouncement> found;
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (buffer);
    LV2_ATOM_SEQUENCE_FOREACH (seq, event)
        if (const auto a = nib::lv2::positionIn (*event, urids))
            found.push_back (*a);

    ASSERT_EQ (found.size(), 2u);
    const auto& a = found[0];
    EXPECT_EQ (a.offset, 17);
    EXPECT_EQ (a.frame, 96000.0);
    EXPECT_EQ (a.speed, 1.0);
    EXPECT_EQ (a.bar, 7);
    EXPECT_EQ (a.barBeat, 3.25);
    EXPECT_EQ (a.beatUnit, 8.0);
    EXPECT_EQ (a.beatsPerBar, 6.0);
    EXPECT_EQ (a.beatsPerMinute, 140.0);
    EXPECT_FALSE (a.beat.has_value());

    const auto& b = found[1];
    EXPECT_EQ (b.offset, 40);
    EXPECT_EQ (b.frame, 1234.0);
    EXPECT_EQ (b.beat, 9.5);
    EXPECT_FALSE (b.beatsPerMinute.has_value()) << "not a number";
    EXPECT_FALSE (b.beatUnit.has_value()) << "a beat unit of 0";
    EXPECT_FALSE (b.speed.has_value()) << "a string";
}
