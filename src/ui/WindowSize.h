#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// Tells the window manager that a desktop window has exactly its present size (X11: size hints with
// minimum = maximum = the window's size), so that it offers no resizing that would cut off a fixed
// layout. JUCE rewrites a window's hints whenever it moves or sizes it, so call this again after
// every such change. Does nothing for a component without a window of its own, or off X11.
void holdWindowSize (juce::Component& window);

} // namespace nib::ui
