/*
 * Runs stereo noise and impulses through Wide at 48 kHz and compares the output with sums worked
 * out by hand. Most cases render through one helper; the last drives the unit directly, because it
 * reads the glide values between calls.
 */
#include "engine/fx/Wide.h"

#include "engine/fx/FxProbe.h"

#include <gtest/gtest.h>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

kit::Stereo widened (double width, double haasMs, const kit::Stereo& input)
{
    // The delay target is in samples, so 10 ms becomes 480.
    return fxprobe::render<Wide> (kFs, input, [&] (Wide& w) { w.setTargets (width, haasMs * 0.001 * kFs); });
}

kit::Stereo pair()
{
    // Differing seeds keep left and right unequal, giving the width something to scale.
    return { kit::noise (4800, 1, 0.7f), kit::noise (4800, 2, 0.7f) };
}

} // namespace

TEST (Wide, UnitWidthWithoutHaasLeavesBothChannels)
{
    const auto in = pair();
    EXPECT_TRUE (kit::samplesEqual (in, widened (1.0, 0.0, in), 1e-7f));
}

TEST (Wide, ZeroWidthGivesIdenticalChannels)
{
    const auto out = widened (0.0, 0.0, pair());
    EXPECT_TRUE (kit::samplesEqual (out.left, out.right));
    // Delaying the right output after narrowing would make the channels differ here.
    const auto haas = widened (0.0, 7.0, pair());
    EXPECT_TRUE (kit::samplesEqual (haas.left, haas.right));
}

TEST (Wide, DoubleWidthDoublesTheSide)
{
    const auto in = pair();
    const auto out = widened (2.0, 0.0, in);
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        const float mid = (in.left[i] + in.right[i]) * 0.5f;
        // Not halved, since width 2 cancels the 0.5: inputs 0.6 and 0.2 give 0.8 and 0.0.
        const float side = (in.left[i] - in.right[i]);
        ASSERT_NEAR (out.left[i], mid + side, 1e-6f);
        ASSERT_NEAR (out.right[i], mid - side, 1e-6f);
    }
}

TEST (Wide, HaasDelaysTheRightChannel)
{
    // 10 ms at 48 kHz: the line reads 480 + 1 samples back. The impulses come after the first 3 ms of the
    // line's history, which fade in.
    const kit::Stereo in (kit::impulse (2000, 400, 0.8f), kit::impulse (2000, 400, 0.6f));
    const auto out = widened (1.0, 10.0, in);
    EXPECT_EQ (kit::onset (out.right, 1e-6f), 400 + 481);
    EXPECT_NEAR (out.right[881], 0.6f, 1e-6f);
    EXPECT_NEAR (out.left[400], 0.8f, 1e-6f);
}

TEST (Wide, WidthGlidesAndResetClearsTheLine)
{
    Wide w;
    w.prepare (kFs);
    w.setTargets (0.0, 100.0);
    EXPECT_EQ (w.width.value, 0.0);
    EXPECT_EQ (w.delay.value, 100.0);
    // Unlike the first write, this one only moves the target until samples are processed.
    w.setTargets (2.0, 0.0);
    EXPECT_EQ (w.width.value, 0.0);
    kit::Stereo io = pair();
    kit::processInPieces (w, io);
    EXPECT_NEAR (w.width.value, 2.0, 1e-3);

    w.reset();
    w.setTargets (1.0, 200.0);
    // Shorter than the 200-sample delay, so noise left in the line would still be heard.
    kit::Stereo silence (150);
    kit::processInPieces (w, silence);
    EXPECT_EQ (kit::peak (silence.right), 0.0);
}
