#include <gtest/gtest.h>

#include "engine/fx/Resonator.h"
#include "AutoPeriod.h"
#include "kit/Signals.h"

#include <cmath>
#include <memory>

namespace
{

std::unique_ptr<nib::Resonator> makeResonator (double fs)
{
    auto r = std::make_unique<nib::Resonator>();
    r->prepare (fs);
    return r;
}

// Rings the resonator with a small click (so the saturation stays linear) and returns the left output.
kit::Buffer ring (nib::Resonator& r, int n, float click = 0.01f)
{
    auto io = kit::dual (kit::impulse (n, 0, click));
    kit::processInPieces (r, io);
    return io.left;
}

} // namespace

// The combs ring at the note: 440 x 2^((n - 69) / 12) Hz, at most 0.2 fs; a pitch whose delay does not fit
// the 2048-frame line rings at the longest delay that does (2044 + 0.5 samples).
TEST (Resonator, RingsAtTheNote)
{
    const double fs = 48000.0;
    struct Case
    {
        int note;
        double hz;
    };
    const Case cases[] = {
        { 69, 440.0 },
        { 48, 130.8128 },
        { 84, 1046.502 },
        { 127, 9600.0 },                 // 12.5 kHz capped at 0.2 fs
        { 0, 48000.0 / (2044.0 + 0.5) }, // 8 Hz does not fit: 23.48 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        auto r = makeResonator (fs);
        r->set (c.note, 1, 1.0, 0.0, 0.0);  // octave chord: combs 0 and 2 at the note itself
        const double expectedPeriod = fs / c.hz;
        const auto out = ring (*r, (int) (20 * expectedPeriod) + 1);
        // High notes die quickly (the comb's averaging loses a little every period): measure 14 periods.
        const auto span = std::span<const float> (out).subspan ((size_t) (4 * expectedPeriod), (size_t) (14 * expectedPeriod));
        const double measured = kit::autoPeriod (span, (int) (expectedPeriod * 0.8), (int) (expectedPeriod * 1.25) + 1);
        EXPECT_NEAR (measured, expectedPeriod, expectedPeriod * 0.003);
    }
}

// Chord 0 puts four combs around one pitch, 0.06 and 0.02 semitones below and above it; other chords play
// their notes in tune. Chords outside 0..7 use rows 0 and 7.
TEST (Resonator, ChordRowsAndUnisonDetune)
{
    const double fs = 48000.0;
    auto r = makeResonator (fs);
    r->set (69, 0, 0.5, 0.0, 0.0);
    const double offsets[4] = { -0.06, -0.02, 0.02, 0.06 };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (r->comb[0][k].target, fs / (440.0 * std::exp2 (offsets[k] / 12.0)) - 0.5, 1e-9);

    // Maj 7 (row 7: 0, 4, 7, 11) for any chord above 7, in tune.
    auto high = makeResonator (fs);
    high->set (60, 12, 0.5, 0.0, 0.0);
    const int maj7[4] = { 0, 4, 7, 11 };
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (high->comb[1][k].target, fs / (440.0 * std::exp2 ((60 + maj7[k] - 69) / 12.0)) - 0.5, 1e-9);

    // A negative chord is the unison row, detuned like chord 0.
    auto low = makeResonator (fs);
    low->set (69, -3, 0.5, 0.0, 0.0);
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ (low->comb[0][k].target, r->comb[0][k].target);
}

// Decay 0 rings for 50 ms and decay 1 for 6 s (60 dB down); a click of the same size gives the same start.
TEST (Resonator, DecaySetsTheRingTime)
{
    const double fs = 48000.0;
    struct Case
    {
        double decay, t60, from, span;
    };
    const Case cases[] = { { 0.0, 0.05, 0.01, 0.04 }, { 1.0, 6.0, 0.2, 1.0 }, { 0.5, 0.05 * std::sqrt (120.0), 0.05, 0.3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.decay);
        auto r = makeResonator (fs);
        r->set (48, 1, c.decay, 0.0, 0.0);
        const auto out = ring (*r, (int) ((c.from + c.span + 0.05) * fs));
        // The fundamental's level: the overtones die sooner through the comb's averaging.
        const auto win = (size_t) std::lround (4.0 * fs / 130.8128);
        const auto at = [&] (double t) {
            return kit::toneDb (std::span<const float> (out).subspan ((size_t) (t * fs), win), 130.8128, fs);
        };
        const double a = at (c.from), b = at (c.from + c.span);
        EXPECT_NEAR (a - b, 60.0 * c.span / c.t60, 1.5);
    }
}

// A louder input saturates smoothly toward 1.4; the output never goes beyond it.
TEST (Resonator, SaturatesTowardOnePointFour)
{
    const double fs = 48000.0;
    auto r = makeResonator (fs);
    r->set (45, 2, 1.0, 0.0, 0.0);
    auto io = kit::dual (kit::noise (48000, 3, 1.0f));
    for (auto* ch : { &io.left, &io.right })
        for (auto& v : *ch)
            v *= 20.0f;
    kit::processInPieces (*r, io);
    EXPECT_LE (kit::peak (io.left), 1.4);
    EXPECT_GT (kit::peak (io.left), 1.2);
}

// Spread pulls the combs of the two channels apart (0.12 semitone at 1); without it both sides are equal.
// The tone filter darkens (-1) or thins (+1) the ring.
TEST (Resonator, SpreadAndTone)
{
    const double fs = 48000.0;
    auto even = makeResonator (fs);
    even->set (57, 3, 0.6, 0.0, 0.0);
    auto io = kit::dual (kit::impulse (9600, 0, 0.1f));
    kit::processInPieces (*even, io);
    EXPECT_TRUE (kit::samplesEqual (io.left, io.right));

    auto spread = makeResonator (fs);
    spread->set (57, 3, 0.6, 0.0, 1.0);
    EXPECT_NEAR (spread->comb[0][0].target, fs / (440.0 * std::exp2 ((57 - 69 + 0.12) / 12.0)) - 0.5, 1e-9);
    EXPECT_NEAR (spread->comb[1][0].target, fs / (440.0 * std::exp2 ((57 - 69 - 0.12) / 12.0)) - 0.5, 1e-9);
    EXPECT_NEAR (spread->comb[0][1].target, fs / (440.0 * std::exp2 ((57 + 3 - 69 - 0.12) / 12.0)) - 0.5, 1e-9);

    // A note of 1046.5 Hz, 1.6 octaves above the 350 Hz low-pass of tone -1 and 1.5 octaves below the 3 kHz
    // high-pass of tone +1, loses most of its level either way; tone 0.005 leaves it untouched.
    auto level = [&] (double tone) {
        auto r = makeResonator (fs);
        r->set (84, 0, 0.6, tone, 0.0);
        auto in = kit::dual (kit::sine (1046.502, fs, 24000, 0.05f));
        kit::processInPieces (*r, in);
        return kit::toneDb (std::span<const float> (in.left).subspan (12000), 1046.502, fs);
    };
    const double open = level (0.0);
    EXPECT_LT (level (-1.0), open - 12.0);
    EXPECT_LT (level (1.0), open - 12.0);
    EXPECT_NEAR (level (0.005), open, 1e-9);
}

// After reset the lines are silent and the next set jumps to its pitch; later sets glide over about 10 ms.
TEST (Resonator, FirstSetJumpsLaterSetsGlide)
{
    const double fs = 48000.0;
    auto r = makeResonator (fs);
    r->set (69, 1, 0.5, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (r->comb[0][0].delay, r->comb[0][0].target);
    r->set (81, 1, 0.5, 0.0, 0.0);
    const double from = r->comb[0][0].delay, to = r->comb[0][0].target;
    EXPECT_NE (from, to);
    auto io = kit::dual (kit::dc (480, 0.0f));
    kit::processInPieces (*r, io);  // 10 ms: 1 - 0.998^480 = 62 % of the way
    EXPECT_NEAR ((r->comb[0][0].delay - from) / (to - from), 1.0 - std::pow (0.998, 480.0), 1e-9);

    r->reset();
    r->set (57, 1, 0.5, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (r->comb[0][0].delay, r->comb[0][0].target);
}
