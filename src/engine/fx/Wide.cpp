/*
 * Delays the right channel through a line, then rescales the difference of the two channels around
 * their mean. prepare has to run first, since process leaves the buffers as they are while the
 * line is unprepared. The snap flag, set by prepare and reset, makes the next setTargets jump, so
 * no glide starts from old values.
 */
#include "engine/fx/Wide.h"

#include <algorithm>
#include <cmath>

namespace nib
{

void Wide::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    line.prepare (0.03, sampleRate);
    width.coef = Smoother::coefFor (0.004, sampleRate);
    delay.coef = Smoother::coefFor (0.02, sampleRate);
    onsetSamples = 0.003 * sampleRate;
    snap = true;
}

void Wide::reset() noexcept
{
    line.clear();
    snap = true;
}

void Wide::setTargets (double newWidth, double delaySamples) noexcept
{
    width.target = newWidth;
    delay.target = delaySamples;
    if (snap)
    {
        width.jumpTo (newWidth);
        delay.jumpTo (delaySamples);
        snap = false;
    }
}

void Wide::process (float* left, float* right, int numSamples) noexcept
{
    if (! line.prepared()) [[unlikely]]
        return;

    const double maxDistance = static_cast<double> (line.frames()) - 4.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double w = width.step();
        const double d = delay.step();
        // Written even while the delay is near zero, so the history is there once the delay opens
        // up.
        line.write (right[i]);

        double r = right[i];
        if (d > 0.01)
        {
            const double distance = std::clamp (d + 2.0, 2.0, maxDistance);
            r = cubicTap (line, line.writeIndex, distance);
            // A cleared line reads silence until the delay comes round: the delayed channel then comes in
            // over 3 ms, as a slot's gate opens, instead of stepping up from zero.
            const double heard = static_cast<double> (line.writeIndex) - std::floor (distance) - 2.0;
            // With writeIndex 556 and distance 482 heard is 72, half of a 144-sample onset, so the
            // gain is 0.5.
            if (heard < onsetSamples) [[unlikely]]
                r *= heard > 0.0 ? heard / onsetSamples : 0.0;
        }

        const double l = left[i];
        // For l 1, r 0 and w 2 the mid is 0.5 and the side 1, which gives 1.5 and -0.5.
        const double mid = (r + l) * 0.5;
        const double side = (l - r) * 0.5 * w;
        left[i] = static_cast<float> (mid + side);
        right[i] = static_cast<float> (mid - side);
    }
}

} // namespace nib
