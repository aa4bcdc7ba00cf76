#pragma once

// Value formats: how a stored normalised value (0..1) becomes a real value, a display text and back.
// Pure functions over constant tables; mapValue, binIndex and binCentre are safe on the audio thread.

#include <array>
#include <cstddef>
#include <cstdint>

namespace juce { class String; }

namespace nib
{

enum class Fmt : uint8_t
{
    None = 0,
    Percent,      // x                          0..1
    Bipolar,      // 2x - 1                     -1..1
    Slice,        // 32 bins, i                 shown 1..32
    Steps,        // 16 bins, i + 1
    Repeats,      // 9 bins, kRepeatCounts[i]
    Part,         // 7 bins, kPartDivs[i]
    Semitones12,  // 25 bins, i - 12            [semitones]
    Semitones24,  // 49 bins, i - 24            [semitones]
    Speed,        // 11 bins, kSpeeds[i]        [times]
    Hz,           // 20 * 1000^x                [Hz]
    CombHz,       // 30 * (400/3)^x             [Hz]
    Octaves4,     // 8x - 4                     [octaves]
    Octaves2,     // 4x - 2                     [octaves]
    Vowel,        // 4x                         A E I O U
    Decibels,     // 36x - 24                   [dB]
    Bits,         // 15x + 1                    [bits]
    RateHz,       // 200 * 220.5^x              [Hz]
    Pan,          // 2x - 1                     left..right
    Count8,       // 8 bins, i + 1
    Count16,      // 16 bins, i + 1
    Note,         // 73 bins, i + 24            [MIDI note]
    Chord,        // 8 bins, i
    Division,     // 16 bins, i
    LfoHz,        // 0.05 * 240^x               [Hz]
    ShiftHz,      // 2000 * (2x - 1)^3          [Hz]
    RingHz,       // 2 * 3000^x                 [Hz]
    GrainMs,      // 12 * (50/3)^x              [ms]
    Factor,       // 2^(4x)                     [times]
    DriveType,    // 5 bins, i
    FilterType,   // 10 bins, i
    SwirlType,    // 3 bins, i
    TapeMode,     // 5 bins, i
    Cents,        // 100x - 50                  [cents]
    PreDelayMs,   // 250x                       [ms]
    Seconds,      // 0.15 * (400/3)^x           [s]
    Percent200,   // 2x                         0..2
    HaasMs,       // 25x                        [ms]
    Slope,        // 2 bins, 12 or 24           [dB/oct]
    Grains,       // 3 bins, i + 2
    TapeSpeed,    // 4x - 2                     [times speed]
    Wave,         // 4 bins, i
};

inline constexpr int kNumFormats = 42;

//==============================================================================
// Constant tables shared by the formats and the engine.

inline constexpr std::array<int, 9> kRepeatCounts { 2, 3, 4, 6, 8, 12, 16, 24, 32 };
inline constexpr std::array<int, 7> kPartDivs { 1, 2, 3, 4, 6, 8, 16 };
inline constexpr std::array<double, 11> kSpeeds { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0 };

inline constexpr std::array<const char*, 16> kDivisionNames {
    "1/128", "1/64T", "1/64", "1/32T", "1/32", "1/16T", "1/32.", "1/16",
    "1/8T", "1/16.", "1/8", "1/4T", "1/8.", "1/4", "1/4.", "1/2" };

// Quarter notes per division, ordered by length.
inline constexpr std::array<double, 16> kDivisionBeats {
    1.0 / 32.0, 1.0 / 24.0, 1.0 / 16.0, 1.0 / 12.0, 1.0 / 8.0, 1.0 / 6.0, 3.0 / 16.0, 1.0 / 4.0,
    1.0 / 3.0, 3.0 / 8.0, 1.0 / 2.0, 2.0 / 3.0, 3.0 / 4.0, 1.0, 3.0 / 2.0, 2.0 };

inline constexpr std::array<const char*, 8> chordNames { "Unison", "Octave", "Fifth", "Minor", "Major", "Sus 4", "Min 7", "Maj 7" };

// Semitone offsets of the four voices of each chord.
inline constexpr std::array<std::array<int, 4>, 8> kChordNotes { {
    { 0, 0, 0, 0 }, { 0, 12, 0, 12 }, { 0, 7, 12, 19 }, { 0, 3, 7, 12 },
    { 0, 4, 7, 12 }, { 0, 5, 7, 12 }, { 0, 3, 7, 10 }, { 0, 4, 7, 11 } } };

inline constexpr std::array<const char*, 5> driveNames { "Warm", "Hard", "Fold", "Tube", "Rect" };
inline constexpr std::array<const char*, 10> filterNames { "Low 24", "Low 12", "Band", "High 12", "High 24",
                                                           "Notch", "Peak", "Comb", "Vowel", "Ladder" };
inline constexpr std::array<const char*, 3> swirlNames { "Phaser", "Flanger", "Chorus" };
inline constexpr std::array<const char*, 5> tapeNames { "Stop", "Start", "Stop+Go", "Ramp", "Wow" };
inline constexpr std::array<const char*, 4> waveNames { "Sine", "Triangle", "Square", "Saw" };

// Index below 0 counts as 0, above 15 as 15.
inline const char* divisionName (int i) noexcept { return kDivisionNames[(std::size_t) (i < 0 ? 0 : i > 15 ? 15 : i)]; }
inline double divisionBeats (int i) noexcept     { return kDivisionBeats[(std::size_t) (i < 0 ? 0 : i > 15 ? 15 : i)]; }

// Index below 0 counts as 0, above 7 as 7.
inline const std::array<int, 4>& chordNotes (int i) noexcept { return kChordNotes[(std::size_t) (i < 0 ? 0 : i > 7 ? 7 : i)]; }
inline const char* chordName (int i) noexcept                { return chordNames[(std::size_t) (i < 0 ? 0 : i > 7 ? 7 : i)]; }

//==============================================================================
// Stepped formats: N bins of width 1/N; bin i stands for the normalised value (i + 0.5) / N.

bool isStepped (Fmt f) noexcept;
int binCount (Fmt f) noexcept;                   // 0 for a continuous format

int binIndex (int bins, double x) noexcept;      // min(floor(N * clamp(x, 0, 1)), N - 1); 0 when N <= 0 or x is NaN
int binIndex (Fmt f, double x) noexcept;
float binCentre (int bins, int index) noexcept;  // index clamped to 0..N-1; 0 when N <= 0
float binCentre (Fmt f, int index) noexcept;

//==============================================================================
// Normalised value (clamped to 0..1; NaN reads as 0) to real value. One branch and at most one pow.
double mapValue (Fmt f, double x) noexcept;

// Real value to the normalised value whose real value is nearest (bin centre for stepped formats).
float realToValue (Fmt f, double real) noexcept;

// Display text of a real value, always terminated and cut to `size`; writes nothing when size is 0.
// Independent of the process locale.
void formatValue (Fmt f, double real, char* buffer, std::size_t size) noexcept;

namespace ui
{
    // Pitch class name "C" .. "B"; any integer wraps into 0..11.
    const char* noteName (int pitchClass) noexcept;

    // Display text of a normalised value (at most 47 characters). Message thread only: it builds a string.
    // Callers need <juce_core/juce_core.h> for the returned type.
    juce::String valueText (Fmt f, float normalised);
}

} // namespace nib
