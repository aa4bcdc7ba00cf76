#pragma once

// Kept apart from the rest of the test kit: its reader needs the X11 headers, whose macros collide
// with the project's names.

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{

// The size limits a desktop window gives the window manager (X11: its WM_NORMAL_HINTS, read back
// from the server), in physical pixels.
struct WindowSizeLimits
{
    bool hasMin = false, hasMax = false;
    int minW = 0, minH = 0, maxW = 0, maxH = 0;

    bool fixedAt (int w, int h) const { return hasMin && hasMax && minW == w && maxW == w && minH == h && maxH == h; }
};
WindowSizeLimits windowSizeLimits (juce::Component& window);

} // namespace uitest
