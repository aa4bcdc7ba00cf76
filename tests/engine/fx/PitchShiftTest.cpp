#include <gtest/gtest.h>

#include "engine/fx/PitchShift.h"
#include "kit/Signals.h"

#include <cmath>
#include <memory>

namespace
{

std::unique_ptr<nib::PitchShift> makeShifter (double semitones, double grainMs, double detune, double feedback)
{
    auto p = std::make_unique<nib::PitchShift>();
    p->prepare (48000.0);
    p->set (semitones, grainMs, detune, feedback);
    return p;
}

} // namespace

// Shift 0 plays the input back through overlapping grains about 12 samples plus a third of a grain late
// (a third of 2000 samples is more than 12 ms, so 576 + 12).
TEST (PitchShift, NoShiftIsALateCopy)
{
    auto p = makeShifter (0.0, 2000.0 / 48.0, 0.0, 0.0);
    const auto in = kit::noise (24000, 5, 0.5f);
    auto io = kit::dual (in);
    kit::processInPieces (*p, io);
    EXPECT_EQ (kit::bestLag (in, io.left, 500, 700, 4000), 588);
    EXPECT_TRUE (kit::samplesEqual (io.left, io.right));
}

// The output pitch is the input pitch times 2^(shift / 12).
TEST (PitchShift, ShiftsThePitch)
{
    const double fs = 48000.0;
    for (double semitones : { 12.0, -12.0, 7.0, -5.0, 24.0 })
    {
        SCOPED_TRACE (semitones);
        auto p = makeShifter (semitones, 56.0, 0.0, 0.0);
        auto io = kit::dual (kit::sine (330.0, fs, 48000, 0.5f));
        kit::processInPieces (*p, io);
        const auto out = std::span<const float> (io.left).subspan (9600);
        const double expected = 330.0 * std::exp2 (semitones / 12.0);
        EXPECT_NEAR (fs / kit::period (out), expected, expected * 0.005);
        EXPECT_GT (kit::toneDb (out, expected, fs), kit::toneDb (out, 330.0, fs) + 20.0);
    }
}

// A detune of 0.35 semitone plays the left channel that far below the shift and the right that far above.
TEST (PitchShift, DetuneSplitsTheChannels)
{
    const double fs = 48000.0;
    auto p = makeShifter (3.0, 56.0, 1.0, 0.0);
    auto io = kit::dual (kit::sine (300.0, fs, 72000, 0.5f));
    kit::processInPieces (*p, io);
    const double down = 300.0 * std::exp2 ((3.0 - 0.35) / 12.0), up = 300.0 * std::exp2 ((3.0 + 0.35) / 12.0);
    EXPECT_NEAR (fs / kit::period (std::span<const float> (io.left).subspan (9600)), down, down * 0.002);
    EXPECT_NEAR (fs / kit::period (std::span<const float> (io.right).subspan (9600)), up, up * 0.002);
}

// Feedback (at most 0.85) passes tanh, so a constant input keeps the recording bounded.
TEST (PitchShift, FeedbackStaysBounded)
{
    auto p = makeShifter (12.0, 30.0, 0.5, 1.0);
    auto io = kit::dual (kit::dc (96000, 1.0f));
    kit::processInPieces (*p, io);
    EXPECT_TRUE (kit::allFinite (io.left));
    EXPECT_LE (kit::peak (io.left), 1.0 + 0.85 + 1e-3);
    for (float v : p->ring.data)
        ASSERT_LE (std::abs (v), 1.0f + 0.85f + 1e-3f);
}

// Waking returns the grains to rest and clears the fed-back samples but keeps what was recorded, so the
// first output after waking already plays recent input.
TEST (PitchShift, WakeKeepsTheRecording)
{
    auto p = makeShifter (0.0, 40.0, 0.0, 0.5);
    auto io = kit::dual (kit::sine (200.0, 48000.0, 9600, 0.5f));
    kit::processInPieces (*p, io);
    const auto written = p->ring.written;
    p->wake();
    EXPECT_EQ (p->ring.written, written);
    EXPECT_EQ (p->lastL, 0.0f);
    EXPECT_FALSE (p->granA.started);
    kit::Stereo silent (64);
    kit::processInPieces (*p, silent);
    EXPECT_GT (kit::peak (silent.left), 0.1);
}

// Each pass through the feedback shifts what was fed back once more. A pass that would land beyond half
// the sample rate must not come back folded: at +24 st a 2 kHz sine gives 8 kHz, whose next pass (32 kHz)
// would fold to 16 kHz; at +19 st 3 kHz gives 8.99 kHz, whose next pass (26.9 kHz) would fold to 21.1 kHz.
// A pass that stays below (1 kHz at +24: 4 kHz, then 16 kHz) is kept, at the first pass's level times the
// feedback share, 0.85 x 0.3 (-11.9 dB).
TEST (PitchShift, FeedbackNeverFoldsAboveHalfTheSampleRate)
{
    const double fs = 48000.0;
    struct Case
    {
        double semitones, input, folded;
    };
    for (const Case c : { Case { 24.0, 2000.0, 16000.0 }, Case { 19.0, 3000.0, 48000.0 - 3000.0 * std::exp2 (38.0 / 12.0) } })
    {
        SCOPED_TRACE (c.semitones);
        auto p = makeShifter (c.semitones, 40.0, 0.0, 0.3);
        auto io = kit::dual (kit::sine (c.input, fs, 72000, 0.5f));
        kit::processInPieces (*p, io);
        const auto out = std::span<const float> (io.left).subspan (48000);
        const double shifted = kit::toneDb (out, c.input * std::exp2 (c.semitones / 12.0), fs);
        EXPECT_GT (shifted, -8.0);
        EXPECT_LT (kit::toneDb (out, c.folded, fs), shifted - 60.0);
    }

    auto p = makeShifter (24.0, 40.0, 0.0, 0.3);
    auto io = kit::dual (kit::sine (1000.0, fs, 72000, 0.5f));
    kit::processInPieces (*p, io);
    const auto out = std::span<const float> (io.left).subspan (48000);
    EXPECT_NEAR (kit::toneDb (out, 16000.0, fs), kit::toneDb (out, 4000.0, fs) + 20.0 * std::log10 (0.85 * 0.3), 4.0);
}
