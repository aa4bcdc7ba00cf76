#pragma once

// Stereo tempo delay: two lines (the right one longer by the spread), a bipolar tone and a DC blocker
// in each feedback path, cross feed up to ping-pong, and a soft limit on what enters the lines.
// A send unit: process replaces the buffers with the echoes only.

#include "engine/Dsp.h"

namespace nib
{

struct Echo
{
    struct DcBlocker
    {
        double x1 = 0.0, y1 = 0.0;
        double pole = 0.0;
    };

    DelayLine lineA, lineB;          // left and right output lines, 3.05 s
    ToneFilter tone;                 // left section for A, right for B
    // The repeats' filter before a change of the tone's mode (off, low-pass, high-pass), with its own
    // states: the repeats glide from it to the new one over 20 ms instead of switching in one sample.
    ToneFilter toneBefore;
    double toneFadePosition = 1.0;   // 0..1; 1 when no mode change runs
    double toneFadeStep = 1.0 / 960.0;
    DcBlocker dcA, dcB;              // 20 Hz in each feedback path
    Smoother feedback;               // 0..1.02, 20 ms
    Smoother cross;                  // 0..1, 20 ms
    double sampleRate = 48000.0;
    double previousDelay = 0.0;      // [samples], faded out during a time change
    double delay = 0.0;              // [samples]
    double fadePosition = 1.0;       // 0..1; 1 when no time change runs
    double fadeStep = 1.0 / 1440.0;  // a time change fades over 30 ms
    double spreadFactor = 1.0;       // the right delay is this much longer
    bool firstSet = true;

    // Allocates the lines; call while audio is stopped.
    void prepare (double newSampleRate);
    void reset() noexcept;
    // time [s], feedback 0..1, tone -1..1, cross 0..1, spread 0..1.
    void set (double time, double newFeedback, double newTone, double newCross, double spread) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;
};

} // namespace nib
