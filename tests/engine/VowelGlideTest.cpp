// The Vowel mode heard on smooth material: a new vowel, formant shift or resonance glides in without a
// click, while a held vowel is exactly its three designed formant bands; and loud material, which the
// bands' resonance and level would lift far above full scale, comes out below it without a crackle.

#include "engine/Filter.h"
#include "factory/FactoryBank.h"
#include "kit/Clicks.h"
#include "kit/EngineHarness.h"
#include "kit/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace nib;

namespace
{

constexpr double kFs = 48000.0;

// A sustained A major chord of band-limited saws, one second: the material on which a click is plainest.
const kit::Stereo& chord()
{
    static const kit::Stereo c = kit::dual (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, kFs, 48000, 0.4f));
    return c;
}

// What a signal carries above 10 kHz (two 12 dB/octave high-passes): a click is a burst of exactly
// this, while the vowels themselves put little up there.
class HighBand
{
public:
    explicit HighBand (const kit::Buffer& x) : sum (x.size() + 1, 0.0)
    {
        Svf first, second;
        first.design (10000.0, 0.7071, kFs);
        second.design (10000.0, 0.7071, kFs);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double y = second.tick (first.tick (x[i]).high).high;
            sum[i + 1] = sum[i] + y * y;
        }
    }

    // Level of the loudest 64-sample stretch starting in [from, to - 64] [dB].
    double loudestDb (int from, int to) const
    {
        double loudest = 0.0;
        for (int i = from; i + 64 <= to; ++i)
            loudest = std::max (loudest, sum[(size_t) i + 64] - sum[(size_t) i]);
        return 10.0 * std::log10 (loudest / 64.0 + 1e-30);
    }

private:
    std::vector<double> sum;  // running energy
};

struct VowelSettings
{
    double position, resonance, shift;
};

// The chord through a Vowel stage set every 16 samples, as the machines do at their control ticks;
// the settings change from `a` to `b` at sample `at` (a multiple of 16).
kit::Stereo vowelRender (const VowelSettings& a, const VowelSettings& b, int at)
{
    FilterStage stage;
    stage.prepare (kFs);
    stage.setMode (MultiFilter::kVowel);
    kit::Stereo io = chord();
    const int n = io.size();
    for (int pos = 0; pos < n; pos += 16)
    {
        const auto& s = pos < at ? a : b;
        stage.set (s.position, s.position, s.resonance, s.shift);
        stage.process (io.left.data() + pos, io.right.data() + pos, std::min (16, n - pos));
    }
    return io;
}

// A held vowel worked out by hand from the formant table: the three bands between rows trunc(p) and
// the next, geometric in frequency, with their Q and the level in dB interpolated linearly.
kit::Buffer designedVowel (const kit::Buffer& input, double position, double r, double shift)
{
    const double rows[5][3] = { { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 }, { 570, 840, 2410 },
                                { 300, 870, 2240 } };
    const double gainDb[5] = { 11, 9, 1, 10, 1 };
    const int i = std::min ((int) position, 3);
    const double t = position - i;
    const double q1 = 3.0 + 15.0 * r;
    const double q[3] = { q1, 1.4 * q1, 1.8 * q1 };
    const double weight[3] = { 1.0, 0.63, 0.32 };
    const double level = 1.6 * std::pow (10.0, (gainDb[i] + (gainDb[i + 1] - gainDb[i]) * t + 5.0 * r) / 20.0);
    Svf band[3];
    for (int j = 0; j < 3; ++j)
    {
        const double f = rows[i][j] * std::pow (rows[i + 1][j] / rows[i][j], t) * std::exp2 (shift);
        band[j].setCoefficients (std::tan (3.141592653589793 * f / kFs), 1.0 / q[j]);
    }
    kit::Buffer out (input.size());
    for (size_t n = 0; n < input.size(); ++n)
    {
        double y = 0.0;
        for (int j = 0; j < 3; ++j)
            y += weight[j] * band[j].k * band[j].tick (input[n]).band;
        out[n] = (float) (level * y);
    }
    return out;
}

// Loud sung "ah": the harmonics of 146 Hz weighted by resonances at the three formants of A (as a voice
// shapes them), in syllables of 180 ms with 20 ms smooth edges, 70 ms apart, peaking at -0.2 dBFS;
// `gain` scales it down. Its energy sits where the vowel bands lift it most.
kit::Stereo sungVowel (int n, float gain = 1.0f)
{
    const double formants[3] = { 730.0, 1090.0, 2440.0 };
    kit::Buffer voice ((size_t) n, 0.0f);
    for (int h = 1; h * 146.0 < 0.45 * kFs; ++h)
    {
        const double f = h * 146.0;
        double a = 0.0;
        for (const double formant : formants)
            a += 1.0 / (1.0 + std::pow ((f - formant) / 90.0, 2.0));
        const auto partial = kit::sine (f, kFs, n, (float) ((a + 0.02) / h));
        for (size_t i = 0; i < voice.size(); ++i)
            voice[i] += partial[i];
    }
    const int syllable = (int) (0.25 * kFs), on = (int) (0.18 * kFs), edge = (int) (0.02 * kFs);
    for (int i = 0; i < n; ++i)
    {
        const int k = i % syllable;
        const double e = k >= on ? 0.0 : std::min ({ 1.0, k / (double) edge, (on - k) / (double) edge });
        voice[(size_t) i] = (float) (voice[(size_t) i] * e * e * (3.0 - 2.0 * e));
    }
    const double top = kit::peak (voice);
    for (auto& x : voice)
        x = (float) (x * 0.977 * gain / top);
    return kit::dual (voice);
}

} // namespace


TEST (VowelGlide, ChangesOnASustainedChordAddNoClick)
{
    // Whatever changes, the stretch after it carries no more high burst than the chord carries under
    // either setting held.
    struct Case
    {
        VowelSettings from, to;
    };
    const Case cases[] = {
        { { 0, 0.55, 0 }, { 4, 0.55, 0 } },      // across the whole vowel line
        { { 3, 0.75, 0 }, { 4, 0.75, 0 } },
        { { 4, 0.7, 0 }, { 1, 0.7, 0 } },
        { { 1.7, 0.8, 0 }, { 3.8, 0.8, 0 } },    // between rows
        { { 1, 0.6, 0 }, { 3, 0.6, 0.5 } },      // vowel and formant shift together
        { { 2, 0.85, 0.6 }, { 2, 0.85, -0.4 } }, // the shift alone, an octave down
        { { 2, 0.3, 0 }, { 2, 1.0, 0 } },        // the resonance alone
        { { 2, 0.9, -2 }, { 2, 0.9, 2 } },       // the shift across its whole range
    };
    const int at = 24000;
    for (const auto& c : cases)
    {
        const double held = std::max (HighBand (vowelRender (c.from, c.from, at).left).loudestDb (at - 4800, at + 4800),
                                      HighBand (vowelRender (c.to, c.to, at).left).loudestDb (at - 4800, at + 4800));
        const double change = HighBand (vowelRender (c.from, c.to, at).left).loudestDb (at - 64, at + 1024);
        EXPECT_LE (change, held) << "vowel " << c.from.position << " > " << c.to.position << ", resonance "
                                 << c.from.resonance << " > " << c.to.resonance << ", shift " << c.from.shift
                                 << " > " << c.to.shift;
    }
}

TEST (VowelGlide, NewVowelSweepsTheFormantsWithoutAKink)
{
    // A new vowel moves the formants by up to two octaves; swept in a millisecond or two, the narrow bands
    // cannot follow and the output bends sharply (a tick on a held chord, whose top is 5.5 kHz). The
    // chords and vowels differ left and right, as a Vowel cell's Spread sets them.
    struct Case
    {
        double fromLeft, fromRight, toLeft, toRight, resonance;
    };
    const Case cases[] = {
        { 3.38, 3.58, 1.9, 2.1, 0.55 },  // O to I
        { 1.0, 1.2, 3.0, 3.2, 0.75 },    // E to O
        { 4.0, 4.0, 0.0, 0.0, 0.85 },    // U to A
    };
    const int n = 48000, at = 24000;
    const kit::Stereo dry (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, kFs, n, 0.4f, 5500.0), kit::sawChord ({ 164.81, 207.65, 246.94, 329.63 }, kFs, n, 0.4f, 5500.0));
    for (const auto& c : cases)
    {
        FilterStage stage;
        stage.prepare (kFs);
        stage.setMode (MultiFilter::kVowel);
        kit::Stereo io = dry;
        for (int pos = 0; pos < n; pos += 16)
        {
            stage.set (pos < at ? c.fromLeft : c.toLeft, pos < at ? c.fromRight : c.toRight, c.resonance, 0.0);
            stage.process (io.left.data() + pos, io.right.data() + pos, 16);
        }
        for (const auto* side : { &io.left, &io.right })
        {
            const auto click = kit::worst (kit::clickProfile (*side), at - 2048, at + 4096);
            EXPECT_LT (click.measure, 3.0) << "vowel " << c.fromLeft << " > " << c.toLeft << (side == &io.left ? " left" : " right")
                                           << ", sample " << click.at;
        }
    }
}

TEST (VowelGlide, HeldVowelIsTheThreeDesignedBands)
{
    // Position 2.5 lies halfway between rows 2 and 3, so each formant is the geometric mean of the two,
    // shifted by 0.3 octave.
    const double position = 2.5, r = 0.6, shift = 0.3;
    const auto expected = designedVowel (chord().left, position, r, shift);

    // Past the 3 ms fade in from the dry signal.
    const VowelSettings held { position, r, shift };
    EXPECT_TRUE (kit::samplesEqual (std::span<const float> (expected).subspan (144),
                                    std::span<const float> (vowelRender (held, held, 0).left).subspan (144), 1e-6f));

    // Reached from another vowel, resonance and shift, the glide ends on the same bands: once the
    // change has died away the output is the held vowel's.
    const auto reached = vowelRender ({ 0.0, 0.9, -0.5 }, held, 4800);
    EXPECT_TRUE (kit::samplesEqual (std::span<const float> (expected).subspan (12000),
                                    std::span<const float> (reached.left).subspan (12000), 1e-6f));
}

TEST (VowelGlide, VowelPresetsNeitherClickNorRingOnAChord)
{
    // Two factory patterns that change vowel at their steps, the second feeding a drive lane whose
    // oversampling filters rang after each click. Two bars at 120 BPM, a new cell every 12000 samples.
    struct Case
    {
        const char* preset;
        int pattern;  // SLICE and PAINT pattern index
    };
    const Case cases[] = { { "Vowel Choir", 1 }, { "Talking Steps", 0 } };
    const auto input = kit::dual (kit::sawChord ({ 110.0, 138.59, 164.81, 220.0 }, kFs, 4 * 48000, 0.4f));
    for (const auto& c : cases)
    {
        const Bank* bank = nullptr;
        for (const auto& p : getFactoryPresets())
            if (p.name == c.preset)
                bank = &p.bank;
        ASSERT_NE (bank, nullptr) << c.preset;

        kit::EngineHarness h (kFs, 512, *bank);
        h.params.slicePattern = h.params.paintPattern = c.pattern;
        const auto out = h.run (input, kit::EngineHarness::blocks (input.size(), 512)).out;
        // Every cell start changes the vowel. The stretch after it may carry a little more high band than
        // the material around it, as the new vowel's formants take over; a click stands far out.
        const HighBand high (out.left);
        for (int at = 12000; at + 5000 <= out.size(); at += 12000)
        {
            const double around = std::max (high.loudestDb (at - 5000, at - 64), high.loudestDb (at + 1024, at + 5000));
            EXPECT_LE (high.loudestDb (at - 64, at + 1024), around + 3.0) << c.preset << " at sample " << at;
        }
    }
}

TEST (VowelGlide, LoudVoiceStaysBelowFullScaleAndQuietVoiceIsUntouched)
{
    // Every vowel at moderate and full resonance. The sung "ah" at full scale would come out up to four
    // times louder on the vowels it matches; it stays below full scale, and its high band, which the
    // bands take away, does not come back above the dry voice's. At -24 dB it is the designed vowel.
    const int n = 48000;
    const auto loud = sungVowel (n), quiet = sungVowel (n, 0.063f);
    const double dryHigh = HighBand (loud.left).loudestDb (144, n);
    int lifted = 0;
    for (const double position : { 0.0, 1.0, 2.0, 3.0, 4.0 })
        for (const double r : { 0.55, 1.0 })
        {
            FilterStage stage;
            stage.prepare (kFs);
            kit::Stereo io[2] = { loud, quiet };
            for (auto& x : io)
            {
                stage.reset();
                stage.setMode (MultiFilter::kVowel);
                for (int pos = 0; pos < n; pos += 16)
                {
                    stage.set (position, position, r, 0.0);
                    stage.process (x.left.data() + pos, x.right.data() + pos, 16);
                }
            }
            lifted += kit::peak (std::span<const float> (designedVowel (loud.left, position, r, 0.0)).subspan (144)) > 1.5 ? 1 : 0;
            EXPECT_LT (kit::peak (io[0].left), 0.999) << "vowel " << position << ", resonance " << r;
            EXPECT_LT (kit::peak (io[0].right), 0.999) << "vowel " << position << ", resonance " << r;
            EXPECT_LT (HighBand (io[0].left).loudestDb (144, n), dryHigh - 6.0) << "vowel " << position << ", resonance " << r;

            const auto held = designedVowel (quiet.left, position, r, 0.0);
            EXPECT_TRUE (kit::samplesEqual (std::span<const float> (held).subspan (144),
                                            std::span<const float> (io[1].left).subspan (144), 1e-6f))
                << "vowel " << position << ", resonance " << r;
        }
    EXPECT_GE (lifted, 4);  // A and O at both resonances would pass full scale without the ceiling
}

TEST (VowelGlide, VowelChoirOnALoudVoiceNeverReachesFullScale)
{
    // The preset's vowel cells, chorus and reverb on the loud voice, safety limiter on: nothing reaches
    // full scale, where the limiter would flatten it into a crackle, and the high band stays below the
    // dry voice's.
    const nib::Bank* bank = nullptr;
    for (const auto& p : getFactoryPresets())
        if (p.name == "Vowel Choir")
            bank = &p.bank;
    ASSERT_NE (bank, nullptr);
    const auto input = sungVowel (4 * 48000);
    kit::EngineHarness h (kFs, 512, *bank);
    const auto out = h.run (input, kit::EngineHarness::blocks (input.size(), 512)).out;
    const double dryHigh = HighBand (input.left).loudestDb (0, input.size());
    for (const auto* side : { &out.left, &out.right })
    {
        EXPECT_EQ (std::count_if (side->begin(), side->end(), [] (float x) { return std::abs (x) >= 0.999f; }), 0);
        EXPECT_LT (HighBand (*side).loudestDb (0, side->size()), dryHigh - 6.0);
    }
}

TEST (VowelGlide, VowelChangesOnHeldSinesAddNoKink)
{
    // Held sines, 220 Hz left and 330 Hz right, have no edges of their own to hide a kink. A Vowel stage
    // at resonance 0.6 steps through the vowels of "Vowel Choir" pattern 3 (A I E O U I A O) at one per
    // 1/16 at 120 BPM, so changes pass over the vowels between (U to I crosses O, A to I crosses E): the
    // bands go straight to the new vowel instead of turning at each one on the way, and set off without
    // a corner. At -20 dBFS the output stays below the ceiling; at -6 dBFS the louder vowels lift it
    // over, and the level turns down within a few milliseconds of the change, bending the output a
    // little more (the old envelope, caught at each crest, read over 250). A step of 0.01 planted in the
    // same output reads far over either limit.
    const int step = 6000, n = 24 * step;
    const int vowels[8] = { 0, 2, 1, 3, 4, 2, 0, 3 };
    struct Case
    {
        float amplitude;
        double spread, shift, limit;
    };
    const Case cases[] = {
        { 0.1f, 0.0, 0.0, 3.0 },
        { 0.1f, 0.3, 0.3, 3.0 },
        { 0.5f, 0.0, 0.0, 15.0 },
        { 0.5f, 0.3, 0.3, 15.0 },
    };
    for (const auto& c : cases)
    {
        FilterStage stage;
        stage.prepare (kFs);
        stage.setMode (MultiFilter::kVowel);
        kit::Stereo io (kit::sine (220.0, kFs, n, c.amplitude), kit::sine (330.0, kFs, n, c.amplitude));
        for (int pos = 0; pos < n; pos += 16)
        {
            const double v = vowels[(pos / step) % 8];
            stage.set (std::clamp (v - 0.5 * c.spread, 0.0, 4.0), std::clamp (v + 0.5 * c.spread, 0.0, 4.0), 0.6, c.shift);
            stage.process (io.left.data() + pos, io.right.data() + pos, 16);
        }
        for (const auto* side : { &io.left, &io.right })
        {
            SCOPED_TRACE (::testing::Message() << "amplitude " << c.amplitude << ", spread " << c.spread
                                               << (side == &io.left ? ", left" : ", right"));
            const auto click = kit::worst (kit::clickProfile (*side), 2 * step, n);
            EXPECT_LT (click.measure, c.limit) << "sample " << click.at;

            auto planted = *side;
            for (int i = 13 * step + 300; i < n; ++i)
                planted[(size_t) i] += 0.01f;
            EXPECT_GT (kit::worst (kit::clickProfile (planted), 2 * step, n).measure, 2.0 * c.limit);
        }
    }
}

TEST (VowelGlide, HighResonanceFormantsPassAHeldSineSoftly)
{
    // A narrow formant band that a new vowel or shift carries across a held sine rings at its own moving
    // frequency, and the faster it crosses the louder the ping; at the vowel presets' highest resonances
    // the bands are narrowest (Q up to 28). Each case moves a formant across the sine on one side and
    // onto or off it on the other (sines at -6 dBFS). Where A's loud third formant, shifted down, leaves
    // the sine, it sweeps over it first and lifts the output past the -3 dBFS ceiling for a moment: the
    // level turns down without bending the wave. On this measure a step of 0.01 reads about 10; every
    // ping stays far below a step of 0.01 planted in the same output.
    struct Case
    {
        VowelSettings from, to;
        double leftHz, rightHz;
    };
    const Case cases[] = {
        { { 2, 0.85, -0.5 }, { 2, 0.85, 1.0 }, 2000.0, 1700.0 },  // I shifted up 1.5 octaves: F2 and F3 pass
        { { 2, 0.85, 1.0 }, { 2, 0.85, -0.5 }, 2000.0, 1620.0 },  // and back down, onto F2 on the right
        { { 2, 0.85, 0.0 }, { 0, 0.85, 0.0 }, 730.0, 1090.0 },    // I to A: F1 and F2 arrive on the sines
        { { 4, 0.75, 0.2 }, { 1, 0.75, 0.2 }, 600.0, 2100.0 },    // U to E: F1 and F2 pass
        { { 0, 0.85, -0.5 }, { 0.88, 0.85, 1.0 }, 1950.0, 2000.0 },  // A low to near E high: F3 passes
    };
    const int n = 48000, at = 24000;
    for (const auto& c : cases)
    {
        FilterStage stage;
        stage.prepare (kFs);
        stage.setMode (MultiFilter::kVowel);
        kit::Stereo io (kit::sine (c.leftHz, kFs, n, 0.5f), kit::sine (c.rightHz, kFs, n, 0.5f));
        for (int pos = 0; pos < n; pos += 16)
        {
            const auto& s = pos < at ? c.from : c.to;
            stage.set (s.position, s.position, s.resonance, s.shift);
            stage.process (io.left.data() + pos, io.right.data() + pos, 16);
        }
        for (const auto* side : { &io.left, &io.right })
        {
            SCOPED_TRACE (::testing::Message() << "vowel " << c.from.position << " > " << c.to.position << ", shift "
                                               << c.from.shift << " > " << c.to.shift << (side == &io.left ? ", left" : ", right"));
            const auto ping = kit::worst (kit::smoothClickProfile (*side), at - 2048, at + 8192);
            auto planted = *side;
            for (int i = at + 12000; i < n; ++i)
                planted[(size_t) i] += 0.01f;
            const auto step = kit::worst (kit::smoothClickProfile (planted), at + 11000, n);
            EXPECT_GT (step.measure, 5.0);
            EXPECT_LT (ping.measure, 0.3 * step.measure) << "sample " << ping.at << ", departure " << ping.size;
        }
    }
}
