#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// Tells the window manager that a desktop window has a fixed size and where it stands (X11: size
// hints with minimum = maximum = `width` x `height` in the window's own pixels, and static gravity,
// so that a place the window asks for is its own corner's, not its frame's).
//
// JUCE replaces these hints whenever it places the window itself (a move or resize it makes, its
// first picture), and it asks for the window's own corner as the place; a window manager that frames
// windows reads that as the frame's corner and puts the window lower by the frame's title. So after
// JUCE has placed the window this writes the hints again and asks once more for the place JUCE
// meant, now read as the window's own. While the hints are still this call's, it does nothing (the
// window manager moved the window itself). Does nothing for a component without a window of its
// own, or off X11.
void holdWindowSize (juce::Component& window, int width, int height);

} // namespace nib::ui
