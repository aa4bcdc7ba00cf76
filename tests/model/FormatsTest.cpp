#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "model/Formats.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>

using nib::Fmt;

namespace
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();

    std::string text (Fmt f, float x) { return nib::ui::valueText (f, x).toStdString(); }

    std::string formatted (Fmt f, double real)
    {
        char buf[48];
        nib::formatValue (f, real, buf, sizeof (buf));
        return buf;
    }

    struct TextCase
    {
        Fmt fmt;
        float x;
        const char* expected;
    };

    // Worked from the format table: x -> real value -> text rule.
    const TextCase kTexts[] = {
        { Fmt::None, 0.3f, "" },
        { Fmt::Percent, 0.0f, "0 %" }, { Fmt::Percent, 1.0f, "100 %" }, { Fmt::Percent, 0.125f, "12 %" },
        { Fmt::Percent, 1.5f, "100 %" }, { Fmt::Percent, -0.2f, "0 %" },
        { Fmt::Bipolar, 0.5f, "+0 %" }, { Fmt::Bipolar, 0.0f, "-100 %" }, { Fmt::Bipolar, 1.0f, "+100 %" }, { Fmt::Bipolar, 0.25f, "-50 %" },
        { Fmt::Slice, 0.0f, "1" }, { Fmt::Slice, 1.0f, "32" }, { Fmt::Slice, 0.999f, "32" }, { Fmt::Slice, 0.03f, "1" },
        { Fmt::Steps, 0.0f, "1 st" }, { Fmt::Steps, 1.0f, "16 st" },
        { Fmt::Repeats, 0.0f, "x2" }, { Fmt::Repeats, 1.0f, "x32" },
        { Fmt::Part, 0.0f, "Full" }, { Fmt::Part, 1.0f, "1/16" }, { Fmt::Part, 0.5f, "1/4" },
        { Fmt::Semitones12, 0.0f, "-12 st" }, { Fmt::Semitones12, 0.5f, "+0 st" }, { Fmt::Semitones12, 1.0f, "+12 st" },
        { Fmt::Semitones24, 0.0f, "-24 st" }, { Fmt::Semitones24, 1.0f, "+24 st" },
        { Fmt::Speed, 0.0f, "0.25x" }, { Fmt::Speed, 1.5f / 11.0f, "0.33x" }, { Fmt::Speed, 1.0f, "4.00x" },
        { Fmt::Hz, 0.0f, "20.0 Hz" }, { Fmt::Hz, 0.2f, "79.6 Hz" }, { Fmt::Hz, 0.5f, "632 Hz" }, { Fmt::Hz, 1.0f, "20.0 kHz" },
        { Fmt::CombHz, 0.0f, "30.0 Hz" }, { Fmt::CombHz, 1.0f, "4.00 kHz" },
        { Fmt::Octaves4, 0.0f, "-4.0 oct" }, { Fmt::Octaves4, 0.5f, "+0.0 oct" }, { Fmt::Octaves4, 1.0f, "+4.0 oct" },
        { Fmt::Octaves2, 0.0f, "-2.0 oct" }, { Fmt::Octaves2, 0.75f, "+1.0 oct" },
        { Fmt::Vowel, 0.6f, "I-O 40" }, { Fmt::Vowel, 0.99f, "U" }, { Fmt::Vowel, 0.01f, "A" }, { Fmt::Vowel, 1.0f, "U" },
        { Fmt::Vowel, 0.25f, "E" }, { Fmt::Vowel, 0.125f, "A-E 50" },
        { Fmt::Decibels, 2.0f / 3.0f, "+0.0 dB" }, { Fmt::Decibels, 0.5f, "-6.0 dB" }, { Fmt::Decibels, 0.0f, "-24.0 dB" },
        { Fmt::Decibels, 1.0f, "+12.0 dB" },
        { Fmt::Bits, 0.0f, "1.0 bit" }, { Fmt::Bits, 1.0f, "16.0 bit" },
        { Fmt::RateHz, 0.0f, "200 Hz" }, { Fmt::RateHz, 0.5f, "2.97 kHz" }, { Fmt::RateHz, 1.0f, "44.1 kHz" },
        { Fmt::Pan, 0.5f, "C" }, { Fmt::Pan, 0.501f, "C" }, { Fmt::Pan, 0.25f, "L 50" }, { Fmt::Pan, 0.0f, "L 100" }, { Fmt::Pan, 1.0f, "R 100" },
        { Fmt::Count8, 0.0f, "x1" }, { Fmt::Count8, 1.0f, "x8" }, { Fmt::Count16, 1.0f, "x16" },
        { Fmt::Note, 0.0f, "C0" }, { Fmt::Note, 0.5f, "C3" }, { Fmt::Note, 37.5f / 73.0f, "C#3" }, { Fmt::Note, 1.0f, "C6" },
        { Fmt::Chord, 0.0f, "Unison" }, { Fmt::Chord, 1.0f, "Maj 7" },
        { Fmt::Division, 0.0f, "1/128" }, { Fmt::Division, 6.5f / 16.0f, "1/32." }, { Fmt::Division, 1.0f, "1/2" },
        { Fmt::LfoHz, 0.0f, "0.05 Hz" }, { Fmt::LfoHz, 1.0f, "12.00 Hz" },
        { Fmt::ShiftHz, 0.0f, "-2000 Hz" }, { Fmt::ShiftHz, 0.5f, "+0 Hz" }, { Fmt::ShiftHz, 0.75f, "+250 Hz" }, { Fmt::ShiftHz, 1.0f, "+2000 Hz" },
        { Fmt::RingHz, 0.0f, "2.0 Hz" }, { Fmt::RingHz, 1.0f, "6.00 kHz" },
        { Fmt::GrainMs, 0.0f, "12 ms" }, { Fmt::GrainMs, 1.0f, "200 ms" },
        { Fmt::Factor, 0.0f, "1.0x" }, { Fmt::Factor, 1.0f, "16.0x" },
        { Fmt::DriveType, 0.0f, "Warm" }, { Fmt::DriveType, 1.0f, "Rect" },
        { Fmt::FilterType, 0.0f, "Low 24" }, { Fmt::FilterType, 1.0f, "Ladder" },
        { Fmt::SwirlType, 1.0f, "Chorus" },
        { Fmt::TapeMode, 0.5f, "Stop+Go" }, { Fmt::TapeMode, 1.0f, "Wow" },
        { Fmt::Cents, 0.0f, "-50 ct" }, { Fmt::Cents, 0.5f, "+0 ct" }, { Fmt::Cents, 1.0f, "+50 ct" },
        { Fmt::PreDelayMs, 1.0f, "250 ms" },
        { Fmt::Seconds, 0.0f, "0.15 s" }, { Fmt::Seconds, 1.0f, "20.00 s" },
        { Fmt::Percent200, 0.5f, "100 %" }, { Fmt::Percent200, 1.0f, "200 %" },
        { Fmt::HaasMs, 0.5f, "12.5 ms" }, { Fmt::HaasMs, 1.0f, "25.0 ms" },
        { Fmt::Slope, 0.49f, "12 dB" }, { Fmt::Slope, 0.5f, "24 dB" },
        { Fmt::Grains, 0.0f, "2 grains" }, { Fmt::Grains, 1.0f, "4 grains" },
        { Fmt::TapeSpeed, 0.0f, "-2.00x" }, { Fmt::TapeSpeed, 0.5f, "+0.00x" }, { Fmt::TapeSpeed, 0.75f, "+1.00x" },
        { Fmt::Wave, 0.3f, "Triangle" }, { Fmt::Wave, 1.0f, "Saw" },
    };

    const Fmt kStepped[] = { Fmt::Slice, Fmt::Steps, Fmt::Repeats, Fmt::Part, Fmt::Semitones12, Fmt::Semitones24, Fmt::Speed,
                             Fmt::Count8, Fmt::Count16, Fmt::Note, Fmt::Chord, Fmt::Division, Fmt::DriveType, Fmt::FilterType,
                             Fmt::SwirlType, Fmt::TapeMode, Fmt::Slope, Fmt::Grains, Fmt::Wave };
    const int kSteppedBins[] = { 32, 16, 9, 7, 25, 49, 11, 8, 16, 73, 8, 16, 5, 10, 3, 5, 2, 3, 4 };
}

TEST (Formats, DisplayTexts)
{
    for (const auto& c : kTexts)
        EXPECT_EQ (text (c.fmt, c.x), c.expected) << "format " << (int) c.fmt << " at " << c.x;
}

TEST (Formats, SignedTextsShowNegativeZeroAsPlus)
{
    EXPECT_EQ (formatted (Fmt::Decibels, -0.0), "+0.0 dB");
    EXPECT_EQ (formatted (Fmt::Bipolar, -0.0), "+0 %");
    EXPECT_EQ (formatted (Fmt::Octaves2, -0.0), "+0.0 oct");
    EXPECT_EQ (formatted (Fmt::Cents, -0.0), "+0 ct");
    EXPECT_EQ (formatted (Fmt::TapeSpeed, -0.0), "+0.00x");
    EXPECT_EQ (formatted (Fmt::ShiftHz, -0.0), "+0 Hz");
}

TEST (Formats, FrequencyAndVowelThresholds)
{
    EXPECT_EQ (formatted (Fmt::Hz, 99.94), "99.9 Hz");
    EXPECT_EQ (formatted (Fmt::Hz, 100.0), "100 Hz");
    EXPECT_EQ (formatted (Fmt::Hz, 999.4), "999 Hz");
    EXPECT_EQ (formatted (Fmt::Hz, 1000.0), "1.00 kHz");
    EXPECT_EQ (formatted (Fmt::Hz, 9990.0), "9.99 kHz");
    EXPECT_EQ (formatted (Fmt::Hz, 10000.0), "10.0 kHz");
    EXPECT_EQ (formatted (Fmt::Vowel, 2.4), "I-O 40");
    EXPECT_EQ (formatted (Fmt::Vowel, 0.04), "A");
    EXPECT_EQ (formatted (Fmt::Vowel, 0.05), "A-E 5");
    EXPECT_EQ (formatted (Fmt::Vowel, 3.95), "O-U 95");
    EXPECT_EQ (formatted (Fmt::Vowel, 3.96), "U");
    EXPECT_EQ (formatted (Fmt::Vowel, 4.0), "U");
    EXPECT_EQ (formatted (Fmt::Pan, 0.5), "R 50");
    EXPECT_EQ (formatted (Fmt::Pan, -0.004), "C");
}

TEST (Formats, RealValuesAtTheEnds)
{
    struct Ends { Fmt fmt; double lo, hi; };
    const Ends ends[] = {
        { Fmt::None, 0, 0 }, { Fmt::Percent, 0, 1 }, { Fmt::Bipolar, -1, 1 }, { Fmt::Slice, 0, 31 }, { Fmt::Steps, 1, 16 },
        { Fmt::Repeats, 2, 32 }, { Fmt::Part, 1, 16 }, { Fmt::Semitones12, -12, 12 }, { Fmt::Semitones24, -24, 24 },
        { Fmt::Speed, 0.25, 4 }, { Fmt::Hz, 20, 20000 }, { Fmt::CombHz, 30, 4000 }, { Fmt::Octaves4, -4, 4 },
        { Fmt::Octaves2, -2, 2 }, { Fmt::Vowel, 0, 4 }, { Fmt::Decibels, -24, 12 }, { Fmt::Bits, 1, 16 },
        { Fmt::RateHz, 200, 44100 }, { Fmt::Pan, -1, 1 }, { Fmt::Count8, 1, 8 }, { Fmt::Count16, 1, 16 }, { Fmt::Note, 24, 96 },
        { Fmt::Chord, 0, 7 }, { Fmt::Division, 0, 15 }, { Fmt::LfoHz, 0.05, 12 }, { Fmt::ShiftHz, -2000, 2000 },
        { Fmt::RingHz, 2, 6000 }, { Fmt::GrainMs, 12, 200 }, { Fmt::Factor, 1, 16 }, { Fmt::DriveType, 0, 4 },
        { Fmt::FilterType, 0, 9 }, { Fmt::SwirlType, 0, 2 }, { Fmt::TapeMode, 0, 4 }, { Fmt::Cents, -50, 50 },
        { Fmt::PreDelayMs, 0, 250 }, { Fmt::Seconds, 0.15, 20 }, { Fmt::Percent200, 0, 2 }, { Fmt::HaasMs, 0, 25 },
        { Fmt::Slope, 12, 24 }, { Fmt::Grains, 2, 4 }, { Fmt::TapeSpeed, -2, 2 }, { Fmt::Wave, 0, 3 },
    };
    ASSERT_EQ (std::size (ends), (size_t) nib::kNumFormats);
    for (const auto& e : ends)
    {
        EXPECT_NEAR (nib::mapValue (e.fmt, 0.0), e.lo, 1e-9 * std::abs (e.lo) + 1e-12) << (int) e.fmt;
        EXPECT_NEAR (nib::mapValue (e.fmt, 1.0), e.hi, 1e-9 * std::abs (e.hi) + 1e-12) << (int) e.fmt;
        EXPECT_EQ (nib::mapValue (e.fmt, -3.0), nib::mapValue (e.fmt, 0.0));
        EXPECT_EQ (nib::mapValue (e.fmt, 7.0), nib::mapValue (e.fmt, 1.0));
    }

    EXPECT_EQ (nib::mapValue (Fmt::Slice, 0.999), 31.0);
    EXPECT_EQ (nib::mapValue (Fmt::Slice, 0.03), 0.0);
    EXPECT_EQ (nib::mapValue (Fmt::Note, 0.5), 60.0);
    EXPECT_EQ (nib::mapValue (Fmt::Slope, 0.4999), 12.0);
    EXPECT_EQ (nib::mapValue (Fmt::Slope, 0.5), 24.0);
    EXPECT_EQ (nib::mapValue (Fmt::Speed, 1.5 / 11.0), 1.0 / 3.0);
    EXPECT_NEAR (nib::mapValue (Fmt::Hz, 0.5), 20.0 * std::sqrt (1000.0), 1e-9);
    EXPECT_NEAR (nib::mapValue (Fmt::ShiftHz, 0.75), 250.0, 1e-9);

    // A number that is no format passes the clamped value through.
    EXPECT_EQ (nib::mapValue ((Fmt) 42, 0.3), 0.3);
    EXPECT_EQ (nib::mapValue ((Fmt) 200, 2.0), 1.0);
    EXPECT_EQ (text ((Fmt) 42, 0.3f), "");
}

TEST (Formats, SteppedFormatsAndBins)
{
    int stepped = 0;
    for (int f = 0; f < 256; ++f)
        stepped += nib::isStepped ((Fmt) f) ? 1 : 0;
    EXPECT_EQ (stepped, 19);

    for (size_t i = 0; i < std::size (kStepped); ++i)
    {
        const auto f = kStepped[i];
        const int n = kSteppedBins[i];
        SCOPED_TRACE ((int) f);
        EXPECT_TRUE (nib::isStepped (f));
        EXPECT_EQ (nib::binCount (f), n);
        EXPECT_EQ (nib::binIndex (f, 1.0), n - 1);
        EXPECT_EQ (nib::binIndex (f, 0.0), 0);

        // Every bin's real value reads back as that bin's centre.
        for (int b = 0; b < n; ++b)
        {
            const float centre = ((float) b + 0.5f) / (float) n;
            EXPECT_EQ (nib::binCentre (f, b), centre);
            EXPECT_EQ (nib::binIndex (f, centre), b);
            EXPECT_EQ (nib::realToValue (f, nib::mapValue (f, centre)), centre) << "bin " << b;
        }
    }

    EXPECT_EQ (nib::binCount (Fmt::Hz), 0);
    EXPECT_EQ (nib::binIndex (Fmt::Hz, 0.7), 0);
    EXPECT_EQ (nib::binCentre (Fmt::Percent, 3), 0.0f);
    EXPECT_EQ (nib::binIndex (16, -0.5), 0);
    EXPECT_EQ (nib::binIndex (16, kNaN), 0);
    EXPECT_EQ (nib::binIndex (16, kInf), 15);
    EXPECT_EQ (nib::binCentre (16, 99), 15.5f / 16.0f);
    EXPECT_EQ (nib::binCentre (16, -4), 0.5f / 16.0f);
}

TEST (Formats, RealToValue)
{
    EXPECT_EQ (nib::realToValue (Fmt::Repeats, 5.0), 2.5f / 9.0f);  // 4 and 6 equally near: the lower bin
    EXPECT_EQ (nib::realToValue (Fmt::Slope, 18.0), 0.25f);
    EXPECT_EQ (nib::realToValue (Fmt::Part, 5.0), 0.5f);
    EXPECT_EQ (nib::realToValue (Fmt::Note, 60.0), 0.5f);
    EXPECT_EQ (nib::realToValue (Fmt::Speed, 1.0), 0.5f);
    EXPECT_EQ (nib::realToValue (Fmt::None, 123.0), 0.0f);
    EXPECT_EQ (nib::realToValue (Fmt::Semitones24, 100.0), 48.5f / 49.0f);
    EXPECT_EQ (nib::realToValue (Fmt::Semitones24, -100.0), 0.5f / 49.0f);

    EXPECT_NEAR (nib::realToValue (Fmt::Hz, 1000.0), std::log (50.0) / std::log (1000.0), 1e-6);
    EXPECT_EQ (nib::realToValue (Fmt::Percent, 0.0), std::ldexp (1.0f, -41));
    EXPECT_EQ (nib::realToValue (Fmt::Percent, 2.0), 1.0f);
    EXPECT_NEAR (nib::realToValue (Fmt::Decibels, 0.0), 2.0 / 3.0, 1e-7);
    EXPECT_NEAR (nib::realToValue (Fmt::Seconds, 1.5), std::log (10.0) / std::log (400.0 / 3.0), 1e-6);

    // Continuous formats invert mapValue.
    const Fmt continuous[] = { Fmt::Percent, Fmt::Bipolar, Fmt::Hz, Fmt::CombHz, Fmt::Octaves4, Fmt::Octaves2, Fmt::Vowel,
                               Fmt::Decibels, Fmt::Bits, Fmt::RateHz, Fmt::Pan, Fmt::LfoHz, Fmt::ShiftHz, Fmt::RingHz,
                               Fmt::GrainMs, Fmt::Factor, Fmt::Cents, Fmt::PreDelayMs, Fmt::Seconds, Fmt::Percent200,
                               Fmt::HaasMs, Fmt::TapeSpeed };
    for (auto f : continuous)
        for (double x : { 0.1, 0.3, 0.7, 0.9 })
            EXPECT_NEAR (nib::realToValue (f, nib::mapValue (f, x)), x, 1e-6) << (int) f;

    for (auto f : { Fmt::Hz, Fmt::Note, Fmt::Percent })
    {
        const float v = nib::realToValue (f, kNaN);
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
    }
}

TEST (Formats, NonFiniteValuesStayInsideTheTables)
{
    for (int f = 0; f < nib::kNumFormats + 2; ++f)
    {
        const auto fmt = (Fmt) f;
        EXPECT_EQ (nib::mapValue (fmt, kNaN), nib::mapValue (fmt, 0.0)) << f;
        EXPECT_EQ (nib::mapValue (fmt, kInf), nib::mapValue (fmt, 1.0)) << f;
        EXPECT_EQ (nib::mapValue (fmt, -kInf), nib::mapValue (fmt, 0.0)) << f;
        EXPECT_EQ (text (fmt, std::numeric_limits<float>::quiet_NaN()), text (fmt, 0.0f)) << f;
        EXPECT_EQ (text (fmt, std::numeric_limits<float>::infinity()), text (fmt, 1.0f)) << f;

        // Real values far outside a format's range, or not finite, still give a terminated text.
        for (double r : { kNaN, kInf, -kInf, 1.0e300, -1.0e300, -5.0, 1.0e9 })
        {
            char buf[48];
            std::memset (buf, 'Z', sizeof (buf));
            nib::formatValue (fmt, r, buf, sizeof (buf));
            EXPECT_LT (std::strlen (buf), sizeof (buf));
        }
    }

    EXPECT_EQ (formatted (Fmt::DriveType, 1.0e300), "Rect");
    EXPECT_EQ (formatted (Fmt::DriveType, -7.0), "Warm");
    EXPECT_EQ (formatted (Fmt::Division, 99.0), "1/2");
    EXPECT_EQ (formatted (Fmt::Chord, kNaN), "Unison");
    EXPECT_EQ (formatted (Fmt::Wave, kInf), "Saw");
    EXPECT_EQ (formatted (Fmt::Note, -5.0), "G-3");
    EXPECT_EQ (formatted (Fmt::Vowel, 9.0), "U");
    EXPECT_EQ (formatted (Fmt::Vowel, kNaN), "A");
}

TEST (Formats, FormatValueRespectsTheBufferSize)
{
    char buf[8];
    std::memset (buf, 'Z', sizeof (buf));
    nib::formatValue (Fmt::Hz, 20.0, buf, 0);
    for (char c : buf)
        EXPECT_EQ (c, 'Z');

    nib::formatValue (Fmt::Hz, 20.0, buf, 1);
    EXPECT_EQ (buf[0], 0);
    EXPECT_EQ (buf[1], 'Z');

    nib::formatValue (Fmt::Hz, 20.0, buf, 4);
    EXPECT_STREQ (buf, "20.");
    EXPECT_EQ (buf[4], 'Z');

    nib::formatValue (Fmt::Hz, 20.0, nullptr, 0);

    char wide[48];
    nib::formatValue (Fmt::Percent, 1.0e300, wide, sizeof (wide));
    EXPECT_EQ (std::strlen (wide), 47u);
}

TEST (Formats, NameAndChordTablesClampTheirIndex)
{
    EXPECT_STREQ (nib::divisionName (-1), "1/128");
    EXPECT_STREQ (nib::divisionName (16), "1/2");
    EXPECT_STREQ (nib::divisionName (9), "1/16.");
    EXPECT_EQ (nib::divisionBeats (6), 3.0 / 16.0);
    EXPECT_EQ (nib::divisionBeats (11), 2.0 / 3.0);
    EXPECT_EQ (nib::divisionBeats (-5), 1.0 / 32.0);
    EXPECT_EQ (nib::divisionBeats (40), 2.0);

    EXPECT_EQ (nib::chordNotes (-3), (std::array<int, 4> { 0, 0, 0, 0 }));
    EXPECT_EQ (nib::chordNotes (2), (std::array<int, 4> { 0, 7, 12, 19 }));
    EXPECT_EQ (nib::chordNotes (9), (std::array<int, 4> { 0, 4, 7, 11 }));
    EXPECT_STREQ (nib::chordName (5), "Sus 4");

    EXPECT_STREQ (nib::ui::noteName (1), "C#");
    EXPECT_STREQ (nib::ui::noteName (13), "C#");
    EXPECT_STREQ (nib::ui::noteName (-1), "B");
}

namespace
{
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    void expectPointTexts()
    {
        EXPECT_EQ (text (Fmt::RateHz, 0.5f), "2.97 kHz");
        EXPECT_EQ (text (Fmt::Decibels, 0.5f), "-6.0 dB");
        EXPECT_EQ (text (Fmt::Speed, 0.0f), "0.25x");
        EXPECT_EQ (text (Fmt::Seconds, 0.5f), "1.73 s");
        EXPECT_EQ (formatted (Fmt::Hz, 1234567.0), "1234.6 kHz");
    }
}

TEST (Formats, TextsIgnoreTheGlobalCppLocale)
{
    const auto old = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    expectPointTexts();
    std::locale::global (old);
}

TEST (Formats, TextsIgnoreTheCLocale)
{
    const std::string old = std::setlocale (LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR" })
        if ((found = std::setlocale (LC_ALL, name)) != nullptr)
            break;
    if (found == nullptr)
        GTEST_SKIP() << "no comma-decimal C locale installed";

    expectPointTexts();
    std::setlocale (LC_ALL, old.c_str());
}
