// X11 declarations collide with the project's names, so this one reader keeps them to itself.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowLimits.h"

namespace uitest
{

WindowSizeLimits windowSizeLimits (juce::Component& window)
{
    WindowSizeLimits limits;
    auto* peer = window.getPeer();
    auto* xws = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || xws == nullptr)
        return limits;

    // Flags, x, y, width, height, minimum width and height, maximum width and height, ...
    juce::XWindowSystemUtilities::GetXProperty prop (xws->getDisplay(), (::Window) peer->getNativeHandle(), XA_WM_NORMAL_HINTS, 0,
                                                     18, false, XA_WM_SIZE_HINTS);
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

} // namespace uitest
