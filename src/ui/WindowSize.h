#pragma once

#include "ui/WindowFit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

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

// Whether the hints are still those holdWindowSize wrote for this size: JUCE replaces them with each
// move or resize the app makes itself, a window manager's leaves them. Asks the X server.
bool holdsWindowSize (juce::Component& window, int width, int height);

// The same where JUCE is known to have just replaced the hints: writes them without reading them
// back first, so it waits for no answer from the X server (for use while painting).
void restoreWindowSize (juce::Component& window, int width, int height);

// While one lives, the X server hears no other program: a window manager reads the window's size
// hints only once ours have replaced those JUCE writes with each move or resize the app makes, so it
// never places the window by JUCE's (which name no gravity, and so put a framed window lower by its
// title). Holds nest; the outermost lets go. Waits for no answer from the server.
class ScopedServerHold
{
public:
    ScopedServerHold();
    ~ScopedServerHold();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedServerHold)
};

// What the window manager's frame adds around a desktop window on each side, in JUCE's logical
// pixels: none without a window manager; empty while a window manager runs but has not framed the
// window (yet). Asks the X server, so not for every paint.
std::optional<juce::BorderSize<int>> windowManagerFrame (juce::Component& window);

// What the window manager keeps clear of windows on the desktop shown (X11, on the root window:
// _NET_WORKAREA and _GTK_WORKAREAS_D<n> for _NET_CURRENT_DESKTOP, and the struts of the windows it
// manages there), in physical pixels. None where no window manager runs. Asks the X server, a few
// times for each window it manages, so only where the window is fitted or placed.
std::optional<Reserved> reservedByWindowManager();

// Whether JUCE's place for a desktop window is where the X server has it. Where it is not (a window
// manager that moves the window without the notice a client is owed, as icewm does when a monitor
// goes), hands JUCE that notice, which it takes with the next events it reads (see
// dispatchWaitingWindowEvents), and returns true. Asks the X server.
bool tellWhereWindowIs (juce::Component& window);

// Hears when the monitors change (RandR's notices: an output turned off or on, a mode changed, a
// monitor added) and when the window manager announces another work area; JUCE keeps its displays as
// it found them and hears neither. Listens on an X connection of its own, from which it only reads
// what has come: it never waits for the X server, also while the server is held.
class DesktopWatch
{
public:
    DesktopWatch();
    ~DesktopWatch();

    struct Heard
    {
        bool monitors = false, workArea = false;
    };
    // What has come since the last call.
    Heard heard();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (DesktopWatch)
};

// JUCE reads its X connection only when the connection's socket turns readable, but any Xlib call
// that waits for an answer (JUCE's own mouse polling and its minimised check on every move, a
// repaint's completion check, ours) reads the events that came before the answer off the socket into
// Xlib's queue, where they wait for the next event to arrive. Without a window manager or a moving
// mouse none may come: a resize or an exposure another program caused goes unseen. This hands what
// is waiting to JUCE's handler; it asks the server nothing.
void dispatchWaitingWindowEvents();

} // namespace nib::ui
