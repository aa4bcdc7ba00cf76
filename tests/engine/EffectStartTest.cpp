#include <gtest/gtest.h>

#include "engine/FxRack.h"
#include "engine/fx/FreqShift.h"
#include "kit/ClickScan.h"
#include "kit/Clicks.h"
#include "kit/Signals.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <array>
#include <memory>

// How effect cells come and go over smooth material (sines, a sweep, a bass line), where a step of 0.01
// stands out: what the slot's 3 ms linear gate leaves at a cell's start and end, and nothing more.

namespace
{

constexpr double kFs = 48000.0;
constexpr int kStart = 24000;  // the cell's first sample, a piece boundary
constexpr int kLength = 6000;  // one step at 120 BPM, 1/16

// Normalised values of an FX cell from real ones (Mix is a fraction already).
std::array<double, 6> cellValues (int type, std::array<double, 6> real)
{
    const auto& info = nib::cellInfo (4, type);
    std::array<double, 6> v {};
    for (int k = 0; k < 5; ++k)
        v[(size_t) k] = nib::realToValue (info.param[(size_t) k].fmt, real[(size_t) k]);
    v[5] = real[5];
    return v;
}

// The material through a rack that plays one cell of `type` from kStart for kLength samples, in pieces
// of 16 with the settings written before each, as the machine does; `gateScale` lengthens the slots'
// gates.
kit::Stereo playCell (kit::Material material, int type, std::array<double, 6> real, double gateScale = 1.0)
{
    auto rack = std::make_unique<nib::FxRack>();
    rack->prepare (kFs);
    for (auto& slot : rack->slots)
        slot.gateStep /= gateScale;
    const auto values = cellValues (type, real);
    auto io = kit::scanMaterial (material, kFs, 2 * kStart);
    for (int pos = 0; pos < io.size(); pos += 16)
    {
        if (pos == kStart)
            rack->trigger (type, kLength);
        if (pos == kStart + kLength)
            rack->trigger (nib::fx::kNone, kLength);
        if (pos >= kStart && pos < kStart + kLength)
            rack->set (values.data(), 0.5 * kFs, (pos - kStart) / (double) kLength);
        rack->process (io.left.data() + pos, io.right.data() + pos, 16);
    }
    return io;
}

// The click measure around `at`, the larger of both sides.
kit::Spike clickNear (const kit::Stereo& io, int at)
{
    kit::Spike w;
    for (const auto* side : { &io.left, &io.right })
        if (const auto s = kit::worst (kit::smoothClickProfile (*side), at - 512, at + 1024); s.measure > w.measure)
            w = s;
    return w;
}

} // namespace

// A Shift cell on a closed slot starts from a cleared shifter. Its all-pass network holds the signal for
// a long time near the ends of the band; cleared and fed a signal mid-swing it rang as after a step from 0,
// longer than the 3 ms fade hides (a departure of 0.008 to 0.016 on held tones and the sweep). It now
// takes its input up over the same 3 ms, so what is left is the fade's own corner: the largest departure
// falls where the gate reaches 1 (144 samples in), and with gates four times as long it is gone. A planted
// step of 0.01 reads well above the limit.
TEST (EffectStart, ShiftCellStartsWithoutRinging)
{
    struct Case
    {
        kit::Material material;
        std::array<double, 6> shift;  // Shift Hz, Feedback, Spread, -, -, Mix
    };
    for (const Case c : { Case { kit::Material::sweep, { -400.0, 0.6, 1.0, 0.0, 0.0, 1.0 } },
                          Case { kit::Material::tones, { -400.0, 0.6, 1.0, 0.0, 0.0, 1.0 } },
                          Case { kit::Material::tones, { 180.0, 0.4, 0.5, 0.0, 0.0, 0.8 } },
                          Case { kit::Material::bass, { 250.0, 0.5, 0.5, 0.0, 0.0, 0.8 } } })
    {
        SCOPED_TRACE (testing::Message() << kit::materialName (c.material) << ", shift " << c.shift[0]);
        const auto corner = clickNear (playCell (c.material, nib::fx::kShift, c.shift), kStart);
        if (corner.measure > 3.0)
        {
            EXPECT_NEAR (corner.at, kStart + 144, 2);
        }
        auto slow = playCell (c.material, nib::fx::kShift, c.shift, 4.0);
        EXPECT_LT (clickNear (slow, kStart).measure, 2.5);

        for (auto* side : { &slow.left, &slow.right })
            for (int i = kStart + 200; i < (int) side->size(); ++i)
                (*side)[(size_t) i] += 0.01f;
        EXPECT_GT (clickNear (slow, kStart + 200).measure, 5.0);
    }
}

// A Shift cell whose Feedback is modulated by a ramp that starts again with every new cell (a cell held
// over a looping pattern, triggered again on the same open slot) sees its feedback jump back at once.
// The fed-back signal stepped with it (0.040 on held tones at the loop); the heard feedback now glides
// with the shift's 5 ms.
TEST (EffectStart, ShiftFeedbackJumpGlides)
{
    for (const auto material : { kit::Material::tones, kit::Material::bass })
    {
        SCOPED_TRACE (kit::materialName (material));
        nib::FreqShift unit;
        unit.prepare (kFs);
        auto io = kit::scanMaterial (material, kFs, 2 * kStart);
        for (int pos = 0; pos < io.size(); pos += 16)
        {
            unit.set (4.0, pos < kStart ? 0.65 : 0.35, 1.0);
            unit.process (io.left.data() + pos, io.right.data() + pos, 16);
        }
        EXPECT_LT (clickNear (io, kStart).measure, 3.0);

        for (auto* side : { &io.left, &io.right })
            for (int i = kStart + 200; i < (int) side->size(); ++i)
                (*side)[(size_t) i] += 0.01f;
        EXPECT_GT (clickNear (io, kStart + 200).measure, 5.0);
    }
}
