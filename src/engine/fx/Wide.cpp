#include "engine/fx/Wide.h"

#include <algorithm>

namespace nib
{

void Wide::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    line.prepare (0.03, sampleRate);
    width.coef = Smoother::coefFor (0.004, sampleRate);
    delay.coef = Smoother::coefFor (0.02, sampleRate);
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
        line.write (right[i]);

        double r = right[i];
        if (d > 0.01)
            r = cubicTap (line, line.writeIndex, std::clamp (d + 2.0, 2.0, maxDistance));

        const double l = left[i];
        const double mid = (r + l) * 0.5;
        const double side = (l - r) * 0.5 * w;
        left[i] = static_cast<float> (mid + side);
        right[i] = static_cast<float> (mid - side);
    }
}

} // namespace nib
