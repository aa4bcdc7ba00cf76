#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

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

// The monitor a window is on: the one it lies most on, else (on none) the one nearest to its centre;
// -1 where there are none.
int monitorOf (const std::vector<juce::Rectangle<int>>& monitors, juce::Rectangle<int> window);

// What a panel keeps clear of other windows along one edge of the whole screen: `width` rows or
// columns in from that edge, over the columns or rows `start` to `end` (both included) along it.
struct Strut
{
    enum Edge { left, right, top, bottom };
    Edge edge;
    int width, start, end;
};

// What the window manager keeps clear of windows on the desktop shown, in the screen's pixels.
struct Reserved
{
    juce::Rectangle<int> screen;                         // the whole screen, whose edges the struts count from
    std::vector<Strut> struts;                           // the panels' on that desktop
    std::optional<juce::Rectangle<int>> announced;       // one area for all monitors together
    std::vector<juce::Rectangle<int>> published;         // the manager's own area of each monitor, in any order
};

// Each monitor's own work area, in the order of `monitors`: the area the window manager publishes for
// it, where it publishes one for every monitor; otherwise the monitor less the rectangle each panel
// reserves where that overlaps it, unless it would leave the monitor nothing (by the struts'
// arithmetic a panel on an inner edge reserves all of the monitor beside it). The announced area is
// one rectangle for all monitors, which either takes a panel beside one monitor off all of them or
// leaves it out; so it bounds a monitor alone, and of several only the primary one, on an edge where
// it takes more off than any panel reserves there (a bar of the manager's own, with no panel window).
std::vector<juce::Rectangle<int>> monitorWorkAreas (const std::vector<juce::Rectangle<int>>& monitors, int primary,
                                                    const Reserved& reserved);

} // namespace nib::ui
