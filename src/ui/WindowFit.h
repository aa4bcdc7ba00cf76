#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nib::ui
{

// The SIZE menu's steps, in percent.
inline constexpr int kSizeSteps[] { 75, 85, 100, 115, 130, 150 };

// The editor's size at a scale: the layout's, to the nearest whole pixel (halves to even).
juce::Point<int> editorSizeAt (float scale);

// Whether a window around the editor at `scale` fits `area`; `around` is what the window adds to the
// editor on each side (its title bar and borders, and the window manager's frame).
bool fitsIn (juce::Rectangle<int> area, juce::BorderSize<int> around, float scale);

// The scale a window shows when `wanted` is stored: `wanted` where it fits, else the largest SIZE step
// below it that fits, else the smallest of the two (the window is then larger than the area).
float fittedScale (float wanted, juce::Rectangle<int> area, juce::BorderSize<int> around);

// `window` moved as little as it takes to lie inside `area`; one larger than the area keeps its top
// left corner (and so its title bar) at the area's.
juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> area);

} // namespace nib::ui
