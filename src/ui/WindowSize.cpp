// JUCE's own X11 connection and function table: hints written through them reach the server in
// order with JUCE's own (a second connection could be overtaken by JUCE's next write).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/WindowSize.h"

namespace nib::ui
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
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
}
#endif

void holdWindowSize (juce::Component& window, int width, int height)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || &peer->getComponent() != &window || xws == nullptr || xws->getDisplay() == nullptr)
        return;

    // Physical pixels, as JUCE places the window and as the window manager counts them.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto place = displays.logicalToPhysical (peer->getBounds());
    const auto fixed = displays.logicalToPhysical (peer->getBounds().withSize (width, height));
    auto* display = xws->getDisplay();
    const auto handle = (::Window) peer->getNativeHandle();
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (hintsSay (display, handle, fixed.getWidth(), fixed.getHeight()))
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
        x11->xSetWMNormalHints (display, handle, hints);
        x11->xFree (hints);
    }
    // JUCE's request went out under its own hints; this one comes after the hints above, so the
    // window manager reads its place as the window's own corner.
    x11->xMoveResizeWindow (display, handle, place.getX(), place.getY(), (unsigned int) place.getWidth(),
                            (unsigned int) place.getHeight());
    x11->xFlush (display);
#else
    juce::ignoreUnused (window, width, height);
#endif
}

} // namespace nib::ui
