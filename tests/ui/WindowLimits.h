#pragma once

// Kept apart from the rest of the test kit: its reader needs the X11 headers, whose macros collide
// with the project's names.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <ostream>
#include <vector>

namespace juce
{
// Places and sizes in test messages as the windows' readers give them.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
inline void PrintTo (const Point<int>& p, std::ostream* os) { *os << p.toString(); }
} // namespace juce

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

// The window with the window manager's frame around it (the top-level window holding it), as the X
// server has it, in physical pixels; empty while it is not shown.
juce::Rectangle<int> framedWindowArea (juce::Component& window);

// Every place the X server reports for a desktop window's frame (the window with the window manager's
// frame around it), in physical pixels, from the moment this is made on: where it stood then, and
// each new place after it, in order. It watches on a connection of its own, so it misses no place
// the frame passes through on its way, however briefly.
class FrameTrail
{
public:
    explicit FrameTrail (juce::Component& window);
    ~FrameTrail();

    std::vector<juce::Point<int>> places();

private:
    void* display = nullptr;
    unsigned long frame = 0;
    std::vector<juce::Point<int>> trail;

    JUCE_DECLARE_NON_COPYABLE (FrameTrail)
};

// True once a window manager has taken the window into a frame of its own (reparented it).
bool framedByWindowManager (juce::Component& window);

// Asks for a desktop window to get another size, as another program does (xdotool windowsize), and
// waits (up to 10 s) for the answer that every program watching the window sees: the window resized
// (by the window manager, or by the server where none runs), or a window manager's notice that it
// keeps the window as it is (refused). The window learns of it as of any other resize, except that
// the app's own X connection has then just waited for an answer of the server, as JUCE does when it
// polls the mouse: whatever the server had sent the app before lies read in the app's Xlib queue.
enum class SizeAnswer { resized, refused, none };
inline void PrintTo (SizeAnswer a, std::ostream* os)
{
    *os << (a == SizeAnswer::resized ? "resized" : a == SizeAnswer::refused ? "refused" : "no answer");
}
SizeAnswer requestWindowSize (juce::Component& window, int width, int height);

// A window manager of the test's own, of the smallest kind, on a thread and a connection of its own:
// it maps the first window that asks and carries out each place and size asked for it, reading a
// place as the window's own corner (as the size hints the editor writes ask). What it does besides:
class SmallWindowManager
{
public:
    enum class Way
    {
        movesUnframed,     // frames no window, and moves it to `to` a second after mapping it (as a user could)
        framesLate,        // frames it a second after mapping it, with a title of `title` rows above it
        dropsAfterResize,  // frames it at once, and reads the places asked for with its first resize as the
                           // frame's corner, so that it ends lower by its title (as twm does when it reads the
                           // size hints JUCE writes)
    };
    SmallWindowManager (Way way, int title, juce::Point<int> to = {});
    ~SmallWindowManager();

private:
    struct Run;
    std::unique_ptr<Run> run;

    JUCE_DECLARE_NON_COPYABLE (SmallWindowManager)
};

// True when a window manager has taken over the placing of the display's windows.
bool windowManagerRunning();

// A panel along the top or the bottom edge of a monitor (empty: the whole screen), as a desktop's task
// bar: a dock window (_NET_WM_WINDOW_TYPE_DOCK) across the monitor's width that asks the window
// manager to keep `thickness` rows clear of other windows there (_NET_WM_STRUT_PARTIAL, counted from
// the whole screen's edge as panels do), on the current desktop. It stays for as long as the test
// process runs.
enum class Edge { top, bottom };
void showPanel (Edge edge, int thickness, juce::Rectangle<int> monitor = {});

// Announces `area` as the work area of every desktop (the root window's _NET_WORKAREA) in place of
// what the window manager announced, as a manager does that leaves out a panel it cannot say in one
// rectangle for all monitors.
void announceWorkArea (juce::Rectangle<int> area);

// Asks for a desktop window's own corner to move to `x`, `y`, as another program does (xdotool
// windowmove); the window manager carries it out in its own time.
void requestWindowMove (juce::Component& window, int x, int y);

// Asks the window manager to show another desktop (0 the first), as a pager does; `currentDesktop`
// is the one it says it shows (-1: it says none).
void switchToDesktop (int desktop);
int currentDesktop();

// The work area the window manager announces for its first desktop (the first four numbers of the
// root window's _NET_WORKAREA), in physical pixels; empty while it announces none.
juce::Rectangle<int> firstDesktopWorkArea();

} // namespace uitest
