// The built LV2 binary driven through its own entry point, as hosts that are not JUCE drive it: loaded
// with dlopen, its ports connected to the test's buffers, and time:Position objects written into its atom
// inputs the way Ardour 7, a host that follows the time extension, and a host that leaves the optional
// time input unconnected write them. What comes out is judged against the host's own clock.

#include <gtest/gtest.h>

#include "hosting/HostFixture.h"
#include "hosting/Signals.h"
#include "hosting/StepJudge.h"
#include "hosting/TestStates.h"
#include "kit/Lv2Atoms.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace hosting;

namespace
{

constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 4096;
constexpr int kEdge = 256;  // samples left out at each edge of a sixteenth: crossfades and smoothing

// Ports: audio in 0-1, out 2-3; JUCE's atom input 4 and output 5, latency 6, free-wheeling 7, enabled 8;
// the plug-in's own time input 9.
enum Port : uint32_t
{
    atomIn = 4,
    atomOut = 5,
    latency = 6,
    freeWheeling = 7,
    enabled = 8,
    timeIn = 9
};

// The bundle's one shared object.
juce::File lv2Binary()
{
    const auto found = juce::File (FRAYLOOM_LV2_BUNDLE).findChildFiles (juce::File::findFiles, false, "*.so");
    return found.isEmpty() ? juce::File() : found.getFirst();
}

// A host of the binary's own lv2_descriptor: one instance at 48 kHz with the state given, stereo.
class DirectHost
{
public:
    // `asArdour`: offer the extension only Ardour's LV2 host offers. `timeInput`: connect the time input;
    // a host may leave it unconnected, as its port is optional.
    DirectHost (const juce::MemoryBlock& state, bool asArdour, bool timeInput)
        : connectTimeInput (timeInput)
    {
        library = dlopen (lv2Binary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return;

        maxBlock = kMaxBlock;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urid (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        features = { { LV2_URID__map, &urid.map }, { LV2_OPTIONS__options, options },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        if (asArdour)
            features.push_back ({ "http://ardour.org/lv2/bankpatch#notify", &bankPatch });
        for (auto& f : features)
            featureList.push_back (&f);
        featureList.push_back (nullptr);

        handle = descriptor->instantiate (descriptor, kRate, FRAYLOOM_LV2_BUNDLE "/", featureList.data());
        if (handle == nullptr)
            return;

        stateText = state.toBase64Encoding();
        const auto* stateInterface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        restored = stateInterface != nullptr
                   && stateInterface->restore (handle, retrieve, this, 0, featureList.data()) == LV2_STATE_SUCCESS;

        descriptor->connect_port (handle, latency, &latencyOut);
        descriptor->connect_port (handle, freeWheeling, &freeWheelingIn);
        descriptor->connect_port (handle, enabled, &enabledIn);
        if (descriptor->activate != nullptr)
            descriptor->activate (handle);
    }

    ~DirectHost()
    {
        if (handle != nullptr)
        {
            if (descriptor->deactivate != nullptr)
                descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        if (library != nullptr)
            dlclose (library);
    }

    DirectHost (const DirectHost&) = delete;
    DirectHost& operator= (const DirectHost&) = delete;

    bool ready() const { return handle != nullptr && restored; }

    // One block of `in` from `start` into `out`, with the positions written on the time input (or, with
    // that unconnected, on JUCE's atom input).
    void run (const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int start, int n,
              const std::vector<kit::HostPosition>& positions)
    {
        for (uint32_t c = 0; c < 2; ++c)
        {
            descriptor->connect_port (handle, c, const_cast<float*> (in.getReadPointer ((int) c, start)));
            descriptor->connect_port (handle, 2 + c, out.getWritePointer ((int) c, start));
        }
        {
            kit::SequenceWriter atoms (urid, atomInput, sizeof atomInput);
            kit::SequenceWriter time (urid, timeInput, sizeof timeInput);
            for (const auto& p : positions)
                (connectTimeInput ? time : atoms).write (p);
        }
        descriptor->connect_port (handle, atomIn, atomInput);
        descriptor->connect_port (handle, timeIn, connectTimeInput ? timeInput : nullptr);
        auto* output = reinterpret_cast<LV2_Atom*> (atomOutput);
        output->size = sizeof atomOutput - sizeof (LV2_Atom);
        output->type = urid (LV2_ATOM__Chunk);
        descriptor->connect_port (handle, atomOut, atomOutput);
        descriptor->run (handle, (uint32_t) n);
    }

private:
    static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<DirectHost*> (h);
        if (key == 0 || key > self.urid.uris.size() || ! juce::String (self.urid.uris[key - 1]).endsWith ("StateString"))
            return nullptr;
        *size = self.stateText.getNumBytesAsUTF8() + 1;
        *type = self.urid (LV2_ATOM__String);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self.stateText.toRawUTF8();
    }

    bool connectTimeInput;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    bool restored = false;
    kit::UridMap urid;
    int32_t maxBlock = 0;
    int bankPatch = 0;  // never called: the plug-in has no banks or patches to tell
    LV2_Options_Option options[2] {};
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;
    juce::String stateText;
    float latencyOut = 0.0f, freeWheelingIn = 0.0f, enabledIn = 1.0f;
    alignas (8) uint8_t atomInput[8192] {}, timeInput[8192] {}, atomOutput[8192] {};
};

// How a host writes a position; `tempoNote` is the note value Ardour's tempo is set in.
enum class Host
{
    timeExtension,  // beats and tempo in the meter's beat unit, told when the transport changes
    ardour          // a position every block; barBeat's fraction in quarter notes, the tempo in its note
};

struct Song
{
    const char* name;
    Host host;
    bool timeInput;  // else JUCE's atom input, with the time input left unconnected
    int num, den;    // the meter
    int tempoNote;
    std::vector<int> blocks;  // lengths, over and over
    std::vector<TransportChange> changes;  // each from the first block starting at or after it
};

const double here = std::numeric_limits<double>::quiet_NaN();  // a change's ppq: where the transport has got to (a new tempo, no relocation)

// A position as the host writes it, where the transport stands at a block's start.
kit::HostPosition positionOf (const Song& song, double frame, double ppq, double bpm, bool playing)
{
    const double beats = ppq * song.den / 4.0;  // in the beat unit
    const double bar = std::floor (beats / song.num);
    const double inBar = beats - bar * song.num;
    const double whole = std::floor (inBar);
    const bool ardour = song.host == Host::ardour;
    kit::HostPosition p;
    p.frame = (int64_t) std::llround (frame);
    p.speed = playing ? 1.0f : 0.0f;
    p.bar = (int64_t) bar;
    p.barBeat = (float) (ardour ? whole + (inBar - whole) * 4.0 / song.den : inBar);
    p.beatUnit = song.den;
    p.beatsPerBar = (float) song.num;
    p.beatsPerMinute = (float) (bpm * (ardour ? song.tempoNote : song.den) / 4.0);
    return p;
}

// Plays `song` over noise through the binary, with the state that mutes every odd sixteenth, and judges
// each sixteenth of the host's own clock.
void play (const Song& song)
{
    SCOPED_TRACE (song.name);
    constexpr int length = 144000;
    DirectHost host (stateBlock (oddStepsMutedBank()), song.host == Host::ardour, song.timeInput);
    ASSERT_TRUE (host.ready()) << "cannot load, instantiate or restore " << lv2Binary().getFullPathName();

    std::vector<int> starts;
    for (int start = 0, b = 0; start < length; start += song.blocks[(size_t) b++ % song.blocks.size()])
        starts.push_back (start);

    // The host's transport, block by block: the changes fall on block starts.
    std::vector<TransportChange> changes;
    double frame = 0.0, ppq = 0.0, bpm = 120.0;
    bool playing = false;
    size_t next = 0;
    const auto in = noise (2, length);
    juce::AudioBuffer<float> out (2, length);
    for (size_t b = 0; b < starts.size(); ++b)
    {
        const int start = starts[b];
        const int n = std::min (length, b + 1 < starts.size() ? starts[b + 1] : length) - start;
        bool changed = false;
        if (next < song.changes.size() && song.changes[next].at <= start)
        {
            auto c = song.changes[next++];
            c.at = start;
            if (std::isnan (c.ppq))
                c.ppq = ppq;
            else
                frame = c.ppq * 60.0 * kRate / c.bpm;  // a relocation, on a timeline at that tempo
            ppq = c.ppq;
            bpm = c.bpm;
            playing = c.playing;
            changes.push_back (c);
            changed = true;
        }
        std::vector<kit::HostPosition> told;
        if (changed || song.host == Host::ardour)
            told.push_back (positionOf (song, frame, ppq, bpm, playing));
        host.run (in, out, start, n, told);
        if (playing)
        {
            frame += n;
            ppq += n * bpm / (60.0 * kRate);
        }
    }
    EXPECT_GE (expectOddSixteenthsMuted (out, in, sixteenthsPlayed (changes, length, kRate), kEdge), 9);
}

} // namespace

// A host may leave the time input unconnected (its port is optional) and send the time on JUCE's atom
// input, as JUCE's wrapper declares it takes time there: the plug-in follows it, told only at changes.
TEST (Lv2Entry, FollowsPositionsOnTheAtomInputWithTheTimeInputUnconnected)
{
    play ({ "120 BPM, a loop back from 5.33 to 1.33 quarter notes, a stop", Host::timeExtension, false, 4, 4, 4,
            { 512 }, { { 0, 0.0, 120.0, true }, { 64000, 4.0 / 3.0, 120.0, true }, { 120000, here, 120.0, false } } });
}

// Hosts split blocks at loop points and automation; told only at changes, the plug-in carries the
// position over each block by that block's own length.
TEST (Lv2Entry, KeepsTimeThroughBlocksOfUnevenLengths)
{
    play ({ "120 BPM, 90 from about 1.4 s, told on the time input", Host::timeExtension, true, 4, 4, 4,
            { 700, 37, 1500, 64, 2048, 311, 4096, 1, 250 },
            { { 0, 0.0, 120.0, true }, { 67000, here, 90.0, true } } });
}

// Ardour writes barBeat's fraction in quarter notes and its tempo in the note value the tempo is set in;
// a host that follows the time extension counts both in the meter's beat unit. Both are followed.
TEST (Lv2Entry, KeepsTimeInMetersOfEighthsAsEachHostCounts)
{
    const std::vector<int> ardourBlocks { 1024 };
    const Song songs[] = {
        { "Ardour, 6/8, 100 quarter notes a minute", Host::ardour, true, 6, 8, 4, ardourBlocks,
          { { 0, 0.0, 100.0, true } } },
        { "Ardour, 6/8, the tempo set in eighths", Host::ardour, true, 6, 8, 8, ardourBlocks,
          { { 0, 0.0, 100.0, true } } },
        { "Ardour, 12/8, a loop back to the middle of a step", Host::ardour, true, 12, 8, 4, ardourBlocks,
          { { 0, 0.0, 100.0, true }, { 90000, 1.3, 100.0, true } } },
        { "Ardour, 7/8 from the middle of a step, 140 from the fourth quarter note", Host::ardour, true, 7, 8, 4,
          ardourBlocks, { { 0, 0.3, 100.0, true }, { 79000, here, 140.0, true } } },
        { "a host that follows the extension, 6/8, a stop", Host::timeExtension, true, 6, 8, 4, { 1024 },
          { { 0, 0.7, 100.0, true }, { 100000, here, 100.0, false } } },
    };
    for (const auto& song : songs)
        play (song);
}
