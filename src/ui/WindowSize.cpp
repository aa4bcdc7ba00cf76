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
    struct NativeWindow
    {
        ::Display* display = nullptr;
        ::Window handle = 0;
        juce::ComponentPeer* peer = nullptr;
    };

    NativeWindow nativeWindowOf (juce::Component& window)
    {
        auto* peer = window.getPeer();
        auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || &peer->getComponent() != &window || xws == nullptr || xws->getDisplay() == nullptr)
            return {};
        return { xws->getDisplay(), (::Window) peer->getNativeHandle(), peer };
    }

    bool hintsSay (::Display* display, ::Window window, int width, int height)
    {
        // Flags, x, y, width, height, minimum and maximum width and height, ..., gravity (the 18th).
        juce::XWindowSystemUtilities::GetXProperty prop (display, window, XA_WM_NORMAL_HINTS, 0, 18, false, XA_WM_SIZE_HINTS);
        if (! prop.success || prop.data == nullptr || prop.numItems < 18)
            return false;
        const auto* v = reinterpret_cast<const long*> (prop.data);
        constexpr long ours = PMinSize | PMaxSize | PWinGravity;
        return (v[0] & ours) == ours && v[5] == width && v[6] == height && v[7] == width && v[8] == height
            && v[17] == StaticGravity;
    }

    void writeWindowSize (const NativeWindow& w, int width, int height, bool unlessAlreadySo)
    {
        // Physical pixels, as JUCE places the window and as the window manager counts them.
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto place = displays.logicalToPhysical (w.peer->getBounds());
        const auto fixed = displays.logicalToPhysical (w.peer->getBounds().withSize (width, height));
        auto* x11 = juce::X11Symbols::getInstance();
        juce::XWindowSystemUtilities::ScopedXLock lock;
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
            hints->win_gravity = StaticGravity;
            x11->xSetWMNormalHints (w.display, w.handle, hints);
            x11->xFree (hints);
        }
        // JUCE's request went out under its own hints; this one comes after the hints above, so the
        // window manager reads its place as the window's own corner.
        x11->xMoveResizeWindow (w.display, w.handle, place.getX(), place.getY(), (unsigned int) place.getWidth(),
                                (unsigned int) place.getHeight());
        x11->xFlush (w.display);
    }
}
#endif

void holdWindowSize (juce::Component& window, int width, int height)
{
#if JUCE_LINUX || JUCE_BSD
    if (const auto w = nativeWindowOf (window); w.peer != nullptr)
        writeWindowSize (w, width, height, true);
#else
    juce::ignoreUnused (window, width, height);
#endif
}

void restoreWindowSize (juce::Component& window, int width, int height)
{
#if JUCE_LINUX || JUCE_BSD
    if (const auto w = nativeWindowOf (window); w.peer != nullptr)
        writeWindowSize (w, width, height, false);
#else
    juce::ignoreUnused (window, width, height);
#endif
}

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
        if (! x11->xGetWindowAttributes (w.display, root, &rootAttributes)
            || (rootAttributes.all_event_masks & SubstructureRedirectMask) != 0)
            return {};
        return juce::BorderSize<int>();
    }

    ::Window ignored = 0;
    int fx = 0, fy = 0, wx = 0, wy = 0;
    unsigned int fw = 0, fh = 0, fb = 0, ww = 0, wh = 0, wb = 0, depth = 0;
    if (! x11->xGetGeometry (w.display, top, &ignored, &fx, &fy, &fw, &fh, &fb, &depth)
        || ! x11->xGetGeometry (w.display, w.handle, &ignored, &wx, &wy, &ww, &wh, &wb, &depth)
        || ! x11->xTranslateCoordinates (w.display, w.handle, root, 0, 0, &wx, &wy, &ignored))
        return {};

    const auto& displays = juce::Desktop::getInstance().getDisplays();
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

std::optional<juce::Rectangle<int>> announcedWorkArea()
{
#if JUCE_LINUX || JUCE_BSD
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (xws == nullptr || xws->getDisplay() == nullptr)
        return {};
    auto* display = xws->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    using juce::XWindowSystemUtilities::Atoms;
    using juce::XWindowSystemUtilities::GetXProperty;

    std::optional<juce::Rectangle<int>> area;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto workArea = Atoms::getIfExists (display, "_NET_WORKAREA");
        if (workArea == None)
            return {};
        const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));
        const auto cardinals = [] (const GetXProperty& prop, unsigned long count)
        { return prop.success && prop.data != nullptr && prop.actualType == XA_CARDINAL && prop.actualFormat == 32 && prop.numItems == count; };

        // A window manager that has gone may have left its last announcement behind: one that runs
        // names a window of its own that names itself again.
        const auto check = Atoms::getIfExists (display, "_NET_SUPPORTING_WM_CHECK");
        if (check == None)
            return {};
        const auto named = [&] (::Window window) -> ::Window
        {
            const GetXProperty prop (display, window, check, 0, 1, false, XA_WINDOW);
            return prop.success && prop.data != nullptr && prop.actualType == XA_WINDOW && prop.actualFormat == 32 && prop.numItems == 1
                       ? (::Window) *reinterpret_cast<const long*> (prop.data)
                       : 0;
        };
        if (const auto own = named (root); own == 0 || named (own) != own)
            return {};

        long desktop = 0;
        if (const auto current = Atoms::getIfExists (display, "_NET_CURRENT_DESKTOP"); current != None)
            if (const GetXProperty prop (display, root, current, 0, 1, false, XA_CARDINAL); cardinals (prop, 1))
                desktop = juce::jlimit (0L, 1023L, *reinterpret_cast<const long*> (prop.data));

        // Four numbers a desktop; a window manager that announces fewer areas than it has desktops
        // means the first for all.
        for (const long at : { desktop, 0L })
        {
            if (const GetXProperty prop (display, root, workArea, at * 4, 4, false, XA_CARDINAL); cardinals (prop, 4))
            {
                const auto* v = reinterpret_cast<const long*> (prop.data);
                area = juce::Rectangle<int> ((int) v[0], (int) v[1], (int) v[2], (int) v[3]);
                break;
            }
        }
    }
    if (! area.has_value() || area->isEmpty())
        return {};
    return juce::Desktop::getInstance().getDisplays().physicalToLogical (*area);
#else
    return {};
#endif
}

void dispatchWaitingWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (xws == nullptr || xws->getDisplay() == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    int waiting = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x11->xEventsQueued (xws->getDisplay(), QueuedAfterReading);
    }
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (xws->getDisplay()));
#endif
}

} // namespace nib::ui
