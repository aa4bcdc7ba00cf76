#include "plugin/Lv2Time.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nib::lv2
{

namespace
{
    LV2_URID mapped (const LV2_URID_Map& map, const char* uri)
    {
        return map.map (map.handle, uri);
    }

    std::optional<double> number (const LV2_Atom* atom, const TimeUrids& u) noexcept
    {
        if (atom == nullptr)
            return std::nullopt;
        double value = 0.0;
        if (atom->type == u.atomFloat && atom->size >= sizeof (float))
            value = reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
        else if (atom->type == u.atomDouble && atom->size >= sizeof (double))
            value = reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
        else if (atom->type == u.atomInt && atom->size >= sizeof (int32_t))
            value = reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
        else if (atom->type == u.atomLong && atom->size >= sizeof (int64_t))
            value = (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
        else
            return std::nullopt;
        // A host's garbage must not reach the clock.
        return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
    }

    std::optional<double> within (std::optional<double> value, double lowest, double highest) noexcept
    {
        return value && *value >= lowest && *value <= highest ? value : std::nullopt;
    }

    double saturated (double value, double limit) noexcept
    {
        return std::clamp (value, -limit, limit);
    }

    // The note values Ardour's tempo can be set in, whole to 128th.
    constexpr double ardourTempoNotes[] { 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 128.0 };

    thread_local ProcessorCapture* currentCapture = nullptr;
}

TimeUrids::TimeUrids (const LV2_URID_Map& map)
    : atomSequence (mapped (map, LV2_ATOM__Sequence)),
      atomObject (mapped (map, LV2_ATOM__Object)),
      atomBlank (mapped (map, LV2_ATOM__Blank)),
      atomFloat (mapped (map, LV2_ATOM__Float)),
      atomDouble (mapped (map, LV2_ATOM__Double)),
      atomInt (mapped (map, LV2_ATOM__Int)),
      atomLong (mapped (map, LV2_ATOM__Long)),
      position (mapped (map, LV2_TIME__Position)),
      frame (mapped (map, LV2_TIME__frame)),
      speed (mapped (map, LV2_TIME__speed)),
      beat (mapped (map, LV2_TIME__beat)),
      bar (mapped (map, LV2_TIME__bar)),
      barBeat (mapped (map, LV2_TIME__barBeat)),
      beatUnit (mapped (map, LV2_TIME__beatUnit)),
      beatsPerBar (mapped (map, LV2_TIME__beatsPerBar)),
      beatsPerMinute (mapped (map, LV2_TIME__beatsPerMinute))
{
}

std::optional<PositionAnnouncement> positionIn (const LV2_Atom_Event& event, const TimeUrids& u)
{
    if ((event.body.type != u.atomObject && event.body.type != u.atomBlank)
        || event.body.size < sizeof (LV2_Atom_Object_Body))
        return std::nullopt;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);
    if (object->body.otype != u.position)
        return std::nullopt;

    const LV2_Atom *frame = nullptr, *speed = nullptr, *beat = nullptr, *bar = nullptr, *barBeat = nullptr,
                   *beatUnit = nullptr, *beatsPerBar = nullptr, *beatsPerMinute = nullptr;
    LV2_Atom_Object_Query query[] { { u.frame, &frame },       { u.speed, &speed },
                                    { u.beat, &beat },         { u.bar, &bar },
                                    { u.barBeat, &barBeat },   { u.beatUnit, &beatUnit },
                                    { u.beatsPerBar, &beatsPerBar }, { u.beatsPerMinute, &beatsPerMinute },
                                    LV2_ATOM_OBJECT_QUERY_END };
    lv2_atom_object_query (object, query);

    using namespace limits;
    PositionAnnouncement a;
    a.offset = std::max<int64_t> (0, event.time.frames);
    a.frame = within (number (frame, u), -maxFrames, maxFrames);
    a.speed = within (number (speed, u), -maxSpeed, maxSpeed);
    a.beat = within (number (beat, u), -maxBeats, maxBeats);
    if (const auto b = within (number (bar, u), -maxBeats, maxBeats))
        a.bar = (int64_t) std::floor (*b);
    a.barBeat = within (number (barBeat, u), -maxBeatsPerBar, maxBeatsPerBar);
    a.beatUnit = within (number (beatUnit, u), minBeatUnit, maxBeatUnit);
    a.beatsPerBar = within (number (beatsPerBar, u), minBeatsPerBar, maxBeatsPerBar);
    a.beatsPerMinute = within (number (beatsPerMinute, u), minBeatsPerMinute, maxBeatsPerMinute);
    return a;
}

HostCount hostCountOf (const LV2_Feature* const* features) noexcept
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, "http://ardour.org/lv2/bankpatch#notify") == 0)
            return HostCount::ardour;
    return HostCount::timeExtension;
}

CarriedPlayHead::CarriedPlayHead (double sampleRate, HostCount howTheHostCounts) noexcept
    : rate (std::isfinite (sampleRate) && sampleRate >= 1.0 ? sampleRate : 48000.0),
      count (howTheHostCounts)
{
}

void CarriedPlayHead::beginBlock (int numSamples) noexcept
{
    if (announced)
        move (lastBlock);
    lastBlock = std::max (0, numSamples);
}

void CarriedPlayHead::shiftBeats (double d) noexcept
{
    if (beats)
        *beats = saturated (*beats + d, limits::maxBeats);
    if (barBeat)
    {
        *barBeat += d;
        if (bar && beatsPerBar)
        {
            const double bars = std::floor (*barBeat / *beatsPerBar);
            *barBeat -= bars * *beatsPerBar;
            *bar = (int64_t) saturated ((double) *bar + bars, limits::maxBeats);
        }
        else
        {
            *barBeat = saturated (*barBeat, limits::maxBeats);
        }
    }
}

void CarriedPlayHead::move (double samples) noexcept
{
    const double d = samples * speed;
    if (d == 0.0)
        return;
    if (frame)
        *frame = saturated (*frame + d, limits::maxFrames);
    if (bpm)
        shiftBeats (d * *bpm / (60.0 * rate));
}

void CarriedPlayHead::learnArdoursTempoNote (const PositionAnnouncement& a, double unit) noexcept
{
    if (! (a.frame && a.bar && a.barBeat && a.beatsPerMinute))
        return;

    // Quarter notes from the start to where the object stands, as Ardour counts them.
    const double perBar = a.beatsPerBar.value_or (beatsPerBar.value_or (4.0));
    const double whole = std::floor (*a.barBeat);
    const double quarters = ((double) *a.bar * perBar + whole) * 4.0 / unit + (*a.barBeat - whole);

    // The note value that makes the announced tempo the one played, if any.
    const auto noteFor = [&] (double quarterBpm) -> std::optional<double> {
        for (const double note : ardourTempoNotes)
            if (std::abs (*a.beatsPerMinute * 4.0 / note - quarterBpm) < 0.01 * quarterBpm)
                return note;
        return std::nullopt;
    };

    // Over a stretch the transport played as carried (a relocation tells nothing of the tempo) at one
    // announced tempo (a new one tells nothing until it has played), the quarter notes it moved give the
    // note value the tempo is counted in. Once found, that holds while Ardour announces the same tempo:
    // through a ramp it announces the ramp's first tempo while it plays faster or slower, as it tells
    // every format.
    if (measured && frame && std::abs (*a.frame - *frame) < 0.5 && *a.frame != measured->frame
        && *a.beatsPerMinute == measured->bpm && tempoNoteFoundFor != a.beatsPerMinute)
    {
        if (const auto note = noteFor ((quarters - measured->quarters) / (*a.frame - measured->frame) * 60.0 * rate))
        {
            tempoNote = *note;
            tempoNoteFoundFor = a.beatsPerMinute;
        }
    }
    else if (! tempoNoteFoundFor && *a.frame > 0.0)
    {
        // Before anything has played: a song that has kept one tempo from its start tells it by where it
        // stands, so a first block in the middle of it plays at the right tempo too.
        if (const auto note = noteFor (quarters / *a.frame * 60.0 * rate))
            tempoNote = *note;
    }
    measured = Told { *a.frame, quarters, *a.beatsPerMinute };
}

PositionAnnouncement CarriedPlayHead::countedAsTheExtension (PositionAnnouncement a) noexcept
{
    if (count != HostCount::ardour)
        return a;

    const double unit = a.beatUnit.value_or (beatUnit);
    learnArdoursTempoNote (a, unit);
    if (a.barBeat)
    {
        const double whole = std::floor (*a.barBeat);
        a.barBeat = whole + (*a.barBeat - whole) * unit / 4.0;
    }
    if (a.beatsPerMinute)
        a.beatsPerMinute = *a.beatsPerMinute * unit / tempoNote;
    return a;
}

void CarriedPlayHead::announce (const PositionAnnouncement& position) noexcept
{
    // The object describes the transport at its offset: step there at the old speed, take what it
    // says, and step back to the block's start at the new one.
    const auto offset = (double) position.offset;
    move (offset);
    const auto a = countedAsTheExtension (position);
    announced = true;

    if (a.speed)
        speed = *a.speed;
    if (a.beatsPerMinute)
        bpm = a.beatsPerMinute;
    if (a.beatUnit)
        beatUnit = *a.beatUnit;
    if (a.beatsPerBar)
        beatsPerBar = a.beatsPerBar;

    const bool toldBeats = a.beat || a.bar || a.barBeat;
    if (a.frame && ! toldBeats && frame && bpm)
        shiftBeats ((*a.frame - *frame) * *bpm / (60.0 * rate));  // a relocation told in samples only
    if (a.frame)
        frame = a.frame;

    if (a.bar)
        bar = a.bar;
    if (a.barBeat)
        barBeat = a.barBeat;
    if (a.beat)
    {
        beats = a.beat;
        if (! (a.bar && a.barBeat) && beatsPerBar)
        {
            const double bars = std::floor (*a.beat / *beatsPerBar);
            bar = (int64_t) bars;
            barBeat = *a.beat - bars * *beatsPerBar;
        }
    }
    else if ((a.bar || a.barBeat) && bar && barBeat)
    {
        beats = (double) *bar * beatsPerBar.value_or (4.0) + *barBeat;
    }

    move (-offset);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> CarriedPlayHead::getPosition() const
{
    if (! announced)
        return {};

    // LV2 counts beats and tempo in the beat unit; JUCE in quarter notes.
    const double quarters = 4.0 / beatUnit;
    PositionInfo info;
    info.setIsPlaying (speed != 0.0);
    if (frame)
    {
        info.setTimeInSamples ((int64_t) std::llround (*frame));
        info.setTimeInSeconds (*frame / rate);
    }
    if (bpm)
        info.setBpm (*bpm * quarters);
    if (beatsPerBar)
        info.setTimeSignature (TimeSignature { (int) std::lround (*beatsPerBar), (int) std::lround (beatUnit) });
    if (beats)
        info.setPpqPosition (*beats * quarters);
    if (beats && barBeat)
        info.setPpqPositionOfLastBarStart ((*beats - *barBeat) * quarters);
    if (bar)
        info.setBarCount (*bar);
    return info;
}

ProcessorCapture::ProcessorCapture() noexcept
    : previous (currentCapture)
{
    currentCapture = this;
}

ProcessorCapture::~ProcessorCapture()
{
    currentCapture = previous;
}

void ProcessorCapture::note (juce::AudioProcessor* processor) noexcept
{
    if (currentCapture != nullptr)
        currentCapture->created = processor;
}

} // namespace nib::lv2
