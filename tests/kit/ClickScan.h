#pragma once

// Plays one pattern pair of a bank (SLICE and PAINT pattern k together, as the factory presets pair
// them) over a sustained chord, or over smooth material, and lists every click and high-frequency burst
// it finds (kit/Clicks.h), with where it falls in both patterns, what plays there, and whether that is an edge the sound is
// meant to have (a gate, a stop, a mute, a held sample, a crackle...).

#include "model/Records.h"

#include "kit/Signals.h"

#include <optional>
#include <string>
#include <vector>

namespace kit
{

// What the scan plays into the engine. The chord has edges of its own that hide small steps; the others
// have none, so a step of 0.01 on them stands out (the click measure on them is the predictor's,
// smoothClickProfile).
enum class Material
{
    chord,
    sweep,  // a sine from 40 Hz to 16 kHz over the whole scan, -6 dBFS
    tones,  // sines on A3 and E4 left, C#4 and A4 right, -6 dBFS, faded out at three quarters of the material
    bass    // a sub-heavy bass line, eighth notes from A1 to A#2 (55-117 Hz), -3 dBFS
};

const char* materialName (Material m);
std::optional<Material> materialNamed (const std::string& name);
constexpr Material kMaterials[] = { Material::chord, Material::sweep, Material::tones, Material::bass };

// n samples of a material, as the scan plays it (its own start at sample 0).
Stereo scanMaterial (Material m, double sampleRate, int n);

struct ScanSettings
{
    Material material = Material::chord;
    double sampleRate = 48000.0;
    double bpm = 120.0;
    int block = 64;                 // host block; findings are placed to within one block
    double clickLimit = 3.0;        // times the local envelope
    double burstLimitDb = 20.0;     // over the surroundings above 12 kHz
    // A step of this size added to what the engine plays from `stepAt` seconds of the transport on (none
    // when 0): a fault after every unit, to show what an excuse lets through.
    float step = 0.0f;
    double stepAt = 0.0;
};

struct ScanFinding
{
    int pattern = 0;                // 1..16
    bool click = true;              // else a burst
    double seconds = 0.0;           // from the start of the transport
    double sliceStep = 0.0, paintStep = 0.0;  // 1-based, with the share of the step gone by
    double measure = 0.0;           // click: times the envelope; burst: dB
    double size = 0.0;              // click: the sample's departure
    std::string playing;            // "SLICE LOOP Repeat, FILTER High; PAINT SPACE": what plays around it
    std::string hardEdge;           // the intended hard edge among them; empty when there is none
    Material material = Material::chord;
};

// The chord: saws on A2, C#3, E3 and A3 with every harmonic below 5.5 kHz, peaking at 0.4, faded in over
// 50 ms. So dull a chord reads about 1.4 on the click measure (a full-band saw's own edges would hide a
// click), a one-sample jump of 0.1 about 10, and nothing of it reaches the band of bursts.
std::vector<float> scanChord (double sampleRate, int n);

// Whether SLICE pattern k (0..15) holds a cell or PAINT pattern k a painted step.
bool holdsContent (const nib::Bank& bank, int pattern);

// Seconds the scan plays pattern pair k: four passes of the longer pattern, at least 8 s, at most 32 s.
double scanSeconds (const nib::Bank& bank, int pattern, double bpm);

// Plays pattern pair k (0..15) from a fresh engine: 0.5 s of the material with the transport stopped, then
// the transport from quarter note 0. Finds what lies above the limits from 0.25 s before the start on.
std::vector<ScanFinding> scanPattern (const nib::Bank& bank, int pattern, const ScanSettings& settings = {});

} // namespace kit
