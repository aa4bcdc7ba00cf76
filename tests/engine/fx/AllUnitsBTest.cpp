// Every unit of this family over many blocks at its defaults and at random settings (extremes included):
// the output stays finite and never denormal, even with flush-to-zero off, and after the input falls silent
// the unit falls silent too within its tail.

#include <gtest/gtest.h>

#include "engine/fx/Dust.h"
#include "engine/fx/FreqShift.h"
#include "engine/fx/Grain.h"
#include "engine/fx/PitchShift.h"
#include "engine/fx/Prism.h"
#include "engine/fx/Resonator.h"
#include "engine/fx/Swirl.h"
#include "engine/fx/Synth.h"
#include "kit/Signals.h"
#include "model/Catalogue.h"
#include "model/Formats.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace
{

// Lets denormals through for the calling thread while alive, so a unit that produces one shows it.
struct ScopedDenormalsAllowed
{
#if defined(__SSE__) || defined(_M_X64)
    unsigned previous = _mm_getcsr();
    ScopedDenormalsAllowed() { _mm_setcsr (previous & ~0x8040u); }  // clear flush-to-zero and denormals-are-zero
    ~ScopedDenormalsAllowed() { _mm_setcsr (previous); }
#endif
};

// A unit behind a uniform face: the six normalised values of its FX cell, mapped through the catalogue
// as the effect rack maps them.
struct Unit
{
    virtual ~Unit() = default;
    virtual void prepare (double fs) = 0;
    virtual void set (const double* P, double v5) = 0;  // P: the five mapped values; v5: the Mix value
    virtual void process (float* l, float* r, int n) = 0;
    virtual void start (double /*cellSamples*/) {}
    virtual void quiet (double* /*values*/) {}  // settings under which a silent input may fall silent
};

struct PrismUnit : Unit
{
    nib::Prism u;
    double fs = 48000.0;
    void prepare (double rate) override { fs = rate; u.prepare (rate); }
    void set (const double* P, double) override
    {
        u.set (0.5 * fs * nib::divisionBeats ((int) P[0]) / fs, P[1], P[2], P[3], P[4]);
    }
    void start (double) override { u.drawOffsets(); }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
};

struct ResonatorUnit : Unit
{
    nib::Resonator u;
    void prepare (double fs) override { u.prepare (fs); }
    void set (const double* P, double) override { u.set ((int) P[0], (int) P[2], P[1], P[3], P[4]); }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
};

struct PitchUnit : Unit
{
    nib::PitchShift u;
    void prepare (double fs) override { u.prepare (fs); }
    void set (const double* P, double) override { u.set (P[0], P[1], P[2], P[3]); }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
};

struct SwirlUnit : Unit
{
    nib::Swirl u;
    int mode;
    explicit SwirlUnit (int m) : mode (m) {}
    void prepare (double fs) override { u.prepare (fs); }
    void set (const double* P, double) override
    {
        u.mode = mode;
        u.lfoStep = P[0] / u.sampleRate;
        u.spread = 0.5 * (mode == 2 ? P[2] : P[3]);
        u.setModulation (P[1], mode == 2 ? 0.0 : std::clamp (P[2], -1.0, 1.0));
    }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
};

struct ShiftUnit : Unit
{
    nib::FreqShift u;
    void prepare (double fs) override { u.prepare (fs); }
    void set (const double* P, double) override { u.set (P[0], P[1], P[2]); }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
};

struct GrainUnit : Unit
{
    nib::Grain u;
    void prepare (double fs) override { u.prepare (fs); }
    void set (const double* P, double) override { u.set (P[0], (int) P[1], P[2], P[3], P[4]); }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
};

struct DustUnit : Unit
{
    nib::Dust u;
    void prepare (double fs) override { u.prepare (fs); }
    void set (const double* P, double) override { u.set (P[0], P[1], P[2], P[3]); }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
    void quiet (double* v) override { v[0] = v[1] = 0.0; }  // no crackle, no hiss
};

struct SynthUnit : Unit
{
    nib::Synth u;
    void prepare (double fs) override { u.prepare (fs); }
    void set (const double* P, double v5) override
    {
        u.note = (int) P[0];
        u.morph = std::clamp (P[1], 0.0, 1.0);
        u.drop = P[2];
        u.decay = P[3];
        u.level = v5;
        u.setTone (P[4]);
    }
    void start (double cellSamples) override { u.restart (cellSamples); }
    void process (float* l, float* r, int n) override { u.process (l, r, n); }
};

struct Case
{
    std::string name;
    int fxType;  // row of the FX catalogue
    std::function<std::unique_ptr<Unit>()> make;
    double tailSeconds;  // silent input gives silence within this time, at any setting
    // A unit that may ring on (feedback held just below unity) need not fall silent within the tail, only
    // fall at least this fast [dB per second].
    double ringsOnDbPerSecond = 0.0;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> cases()
{
    return {
        // Loop gain at most 0.95 over the longest loop, 2.9 s x 1.013.
        { "Prism", 16, [] { return std::make_unique<PrismUnit>(); }, 6.0, 20.0 * std::log10 (0.95) / (2.9 * 1.013) },
        { "Resonator", 10, [] { return std::make_unique<ResonatorUnit>(); }, 12.0 },
        { "PitchShift", 9, [] { return std::make_unique<PitchUnit>(); }, 20.0 },
        { "Phaser", 6, [] { return std::make_unique<SwirlUnit> (0); }, 1.0 },
        { "Flanger", 7, [] { return std::make_unique<SwirlUnit> (1); }, 1.0 },
        { "Chorus", 8, [] { return std::make_unique<SwirlUnit> (2); }, 1.0 },
        { "FreqShift", 5, [] { return std::make_unique<ShiftUnit>(); }, 1.0 },
        { "Grain", 15, [] { return std::make_unique<GrainUnit>(); }, 3.0 },
        { "Dust", 12, [] { return std::make_unique<DustUnit>(); }, 0.5 },
        { "Synth", 13, [] { return std::make_unique<SynthUnit>(); }, 12.0 },
    };
}

struct Random
{
    uint32_t s = 0x2545F491u;
    uint32_t next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; }
    double uniform() { return next() * (1.0 / 4294967296.0); }
    int piece() { return 1 + (int) (next() % 16u); }
    // A normalised value, a quarter of the time at an end of its range.
    double value()
    {
        const uint32_t r = next() % 8u;
        return r == 0 ? 0.0 : (r == 1 ? 1.0 : uniform());
    }
};

void apply (Unit& unit, int fxType, const double* v)
{
    const auto& info = nib::cellInfo (4, fxType);
    double P[5];
    for (int k = 0; k < 5; ++k)
        P[k] = nib::mapValue (info.param[(size_t) k].fmt, v[k]);
    unit.set (P, v[5]);
}

::testing::AssertionResult clean (const float* x, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (! std::isfinite (x[i]))
            return ::testing::AssertionFailure() << "not finite: " << x[i];
        if (std::fpclassify (x[i]) == FP_SUBNORMAL)
            return ::testing::AssertionFailure() << "denormal: " << x[i];
    }
    return ::testing::AssertionSuccess();
}

// Runs `seconds` of input through the unit in random pieces, writing new settings every 16 samples as the
// machines do. Stops at the first unclean piece.
::testing::AssertionResult run (Unit& unit, int fxType, const double* v, double fs, double seconds, Random& rnd,
                                bool silent, float* lastPeak = nullptr, std::vector<float>* record = nullptr)
{
    const int total = (int) (seconds * fs);
    float l[16], r[16];
    float peak = 0.0f;
    const int lastStretch = total - (int) (0.05 * fs);
    int sinceSet = 0;
    // On silent input a unit that has stayed below the silence threshold for a second (longer than any
    // grain reaches back) stays silent: the rest of the tail need not be run.
    const bool mayStopEarly = silent && record == nullptr;
    int quietFrom = 0;
    for (int pos = 0; pos < total;)
    {
        const int n = std::min (rnd.piece(), total - pos);
        for (int i = 0; i < n; ++i)
        {
            l[i] = silent ? 0.0f : (float) (2.0 * rnd.uniform() - 1.0);
            r[i] = silent ? 0.0f : (float) (2.0 * rnd.uniform() - 1.0);
        }
        if ((sinceSet += n) >= 16)
        {
            apply (unit, fxType, v);
            sinceSet = 0;
        }
        unit.process (l, r, n);
        auto ok = clean (l, n);
        if (ok)
            ok = clean (r, n);
        if (! ok)
            return ok << " at sample " << pos;
        if (pos >= lastStretch)
            for (int i = 0; i < n; ++i)
                peak = std::max ({ peak, std::abs (l[i]), std::abs (r[i]) });
        if (record != nullptr)
            record->insert (record->end(), l, l + n);
        for (int i = 0; i < n; ++i)
            if (std::abs (l[i]) >= 3e-6f || std::abs (r[i]) >= 3e-6f)
                quietFrom = pos + i + 1;
        pos += n;
        if (mayStopEarly && pos - quietFrom > (int) fs)
            break;
    }
    if (lastPeak != nullptr)
        *lastPeak = peak;
    return ::testing::AssertionSuccess();
}

void ringsOut (const Case& c, Unit& unit, const double* v, double fs, Random& rnd)
{
    float peak = 1.0f;
    if (c.ringsOnDbPerSecond == 0.0)
    {
        ASSERT_TRUE (run (unit, c.fxType, v, fs, c.tailSeconds, rnd, true, &peak)) << "tail";
        EXPECT_LT (peak, 3e-6f) << "still sounding after " << c.tailSeconds << " s";
        return;
    }
    std::vector<float> tail;
    ASSERT_TRUE (run (unit, c.fxType, v, fs, c.tailSeconds, rnd, true, &peak, &tail)) << "tail";
    const auto x = std::span<const float> (tail);
    const auto window = (size_t) (0.5 * fs);
    const double early = kit::rmsDb (x.subspan ((size_t) fs, window));
    const double late = kit::rmsDb (x.subspan (x.size() - window));
    if (kit::peak (x.subspan (x.size() - window)) >= 3e-6)
    {
        EXPECT_LE (late, early + c.ringsOnDbPerSecond * (c.tailSeconds - 1.5)) << "not dying away";
    }
    EXPECT_LT (kit::peak (x.subspan ((size_t) fs)), 2.0);
}

class AllUnitsB : public ::testing::TestWithParam<Case>
{
};

TEST_P (AllUnitsB, DefaultsAndRandomSettingsStayCleanAndEndInSilence)
{
    const Case& c = GetParam();
    ScopedDenormalsAllowed denormals;
    Random rnd;
    for (double fs : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        auto unit = c.make();
        unit->prepare (fs);

        const auto& info = nib::cellInfo (4, c.fxType);
        double v[6];
        for (int k = 0; k < 6; ++k)
            v[k] = info.param[(size_t) k].def;
        unit->start (0.25 * fs);
        apply (*unit, c.fxType, v);
        ASSERT_TRUE (run (*unit, c.fxType, v, fs, 0.5, rnd, false)) << "defaults";

        for (int trial = 0; trial < 8; ++trial)
        {
            for (double& x : v)
                x = rnd.value();
            unit->start (fs * (0.01 + rnd.uniform()));
            ASSERT_TRUE (run (*unit, c.fxType, v, fs, 0.15, rnd, false)) << "trial " << trial;
        }

        // The last random setting rings out on silence.
        unit->quiet (v);
        ringsOut (c, *unit, v, fs, rnd);
    }
}

// Every value at its end: the longest, most fed-back, most tilted setting still ends.
TEST_P (AllUnitsB, ExtremesRingOutWithinTheTail)
{
    const Case& c = GetParam();
    ScopedDenormalsAllowed denormals;
    Random rnd;
    const double fs = 48000.0;
    for (double end : { 1.0, 0.0 })
    {
        SCOPED_TRACE (end);
        auto unit = c.make();
        unit->prepare (fs);
        double v[6] = { end, end, end, end, end, 1.0 };
        unit->start (2.0 * fs);
        apply (*unit, c.fxType, v);
        ASSERT_TRUE (run (*unit, c.fxType, v, fs, 0.5, rnd, false));
        unit->quiet (v);
        ringsOut (c, *unit, v, fs, rnd);
    }
}

INSTANTIATE_TEST_SUITE_P (Units, AllUnitsB, ::testing::ValuesIn (cases()),
                          [] (const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
