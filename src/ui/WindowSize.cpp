// JUCE's own X11 connection and function table: hints written through them reach the server in
// order with JUCE's own (a second connection could be overtaken by JUCE's next write).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/WindowSize.h"

namespace nib::ui
{

void holdWindowSize (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || &peer->getComponent() != &window || xws == nullptr || xws->getDisplay() == nullptr)
        return;

    // Physical pixels, as the window manager counts them.
    const auto bounds = (peer->getBounds().toDouble() * peer->getPlatformScaleFactor()).toNearestInt();
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (auto* hints = x11->xAllocSizeHints())
    {
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = bounds.getX();
        hints->y = bounds.getY();
        hints->width = hints->min_width = hints->max_width = bounds.getWidth();
        hints->height = hints->min_height = hints->max_height = bounds.getHeight();
        x11->xSetWMNormalHints (xws->getDisplay(), (::Window) peer->getNativeHandle(), hints);
        x11->xFree (hints);
    }
#else
    juce::ignoreUnused (window);
#endif
}

} // namespace nib::ui
