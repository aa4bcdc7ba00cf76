// X11 declarations collide with the project's names, so these readers keep them to themselves.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowLimits.h"

namespace uitest
{

namespace
{
    // The tests' own connection to the display, as another program has: reading through JUCE's
    // would take its events off the connection where JUCE's message loop no longer looks for them.
    ::Display* ownDisplay()
    {
        // JUCE loads the X11 functions when it first connects.
        static ::Display* display = juce::XWindowSystem::getInstance()->getDisplay() != nullptr
                                        ? juce::X11Symbols::getInstance()->xOpenDisplay (nullptr)
                                        : nullptr;
        return display;
    }

    ::Display* displayOf (juce::Component& window, ::Window& handle)
    {
        auto* peer = window.getPeer();
        auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || xws == nullptr || xws->getDisplay() == nullptr)
            return nullptr;
        handle = (::Window) peer->getNativeHandle();
        // What JUCE has written so far reaches the server before the question.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush (xws->getDisplay());
        return ownDisplay();
    }
}

WindowSizeLimits windowSizeLimits (juce::Component& window)
{
    WindowSizeLimits limits;
    ::Window handle = 0;
    auto* display = displayOf (window, handle);
    if (display == nullptr)
        return limits;

    // Flags, x, y, width, height, minimum width and height, maximum width and height, ...
    juce::XWindowSystemUtilities::GetXProperty prop (display, handle, XA_WM_NORMAL_HINTS, 0, 18, false, XA_WM_SIZE_HINTS);
    if (! prop.success || prop.data == nullptr || prop.numItems < 9)
        return limits;
    const auto* v = reinterpret_cast<const long*> (prop.data);
    limits.hasMin = (v[0] & PMinSize) != 0;
    limits.hasMax = (v[0] & PMaxSize) != 0;
    limits.minW = (int) v[5];
    limits.minH = (int) v[6];
    limits.maxW = (int) v[7];
    limits.maxH = (int) v[8];
    return limits;
}

juce::Rectangle<int> windowArea (juce::Component& window)
{
    ::Window handle = 0;
    auto* display = displayOf (window, handle);
    if (display == nullptr)
        return {};

    auto* x11 = juce::X11Symbols::getInstance();
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    XWindowAttributes attributes {};
    if (! x11->xGetWindowAttributes (display, handle, &attributes) || attributes.map_state != IsViewable
        || ! x11->xGetGeometry (display, handle, &root, &x, &y, &w, &h, &border, &depth)
        || ! x11->xTranslateCoordinates (display, handle, root, 0, 0, &x, &y, &child))
        return {};
    return { x, y, (int) w, (int) h };
}

void requestWindowSize (juce::Component& window, int width, int height)
{
    ::Window handle = 0;
    if (auto* display = displayOf (window, handle))
    {
        auto* x11 = juce::X11Symbols::getInstance();
        x11->xResizeWindow (display, handle, (unsigned int) width, (unsigned int) height);
        x11->xFlush (display);
    }
}

bool windowManagerRunning()
{
    auto* display = ownDisplay();
    if (display == nullptr)
        return false;

    // A window manager redirects the root window's children to itself.
    auto* x11 = juce::X11Symbols::getInstance();
    XWindowAttributes attributes {};
    return x11->xGetWindowAttributes (display, x11->xRootWindow (display, x11->xDefaultScreen (display)), &attributes) != 0
        && (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

} // namespace uitest
