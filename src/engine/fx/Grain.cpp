/*
 * Records each input frame into a ring, then has the granulator read from a point behind the write
 * head. Call set after prepare, since the grain length is stored in samples.
 */
#include "engine/fx/Grain.h"

#include <algorithm>
#include <cmath>

namespace nib
{

void Grain::prepare (double fs)
{
    sampleRate = fs;
    ring.prepare (std::trunc (2.2 * fs));
    granulator.prepare (fs);
    reset();
}

void Grain::reset() noexcept
{
    ring.clear();
    granulator.rest();
}

void Grain::set (double sizeMs, int32_t grains, double semitones, double jitterAmount, double spreadAmount) noexcept
{
    size = sizeMs * 0.001 * sampleRate;
    density = grains;
    pitch = std::exp2 (semitones / 12.0);
    jitter = jitterAmount;
    spread = spreadAmount;
}

// At 48 kHz, size 2400, jitter 0.5 and pitch 2, the lag is 1200 + 2400 + 576 + 12 = 4188 samples.
void Grain::process (float* left, float* right, int numSamples) noexcept
{
    // New grains start far enough behind the write head for their jitter and for a faster read.
    const double lag = jitter * size + std::max (pitch - 1.0, 0.0) * size
                     + std::min (0.012 * granulator.sampleRate, size / 3.0) + 12.0;
    for (int i = 0; i < numSamples; ++i)
    {
        // Taken before the write, so the lag counts from this frame's own position.
        const auto w = static_cast<double> (ring.written);
        ring.write (left[i], right[i]);
        granulator.process (ring, w - lag, pitch, size, jitter, spread, left[i], right[i], density);
    }
}

} // namespace nib
