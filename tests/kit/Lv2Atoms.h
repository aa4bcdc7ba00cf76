#pragma once

// The host's side of LV2 atoms, for tests that play a host: a URID map, and time:Position objects
// written into an atom sequence with the atom types Ardour 7 writes them in.

#include <lv2/atom/forge.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit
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

    UridMap() = default;
    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID operator() (const char* uri) { return map.map (map.handle, uri); }
};

// One time:Position as a host writes it; fields left empty are not written.
struct HostPosition
{
    int64_t offset = 0;                // [samples] into the block
    std::optional<int64_t> frame;      // atom:Long
    std::optional<float> speed;        // atom:Float
    std::optional<int64_t> bar;        // atom:Long
    std::optional<float> barBeat;      // atom:Float
    std::optional<double> beat;        // atom:Double
    std::optional<int32_t> beatUnit;   // atom:Int
    std::optional<float> beatsPerBar;  // atom:Float
    std::optional<float> beatsPerMinute;  // atom:Float
};

// Writes an atom sequence of positions into a host's buffer, as a host fills an input port before a block.
class SequenceWriter
{
public:
    SequenceWriter (UridMap& urids, void* buffer, uint32_t capacity) : urid (urids)
    {
        lv2_atom_forge_init (&forge, &urids.map);
        lv2_atom_forge_set_buffer (&forge, static_cast<uint8_t*> (buffer), capacity);
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    }

    ~SequenceWriter() { lv2_atom_forge_pop (&forge, &sequence); }

    SequenceWriter (const SequenceWriter&) = delete;
    SequenceWriter& operator= (const SequenceWriter&) = delete;

    void write (const HostPosition& p)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, p.offset);
        lv2_atom_forge_object (&forge, &object, 0, urid (LV2_TIME__Position));
        if (p.frame)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
            lv2_atom_forge_long (&forge, *p.frame);
        }
        if (p.speed)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
            lv2_atom_forge_float (&forge, *p.speed);
        }
        if (p.bar)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__bar));
            lv2_atom_forge_long (&forge, *p.bar);
        }
        if (p.barBeat)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__barBeat));
            lv2_atom_forge_float (&forge, *p.barBeat);
        }
        if (p.beat)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beat));
            lv2_atom_forge_double (&forge, *p.beat);
        }
        if (p.beatUnit)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
            lv2_atom_forge_int (&forge, *p.beatUnit);
        }
        if (p.beatsPerBar)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerBar));
            lv2_atom_forge_float (&forge, *p.beatsPerBar);
        }
        if (p.beatsPerMinute)
        {
            lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, *p.beatsPerMinute);
        }
        lv2_atom_forge_pop (&forge, &object);
    }

    // For fields no position above holds: the forge, placed inside the sequence.
    LV2_Atom_Forge& raw() noexcept { return forge; }

private:
    UridMap& urid;
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame sequence;
};

} // namespace kit
