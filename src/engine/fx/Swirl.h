#pragma once

// Modulated-delay family in one unit: an eight-stage phaser (mode 0), a flanger (mode 1) and a three-voice
// chorus (any other mode). The right channel's LFO runs `spread` cycles apart from the left's.

#include "engine/Dsp.h"

#include <cstdint>

namespace nib
{

struct Swirl
{
    struct Channel
    {
        DelayLine line;     // 60 ms
        double ap[8] {};    // phaser all-pass states
        double apOut = 0.0; // phaser's last output
    };

    Channel left, right;
    Smoother depth;      // 0..1, 20 ms once prepared
    Smoother feedback;   // -1..1, 20 ms once prepared
    double sampleRate = 48000.0;
    double lfoStep = 0.0;   // LFO Hz / sample rate
    double lfoPhase = 0.0;  // cycles
    double spread = 0.0;    // right LFO offset [cycles]
    int32_t mode = 0;       // 0 phaser, 1 flanger, other chorus
    bool snap = true;

    void prepare (double fs);
    void reset() noexcept;
    // Reset for a unit about to be heard again: what enters the cleared lines fades in over 3 ms, so the
    // first delayed copy of the input does not arrive as a step a few ms later.
    void wake() noexcept;

    // Writes the depth and feedback targets; the first write after prepare or reset jumps to them.
    void setModulation (double depthTarget, double feedbackTarget) noexcept;

    // Starts the LFO again at phase 0 while the unit is heard. The course it was on fades into the new
    // one with the depth's 20 ms, so the delays and the phaser's corner never jump.
    void restartLfo() noexcept;

    // A cell or block starts the unit: from cleared lines when it was `cleared` (wake, LFO at phase 0),
    // else it is heard and its LFO restarts gliding.
    void start (bool cleared) noexcept;

    void process (float* l, float* r, int numSamples) noexcept;

private:
    // After a restart the LFO also runs on from where it was (`restartPhase`), and the unit hears the old
    // course fading into the new one. Two one-poles in a row: the fade sets off without a sudden change
    // of speed, which a delay would hear as a jump in pitch.
    double restartPhase = 0.0;
    Smoother restartFade, restartFadeOut;

    FadeIn lineFill;  // share of the input written into the lines; rises over 3 ms after a wake

    // One step of the restart fade: the weight of the old course.
    double stepRestart() noexcept
    {
        restartPhase = wrapPhase (restartPhase + lfoStep);
        restartFadeOut.target = restartFade.step();
        return restartFadeOut.step();
    }

    // The phaser's and flanger's LFO values of both sides, moved toward the old course by the fade.
    void fadeFromRestart (double* sines) noexcept;

    template <int Mode>
    void run (float* l, float* r, int numSamples) noexcept;
};

} // namespace nib
