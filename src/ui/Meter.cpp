/*
 * Draws a caption above two vertical bars, left channel first, each with a level fill and a
 * held-peak line placed by barPosition().
 */
#include "ui/Meter.h"

#include "ui/Draw.h"
#include "ui/Look.h"

#include <cmath>

namespace nib::ui
{

Meter::Meter() = default;
Meter::~Meter() = default;

float Meter::barPosition (float x) noexcept
{
    // Written as a negated test so that NaN also returns 0, along with zero and negative levels.
    if (! (x > 0.0f))
        return 0.0f;
    // The scale spans 51 dB, so full scale (1.0, 0 dB) sits at 48 / 51, about 0.94 of the height.
    return juce::jlimit (0.0f, 1.0f, (std::max (20.0f * std::log10 (x), -60.0f) + 48.0f) / 51.0f);
}

void Meter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float capH = std::min (h, 13.0f);
    drawCaption (g, caption, { 0.0f, 0.0f, w, capH }, col::label, 9.0f, juce::Justification::centred, 0.1f);

    const float bw = (std::max (w - 2.0f, 0.0f) - 3.0f) / 2.0f;
    const float bh = std::max (h - capH - 4.0f, 0.0f);
    const float y0 = capH + 2.0f, yb = y0 + bh;

    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = ch == 0 ? 1.0f : 4.0f + bw;
        g.setColour (col::panelDeep);
        g.fillRoundedRectangle (x, y0, bw, bh, 2.0f);

        if (const float n = barPosition (level[ch]); n > 0.0f)
        {
            // The gradient spans the whole well, not the filled part, so a given height keeps its
            // colour whatever the level.
            juce::ColourGradient gradient (col::good, 0.0f, yb, col::warn, 0.0f, y0, false);
            gradient.addColour (0.78, col::macro);
            g.setGradientFill (gradient);
            g.fillRoundedRectangle (x, yb - n * bh, bw, n * bh, 2.0f);
        }

        if (const float n = barPosition (peak[ch]); n > 0.0f)
        {
            g.setColour (peak[ch] >= 1.0f ? col::warn : col::text.withAlpha ((juce::uint8) 0xcc));
            g.fillRect (x, yb - n * bh, bw, 1.5f);
        }
    }
}

} // namespace nib::ui
