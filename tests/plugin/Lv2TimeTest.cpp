#include <gtest/gtest.h>

#include "kit/Lv2Atoms.h"
#include "plugin/Lv2Time.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// The tables name only the fields a row sets or checks.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using nib::lv2::CarriedPlayHead;
using nib::lv2::HostCount;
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

void play (const Song& song, HostCount count = HostCount::timeExtension)
{
    SCOPED_TRACE (song.name);
    CarriedPlayHead head (kRate, count);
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

// Blocks of 1200 samples at 48 kHz: 0.05 quarter notes at 120 BPM, 0.0375 at 90. In 4/4 Ardour counts
// as the extension does, so the song reads the same either way.
TEST (Lv2Time, CarriesTheLastPositionUntilTheHostTellsAnother)
{
    const Song song { "a song played as a host that announces only changes plays it", {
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
    } };
    for (const auto count : { HostCount::timeExtension, HostCount::ardour })
        play (song, count);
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

namespace
{

// What Ardour 7 sends in a meter of `unit` notes, every block: barBeat is the whole beats into the bar
// plus the quarter notes past the last one, the tempo counts the note value it is set in.
PositionAnnouncement ardourIn (double unit, double beatsPerBar, double frame, int64_t bar, double barBeat, double bpm)
{
    return { .frame = frame, .speed = 1.0, .bar = bar, .barBeat = barBeat, .beatUnit = unit,
             .beatsPerBar = beatsPerBar, .beatsPerMinute = bpm };
}

PositionAnnouncement ardour68 (double frame, int64_t bar, double barBeat, double bpm)
{
    return ardourIn (8.0, 6.0, frame, bar, barBeat, bpm);
}

} // namespace

// 120 quarter notes a minute: a block of 1200 samples is 0.05 quarter notes, an eighth 12000 samples.
TEST (Lv2Time, ArdourCountsTheBeatsFractionInQuarterNotesAndItsTempoInTheNoteItIsSetIn)
{
    play ({ "6/8, the tempo in quarter notes (Ardour's default)", {
        { 1200, { ardour68 (0, 0, 0.0, 120) }, { .playing = true, .ppq = 0.0, .bpm = 120.0, .bar = 0, .barStart = 0.0 } },
        { 1200, { ardour68 (1200, 0, 0.05, 120) }, { .playing = true, .ppq = 0.05, .bpm = 120.0 } },
        // 0.95 quarter notes: the second eighth and 0.45 quarter notes past it, not 1.45 eighths
        { 1200, { ardour68 (22800, 0, 1.45, 120) }, { .playing = true, .ppq = 0.95, .bar = 0, .barStart = 0.0 } },
        { 1200, { ardour68 (24000, 0, 2.0, 120) }, { .playing = true, .ppq = 1.0 } },
        { 1200, {}, { .playing = true, .ppq = 1.05, .bpm = 120.0 } },  // carried at the tempo read
        { 1200, { ardour68 (70800, 0, 5.45, 120) }, { .playing = true, .ppq = 2.95, .bar = 0, .barStart = 0.0 } },
        { 1200, { ardour68 (72000, 1, 0.0, 120) }, { .playing = true, .ppq = 3.0, .bar = 1, .barStart = 3.0 } },
        { 1200, {}, { .playing = true, .ppq = 3.05, .bpm = 120.0, .bar = 1, .barStart = 3.0 } },
    } }, HostCount::ardour);

    play ({ "6/8, the tempo set in eighths: 240 a minute", {
        // Until a block has played, nothing tells the note value apart: a quarter note is taken.
        { 1200, { ardour68 (0, 0, 0.0, 240) }, { .playing = true, .ppq = 0.0, .bpm = 240.0 } },
        { 1200, { ardour68 (1200, 0, 0.05, 240) }, { .playing = true, .ppq = 0.05, .bpm = 120.0 } },
        { 1200, {}, { .playing = true, .ppq = 0.10, .bpm = 120.0 } },
        { 1200, { ardour68 (3600, 0, 0.15, 240) }, { .playing = true, .ppq = 0.15, .bpm = 120.0 } },
        // A ramp: the positions move twice as fast while Ardour still announces its first tempo.
        { 1200, { ardour68 (4800, 0, 0.25, 240) }, { .playing = true, .ppq = 0.25, .bpm = 120.0 } },
        { 1200, { ardour68 (6000, 0, 0.35, 240) }, { .playing = true, .ppq = 0.35, .bpm = 120.0 } },
        // The ramp's end: a new tempo counts in the note value found for the last.
        { 1200, { ardour68 (7200, 0, 0.45, 480) }, { .playing = true, .ppq = 0.45, .bpm = 240.0 } },
        { 1200, { ardour68 (8400, 0, 1.05, 480) }, { .playing = true, .ppq = 0.55, .bpm = 240.0 } },
    } }, HostCount::ardour);

    play ({ "6/8, the tempo set in eighths, first played from the middle of the song", {
        // A song at one tempo from its start: where it stands tells the tempo before a block has played.
        { 1200, { ardour68 (22800, 0, 1.45, 240) }, { .playing = true, .ppq = 0.95, .bpm = 120.0 } },
        { 1200, {}, { .playing = true, .ppq = 1.0, .bpm = 120.0 } },
    } }, HostCount::ardour);

    play ({ "4/4, the tempo halves from 120 to 60 at a block's start", {
        { 1200, { ardour (0, 1, 0, 0.0, 120) }, { .playing = true, .ppq = 0.0, .bpm = 120.0 } },
        { 1200, { ardour (1200, 1, 0, 0.05, 120) }, { .playing = true, .ppq = 0.05, .bpm = 120.0 } },
        // The last block played at 120, which is 60 counted in half notes: it tells nothing of the new tempo.
        { 1200, { ardour (2400, 1, 0, 0.10, 60) }, { .playing = true, .ppq = 0.10, .bpm = 60.0 } },
        { 1200, { ardour (3600, 1, 0, 0.125, 60) }, { .playing = true, .ppq = 0.125, .bpm = 60.0 } },
        { 1200, {}, { .playing = true, .ppq = 0.15, .bpm = 60.0 } },
    } }, HostCount::ardour);

    play ({ "7/16: whole sixteenths, then quarter notes", {
        { 1200, { ardourIn (16.0, 7.0, 0, 0, 0.0, 120) }, { .playing = true, .ppq = 0.0, .bpm = 120.0 } },
        { 1200, { ardourIn (16.0, 7.0, 13200, 0, 2.05, 120) }, { .playing = true, .ppq = 0.55, .bar = 0, .barStart = 0.0 } },
        { 1200, { ardourIn (16.0, 7.0, 42600, 1, 0.025, 120) }, { .playing = true, .ppq = 1.775, .bar = 1, .barStart = 1.75 } },
        { 1200, {}, { .playing = true, .ppq = 1.825, .bpm = 120.0, .bar = 1, .barStart = 1.75 } },
    } }, HostCount::ardour);
}

// A host that follows the extension is read as it always was, whatever the host's features.
TEST (Lv2Time, ArdourIsKnownByAnExtensionOnlyItsLv2HostOffers)
{
    int data = 0;
    const LV2_Feature map { LV2_URID__map, &data }, options { "http://lv2plug.in/ns/ext/options#options", &data },
        bankPatch { "http://ardour.org/lv2/bankpatch#notify", &data },
        midnam { "http://ardour.org/lv2/midnam#update", &data },  // other hosts offer this one too
        inlineDisplay { "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw", &data };
    struct Row
    {
        const char* host;
        std::vector<const LV2_Feature*> features;
        HostCount count;
    };
    const Row rows[] = {
        { "Ardour 7", { &map, &options, &bankPatch, &midnam, &inlineDisplay, nullptr }, HostCount::ardour },
        { "a host offering Ardour's MIDI names only", { &map, &midnam, &inlineDisplay, nullptr }, HostCount::timeExtension },
        { "jalv or JUCE's hosting", { &map, &options, nullptr }, HostCount::timeExtension },
        { "no features at all", { nullptr }, HostCount::timeExtension },
    };
    for (const auto& row : rows)
        EXPECT_EQ (nib::lv2::hostCountOf (row.features.data()), row.count) << row.host;
    EXPECT_EQ (nib::lv2::hostCountOf (nullptr), HostCount::timeExtension);
}

// A host splits its blocks at loop points and at automation: each block carries the clock by its own
// length. 120 BPM: 24000 samples a quarter note.
TEST (Lv2Time, CarriesEachBlockByItsOwnLength)
{
    play ({ "blocks of uneven lengths after one position", {
        { 1000, { { .frame = 0.0, .speed = 1.0, .beat = 0.0, .beatUnit = 4.0, .beatsPerBar = 4.0, .beatsPerMinute = 120.0 } },
          { .playing = true, .ppq = 0.0, .samples = 0 } },
        { 200, {}, { .playing = true, .ppq = 1000.0 / 24000.0, .samples = 1000 } },
        { 1800, {}, { .playing = true, .ppq = 0.05, .samples = 1200 } },
        { 64, {}, { .playing = true, .ppq = 0.125, .samples = 3000 } },
        { 1, {}, { .playing = true, .ppq = 3064.0 / 24000.0, .samples = 3064 } },
        // stopped 5 samples into a block of 10: the block stands where the transport stopped
        { 10, { { .offset = 5, .speed = 0.0 } }, { .playing = false, .ppq = 3070.0 / 24000.0, .samples = 3070 } },
        { 4096, {}, { .playing = false, .ppq = 3070.0 / 24000.0, .samples = 3070 } },
        // played again 96 samples into a block of 100: the block's start stands 96 samples before
        { 100, { { .offset = 96, .speed = 1.0 } }, { .playing = true, .ppq = 2974.0 / 24000.0, .samples = 2974 } },
        { 7, {}, { .playing = true, .ppq = 3074.0 / 24000.0, .samples = 3074 } },
        { 512, {}, { .playing = true, .ppq = 3081.0 / 24000.0, .samples = 3081 } },
    } });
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

using kit::UridMap;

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

namespace
{

using WriteAtom = std::function<void (LV2_Atom_Forge&)>;

// A position with sound values for frame, speed, bar, barBeat, beat unit, beats per bar and tempo, one of
// them (or time:beat) written as `value` instead, read back.
std::optional<PositionAnnouncement> readWith (UridMap& urid, const char* key, const WriteAtom& value)
{
    const nib::lv2::TimeUrids urids (urid.map);
    alignas (8) uint8_t buffer[1024] {};
    {
        kit::SequenceWriter sequence (urid, buffer, sizeof buffer);
        auto& forge = sequence.raw();
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urid (LV2_TIME__Position));
        const std::pair<const char*, WriteAtom> sound[] {
            { LV2_TIME__frame, [] (auto& f) { lv2_atom_forge_long (&f, 48000); } },
            { LV2_TIME__speed, [] (auto& f) { lv2_atom_forge_float (&f, 1.0f); } },
            { LV2_TIME__bar, [] (auto& f) { lv2_atom_forge_long (&f, 1); } },
            { LV2_TIME__barBeat, [] (auto& f) { lv2_atom_forge_float (&f, 0.5f); } },
            { LV2_TIME__beatUnit, [] (auto& f) { lv2_atom_forge_int (&f, 4); } },
            { LV2_TIME__beatsPerBar, [] (auto& f) { lv2_atom_forge_float (&f, 4.0f); } },
            { LV2_TIME__beatsPerMinute, [] (auto& f) { lv2_atom_forge_float (&f, 120.0f); } },
        };
        for (const auto& [k, write] : sound)
        {
            lv2_atom_forge_key (&forge, urid (k));
            (std::string (k) == key ? value : write) (forge);
        }
        if (std::string (key) == LV2_TIME__beat)
        {
            lv2_atom_forge_key (&forge, urid (key));
            value (forge);
        }
        lv2_atom_forge_pop (&forge, &object);
    }
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (buffer);
    LV2_ATOM_SEQUENCE_FOREACH (seq, event)
        return nib::lv2::positionIn (*event, urids);
    return std::nullopt;
}

// What a clock may report at all: finite, within what JUCE's fields hold, a meter of at least one beat.
void expectSane (const juce::Optional<juce::AudioPlayHead::PositionInfo>& pos)
{
    ASSERT_TRUE (pos.hasValue());
    for (const auto value : { pos->getPpqPosition(), pos->getPpqPositionOfLastBarStart(), pos->getBpm(),
                              pos->getTimeInSeconds() })
        if (value.hasValue())
        {
            EXPECT_TRUE (std::isfinite (*value)) << *value;
        }
    if (const auto bpm = pos->getBpm())
    {
        EXPECT_GT (*bpm, 0.0);
    }
    if (const auto bar = pos->getBarCount())
    {
        EXPECT_LE (std::abs (*bar), (int64_t) 1e12);
    }
    if (const auto samples = pos->getTimeInSamples())
    {
        EXPECT_LE (std::abs (*samples), (int64_t) 9.0e15);
    }
    if (const auto sig = pos->getTimeSignature())
    {
        EXPECT_GE (sig->numerator, 1);
        EXPECT_LE (sig->numerator, 1000);
        EXPECT_GE (sig->denominator, 1);
        EXPECT_LE (sig->denominator, 256);
    }
}

} // namespace

// Finite values no host sends are left out as non-finite ones are: the clock keeps what it had.
TEST (Lv2Time, AbsurdValuesAreLeftOut)
{
    using P = PositionAnnouncement;
    using Told = bool (*) (const P&);
    struct Row
    {
        const char* name;
        const char* key;
        WriteAtom value;
        Told told;
    };
    const Told tempo = [] (const P& p) { return p.beatsPerMinute.has_value(); };
    const Told perBar = [] (const P& p) { return p.beatsPerBar.has_value(); };
    const Told unit = [] (const P& p) { return p.beatUnit.has_value(); };
    const Told bar = [] (const P& p) { return p.bar.has_value(); };
    const Told barBeat = [] (const P& p) { return p.barBeat.has_value(); };
    const Told beat = [] (const P& p) { return p.beat.has_value(); };
    const Told frame = [] (const P& p) { return p.frame.has_value(); };
    const Told speed = [] (const P& p) { return p.speed.has_value(); };
    const Row rows[] = {
        { "a tempo of 1e308", LV2_TIME__beatsPerMinute, [] (auto& f) { lv2_atom_forge_double (&f, 1e308); }, tempo },
        { "a tempo of 1e-300", LV2_TIME__beatsPerMinute, [] (auto& f) { lv2_atom_forge_double (&f, 1e-300); }, tempo },
        { "a tempo of 0", LV2_TIME__beatsPerMinute, [] (auto& f) { lv2_atom_forge_float (&f, 0.0f); }, tempo },
        { "a tempo of -120", LV2_TIME__beatsPerMinute, [] (auto& f) { lv2_atom_forge_float (&f, -120.0f); }, tempo },
        { "an infinite tempo", LV2_TIME__beatsPerMinute,
          [] (auto& f) { lv2_atom_forge_float (&f, std::numeric_limits<float>::infinity()); }, tempo },
        { "1e-300 beats a bar", LV2_TIME__beatsPerBar, [] (auto& f) { lv2_atom_forge_double (&f, 1e-300); }, perBar },
        { "no beats a bar", LV2_TIME__beatsPerBar, [] (auto& f) { lv2_atom_forge_float (&f, 0.0f); }, perBar },
        { "half a beat a bar", LV2_TIME__beatsPerBar, [] (auto& f) { lv2_atom_forge_float (&f, 0.5f); }, perBar },
        { "1e9 beats a bar", LV2_TIME__beatsPerBar, [] (auto& f) { lv2_atom_forge_float (&f, 1e9f); }, perBar },
        { "a beat unit of 1e300", LV2_TIME__beatUnit, [] (auto& f) { lv2_atom_forge_double (&f, 1e300); }, unit },
        { "a beat unit of a half", LV2_TIME__beatUnit, [] (auto& f) { lv2_atom_forge_float (&f, 0.5f); }, unit },
        { "a beat unit of 1024", LV2_TIME__beatUnit, [] (auto& f) { lv2_atom_forge_int (&f, 1024); }, unit },
        { "the last bar a long holds", LV2_TIME__bar, [] (auto& f) { lv2_atom_forge_long (&f, INT64_MAX); }, bar },
        { "the first bar a long holds", LV2_TIME__bar, [] (auto& f) { lv2_atom_forge_long (&f, INT64_MIN); }, bar },
        { "bar 1e300", LV2_TIME__bar, [] (auto& f) { lv2_atom_forge_double (&f, 1e300); }, bar },
        { "1e300 beats into the bar", LV2_TIME__barBeat, [] (auto& f) { lv2_atom_forge_double (&f, 1e300); }, barBeat },
        { "-1e30 beats into the bar", LV2_TIME__barBeat, [] (auto& f) { lv2_atom_forge_float (&f, -1e30f); }, barBeat },
        { "beat 1e300", LV2_TIME__beat, [] (auto& f) { lv2_atom_forge_double (&f, 1e300); }, beat },
        { "beat minus infinity", LV2_TIME__beat,
          [] (auto& f) { lv2_atom_forge_double (&f, -std::numeric_limits<double>::infinity()); }, beat },
        { "the last frame a long holds", LV2_TIME__frame, [] (auto& f) { lv2_atom_forge_long (&f, INT64_MAX); }, frame },
        { "frame -1e300", LV2_TIME__frame, [] (auto& f) { lv2_atom_forge_double (&f, -1e300); }, frame },
        { "a speed of 1e308", LV2_TIME__speed, [] (auto& f) { lv2_atom_forge_double (&f, 1e308); }, speed },
        { "a speed of -1e9", LV2_TIME__speed, [] (auto& f) { lv2_atom_forge_float (&f, -1e9f); }, speed },
    };
    UridMap urid;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto a = readWith (urid, row.key, row.value);
        ASSERT_TRUE (a.has_value());
        EXPECT_FALSE (row.told (*a));
        int sound = 0;
        for (const auto told : { tempo, perBar, unit, bar, barBeat, frame, speed })
            sound += told (*a) ? 1 : 0;
        EXPECT_EQ (sound, row.key == std::string (LV2_TIME__beat) ? 7 : 6) << "the sound values are kept";

        for (const auto count : { HostCount::timeExtension, HostCount::ardour })
        {
            CarriedPlayHead head (kRate, count);
            head.beginBlock (4096);
            head.announce (*a);
            for (int i = 0; i < 100; ++i)
                head.beginBlock (4096);
            expectSane (head.getPosition());
        }
    }
}

// The most a host may announce, at any sample rate it may give, carried over the longest blocks for
// long: the clock stays within what it may report (run under UBSan, where an overflow fails the test).
TEST (Lv2Time, TheMostAHostMayAnnounceKeepsTheClockSane)
{
    const PositionAnnouncement extremes[] = {
        { .frame = 9.0e15, .speed = 1000.0, .bar = (int64_t) 1e12, .barBeat = 1000.0, .beatUnit = 1.0,
          .beatsPerBar = 1.0, .beatsPerMinute = 1e5 },
        { .frame = -9.0e15, .speed = -1000.0, .bar = -(int64_t) 1e12, .barBeat = -1000.0, .beatUnit = 256.0,
          .beatsPerBar = 1000.0, .beatsPerMinute = 1e5 },
        { .frame = 9.0e15, .speed = 1000.0, .beat = 1e12, .beatUnit = 1.0, .beatsPerBar = 1.0, .beatsPerMinute = 1e5 },
        { .speed = 1000.0, .barBeat = 1000.0, .beatsPerMinute = 1e5 },
    };
    for (const double rate : { 1e-300, 1.0, kRate, std::numeric_limits<double>::infinity() })
        for (const auto count : { HostCount::timeExtension, HostCount::ardour })
            for (size_t e = 0; e < std::size (extremes); ++e)
            {
                SCOPED_TRACE (testing::Message() << "rate " << rate << ", extreme " << e << ", count " << (int) count);
                CarriedPlayHead head (rate, count);
                head.beginBlock (INT_MAX);
                head.announce (extremes[e]);
                expectSane (head.getPosition());
                for (int i = 0; i < 5000; ++i)
                    head.beginBlock (INT_MAX);
                expectSane (head.getPosition());
                // Relocations across the whole timeline, told in samples only, and a stray offset.
                head.announce ({ .offset = INT64_MAX, .frame = -9.0e15 });
                head.announce ({ .frame = 9.0e15 });
                head.announce (extremes[e]);
                for (int i = 0; i < 5000; ++i)
                    head.beginBlock (INT_MAX);
                expectSane (head.getPosition());
            }
}
