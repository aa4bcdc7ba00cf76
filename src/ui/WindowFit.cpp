#include "ui/WindowFit.h"

#include "ui/Content.h"

#include <cmath>

namespace nib::ui
{

juce::Point<int> editorSizeAt (float scale)
{
    return { (int) std::nearbyint ((double) Content::kWidth * scale), (int) std::nearbyint ((double) Content::kHeight * scale) };
}

bool fitsIn (juce::Rectangle<int> area, juce::BorderSize<int> around, float scale)
{
    const auto size = editorSizeAt (scale);
    return size.x + around.getLeftAndRight() <= area.getWidth() && size.y + around.getTopAndBottom() <= area.getHeight();
}

float fittedScale (float wanted, juce::Rectangle<int> area, juce::BorderSize<int> around)
{
    if (fitsIn (area, around, wanted))
        return wanted;
    float smallest = wanted;
    for (auto it = std::rbegin (kSizeSteps); it != std::rend (kSizeSteps); ++it)
    {
        const float step = (float) *it / 100.0f;
        if (step >= wanted)
            continue;
        if (fitsIn (area, around, step))
            return step;
        smallest = step;
    }
    return smallest;
}

juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    const auto limit = [] (int pos, int size, int start, int length)
    { return size >= length ? start : juce::jlimit (start, start + length - size, pos); };
    return window.withPosition (limit (window.getX(), window.getWidth(), area.getX(), area.getWidth()),
                                limit (window.getY(), window.getHeight(), area.getY(), area.getHeight()));
}

} // namespace nib::ui
