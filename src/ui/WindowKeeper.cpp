#include "ui/WindowKeeper.h"

#include "ui/WindowFit.h"
#include "ui/WindowSize.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace nib::ui
{

namespace
{
    // A change the keeper makes to the window. JUCE writes its own size hints with it, and ours go
    // back at once (componentMovedOrResized), before the window manager, which waits meanwhile, can
    // read JUCE's.
    struct OwnChange
    {
        explicit OwnChange (bool& keeping) : flag (keeping, true) {}
        const juce::ScopedValueSetter<bool> flag;
        const ScopedServerHold hold;
    };

    // Where JUCE's Standalone app stored its window's corner when it last closed.
    std::optional<juce::Point<int>> storedPlace (juce::Component& window)
    {
        if (auto* app = dynamic_cast<juce::StandaloneFilterWindow*> (&window); app != nullptr && app->getPluginHolder() != nullptr)
            if (auto* settings = app->getPluginHolder()->settings.get())
            {
                constexpr int none = -100;   // the app's own mark for "not stored"
                const int x = settings->getIntValue ("windowX", none), y = settings->getIntValue ("windowY", none);
                if (x != none && y != none)
                    return juce::Point<int> (x, y);
            }
        return {};
    }
}

WindowKeeper::WindowKeeper (juce::Component& e, std::function<void (float)> s)
    : editor (e), show (std::move (s))
{
}

WindowKeeper::~WindowKeeper()
{
    if (heldWindow != nullptr)
        heldWindow->removeComponentListener (this);
}

void WindowKeeper::editorPainted()
{
    // A new window's first picture makes JUCE place the window again, which drops its size hints; so
    // does its first picture after JUCE dropped the last one. (The editor's own paint is skipped where
    // the content covers it; this one always runs.) JUCE has just written its own hints, so ours go
    // back without asking the server what it holds.
    const auto now = juce::Time::getMillisecondCounter();
    if (heldWindow != nullptr && (holdAfterPaint || now - lastPicture >= kPictureDroppedMs))
        restoreHints();
    holdAfterPaint = false;
    lastPicture = now;
}

void WindowKeeper::editorMoved()
{
    holdWindow();
}

void WindowKeeper::holdWindow()
{
    auto* window = editor.getTopLevelComponent();
    if (window == &editor || ! window->isOnDesktop())
        window = nullptr;
    if (window != heldWindow)
    {
        if (heldWindow != nullptr)
            heldWindow->removeComponentListener (this);
        heldWindow = window;
        frame.reset();
        frameWatchStart = 0;
        if (heldWindow != nullptr)
        {
            heldWindow->addComponentListener (this);
            // A window already on the screen (a new editor in it) stays where it is.
            openingCorner = heldWindow->isVisible() ? std::optional (heldWindow->getPosition()) : storedPlace (*heldWindow);
        }
    }
    keepWindow();
    holdAfterPaint = heldWindow != nullptr;
}

void WindowKeeper::keepWindow (bool resized)
{
    if (heldWindow == nullptr || keeping)
        return;
    const OwnChange change (keeping);

    // Until the window is shown, JUCE may still place it elsewhere (centred on its screen, or where it
    // stood last time, kept on the screen at a size it is about to lose): it goes back to its opening
    // place, at the size that fits there.
    if (! heldWindow->isVisible())
        placeWindow (true);

    // A window manager that sized the window anyway squeezed the editor with it: the editor asks for
    // its own size again, once for each size it is given (one that insists, a tiling one, would
    // otherwise answer every request with its size again).
    const auto own = editorSizeAt (shownScale);
    const juce::Point<int> windowSize (heldWindow->getWidth(), heldWindow->getHeight());
    if (editor.getWidth() == own.x && editor.getHeight() == own.y)
        refusedSize = {};
    else if (windowSize != refusedSize)
    {
        refusedSize = windowSize;
        editor.setSize (own.x, own.y);
    }

    // A window whose size changed (by the editor, or by the window manager, whose notice may also come
    // late and show the window as it was a moment ago) stays on its screen; one the user moves goes
    // where it is put.
    if (resized && heldWindow->isVisible())
        keepInside();
    holdWindowSize();
}

void WindowKeeper::holdWindowSize()
{
    if (heldWindow != nullptr)
    {
        const auto own = windowSizeAround (editorSizeAt (shownScale));
        ui::holdWindowSize (*heldWindow, own.x, own.y);
    }
}

void WindowKeeper::restoreHints()
{
    const auto own = windowSizeAround (editorSizeAt (shownScale));
    restoreWindowSize (*heldWindow, own.x, own.y);
}

juce::Point<int> WindowKeeper::windowSizeAround (juce::Point<int> editorSize) const
{
    // The window's title bar and borders around the editor, around an editor of this size.
    return { heldWindow->getWidth() - editor.getWidth() + editorSize.x, heldWindow->getHeight() - editor.getHeight() + editorSize.y };
}

juce::Point<int> WindowKeeper::placeWindow (bool opening)
{
    const auto now = heldWindow->getBounds();
    const auto area = workAreaAround (opening && openingCorner.has_value() ? now.withPosition (*openingCorner) : now);
    if (area.isEmpty())
        return now.getPosition();

    // The window at the scale that fits, whole in the work area with the window manager's frame: at
    // its opening place, or moved no further than it takes. The place goes out before the size, so
    // that every request the window manager gets names the place the window ends at.
    const float scale = fittedScale (takenScale, area, aroundEditor());
    const auto size = windowSizeAround (editorSizeAt (scale));
    auto bounds = now.withSize (size.x, size.y);
    if (opening)
    {
        const auto around = frame.value_or (juce::BorderSize<int>());
        bounds = openingCorner.has_value() ? bounds.withPosition (*openingCorner)
                                           : around.subtractedFrom (around.addedTo (bounds).withCentre (area.getCentre()));
    }
    bounds = insideWorkArea (bounds, area);
    if (bounds.getPosition() != now.getPosition())
        heldWindow->setTopLeftPosition (bounds.getPosition());
    if (scale != shownScale)
        showScale (scale);
    return bounds.getPosition();
}

void WindowKeeper::keepInside()
{
    if (const auto area = workArea(); ! area.isEmpty())
        if (const auto kept = insideWorkArea (heldWindow->getBounds(), area); kept != heldWindow->getBounds())
            heldWindow->setTopLeftPosition (kept.getPosition());
}

juce::Rectangle<int> WindowKeeper::insideWorkArea (juce::Rectangle<int> window, juce::Rectangle<int> area) const
{
    const auto around = frame.value_or (juce::BorderSize<int>());
    return around.subtractedFrom (keptInside (around.addedTo (window), area));
}

void WindowKeeper::watchFrame()
{
    // The frame is known once the window manager has framed the shown window; with it the window may
    // no longer fit where it stands, or at its size.
    if (frame.has_value() || ! heldWindow->isVisible())
        return;
    const auto now = juce::Time::getMillisecondCounter();
    if (frameWatchStart == 0)
        frameWatchStart = now;
    frame = windowManagerFrame (*heldWindow);
    // A window manager that frames nothing in this time never will (or does not reparent its
    // windows): the window has been where it is for a while, and the user may have moved it.
    const bool framed = frame.has_value();
    if (! framed && now - frameWatchStart >= kFrameWaitMs)
        frame = juce::BorderSize<int>();
    if (! frame.has_value())
        return;
    {
        const OwnChange change (keeping);
        const auto place = placeWindow (framed);
        if (framed)
        {
            settlingAt = place;
            settledTicks = 0;
            settleEnd = now + kSettleMs;
        }
    }
    keepWindow();
}

void WindowKeeper::settle()
{
    if (! settlingAt.has_value())
        return;
    if (juce::Time::getMillisecondCounter() >= settleEnd)
        return settlingAt.reset();
    const auto own = editorSizeAt (shownScale);
    if (heldWindow->getPosition() == *settlingAt && editor.getWidth() == own.x && editor.getHeight() == own.y)
    {
        if (++settledTicks >= kSettledTicks)
            settlingAt.reset();
        return;
    }

    // What JUCE heard late of the window's last sizes is not the window manager's answer.
    settledTicks = 0;
    refusedSize = {};
    {
        const OwnChange change (keeping);
        placeWindow (true);
    }
    keepWindow();
}

juce::Rectangle<int> WindowKeeper::workArea() const
{
    return heldWindow != nullptr ? workAreaAround (heldWindow->getBounds()) : juce::Rectangle<int>();
}

juce::Rectangle<int> WindowKeeper::workAreaAround (juce::Rectangle<int> window) const
{
    // The work area of the monitor the window is on: the monitor less the panels the window manager
    // keeps clear of windows there (JUCE gives the whole monitor as its user area on Linux).
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (window);
    if (display == nullptr)
        return {};
    const auto reserved = reservedByWindowManager();
    if (! reserved.has_value())
        return display->userArea;

    std::vector<juce::Rectangle<int>> monitors;
    int primary = 0, shown = 0;
    for (const auto& d : displays.displays)
    {
        if (d.isMain)
            primary = (int) monitors.size();
        if (&d == display)
            shown = (int) monitors.size();
        monitors.push_back (displays.logicalToPhysical (d.totalArea, &d));
    }
    return displays.physicalToLogical (monitorWorkAreas (monitors, primary, *reserved)[(size_t) shown], display);
}

juce::BorderSize<int> WindowKeeper::aroundEditor() const
{
    // The window's title bar and borders, and the window manager's frame once known.
    const auto inWindow = heldWindow->getLocalArea (&editor, editor.getLocalBounds());
    const juce::BorderSize<int> window (inWindow.getY(), inWindow.getX(), heldWindow->getHeight() - inWindow.getBottom(),
                                        heldWindow->getWidth() - inWindow.getRight());
    return window.addedTo (frame.value_or (juce::BorderSize<int>()));
}

float WindowKeeper::scaleShownFor (float stored) const
{
    if (heldWindow == nullptr)
        return stored;
    if (stored == takenScale)
        return shownScale;
    const auto area = workArea();
    return area.isEmpty() ? stored : fittedScale (stored, area, aroundEditor());
}

bool WindowKeeper::fitsScreen (float scale) const
{
    if (heldWindow == nullptr)
        return true;
    const auto area = workArea();
    return area.isEmpty() || fitsIn (area, aroundEditor(), scale);
}

void WindowKeeper::componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized)
{
    // The editor moved or sized the window itself: JUCE has just written its own size hints, so ours
    // go back at once, before a window manager can read JUCE's.
    if (keeping)
        return restoreHints();

    // A move the app made itself, where JUCE wrote its hints too, stands: the window is no longer
    // held where it opened, and opens there should its frame become known only now.
    if (const auto own = windowSizeAround (editorSizeAt (shownScale));
        wasMoved && heldWindow->isVisible() && ! holdsWindowSize (*heldWindow, own.x, own.y))
    {
        openingCorner = heldWindow->getPosition();
        settlingAt.reset();
    }
    keepWindow (wasResized);
}

void WindowKeeper::componentBeingDeleted (juce::Component& window)
{
    window.removeComponentListener (this);
    heldWindow = nullptr;
}

void WindowKeeper::choose (float scale)
{
    takenScale = scale;
    settlingAt.reset();
    if (heldWindow == nullptr)
        return showScale (scale);

    // The window keeps its place where the new size fits there, else moves back inside.
    {
        const OwnChange change (keeping);
        placeWindow (false);
    }
    keepWindow();
}

void WindowKeeper::showScale (float scale)
{
    shownScale = scale;
    show (scale);
}

void WindowKeeper::tick()
{
    if (heldWindow == nullptr)
        return;
    watchFrame();
    settle();

    // JUCE drops a window's picture after 3 s without painting and places the window again when it
    // makes the next one, which under a framing window manager moved the window down by the frame's
    // title after every pause. Painting what is pending now and then keeps the picture. Timed by the
    // clock: a loaded message thread calls the timer less often than asked, and JUCE makes up no
    // missed call. After a longer stall the picture may be gone already, and the next paint holds the
    // window again.
    if (const auto now = juce::Time::getMillisecondCounter(); now - lastPicture >= kFlushMs)
    {
        if (now - lastPicture < kPictureDroppedMs)
            lastPicture = now;
        if (auto* peer = heldWindow->getPeer())
            peer->performAnyPendingRepaintsNow();
    }
}

} // namespace nib::ui
