#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>

// The host's time as an LV2 plug-in receives it: time:Position objects in an atom sequence, sent when
// the position no longer follows from the last one (start, stop, relocation, a tempo change), not in
// every block. JUCE 7's LV2 wrapper forgets a position after the block it came in, and reads the beat
// only from time:beat, which Ardour does not send (it sends bar and barBeat). The LV2 entry
// (Lv2Entry.cpp) reads the positions itself and gives the processor a play head that carries the last
// one forward.
namespace nib::lv2
{

// One time:Position object; any field may be missing. Beats count in the host's beat unit.
struct PositionAnnouncement
{
    int64_t offset = 0;                 // [samples] into the block, where the object stands
    std::optional<double> frame;        // [samples] the transport's position
    std::optional<double> speed;        // 1 plays, 0 is stopped
    std::optional<double> beat;         // [beats] since the timeline's start
    std::optional<int64_t> bar;         // bars since the start, from 0
    std::optional<double> barBeat;      // [beats] into the bar
    std::optional<double> beatUnit;     // the note value of a beat: 4 a quarter, 8 an eighth
    std::optional<double> beatsPerBar;
    std::optional<double> beatsPerMinute;
};

// What a host may announce. A value outside is garbage to the clock, as a non-finite one is: far beyond
// what any host sends, yet small enough that no sum or conversion of such values can overflow.
namespace limits
{
    constexpr double maxFrames = 9.0e15;          // [samples] about 2^53: 5900 years at 48 kHz
    constexpr double maxSpeed = 1000.0;
    constexpr double maxBeats = 1.0e12;           // time:beat, and bars
    constexpr double minBeatUnit = 1.0, maxBeatUnit = 256.0;
    constexpr double minBeatsPerBar = 1.0, maxBeatsPerBar = 1000.0;  // and barBeat as far either way
    constexpr double minBeatsPerMinute = 1.0, maxBeatsPerMinute = 1.0e5;
}

// How a host counts what it announces.
enum class HostCount
{
    // As the time extension defines it: beats, barBeat's fraction and the tempo in the meter's beat unit.
    timeExtension,
    // Ardour 7's LV2 host: barBeat is the beat in the bar plus its ticks over 1920 a quarter note, so the
    // fraction counts quarter notes, and the tempo counts the note value the tempo is set in, which it
    // does not announce (a quarter unless the user chose another).
    ardour
};

// Ardour's LV2 host code, in whichever program it runs (Ardour, its headless and Lua sessions, programs
// built on it), offers plug-ins an extension of its own that no other host offers: that marks it.
HostCount hostCountOf (const LV2_Feature* const* features) noexcept;

// The URIDs the reader compares with, mapped once by the host's map.
struct TimeUrids
{
    explicit TimeUrids (const LV2_URID_Map& map);

    LV2_URID atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong;
    LV2_URID position, frame, speed, beat, bar, barBeat, beatUnit, beatsPerBar, beatsPerMinute;
};

// The announcement an atom event carries, if it is a time:Position object.
std::optional<PositionAnnouncement> positionIn (const LV2_Atom_Event& event, const TimeUrids& urids);

// The play head the processor reads in an LV2 host. The entry calls beginBlock before each block, then
// announce for each position that arrived with it; the processor then reads the position at the
// block's first sample. Fields an announcement leaves out keep their carried values. Audio thread only.
class CarriedPlayHead final : public juce::AudioPlayHead
{
public:
    explicit CarriedPlayHead (double sampleRate, HostCount = HostCount::timeExtension) noexcept;

    // Carries the position over the previous block, at its speed and tempo.
    void beginBlock (int numSamples) noexcept;
    void announce (const PositionAnnouncement&) noexcept;

    // Nothing until the host has announced a position. Tempo in quarter notes per minute.
    juce::Optional<PositionInfo> getPosition() const override;

private:
    void move (double samples) noexcept;  // along the timeline at the current speed
    void shiftBeats (double beats) noexcept;
    PositionAnnouncement countedAsTheExtension (PositionAnnouncement) noexcept;
    void learnArdoursTempoNote (const PositionAnnouncement&, double beatUnitTold) noexcept;

    double rate;
    HostCount count;
    int lastBlock = 0;
    bool announced = false;
    double speed = 0.0;
    double beatUnit = 4.0;
    std::optional<double> frame, beats, barBeat, beatsPerBar, bpm;
    std::optional<int64_t> bar;

    // Ardour: the note value its tempo counts (a quarter until found otherwise), found for the tempo it
    // announces by comparing the position it told last (`measured`) with the next.
    struct Told
    {
        double frame, quarters, bpm;
    };
    double tempoNote = 4.0;
    std::optional<double> tempoNoteFoundFor;
    std::optional<Told> measured;
};

// The index of the plug-in's own time input: JUCE's ports are the audio inputs, the audio outputs, then
// its atom input and output, latency, free-wheeling and enabled. Hosts such as Ardour give a plug-in's
// MIDI input on an audio track no buffer, and so no position either; this port takes positions only.
constexpr int timePortIndex (int audioInputs, int audioOutputs) noexcept { return audioInputs + audioOutputs + 5; }
constexpr int atomInputIndex (int audioInputs, int audioOutputs) noexcept { return audioInputs + audioOutputs; }

// While the LV2 entry makes an instance: the processor that the plug-in's factory created on this thread
// meanwhile, which JUCE's wrapper keeps to itself.
class ProcessorCapture
{
public:
    ProcessorCapture() noexcept;
    ~ProcessorCapture();

    juce::AudioProcessor* processor() const noexcept { return created; }

    // Called by the factory for every processor it creates.
    static void note (juce::AudioProcessor*) noexcept;

private:
    ProcessorCapture* previous;
    juce::AudioProcessor* created = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ProcessorCapture)
};

} // namespace nib::lv2
