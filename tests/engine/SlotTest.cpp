#include "engine/Slot.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>

namespace
{

constexpr double fs = 48000.0;

// Replaces its input by a constant and counts the samples it was asked for.
struct ConstantUnit
{
    float value = 0.0f;
    int calls = 0;
    int samples = 0;

    void process (float* l, float* r, int n)
    {
        ++calls;
        samples += n;
        for (int i = 0; i < n; ++i)
            l[i] = r[i] = value;
    }
};

// Scales its input.
struct GainUnit
{
    float gain = 0.5f;
    int calls = 0;

    void process (float* l, float* r, int n)
    {
        ++calls;
        for (int i = 0; i < n; ++i)
        {
            l[i] *= gain;
            r[i] *= gain;
        }
    }
};

nib::Slot preparedSlot()
{
    nib::Slot slot;
    slot.prepare (fs);
    return slot;
}

// Runs `insert` over a whole buffer in pieces of 16; returns the per-piece results.
template <typename Unit>
std::vector<int> runInsert (nib::Slot& slot, Unit& unit, kit::Stereo& io)
{
    std::vector<int> ran;
    for (int pos = 0; pos < io.size(); pos += 16)
    {
        const int n = std::min (16, io.size() - pos);
        ran.push_back (slot.insert (unit, io.left.data() + pos, io.right.data() + pos, n));
    }
    return ran;
}

} // namespace

TEST (Slot, ConstructionPrepareAndReset)
{
    nib::Slot fresh;
    EXPECT_EQ (fresh.gate, 0.0);
    EXPECT_EQ (fresh.gateStep, 1.0);
    EXPECT_EQ (fresh.mix, 0.0);
    EXPECT_EQ (fresh.mixCoef, 1.0);
    EXPECT_TRUE (fresh.asleep);
    EXPECT_FALSE (fresh.mixSet);

    auto slot = preparedSlot();
    EXPECT_DOUBLE_EQ (slot.gateStep, 1.0 / 144.0);
    EXPECT_DOUBLE_EQ (slot.mixCoef, 1.0 - std::exp (-1.0 / 192.0));
    EXPECT_EQ (slot.mix, 1.0);
    EXPECT_EQ (slot.mixTarget, 1.0);

    slot.open();
    slot.setMix (0.3);
    slot.gate = 0.5;
    slot.silentSamples = 7;
    slot.asleep = false;
    slot.reset();
    EXPECT_EQ (slot.gate, 0.0);
    EXPECT_EQ (slot.gateTarget, 0.0);
    EXPECT_EQ (slot.mix, 1.0);
    EXPECT_EQ (slot.silentSamples, 0);
    EXPECT_TRUE (slot.asleep);
    EXPECT_FALSE (slot.mixSet);
    EXPECT_DOUBLE_EQ (slot.gateStep, 1.0 / 144.0);

    nib::Slot slow;
    slow.prepare (100.0);  // 0.3 samples of ramp: one step
    EXPECT_EQ (slow.gateStep, 1.0);
}

TEST (Slot, NeverOpenedSlotPassesAudioAndSkipsItsUnit)
{
    auto slot = preparedSlot();
    ConstantUnit unit;
    const auto in = kit::Stereo (kit::noise (1000, 3), kit::noise (1000, 4));
    auto io = in;
    for (int r : runInsert (slot, unit, io))
        EXPECT_EQ (r, 0);
    EXPECT_TRUE (kit::samplesEqual (in, io));
    EXPECT_EQ (unit.calls, 0);

    auto sent = in;
    for (int pos = 0; pos < sent.size(); pos += 16)
        slot.send (unit, sent.left.data() + pos, sent.right.data() + pos, std::min (16, sent.size() - pos), 100);
    EXPECT_TRUE (kit::samplesEqual (in, sent));
    EXPECT_EQ (unit.calls, 0);
}

TEST (Slot, InsertOpensOver3msAndClosesOver3ms)
{
    auto slot = preparedSlot();
    ConstantUnit mute;  // wet = 0, so the output reads 1 - gate on a DC input of 1
    slot.open();
    auto io = kit::dual (kit::dc (320, 1.0f));
    runInsert (slot, mute, io);

    // Linear ramp: sample i carries gate (i + 1)/144.
    for (int i = 0; i < 140; ++i)
        ASSERT_NEAR (io.left[(size_t) i], 1.0 - (i + 1) / 144.0, 1e-6) << i;
    int wet = 0;
    while (wet < io.size() && io.left[(size_t) wet] != 0.0f)
        ++wet;
    EXPECT_NEAR (wet, 143, 1);  // fully wet from the 144th sample
    EXPECT_EQ (kit::peak (std::span (io.left).subspan (150)), 0.0);
    EXPECT_EQ (slot.gate, 1.0);
    EXPECT_TRUE (kit::samplesEqual (io.left, io.right));

    // Closing: the unit runs only until the gate is shut, then the slot is idle.
    slot.close();
    auto tail = kit::dual (kit::dc (320, 1.0f));
    mute.samples = 0;
    const auto ran = runInsert (slot, mute, tail);
    EXPECT_NEAR (mute.samples, 144, 1);
    int total = 0, partial = 0;
    for (int r : ran)
    {
        total += r;
        if (r > 0 && r < 16)
            ++partial;
    }
    EXPECT_EQ (total, mute.samples);
    EXPECT_EQ (partial, 1);  // the piece in which the gate reaches 0
    EXPECT_EQ (ran.back(), 0);
    EXPECT_EQ (slot.gate, 0.0);
    for (int i = 0; i < 140; ++i)
        ASSERT_NEAR (tail.left[(size_t) i], i / 144.0 + 1.0 / 144.0, 1e-6) << i;  // gate falls from 1
    EXPECT_EQ (kit::onset (tail.left, 0.0f), 0);
    for (int i = 150; i < tail.size(); ++i)
        ASSERT_EQ (tail.left[(size_t) i], 1.0f) << i;  // dry again
}

TEST (Slot, InsertBlendsWithTheWetAmount)
{
    auto slot = preparedSlot();
    ConstantUnit unit { 0.0f };
    slot.setMix (0.25);
    EXPECT_EQ (slot.mix, 0.25);  // the first value after prepare is taken at once
    slot.gate = slot.gateTarget = 1.0;
    auto io = kit::dual (kit::dc (64, 1.0f));
    runInsert (slot, unit, io);
    EXPECT_NEAR (io.left[10], 0.75f, 1e-6);

    // A later change glides with 4 ms.
    slot.setMix (1.0);
    EXPECT_EQ (slot.mix, 0.25);
    auto more = kit::dual (kit::dc (192, 1.0f));
    runInsert (slot, unit, more);
    EXPECT_NEAR (slot.mix, 1.0 - 0.75 * std::exp (-1.0), 1e-3);

    // A reset re-arms the jump.
    slot.reset();
    slot.setMix (0.1);
    EXPECT_EQ (slot.mix, 0.1);
}

TEST (Slot, SendMixLaw)
{
    struct Case
    {
        double mix;
        float expected;  // output for input 1 with the gate open and a unit of gain 0.5
    };
    for (auto c : { Case { 0.5, 1.5f }, Case { 1.0, 0.5f }, Case { 0.25, 1.25f }, Case { 0.75, 1.0f } })
    {
        auto slot = preparedSlot();
        GainUnit unit;
        slot.setMix (c.mix);
        slot.gate = slot.gateTarget = 1.0;
        auto io = kit::dual (kit::dc (16, 1.0f));
        slot.send (unit, io.left.data(), io.right.data(), 16, 100);
        for (float v : io.left)
            ASSERT_NEAR (v, c.expected, 1e-6) << c.mix;
        EXPECT_TRUE (kit::samplesEqual (io.left, io.right));
    }
}

TEST (Slot, SendRingsOutThenSleeps)
{
    auto slot = preparedSlot();
    ConstantUnit ring { 0.01f };  // a tail we control
    slot.setMix (0.5);
    slot.open();
    const int tail = 100;
    auto piece = [&] {
        auto io = kit::dual (kit::dc (16, 0.0f));
        slot.send (ring, io.left.data(), io.right.data(), 16, tail);
        return io.left[15];
    };
    for (int i = 0; i < 20; ++i)
        piece();
    slot.close();
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR (piece(), 0.01f, 1e-7);  // the tail keeps adding after the gate closed
    EXPECT_EQ (slot.gate, 0.0);
    EXPECT_FALSE (slot.asleep);

    ring.value = 1e-6f;  // below 3e-6: silent
    for (int i = 0; i < 6; ++i)
        piece();  // 96 silent samples: not yet more than the tail
    EXPECT_FALSE (slot.asleep);
    EXPECT_EQ (slot.silentSamples, 96);

    ring.value = 1e-5f;  // one louder piece restarts the count
    piece();
    EXPECT_EQ (slot.silentSamples, 0);
    ring.value = 0.0f;
    for (int i = 0; i < 6; ++i)
        piece();
    EXPECT_FALSE (slot.asleep);
    piece();  // 112 > 100
    EXPECT_TRUE (slot.asleep);
    const int calls = ring.calls;
    piece();
    EXPECT_EQ (ring.calls, calls);  // a sleeping send skips its unit

    slot.open();  // reopening wakes it
    piece();
    EXPECT_EQ (ring.calls, calls + 1);
    EXPECT_FALSE (slot.asleep);
}

TEST (Slot, SendGatesWhatGoesIn)
{
    auto slot = preparedSlot();
    GainUnit unit { 1.0f };
    slot.setMix (1.0);
    slot.open();
    auto io = kit::dual (kit::dc (16, 1.0f));
    slot.send (unit, io.left.data(), io.right.data(), 16, 0);
    // mix 1: dry gain 1 - g, wet gain 1, wet = input * g: the output stays 1 while the gate opens.
    for (float v : io.left)
        ASSERT_NEAR (v, 1.0f, 1e-6);
    unit.gain = 0.0f;
    auto quiet = kit::dual (kit::dc (16, 1.0f));
    slot.send (unit, quiet.left.data(), quiet.right.data(), 16, 0);
    EXPECT_NEAR (quiet.left[0], 1.0f - 17.0f / 144.0f, 1e-6);  // the dry part fades with the gate
}
