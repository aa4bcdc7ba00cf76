#include <gtest/gtest.h>

#include "engine/fx/FreqShift.h"
#include "kit/Signals.h"

#include <cmath>

namespace
{

struct Shifted
{
    kit::Stereo io;
    std::span<const float> left() const { return std::span<const float> (io.left).subspan (4800); }
    std::span<const float> right() const { return std::span<const float> (io.right).subspan (4800); }
};

Shifted shift (double inputHz, double shiftHz, double feedback, double spread, double fs = 48000.0)
{
    nib::FreqShift u;
    u.prepare (fs);
    u.set (shiftHz, feedback, spread);
    Shifted s { kit::dual (kit::sine (inputHz, fs, 48000, 0.5f)) };
    kit::processInPieces (u, s.io);
    return s;
}

} // namespace

// A shift moves every frequency by the same number of hertz, up or down; the mirror image on the other side
// of the input stays far down.
TEST (FreqShift, MovesASineByTheShift)
{
    const double fs = 48000.0;
    struct Case
    {
        double in, shift;
    };
    for (const Case c : { Case { 1000.0, 250.0 }, Case { 1000.0, -250.0 }, Case { 3000.0, 2000.0 },
                          Case { 3000.0, -2000.0 }, Case { 200.0, 37.0 }, Case { 12000.0, -5000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.in << " Hz shifted by " << c.shift);
        const auto s = shift (c.in, c.shift, 0.0, 0.0);
        const double wanted = kit::toneDb (s.left(), c.in + c.shift, fs);
        EXPECT_NEAR (wanted, kit::toDb (0.5), 0.1);
        EXPECT_LT (kit::toneDb (s.left(), c.in - c.shift, fs), wanted - 60.0);
        EXPECT_LT (kit::toneDb (s.left(), c.in, fs), wanted - 60.0);
        EXPECT_TRUE (kit::samplesEqual (s.io.left, s.io.right));  // spread 0: both sides alike
    }
}

// Spread 1 shifts the right channel the same amount the other way; spread 0.5 holds both sidebands at half
// level.
TEST (FreqShift, SpreadTurnsTheRightChannelToTheMirror)
{
    const double fs = 48000.0;
    const auto full = shift (1000.0, 300.0, 0.0, 1.0);
    EXPECT_NEAR (kit::toneDb (full.left(), 1300.0, fs), kit::toDb (0.5), 0.1);
    EXPECT_NEAR (kit::toneDb (full.right(), 700.0, fs), kit::toDb (0.5), 0.1);
    EXPECT_LT (kit::toneDb (full.right(), 1300.0, fs), kit::toDb (0.5) - 60.0);

    const auto half = shift (1000.0, 300.0, 0.0, 0.5);
    EXPECT_NEAR (kit::toneDb (half.right(), 700.0, fs), kit::toDb (0.25), 0.1);
    EXPECT_NEAR (kit::toneDb (half.right(), 1300.0, fs), kit::toDb (0.25), 0.1);
}

// Shift 0 without feedback plays the direct all-pass path alone: the level of every frequency stays.
TEST (FreqShift, NoShiftKeepsTheLevel)
{
    const double fs = 48000.0;
    for (double f : { 60.0, 440.0, 5000.0, 15000.0 })
    {
        SCOPED_TRACE (f);
        const auto s = shift (f, 0.0, 0.0, 0.0);
        EXPECT_NEAR (kit::toneDb (s.left(), f, fs), kit::toDb (0.5), 0.05);
        EXPECT_FALSE (kit::samplesEqual (std::span<const float> (s.io.left).subspan (4800),
                                         std::span<const float> (kit::sine (f, fs, 48000, 0.5f)).subspan (4800), 1e-3f));
    }
}

// Feedback (at most 0.9, through tanh) adds further shifted copies: at 1000 + 2 x 250 Hz a second step
// appears, and full-scale noise stays bounded.
TEST (FreqShift, FeedbackStacksShiftsAndStaysBounded)
{
    const double fs = 48000.0;
    const auto plain = shift (1000.0, 250.0, 0.0, 0.0);
    const auto fed = shift (1000.0, 250.0, 1.0, 0.0);
    EXPECT_LT (kit::toneDb (plain.left(), 1500.0, fs), -70.0);
    EXPECT_GT (kit::toneDb (fed.left(), 1500.0, fs), -20.0);

    nib::FreqShift u;
    u.prepare (fs);
    u.set (-30.0, 1.0, 0.7);
    auto io = kit::Stereo (kit::noise (96000, 3), kit::noise (96000, 4));
    kit::processInPieces (u, io);
    EXPECT_TRUE (kit::allFinite (io.left));
    EXPECT_LT (kit::peak (io.left), 12.0);
}

// The shift glides with 5 ms after its first write; reset makes the next write jump again.
TEST (FreqShift, ShiftSnapsThenGlides)
{
    nib::FreqShift u;
    u.prepare (48000.0);
    u.set (100.0, 0.0, 0.0);
    EXPECT_EQ (u.shift.value, 100.0);
    u.set (200.0, 0.0, 0.0);
    kit::Stereo io (240);  // 5 ms: one time constant
    kit::processInPieces (u, io);
    EXPECT_NEAR ((200.0 - u.shift.value) / 100.0, std::exp (-1.0), 1e-3);
    u.reset();
    u.set (-50.0, 0.0, 0.0);
    EXPECT_EQ (u.shift.value, -50.0);
}
