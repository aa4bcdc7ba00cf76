/*
 * Converts stored 0..1 parameters to real values, real values to display text, and real values
 * back to stored ones. The bin count of a format picks the path: above zero, the input selects a
 * bin whose index gives the value; at zero, a continuous formula applies. realToValue has no
 * inverse formulas of its own but searches the output of mapValue, so a changed formula there is
 * followed here. formatValue expects real values, which is why valueText runs mapValue first. The
 * functions share constant tables only and keep no state between calls.
 */
#include "model/Formats.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace nib
{

namespace
{
    // Bins per format number; 0 = continuous (or no format).
    constexpr std::array<uint8_t, kNumFormats> kBins {
        0,  0,  0, 32, 16,  9,  7, 25, 49, 11,   //  0..9
        0,  0,  0,  0,  0,  0,  0,  0,  0,  8,   // 10..19
        16, 73, 8, 16,  0,  0,  0,  0,  0,  5,   // 20..29
        10, 3,  5,  0,  0,  0,  0,  0,  2,  3,   // 30..39
        0,  4 };                                 // 40..41

    constexpr std::array<const char*, 12> kNoteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    constexpr char kVowels[] = "AEIOU";

    // Ratios of range end to range start: 30 * 400/3 = 4000 Hz for CombHz, 0.15 * 400/3 = 20 s for
    // Seconds, and 12 * 50/3 = 200 ms for GrainMs.
    constexpr double kBase400Over3 = 400.0 / 3.0;
    constexpr double kBase50Over3 = 50.0 / 3.0;

    inline double clamp01 (double x) noexcept { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }  // NaN -> 0

    // Integer part toward zero, safe for any double (the integer formats only ever see small whole numbers).
    inline long long truncToInt (double r) noexcept
    {
        // Only NaN differs from itself. It must leave here, because converting it to an integer is
        // undefined.
        if (! (r == r))
            return 0;
        // The bounds fit easily in a long long, so the cast is defined for infinities too.
        r = std::clamp (r, -1.0e15, 1.0e15);
        return (long long) r;
    }

    template <size_t N>
    inline const char* nameAt (const std::array<const char*, N>& table, double r) noexcept
    {
        const auto i = truncToInt (r);
        return table[(size_t) std::clamp<long long> (i, 0, (long long) N - 1)];
    }

    // A small text builder over a fixed buffer; number output never depends on the process locale.
    struct Text
    {
        // Not terminated while it is being built: n alone marks the end, and copyTo adds the zero.
        char buf[512];
        size_t n = 0;

        void put (char c) noexcept
        {
            // Characters beyond the buffer are dropped silently.
            if (n < sizeof (buf) - 1)
                buf[n++] = c;
        }

        void put (const char* s) noexcept
        {
            while (*s != 0)
                put (*s++);
        }

        // printf "%.<decimals>f", with "%+" when sign is set.
        void fixed (double v, int decimals, bool sign = false) noexcept
        {
            // The sign bit is tested instead of v >= 0 because to_chars writes a minus for -0.0
            // itself, and a plus before it would give "+-0". Callers add 0.0 to turn -0.0 into
            // plain zero, which then shows as "+0".
            if (sign && ! std::signbit (v))
                put ('+');
            // to_chars writes no terminator and reports a lack of room through ec. In that case n
            // stays put and the digits are left out.
            auto res = std::to_chars (buf + n, buf + sizeof (buf) - 1, v, std::chars_format::fixed, decimals);
            if (res.ec == std::errc())
                n = (size_t) (res.ptr - buf);
        }

        // printf "%d", with "%+" when sign is set.
        void integer (long long v, bool sign = false) noexcept
        {
            // Zero counts as positive here, so an untransposed semitone value reads "+0 st".
            if (sign && v >= 0)
                put ('+');
            auto res = std::to_chars (buf + n, buf + sizeof (buf) - 1, v);
            if (res.ec == std::errc())
                n = (size_t) (res.ptr - buf);
        }

        void frequency (double hz) noexcept
        {
            // Decimals shrink as the number grows, to keep about three digits: 55 gives "55.0 Hz",
            // 440 "440 Hz", 1234 "1.23 kHz" and 12500 "12.5 kHz".
            if (hz >= 10000.0)      { fixed (hz * 0.001, 1); put (" kHz"); }
            else if (hz >= 1000.0)  { fixed (hz * 0.001, 2); put (" kHz"); }
            else if (hz >= 100.0)   { fixed (hz, 0); put (" Hz"); }
            else                    { fixed (hz, 1); put (" Hz"); }
        }

        void copyTo (char* out, size_t size) const noexcept
        {
            if (size == 0 || out == nullptr)
                return;
            const auto len = std::min (n, size - 1);
            std::memcpy (out, buf, len);
            out[len] = 0;
        }
    };
}

//==============================================================================
bool isStepped (Fmt f) noexcept { return binCount (f) > 0; }

int binCount (Fmt f) noexcept
{
    // A number beyond the table reports 0 bins, so it is treated as continuous and ends in the
    // default branches of mapValue and formatValue.
    const auto i = (size_t) f;
    return i < kBins.size() ? kBins[i] : 0;
}

int binIndex (int bins, double x) noexcept
{
    if (bins <= 0)
        return 0;
    const auto i = (int) std::floor ((double) bins * clamp01 (x));
    // Needed for x = 1: with 32 bins the floor gives 32, one past the last bin, and becomes 31.
    return std::min (i, bins - 1);
}

int binIndex (Fmt f, double x) noexcept { return binIndex (binCount (f), x); }

float binCentre (int bins, int index) noexcept
{
    if (bins <= 0)
        return 0.0f;
    index = std::clamp (index, 0, bins - 1);
    // The half bin keeps the result away from both bin edges, so float rounding cannot push it
    // into a neighbour when binIndex reads it back. Bin 5 of 11 gives 5.5 / 11 = 0.5.
    return ((float) index + 0.5f) / (float) bins;
}

float binCentre (Fmt f, int index) noexcept { return binCentre (binCount (f), index); }

//==============================================================================
double mapValue (Fmt f, double x) noexcept
{
    x = clamp01 (x);

    if (const int bins = binCount (f); bins > 0)
    {
        const int i = binIndex (bins, x);
        // i lies in 0..bins-1, so the table lookups below stay in range as long as the bin counts
        // in kBins match the table sizes. Change both together.
        switch (f)
        {
            case Fmt::Steps:
            case Fmt::Count8:
            case Fmt::Count16:     return i + 1;
            case Fmt::Repeats:     return kRepeatCounts[(size_t) i];
            case Fmt::Part:        return kPartDivs[(size_t) i];
            // The middle bin is zero: x = 0.5 gives floor(12.5) = 12, hence 0 semitones.
            case Fmt::Semitones12: return i - 12;
            case Fmt::Semitones24: return i - 24;
            case Fmt::Speed:       return kSpeeds[(size_t) i];
            case Fmt::Note:        return i + 24;
            case Fmt::Slope:       return i == 0 ? 12.0 : 24.0;
            case Fmt::Grains:      return i + 2;
            default:               return i;  // Slice, Chord, Division and the named formats
        }
    }

    switch (f)
    {
        case Fmt::None:       return 0.0;
        case Fmt::Percent:    return x;
        case Fmt::Bipolar:
        case Fmt::Pan:        return 2.0 * x - 1.0;
        // Exponential formats multiply by the same ratio for equal moves of x, so x = 0.5 lands on
        // the geometric middle, about 632 Hz, and not near 10 kHz.
        case Fmt::Hz:         return 20.0 * std::pow (1000.0, x);
        case Fmt::CombHz:     return 30.0 * std::pow (kBase400Over3, x);
        case Fmt::Octaves4:   return 8.0 * x - 4.0;
        case Fmt::Octaves2:   return 4.0 * x - 2.0;
        case Fmt::Vowel:      return 4.0 * x;
        case Fmt::Decibels:   return 36.0 * x - 24.0;
        case Fmt::Bits:       return 15.0 * x + 1.0;
        case Fmt::RateHz:     return 200.0 * std::pow (220.5, x);
        case Fmt::LfoHz:      return 0.05 * std::pow (240.0, x);
        // The cube keeps the sign and gives fine control around zero: x = 0.75 makes t = 0.5 and
        // 250 Hz, x = 0.25 makes -250 Hz.
        case Fmt::ShiftHz:    { const double t = 2.0 * x - 1.0; return 2000.0 * t * t * t; }
        case Fmt::RingHz:     return 2.0 * std::pow (3000.0, x);
        case Fmt::GrainMs:    return 12.0 * std::pow (kBase50Over3, x);
        case Fmt::Factor:     return std::pow (2.0, 4.0 * x);
        case Fmt::Cents:      return 100.0 * x - 50.0;
        case Fmt::PreDelayMs: return 250.0 * x;
        case Fmt::Seconds:    return 0.15 * std::pow (kBase400Over3, x);
        case Fmt::Percent200: return 2.0 * x;
        case Fmt::HaasMs:     return 25.0 * x;
        case Fmt::TapeSpeed:  return 4.0 * x - 2.0;
        default:              return x;  // not a format
    }
}

float realToValue (Fmt f, double real) noexcept
{
    if (f == Fmt::None)
        return 0.0f;

    if (const int bins = binCount (f); bins > 0)
    {
        int best = 0;
        double bestDiff = 0.0;
        for (int i = 0; i < bins; ++i)
        {
            // Comparing mapped values handles unevenly spaced tables as well. For Repeats, a real
            // 5 is equally far from 4 and 6, so bin 2 (value 4) wins and 2.5 / 9 is returned. With
            // NaN every later comparison fails and bin 0 remains.
            const double diff = std::abs (mapValue (f, binCentre (bins, i)) - real);
            if (i == 0 || diff < bestDiff)  // a tie keeps the lower bin
            {
                best = i;
                bestDiff = diff;
            }
        }
        return binCentre (bins, best);
    }

    // Every continuous format rises with x.
    double lo = 0.0, hi = 1.0;
    // Bisection: 40 halvings narrow the interval to 2^-40, finer than a float resolves near 1. A
    // real value outside the range drives the search to the nearer end. For Decibels, 0 dB
    // converges on 24 / 36, about 0.667.
    for (int k = 0; k < 40; ++k)
    {
        const double mid = 0.5 * (lo + hi);
        if (real > mapValue (f, mid))
            lo = mid;
        else
            hi = mid;
    }
    return (float) (0.5 * (lo + hi));
}

//==============================================================================
void formatValue (Fmt f, double r, char* buffer, size_t size) noexcept
{
    Text t;

    switch (f)
    {
        case Fmt::None: break;

        case Fmt::Percent:
        case Fmt::Percent200:  t.fixed (100.0 * r, 0); t.put (" %"); break;
        case Fmt::Bipolar:     t.fixed (100.0 * r + 0.0, 0, true); t.put (" %"); break;

        // mapValue leaves this index counting from 0, so the 1 is added only for display; Steps
        // already contains it.
        case Fmt::Slice:       t.integer (truncToInt (r) + 1); break;
        case Fmt::Steps:       t.integer (truncToInt (r)); t.put (" st"); break;
        case Fmt::Repeats:
        case Fmt::Count8:
        case Fmt::Count16:     t.put ('x'); t.integer (truncToInt (r)); break;
        case Fmt::Part:
            // The threshold sits between the divisors 1 and 2, so only the undivided part reads
            // "Full".
            if (r < 1.5)
                t.put ("Full");
            else
            {
                t.put ("1/");
                t.integer (truncToInt (r));
            }
            break;
        case Fmt::Semitones12:
        case Fmt::Semitones24: t.integer (truncToInt (r), true); t.put (" st"); break;
        case Fmt::Speed:       t.fixed (r, 2); t.put ('x'); break;

        case Fmt::Hz:
        case Fmt::CombHz:
        case Fmt::RateHz:
        case Fmt::RingHz:      t.frequency (r); break;

        case Fmt::Octaves4:
        case Fmt::Octaves2:    t.fixed (r + 0.0, 1, true); t.put (" oct"); break;

        case Fmt::Vowel:
        {
            const double v = std::clamp (r == r ? r : 0.0, 0.0, 4.0);
            // Capped at 3 so that m + 1 is still a vowel at v = 4, where the remainder c becomes
            // 100.
            const int m = std::min ((int) v, 3);
            const long long c = std::llround (100.0 * (v - m));
            // Within 5 % of a pure vowel only that letter is shown. 1.3 gives m = 1, c = 30 and
            // "E-I 30"; 1.02 gives "E", and 1.97 rounds up to "I".
            if (c >= 5 && c <= 95)
            {
                t.put (kVowels[m]);
                t.put ('-');
                t.put (kVowels[m + 1]);
                t.put (' ');
                t.integer (c);
            }
            else
                t.put (kVowels[c >= 96 ? m + 1 : m]);
            break;
        }

        case Fmt::Decibels:    t.fixed (r + 0.0, 1, true); t.put (" dB"); break;
        case Fmt::Bits:        t.fixed (r, 1); t.put (" bit"); break;

        case Fmt::Pan:
            // Anything that would round to 0 % is shown as centre, not as a side with no amount.
            if (std::abs (r) < 0.005)
                t.put ('C');
            else
            {
                t.put (r < 0.0 ? 'L' : 'R');
                t.put (' ');
                t.fixed (100.0 * std::abs (r), 0);
            }
            break;

        case Fmt::Note:
        {
            const auto n = truncToInt (r);
            // The remainder of a negative number is negative or zero in C++, so 12 is added and
            // the remainder taken again to land in 0..11.
            const auto pc = ((n % 12) + 12) % 12;
            t.put (kNoteNames[(size_t) pc]);
            // Subtracting pc first makes the division exact, for negative notes too. Note 60 gives
            // 60 / 12 - 2 = 3, shown as "C3".
            t.integer ((n - pc) / 12 - 2);
            break;
        }

        case Fmt::Chord:       t.put (nameAt (chordNames, r)); break;
        case Fmt::Division:    t.put (nameAt (kDivisionNames, r)); break;
        case Fmt::LfoHz:       t.fixed (r, 2); t.put (" Hz"); break;
        case Fmt::ShiftHz:     t.fixed (r + 0.0, 0, true); t.put (" Hz"); break;
        case Fmt::GrainMs:
        case Fmt::PreDelayMs:  t.fixed (r, 0); t.put (" ms"); break;
        case Fmt::Factor:      t.fixed (r, 1); t.put ('x'); break;
        case Fmt::DriveType:   t.put (nameAt (driveNames, r)); break;
        case Fmt::FilterType:  t.put (nameAt (filterNames, r)); break;
        case Fmt::SwirlType:   t.put (nameAt (swirlNames, r)); break;
        case Fmt::TapeMode:    t.put (nameAt (tapeNames, r)); break;
        case Fmt::Cents:       t.fixed (r + 0.0, 0, true); t.put (" ct"); break;
        case Fmt::Seconds:     t.fixed (r, 2); t.put (" s"); break;
        case Fmt::HaasMs:      t.fixed (r, 1); t.put (" ms"); break;
        case Fmt::Slope:       t.fixed (r, 0); t.put (" dB"); break;
        case Fmt::Grains:      t.integer (truncToInt (r)); t.put (" grains"); break;
        case Fmt::TapeSpeed:   t.fixed (r + 0.0, 2, true); t.put ('x'); break;
        case Fmt::Wave:        t.put (nameAt (waveNames, r)); break;
        default:               break;  // not a format: empty text
    }

    t.copyTo (buffer, size);
}

namespace ui
{
    const char* noteName (int pitchClass) noexcept
    {
        // Wraps like the Note format, so -1 gives 11 and "B".
        return kNoteNames[(size_t) (((pitchClass % 12) + 12) % 12)];
    }

    juce::String valueText (Fmt f, float normalised)
    {
        // Tested before formatting so that an empty slot or an unknown number yields an empty
        // string.
        if (f == Fmt::None || (int) f >= kNumFormats)
            return {};
        char text[48];
        formatValue (f, mapValue (f, (double) normalised), text, sizeof (text));
        return juce::String (text);
    }
}

} // namespace nib
