// JUCE's own X11 connection and function table: hints written through them reach the server in
// order with JUCE's own (a second connection could be overtaken by JUCE's next write).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/WindowSize.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace nib::ui
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The three values come from one lookup and belong together. Callers test `peer` alone: an
    // empty result has it null along with the display and the handle.
    struct NativeWindow
    {
        ::Display* display = nullptr;
        ::Window handle = 0;
        juce::ComponentPeer* peer = nullptr;
    };

    // A child component reports the peer of the window it sits in, so the peer's own component is
    // compared: without that, a child's size could be written as the whole window's. The X system
    // is looked up without being created, so asking about a window never starts a connection.
    NativeWindow nativeWindowOf (juce::Component& window)
    {
        auto* peer = window.getPeer();
        auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || &peer->getComponent() != &window || xws == nullptr || xws->getDisplay() == nullptr)
            return {};
        return { xws->getDisplay(), (::Window) peer->getNativeHandle(), peer };
    }

    // True where the server holds a fixed size of exactly `width` by `height`, in physical pixels,
    // with our gravity: for 800 by 600, v[5] and v[7] are 800, v[6] and v[8] are 600. Flags beyond
    // ours may be set as well. A missing or short property counts as false. The caller holds the X
    // lock, and the question costs a round trip to the server.
    bool hintsSay (::Display* display, ::Window window, int width, int height)
    {
        // Flags, x, y, width, height, minimum and maximum width and height, ..., gravity (the 18th).
        juce::XWindowSystemUtilities::GetXProperty prop (display, window, XA_WM_NORMAL_HINTS, 0, 18, false, XA_WM_SIZE_HINTS);
        if (! prop.success || prop.data == nullptr || prop.numItems < 18)
            return false;
        // Xlib hands 32-bit property items over as longs, also where a long has 64 bits.
        const auto* v = reinterpret_cast<const long*> (prop.data);
        constexpr long ours = PMinSize | PMaxSize | PWinGravity;
        return (v[0] & ours) == ours && v[5] == width && v[6] == height && v[7] == width && v[8] == height
            && v[17] == StaticGravity;
    }

    // Physical pixels, as JUCE places the window and as the window manager counts them.
    juce::Rectangle<int> physical (juce::Rectangle<int> r)
    {
        return juce::Desktop::getInstance().getDisplays().logicalToPhysical (r);
    }

    // Takes the size in JUCE's logical pixels and converts it here. It limits the window to that
    // size but does not resize it: with the peer at 900 by 700 and 800 by 600 asked for, at a
    // scale of 1, the minimum and maximum become 800 by 600, while the request at the end still
    // names 900 by 700. The new size itself comes from the editor.
    void writeWindowSize (const NativeWindow& w, int width, int height, bool unlessAlreadySo)
    {
        const auto place = physical (w.peer->getBounds());
        const auto fixed = physical (w.peer->getBounds().withSize (width, height));
        auto* x11 = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Returning here skips the move request too. WindowKeeper::keepWindow ends in this check
        // for each notice it handles, and would otherwise send the window manager a new request
        // each time.
        if (unlessAlreadySo && hintsSay (w.display, w.handle, fixed.getWidth(), fixed.getHeight()))
            return;

        if (auto* hints = x11->xAllocSizeHints())
        {
            // A window manager maps a window that has not been shown yet at this place.
            hints->flags = USPosition | USSize | PMinSize | PMaxSize | PWinGravity;
            hints->x = place.getX();
            hints->y = place.getY();
            hints->width = place.getWidth();
            hints->height = place.getHeight();
            hints->min_width = hints->max_width = fixed.getWidth();
            hints->min_height = hints->max_height = fixed.getHeight();
            // With static gravity the place means the window's own corner, not its frame's. For a
            // window at y = 100 under a title of 30 pixels, north-west gravity would put the frame
            // at 100 and the window at 130; this keeps the window at 100.
            hints->win_gravity = StaticGravity;
            x11->xSetWMNormalHints (w.display, w.handle, hints);
            x11->xFree (hints);
        }
        // JUCE's request went out under its own hints; this one comes after the hints above, so the
        // window manager reads its place as the window's own corner.
        x11->xMoveResizeWindow (w.display, w.handle, place.getX(), place.getY(), (unsigned int) place.getWidth(),
                                (unsigned int) place.getHeight());
        // Xlib buffers requests; flushed now, the hints do not wait in the app for some later call
        // to send them.
        x11->xFlush (w.display);
    }
}
#endif

// The call for repeated use: it asks the server first and writes only where the hints differ.
void holdWindowSize (juce::Component& window, int width, int height)
{
#if JUCE_LINUX || JUCE_BSD
    if (const auto w = nativeWindowOf (window); w.peer != nullptr)
        writeWindowSize (w, width, height, true);
#else
    juce::ignoreUnused (window, width, height);
#endif
}

// WindowKeeper takes false, on a visible window that moved, to mean that the app moved it and
// JUCE's hints went out with the move. False is also the answer without a native window, and on
// other platforms.
bool holdsWindowSize (juce::Component& window, int width, int height)
{
#if JUCE_LINUX || JUCE_BSD
    const auto w = nativeWindowOf (window);
    if (w.peer == nullptr)
        return false;
    // Converted just as writeWindowSize does it, so that rounding at a fractional scale can not
    // make the hints it wrote look foreign.
    const auto fixed = physical (w.peer->getBounds().withSize (width, height));
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return hintsSay (w.display, w.handle, fixed.getWidth(), fixed.getHeight());
#else
    juce::ignoreUnused (window, width, height);
    return false;
#endif
}

// Writes without asking, for use right after JUCE has replaced the hints: the answer is known
// then, and the place has to be requested again under ours.
void restoreWindowSize (juce::Component& window, int width, int height)
{
#if JUCE_LINUX || JUCE_BSD
    if (const auto w = nativeWindowOf (window); w.peer != nullptr)
        writeWindowSize (w, width, height, false);
#else
    juce::ignoreUnused (window, width, height);
#endif
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // How many holds are alive. X server grabs do not nest, a single ungrab ends them, so an inner
    // hold must not release an outer one: of two, only the steps from 0 to 1 and from 1 to 0 reach
    // the server.
    int heldServer = 0;   // message thread only

    ::Display* appDisplay()
    {
        auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
        return xws != nullptr ? xws->getDisplay() : nullptr;
    }
}

// While the server is grabbed it serves this connection alone, so the window manager can not read
// hints between JUCE's write and ours. Waiting for a reply on another connection during a hold
// would hang, so a DesktopWatch, which opens one, must not be created inside it.
ScopedServerHold::ScopedServerHold()
{
    if (heldServer++ == 0)
        if (auto* display = appDisplay())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xGrabServer (display);
        }
}

ScopedServerHold::~ScopedServerHold()
{
    if (--heldServer == 0)
        if (auto* display = appDisplay())
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xUngrabServer (display);
            // Without the flush the ungrab could stay in Xlib's buffer, and the whole desktop
            // would stand still until something else sent it.
            juce::X11Symbols::getInstance()->xFlush (display);
        }
}
#else
ScopedServerHold::ScopedServerHold() = default;
ScopedServerHold::~ScopedServerHold() = default;
#endif

// An empty optional means "not known yet", and WindowKeeper::watchFrame asks again on a later
// tick. A border of zeros is a final answer: there is no frame to wait for.
std::optional<juce::BorderSize<int>> windowManagerFrame (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    const auto w = nativeWindowOf (window);
    if (w.peer == nullptr)
        return juce::BorderSize<int>();

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // The frame is the window's ancestor just below the root.
    ::Window root = 0, top = w.handle;
    // Climbs parent by parent, as a window manager may put several windows around ours: from
    // window to inner holder to frame, `top` ends at the frame, whose parent is the root.
    for (::Window at = w.handle;;)
    {
        ::Window parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (! x11->xQueryTree (w.display, at, &root, &parent, &children, &count))
            return {};
        if (children != nullptr)
            x11->xFree (children);
        if (parent == 0 || parent == root)
            break;
        top = at = parent;
    }

    if (top == w.handle)
    {
        // A window manager redirects the root window's children to itself.
        XWindowAttributes rootAttributes {};
        // The mask gathers what all clients selected on the root. With the redirect bit set a
        // window manager runs and may still frame the window, so the answer stays open; without
        // it, none will.
        if (! x11->xGetWindowAttributes (w.display, root, &rootAttributes)
            || (rootAttributes.all_event_masks & SubstructureRedirectMask) != 0)
            return {};
        return juce::BorderSize<int>();
    }

    ::Window ignored = 0;
    int fx = 0, fy = 0, wx = 0, wy = 0;
    unsigned int fw = 0, fh = 0, fb = 0, ww = 0, wh = 0, wb = 0, depth = 0;
    // The first two numbers for our window are relative to its parent, and the translation then
    // overwrites them with root coordinates, so it has to come last. The frame's are root
    // coordinates already, its parent being the root.
    if (! x11->xGetGeometry (w.display, top, &ignored, &fx, &fy, &fw, &fh, &fb, &depth)
        || ! x11->xGetGeometry (w.display, w.handle, &ignored, &wx, &wy, &ww, &wh, &wb, &depth)
        || ! x11->xTranslateCoordinates (w.display, w.handle, root, 0, 0, &wx, &wy, &ignored))
        return {};

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // X leaves the border out of a window's width and height, hence twice `fb`. At a scale of 1, a
    // borderless frame at (98, 70) of 804 by 632 around a window at (100, 100) of 800 by 600 gives
    // 30 at the top and 2 on the other sides.
    const auto frame = displays.physicalToLogical (juce::Rectangle<int> (fx, fy, (int) (fw + 2 * fb), (int) (fh + 2 * fb)));
    const auto inside = displays.physicalToLogical (juce::Rectangle<int> (wx, wy, (int) ww, (int) wh));
    return juce::BorderSize<int> (juce::jmax (0, inside.getY() - frame.getY()), juce::jmax (0, inside.getX() - frame.getX()),
                                  juce::jmax (0, frame.getBottom() - inside.getBottom()),
                                  juce::jmax (0, frame.getRight() - inside.getRight()));
#else
    juce::ignoreUnused (window);
    return juce::BorderSize<int>();
#endif
}

// Empty where no window manager answers, and WindowKeeper::workAreaAround then falls back on
// JUCE's user area. The numbers are physical pixels, unconverted.
std::optional<Reserved> reservedByWindowManager()
{
#if JUCE_LINUX || JUCE_BSD
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (xws == nullptr || xws->getDisplay() == nullptr)
        return {};
    auto* display = xws->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    using juce::XWindowSystemUtilities::Atoms;
    using juce::XWindowSystemUtilities::GetXProperty;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));
    // A name that no client has registered gives None, which `read` turns into an empty list.
    const auto atom = [&] (const char* name) { return Atoms::getIfExists (display, name); };
    // Up to `count` numbers of a property from the `offset`-th on; none where it is not there.
    const auto read = [&] (::Window window, Atom property, Atom type, long offset, long count)
    {
        std::vector<long> values;
        if (property == None)
            return values;
        if (const GetXProperty prop (display, window, property, offset, count, false, type);
            prop.success && prop.data != nullptr && prop.actualType == type && prop.actualFormat == 32)
        {
            const auto* v = reinterpret_cast<const long*> (prop.data);
            values.assign (v, v + juce::jmin ((unsigned long) count, prop.numItems));
        }
        return values;
    };

    // A window manager that has gone may have left its last word behind: one that runs names a
    // window of its own that names itself again.
    const auto check = atom ("_NET_SUPPORTING_WM_CHECK");
    const auto own = read (root, check, XA_WINDOW, 0, 1);
    if (own.size() != 1 || read ((::Window) own[0], check, XA_WINDOW, 0, 1) != own)
        return {};

    Reserved reserved;
    ::Window ignored = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (! x11->xGetGeometry (display, root, &ignored, &x, &y, &width, &height, &border, &depth))
        return {};
    // Struts are measured from the edges of the whole screen, not of a single monitor, so its size
    // goes along with them.
    reserved.screen = { 0, 0, (int) width, (int) height };

    long desktop = 0;
    if (const auto current = read (root, atom ("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 0, 1); current.size() == 1)
        desktop = juce::jlimit (0L, 1023L, current[0]);

    // Four numbers a desktop; a window manager that announces fewer areas than it has desktops
    // means the first for all.
    for (const long at : { desktop, 0L })
    {
        // On desktop 1 the first pass reads numbers 4 to 7; where only four are announced it finds
        // none, and the second pass reads 0 to 3. An empty area ends the search too, leaving
        // `announced` unset.
        if (const auto v = read (root, atom ("_NET_WORKAREA"), XA_CARDINAL, at * 4, 4); v.size() == 4)
        {
            if (const juce::Rectangle<int> area ((int) v[0], (int) v[1], (int) v[2], (int) v[3]); ! area.isEmpty())
                reserved.announced = area;
            break;
        }
    }

    // Four numbers a monitor, where the manager works out each monitor's area itself.
    const auto published = read (root, atom (("_GTK_WORKAREAS_D" + juce::String (desktop)).toRawUTF8()), XA_CARDINAL, 0, 4 * 64);
    // An incomplete group at the end is dropped: ten numbers give two areas.
    for (size_t i = 0; i + 3 < published.size(); i += 4)
        reserved.published.push_back ({ (int) published[i], (int) published[i + 1], (int) published[i + 2], (int) published[i + 3] });

    // The panels on the desktop shown, among the windows the manager keeps.
    const auto partial = atom ("_NET_WM_STRUT_PARTIAL"), whole = atom ("_NET_WM_STRUT"), onDesktop = atom ("_NET_WM_DESKTOP");
    // A panel that names no desktop counts as shown. The "every desktop" mark is compared in its
    // low 32 bits, as a long may hold it sign-extended.
    for (const auto window : read (root, atom ("_NET_CLIENT_LIST"), XA_WINDOW, 0, 4096))
    {
        // The partial form is preferred because it says how far along the edge a panel reaches.
        // Strut's edge values serve as indices, so they must keep the property's order: the bottom
        // edge, 3, has its width at 3 and its span at 10 and 11.
        auto strut = read ((::Window) window, partial, XA_CARDINAL, 0, 12);
        if (strut.size() != 12)
        {
            // Over the whole of each edge.
            strut = read ((::Window) window, whole, XA_CARDINAL, 0, 4);
            if (strut.size() != 4)
                continue;
            // On a screen of 1920 by 1080, the left and right edges get the span 0 to 1079, the
            // top and bottom 0 to 1919.
            strut.insert (strut.end(), { 0, (long) height - 1, 0, (long) height - 1, 0, (long) width - 1, 0, (long) width - 1 });
        }
        // On every desktop: all ones, 32 of them.
        if (const auto on = read ((::Window) window, onDesktop, XA_CARDINAL, 0, 1);
            on.size() == 1 && on[0] != desktop && (on[0] & 0xffffffffL) != 0xffffffffL)
            continue;
        // Left, right, top, bottom, then where each starts and ends along its edge, in that order.
        for (const auto edge : { Strut::left, Strut::right, Strut::top, Strut::bottom })
            if (const auto w = strut[(size_t) edge]; w > 0)
                reserved.struts.push_back ({ edge, (int) w, (int) strut[4 + 2 * (size_t) edge], (int) strut[5 + 2 * (size_t) edge] });
    }
    return reserved;
#else
    return {};
#endif
}

// True means a notice is now queued and JUCE's bounds are still the old ones, so the caller has to
// let events be handled before it places the window. False lets it go on at once: the places
// agree, or JUCE can not be told.
bool tellWhereWindowIs (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    const auto w = nativeWindowOf (window);
    if (w.peer == nullptr)
        return false;
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (! x11->xGetGeometry (w.display, w.handle, &root, &x, &y, &width, &height, &border, &depth)
        || ! x11->xTranslateCoordinates (w.display, w.handle, root, 0, 0, &x, &y, &child))
        return false;
    if (juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (x, y)) == w.peer->getBounds().getPosition())
        return false;

    // Xlib's own, which JUCE's table of its functions lacks; the library is the one JUCE loaded.
    using PutBackEvent = int (*) (::Display*, XEvent*);
    // Looked up once, a failure included. The library object is static as well, since closing it
    // could leave the pointer dangling.
    static const auto putBack = []
    {
        static juce::DynamicLibrary xlib;
        return xlib.open ("libX11.so.6") ? reinterpret_cast<PutBackEvent> (xlib.getFunction ("XPutBackEvent")) : nullptr;
    }();
    if (putBack == nullptr)
        return false;
    XEvent notice {};
    notice.xconfigure.type = ConfigureNotify;
    // By X convention a ConfigureNotify marked as sent carries root coordinates, which `x` and `y`
    // are after the translation.
    notice.xconfigure.send_event = True;
    notice.xconfigure.display = w.display;
    notice.xconfigure.event = notice.xconfigure.window = w.handle;
    notice.xconfigure.x = x;
    notice.xconfigure.y = y;
    notice.xconfigure.width = (int) width;
    notice.xconfigure.height = (int) height;
    // This copies the notice to the head of the app's own queue, ahead of events already waiting
    // there; nothing goes to the server.
    putBack (w.display, &notice);
    return true;
#else
    juce::ignoreUnused (window);
    return false;
#endif
}

#if JUCE_LINUX || JUCE_BSD
struct DesktopWatch::Connection
{
    juce::DynamicLibrary randr;   // outlives the connection, which calls into it as it closes
    ::Display* display = nullptr;
    int randrEvents = -1;         // RandR's first event number, once it is listened to
    Atom workArea = None;

    // A destructor's body runs before the members are destroyed, so the display closes while
    // `randr` is still loaded.
    ~Connection()
    {
        if (display != nullptr)
            juce::X11Symbols::getInstance()->xCloseDisplay (display);
    }
};

// Each early return leaves `connection` null, and heard() then reports nothing; it is assigned
// last, so a half-made one is never used.
DesktopWatch::DesktopWatch()
{
    // The display JUCE connected to, as it names it.
    if (appDisplay() == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    auto c = std::make_unique<Connection>();
    const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0.0");
    // The default above covers an unset variable, this test one that is set but empty.
    if ((c->display = x11->xOpenDisplay ((name.isEmpty() ? juce::String (":0.0") : name).toRawUTF8())) == nullptr)
        return;
    const auto root = x11->xDefaultRootWindow (c->display);

    using QueryExtension = Bool (*) (::Display*, int*, int*);
    using SelectInput = void (*) (::Display*, ::Window, int);
    // RandR is optional: without it `randrEvents` stays at -1 and only work area changes are
    // heard.
    if (c->randr.open ("libXrandr.so.2"))
    {
        const auto query = reinterpret_cast<QueryExtension> (c->randr.getFunction ("XRRQueryExtension"));
        const auto select = reinterpret_cast<SelectInput> (c->randr.getFunction ("XRRSelectInput"));
        int events = 0, errors = 0;
        if (query != nullptr && select != nullptr && query (c->display, &events, &errors))
        {
            select (c->display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
            c->randrEvents = events;
        }
    }
    // A client has one event mask per window, and selecting replaces it. On JUCE's connection this
    // would wipe out what JUCE selected on the root; here it touches only the watch's own.
    x11->xSelectInput (c->display, root, PropertyChangeMask);
    // False creates the atom if need be, so a window manager that starts later is heard too.
    c->workArea = x11->xInternAtom (c->display, "_NET_WORKAREA", False);
    x11->xFlush (c->display);
    connection = std::move (c);
}

DesktopWatch::~DesktopWatch() = default;

// Empties the queue and folds any number of notices into two flags, so each call tells what came
// since the last.
DesktopWatch::Heard DesktopWatch::heard()
{
    Heard heard;
    if (connection == nullptr)
        return heard;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto& c = *connection;
    // Taking an event from an empty queue would block the message thread, so each one is checked
    // for first.
    while (x11->xPending (c.display) > 0)
    {
        XEvent event {};
        x11->xNextEvent (c.display, &event);
        // The server assigns an extension's event numbers when it runs: with a base of 89, RandR's
        // two are 89 and 90.
        if (c.randrEvents >= 0 && event.type >= c.randrEvents && event.type < c.randrEvents + RRNumberEvents)
            heard.monitors = true;
        else if (event.type == PropertyNotify && event.xproperty.atom == c.workArea)
            heard.workArea = true;
    }
    return heard;
}
#else
struct DesktopWatch::Connection
{
};
DesktopWatch::DesktopWatch() = default;
DesktopWatch::~DesktopWatch() = default;
DesktopWatch::Heard DesktopWatch::heard() { return {}; }
#endif

// Events already in Xlib's queue, such as the one tellWhereWindowIs puts back, do not make the
// connection's socket readable, so a loop that waits on the socket could leave them lying. Here
// the queue itself is counted and JUCE's handler called directly.
void dispatchWaitingWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (xws == nullptr || xws->getDisplay() == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    int waiting = 0;
    {
        // The lock ends with this block, so it is not held here while JUCE's handler runs.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x11->xEventsQueued (xws->getDisplay(), QueuedAfterReading);
    }
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (xws->getDisplay()));
#endif
}

} // namespace nib::ui
