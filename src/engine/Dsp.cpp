/*
 * Sizes and clears the ring behind a delay line and turns a tone setting into filter coefficients,
 * work too heavy to repeat for each sample.
 */
#include "engine/Dsp.h"

#include <algorithm>

namespace nib
{

void DelayLine::prepare (double seconds, double sampleRate)
{
    // The size becomes a power of two so that positions wrap with a mask: 0.01 s at 48 kHz wants
    // 488 frames and gets 512.
    const double wanted = std::trunc (std::max (0.0, seconds * sampleRate)) + 8.0;
    uint64_t frames = 64;
    while (static_cast<double> (frames) < wanted && frames < (uint64_t { 1 } << 31))
        frames <<= 1;
    if (buffer.size() == static_cast<size_t> (frames))
    {
        clear();  // prepared again at the same size: keep the storage
        return;
    }
    buffer.assign (static_cast<size_t> (frames), 0.0f);
    mask = static_cast<uint32_t> (frames - 1);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    // Every write goes to the next write index, so only the first writeIndex samples can be non-zero.
    const auto touched = static_cast<size_t> (std::min<uint64_t> (writeIndex, buffer.size()));
    std::fill (buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t> (touched), 0.0f);
    writeIndex = 0;
}

void ToneFilter::setTone (double tone) noexcept
{
    if (tone == lastTone)
        return;
    lastTone = tone;

    mode = std::abs (tone) < 0.01 ? 0 : (tone < 0.0 ? -1 : 1);

    // The factor is 350 / 18000, so tone -1 ends at 350 Hz; tone 1 ends at 25 * 120 = 3000 Hz.
    const double f = mode == -1 ? 18000.0 * std::pow (0.019444444444444445, std::min (1.0, -tone))
                                : 25.0 * std::pow (120.0, std::min (1.0, std::max (tone, 0.0)));
    // Staying below Nyquist keeps the tangent finite and positive.
    const double fc = f < 1.0 ? 1.0 : std::min (f, 0.49 * sampleRate);
    const double g = std::tan (kPi * fc / sampleRate);
    constexpr double k = 1.4142271248762552;
    left.setCoefficients (g, k);
    right.setCoefficients (g, k);
}

} // namespace nib
