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

    juce::String text() const
    {
        return juce::String ("min ") + (hasMin ? "" : "(unset) ") + juce::String (minW) + " x " + juce::String (minH) + ", max "
             + (hasMax ? "" : "(unset) ") + juce::String (maxW) + " x " + juce::String (maxH);
    }
};
WindowSizeLimits windowSizeLimits (juce::Component& window);

// Where a desktop window's own area (inside any frame of the window manager's) stands on the screen
// and how large it is, as the X server has it, in physical pixels; empty while it is not shown.
juce::Rectangle<int> windowArea (juce::Component& window);

// Asks for a desktop window to get another size, as another program does (xdotool windowsize): the
// window manager decides, and the window learns the outcome as it learns any other.
void requestWindowSize (juce::Component& window, int width, int height);

// True when a window manager has taken over the placing of the display's windows.
bool windowManagerRunning();

} // namespace uitest
