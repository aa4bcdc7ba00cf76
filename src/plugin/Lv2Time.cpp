#include "plugin/Lv2Time.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>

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

    PositionAnnouncement a;
    a.offset = std::max<int64_t> (0, event.time.frames);
    a.frame = number (frame, u);
    a.speed = number (speed, u);
    a.beat = number (beat, u);
    if (const auto b = number (bar, u))
        a.bar = (int64_t) std::floor (*b);
    a.barBeat = number (barBeat, u);
    if (const auto v = number (beatUnit, u); v && *v >= 1.0)
        a.beatUnit = v;
    if (const auto v = number (beatsPerBar, u); v && *v > 0.0)
        a.beatsPerBar = v;
    if (const auto v = number (beatsPerMinute, u); v && *v > 0.0)
        a.beatsPerMinute = v;
    return a;
}

CarriedPlayHead::CarriedPlayHead (double sampleRate) noexcept
    : rate (sampleRate > 0.0 ? sampleRate : 48000.0)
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
        *beats += d;
    if (barBeat)
    {
        *barBeat += d;
        if (bar && beatsPerBar)
        {
            const double bars = std::floor (*barBeat / *beatsPerBar);
            *barBeat -= bars * *beatsPerBar;
            *bar += (int64_t) bars;
        }
    }
}

void CarriedPlayHead::move (double samples) noexcept
{
    const double d = samples * speed;
    if (d == 0.0)
        return;
    if (frame)
        *frame += d;
    if (bpm)
        shiftBeats (d * *bpm / (60.0 * rate));
}

void CarriedPlayHead::announce (const PositionAnnouncement& a) noexcept
{
    // The object describes the transport at its offset: step there at the old speed, take what it
    // says, and step back to the block's start at the new one.
    const auto offset = (double) a.offset;
    move (offset);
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
