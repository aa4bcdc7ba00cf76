#include <gtest/gtest.h>

#include "engine/fx/Resonator.h"
#include "factory/FactoryBank.h"
#include "AutoPeriod.h"
#include "FxProbe.h"
#include "kit/BusyEngine.h"
#include "kit/Clicks.h"
#include "kit/EngineHarness.h"
#include "kit/Signals.h"

#include <cmath>
#include <complex>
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
        // The fundamental's level: the overtones die sooner through the comb's averaging. The window's low
        // side lobes keep the slow tail that the DC blocker leaves after the click out of the reading.
        const auto win = (size_t) std::lround (4.0 * fs / 130.8128);
        const auto at = [&] (double t) {
            return fxprobe::amplitudeDb (std::span<const float> (out).subspan ((size_t) (t * fs), win), 130.8128, fs);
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

// After reset the lines are silent and the next set jumps to its pitch; later sets glide over about 10 ms,
// through two stages of 0.004 per sample, so that the glide sets off gently: after n samples the share
// left is 0.996^n (1 + 0.004 n).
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
    kit::processInPieces (*r, io);  // 10 ms: 57 % of the way
    EXPECT_NEAR ((r->comb[0][0].delay - from) / (to - from), 1.0 - std::pow (0.996, 480.0) * (1.0 + 0.004 * 480.0), 1e-9);

    r->reset();
    r->set (57, 1, 0.5, 0.0, 0.0);
    EXPECT_DOUBLE_EQ (r->comb[0][0].delay, r->comb[0][0].target);
}

// A comb's loop gain at 0 Hz is its feedback, so an offset in the input would build up to many times
// itself: DC in gives no DC out, from a short ring to the longest.
TEST (Resonator, DcInGivesNoDcOut)
{
    const double fs = 48000.0;
    for (double decay : { 0.0, 0.62, 1.0 })
    {
        SCOPED_TRACE (decay);
        auto r = makeResonator (fs);
        r->set (45, 2, decay, 0.0, 0.0);
        auto io = kit::dual (kit::dc ((int) (4 * fs), 0.01f));
        kit::processInPieces (*r, io);
        const auto last = std::span<const float> (io.left).subspan ((size_t) (3 * fs));
        double mean = 0.0;
        for (float x : last)
            mean += x;
        mean /= (double) last.size();
        EXPECT_LT (std::abs (mean), 1e-4);
    }
}

// Keeping DC out leaves the notes alone: a quiet sine at the note comes out at the level of the combs'
// own response (w = inputGain z^-D / (1 - feedback (1 + z^-1) / 2 z^-D), summed, times the slope 0.98
// of the saturation at rest) within 0.5 dB, down to the lowest note 24.
TEST (Resonator, NotesKeepTheirLevelWithTheDcBlocked)
{
    const double fs = 48000.0;
    const double decay = 0.3, t60 = 0.05 * std::pow (120.0, decay);
    for (int note : { 24, 45, 69 })
    {
        SCOPED_TRACE (note);
        auto r = makeResonator (fs);
        r->set (note, 1, decay, 0.0, 0.0);  // octave chord: combs 0 and 2 at the note, 1 and 3 an octave up
        const double hz = 440.0 * std::exp2 ((note - 69) / 12.0);
        const float amplitude = 0.001f;
        auto io = kit::dual (kit::sine (hz, fs, (int) (1.5 * fs), amplitude));
        kit::processInPieces (*r, io);
        const double measured = fxprobe::amplitude (fxprobe::tail (io.left, (int) (0.5 * fs)), hz, fs);

        const std::complex<double> z = std::polar (1.0, 2.0 * fxprobe::kPi * hz / fs);
        std::complex<double> sum = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            const double f = 440.0 * std::exp2 ((note + (k % 2) * 12 - 69) / 12.0);
            const double feedback = std::pow (0.001, 1.0 / (f * t60));
            const double inputGain = 0.33 * std::sqrt (1.0 - feedback * feedback);
            const std::complex<double> delay = std::pow (z, -(fs / f - 0.5));
            sum += inputGain * delay / (1.0 - feedback * 0.5 * (1.0 + 1.0 / z) * delay);
        }
        const double expected = amplitude * 0.98 * std::abs (sum);
        EXPECT_NEAR (kit::toDb (measured), kit::toDb (expected), 0.5);
    }
}

// The whole engine on a drum-like loop that carries +0.01 DC, through every resonator pattern of
// "Resonant Guests": only the dry share of the offset comes out, never a build-up.
TEST (Resonator, ResonantGuestsPassesNoMoreDcThanItGets)
{
    const double fs = 48000.0;
    const int n = (int) (4 * fs);
    auto input = kit::noiseBursts (n, fs);
    for (auto* side : { &input.left, &input.right })
        for (auto& v : *side)
            v = 0.5f * v + 0.01f;

    const nib::Bank* bank = nullptr;
    for (const auto& p : nib::getFactoryPresets())
        if (p.name == "Resonant Guests")
            bank = &p.bank;
    ASSERT_NE (bank, nullptr);

    for (int pattern : { 0, 1, 5 })
    {
        SCOPED_TRACE (pattern);
        kit::EngineHarness h (fs, 512, *bank);
        h.params.slicePattern = h.params.paintPattern = pattern;
        const auto out = h.run (input, kit::EngineHarness::blocks (n, 512)).out;
        double mean = 0.0;
        for (int i = n / 2; i < n; ++i)
            mean += out.left[(size_t) i];
        mean /= n / 2;
        EXPECT_LT (std::abs (mean), 0.0105);
    }
}

// A note change glides the combs to the new pitch without a tick: feedback and input gain move with the
// delay, so nothing steps in a line and comes round a delay later, and the delay sets off gently, so the
// ringing pitch bends without a corner (chord changes move a comb by up to a fifth). Held sines, a
// different one on each side; the eight-note figure of "Resonant Guests" pattern 3 at one note per 1/16
// at 120 BPM, unison and minor chords. A step of 0.01 planted in the same output reads far over the limit.
TEST (Resonator, NoteChangesRingOnWithoutATick)
{
    const double fs = 48000.0;
    const int stepLength = 6000, steps = 16, n = steps * stepLength;
    const int notes[8] = { 57, 60, 64, 57, 62, 65, 60, 55 };
    auto r = makeResonator (fs);
    kit::Stereo io (kit::sine (110.0, fs, n, 0.5f), kit::sine (164.8, fs, n, 0.5f));
    for (int i = 0; i < n; i += 16)
    {
        const int step = i / stepLength;
        r->set (notes[step % 8], step % 4 == 0 ? 3 : 0, 0.4, 0.2, 0.0);
        r->process (io.left.data() + i, io.right.data() + i, 16);
    }

    const double limit = 3.0;
    for (const auto* side : { &io.left, &io.right })
    {
        const auto click = kit::worst (kit::clickProfile (*side), 2 * stepLength, n);
        EXPECT_LT (click.measure, limit) << "at sample " << click.at;

        auto planted = *side;
        for (int i = 9 * stepLength + 200; i < n; ++i)
            planted[(size_t) i] += 0.01f;
        EXPECT_GT (kit::worst (kit::clickProfile (planted), 2 * stepLength, n).measure, 2.0 * limit);
    }
}
