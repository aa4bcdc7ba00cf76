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
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString ("; ") << " }"; }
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

// Moves the window's frame (the top-level window holding it) so that its top left corner is at `x`,
// `y`, as a window manager moves the frames it keeps; the window itself hears of no move, as it stays
// where it is in its frame (a window manager owes it a notice of its place, which icewm does not send
// when a monitor goes).
void moveFrameUntold (juce::Component& window, int x, int y);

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
        framesAtOnce,      // frames it as it maps it, with a title of `title` rows above it
        answersLate,       // frames no window, carries out what the window asks once it has been mapped a
                           // moment (0.3 s) later, and meanwhile sends it a notice of where it stands, as
                           // one on its way from an earlier request would come
        dropsAfterResize,  // frames it at once, and reads the places asked for with its first resize as the
                           // frame's corner, so that it ends lower by its title (as twm does when it reads the
                           // size hints JUCE writes)
    };
    SmallWindowManager (Way way, int title, juce::Point<int> to = {});
    ~SmallWindowManager();

    // How often the window has asked for a place or a size since the manager mapped it.
    int requestsSinceMapped() const;

private:
    struct Run;
    std::unique_ptr<Run> run;

    JUCE_DECLARE_NON_COPYABLE (SmallWindowManager)
};

// Every hold the app takes of the X server (a grab on JUCE's connection, to its release) while this
// lives, with what the app asked the server while it held it: the properties it read, by name, and how
// many other answers it waited for. JUCE calls Xlib through a table of its own, whose entries this
// swaps for counting ones, as a preload spy would (message thread only).
class ServerHoldSpy
{
public:
    ServerHoldSpy();
    ~ServerHoldSpy();

    struct Hold
    {
        juce::StringArray propertiesRead;
        int otherAnswers = 0;   // geometries, trees, coordinates, syncs, attributes, the pointer
        int picturesDrawn = 0;  // images put into a window
    };
    std::vector<Hold> holds() const;

    // What the app asked the server while it held it beyond the change itself, hold by hold: anything
    // but JUCE asking whether the window is minimised (its WM_STATE), which it does as it moves and
    // sizes the window and the components in it. Empty where nothing.
    juce::StringArray askedBeyondTheChange() const;

    JUCE_DECLARE_NON_COPYABLE (ServerHoldSpy)
};

// True when a window manager has taken over the placing of the display's windows.
bool windowManagerRunning();

// A panel along an edge of a monitor (empty: the whole screen), as a desktop's task bar or dock: a
// dock window (_NET_WM_WINDOW_TYPE_DOCK) along the monitor's edge that asks the window manager to keep
// `thickness` rows or columns clear of other windows there, counted from the whole screen's edge as
// panels do. As a panel asks it: on every desktop (_NET_WM_DESKTOP all ones, as tint2 and xfce4-panel
// ask) with the strut that names its span along the edge (_NET_WM_STRUT_PARTIAL) and the old one
// beside it; on the desktop shown only; or on every desktop with only the old strut (_NET_WM_STRUT),
// which names no span and so keeps the whole edge of the screen. It stays for as long as the test
// process runs. Returns the panel's window.
enum class Edge { top, bottom, left };
enum class PanelKind { sticky, oneDesktop, oldStrut };
unsigned long showPanel (Edge edge, int thickness, juce::Rectangle<int> monitor = {}, PanelKind kind = PanelKind::sticky);

// Places a panel again along an edge of `monitor` and says its strut again, counted from the screen
// as it is now, as a panel does when the monitors change.
void placePanel (unsigned long panel, Edge edge, int thickness, juce::Rectangle<int> monitor);

// `count` ordinary windows of another program, which a window manager keeps among its clients (as the
// windows of a busy desktop); they stay for as long as the test process runs.
void showOtherWindows (int count);

// Announces `area` as the work area of every desktop (the root window's _NET_WORKAREA) in place of
// what the window manager announced, as a manager does that leaves out a panel it cannot say in one
// rectangle for all monitors.
void announceWorkArea (juce::Rectangle<int> area);

// Publishes each monitor's own work area for the first desktop, as window managers that work those
// out themselves do (_GTK_WORKAREAS_D0 on the root window).
void publishWorkAreas (const std::vector<juce::Rectangle<int>>& areas);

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
