#include "ui/WindowKeeper.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace nib::ui
{

namespace
{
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

    // Whether the time `at` has come, on a millisecond clock that wraps.
    bool reached (juce::uint32 now, juce::uint32 at)
    {
        return (juce::int32) (now - at) >= 0;
    }
}

WindowKeeper::OwnChange::OwnChange (WindowKeeper& k)
    : keeper (k), before (k.heldWindow->getBounds()), flag (k.keeping, true)
{
}

WindowKeeper::OwnChange::~OwnChange()
{
    if (keeper.heldWindow != nullptr)
        if (const auto after = keeper.heldWindow->getBounds(); after != before)
            keeper.asked = Asked { before, after, juce::Time::getMillisecondCounter() + kAnswerMs };
}

WindowKeeper::Desk WindowKeeper::readDesk()
{
    return { reservedByWindowManager() };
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
        holdAfterPaint = heldWindow != nullptr;
        if (heldWindow != nullptr)
        {
            heldWindow->addComponentListener (this);
            // A window already on the screen (a new editor in it) stays where it is.
            openingCorner = heldWindow->isVisible() ? std::optional (heldWindow->getPosition()) : storedPlace (*heldWindow);
        }
    }
    keepWindow();
}

void WindowKeeper::keepWindow (bool resized)
{
    if (heldWindow == nullptr || keeping)
        return;

    const bool shown = heldWindow->isVisible();
    const auto desk = shown && ! resized ? Desk() : readDesk();
    if (! shown)
    {
        // Until the window is shown, JUCE may still place it elsewhere (centred on its screen, or where
        // it stood last time, kept on the screen at a size it is about to lose): it goes back to its
        // opening place, at the size that fits there.
        if (const auto p = placement (true, desk))
            carryOut (*p);
        makeFirstPicture();
    }

    // A window manager that sized the window anyway squeezed the editor with it: the editor asks for
    // its own size again, once for each size it is given (one that insists, a tiling one, would
    // otherwise answer every request with its size again).
    const auto own = editorSizeAt (shownScale);
    const juce::Point<int> windowSize (heldWindow->getWidth(), heldWindow->getHeight());
    const bool squeezed = editor.getWidth() != own.x || editor.getHeight() != own.y;
    if (! squeezed)
        refusedSize = {};
    const bool answer = squeezed && windowSize != refusedSize;

    // A window whose size changed (by the editor, or by the window manager, whose notice may also come
    // late and show the window as it was a moment ago) stays on its screen; one the user moves goes
    // where it is put.
    auto bounds = heldWindow->getBounds();
    if (answer)
        bounds.setSize (windowSizeAround (own).x, windowSizeAround (own).y);
    auto kept = bounds;
    if (resized && shown)
        if (const auto area = workAreaAround (bounds, desk); ! area.isEmpty())
            kept = insideWorkArea (bounds, area);

    if (answer || kept != bounds)
    {
        const OwnChange change (*this);
        if (answer)
        {
            refusedSize = windowSize;
            editor.setSize (own.x, own.y);
        }
        if (kept.getPosition() != heldWindow->getPosition())
            heldWindow->setTopLeftPosition (kept.getPosition());
    }
    holdWindowSize();
}

void WindowKeeper::makeFirstPicture()
{
    // JUCE places the window again, at the place it has for it, as it makes the window's first
    // picture. Made while the window is hidden, that is still where the window is, as no one else can
    // have moved it yet; made once it is shown (late, when the app is slow to start), it may be a place
    // the window manager or the user has just moved the window from without JUCE having heard of it
    // yet, and would undo that move. A pixel of the editor is enough, and its paint puts our hints
    // back after JUCE's. No window manager reads the hints of a window not yet mapped, so the server
    // is not held while the whole picture is drawn, which takes a while.
    if (auto* peer = heldWindow->getPeer(); peer != nullptr && holdAfterPaint)
    {
        const juce::ScopedValueSetter<bool> flag (keeping, true);
        peer->repaint (heldWindow->getLocalArea (&editor, juce::Rectangle<int> (0, 0, 1, 1)));
        peer->performAnyPendingRepaintsNow();
    }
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

std::optional<WindowKeeper::Placement> WindowKeeper::placement (bool opening, const Desk& desk) const
{
    const auto now = heldWindow->getBounds();
    const auto area = workAreaAround (opening && openingCorner.has_value() ? now.withPosition (*openingCorner) : now, desk);
    if (area.isEmpty())
        return {};

    // The window at the scale that fits, whole in the work area with the window manager's frame: at
    // its opening place, or moved no further than it takes.
    const float scale = fittedScale (takenScale, area, aroundEditor());
    const auto size = windowSizeAround (editorSizeAt (scale));
    auto bounds = now.withSize (size.x, size.y);
    if (opening)
    {
        const auto around = frame.value_or (juce::BorderSize<int>());
        bounds = openingCorner.has_value() ? bounds.withPosition (*openingCorner)
                                           : around.subtractedFrom (around.addedTo (bounds).withCentre (area.getCentre()));
    }
    return Placement { insideWorkArea (bounds, area).getPosition(), scale };
}

void WindowKeeper::carryOut (Placement p)
{
    // The place goes out before the size, so that every request the window manager gets names the
    // place the window ends at.
    if (p.corner == heldWindow->getPosition() && p.scale == shownScale)
        return;
    const OwnChange change (*this);
    if (p.corner != heldWindow->getPosition())
        heldWindow->setTopLeftPosition (p.corner);
    if (p.scale != shownScale)
        showScale (p.scale);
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

    const auto p = placement (framed, readDesk());
    if (p.has_value())
        carryOut (*p);
    if (framed)
    {
        settlingAt = p.has_value() ? p->corner : heldWindow->getPosition();
        settledTicks = 0;
        settleEnd = now + kSettleMs;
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
    if (const auto p = placement (true, readDesk()))
        carryOut (*p);
    keepWindow();
}

void WindowKeeper::followMonitors()
{
    const auto now = juce::Time::getMillisecondCounter();
    bool changedUnheard = false;
    if (desktop == nullptr)
    {
        // A change made before the watch listened (a monitor turned off as the app started) sends no
        // notice it hears: the monitors as JUCE found them are compared with the monitors now.
        desktop = std::make_unique<DesktopWatch>();
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        const auto areas = [&displays]
        {
            std::vector<juce::Rectangle<int>> r;
            for (const auto& d : displays.displays)
                r.push_back (d.totalArea);
            return r;
        };
        const auto found = areas();
        displays.refresh();
        changedUnheard = areas() != found;
    }
    auto heard = desktop->heard();
    heard.monitors = heard.monitors || changedUnheard;
    if (heard.monitors)
        followEnd = now + kFollowMonitorsMs;
    if (heard.monitors || (heard.workArea && followEnd.has_value() && ! reached (now, *followEnd)))
        monitorsDue = now + kMonitorsQuietMs;

    if (placeOnMonitorNext)
    {
        placeOnMonitorNext = false;
        keepOnMonitor();
    }
    else if (monitorsDue.has_value() && reached (now, *monitorsDue))
    {
        // JUCE's displays as the monitors are now (JUCE offers them read-only, but finds them again on
        // request, as when its scale changes), and its place for the window as the X server has it: a
        // notice it is owed comes with the events the next tick hands it first.
        monitorsDue.reset();
        const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();
        if (heldWindow != nullptr && tellWhereWindowIs (*heldWindow))
            placeOnMonitorNext = true;
        else
            keepOnMonitor();
    }
}

void WindowKeeper::keepOnMonitor()
{
    // As the window would open where it stands, on the monitor it is most on (or nearest, on none):
    // where the window manager has put it whole there at that size already, it stays.
    if (heldWindow == nullptr)
        return;
    if (const auto p = placement (false, readDesk()))
    {
        carryOut (*p);
        openingCorner = p->corner;
    }
    settlingAt.reset();
    keepWindow();
}

juce::Rectangle<int> WindowKeeper::workAreaAround (juce::Rectangle<int> window, const Desk& desk) const
{
    // The work area of the monitor the window is on: the monitor less the panels the window manager
    // keeps clear of windows there (JUCE gives the whole monitor as its user area on Linux).
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    std::vector<juce::Rectangle<int>> monitors;
    int primary = 0;
    for (const auto& d : displays.displays)
    {
        if (d.isMain)
            primary = (int) monitors.size();
        monitors.push_back (displays.logicalToPhysical (d.totalArea, &d));
    }
    const int shown = monitorOf (monitors, displays.logicalToPhysical (window));
    if (shown < 0)
        return {};
    const auto& display = displays.displays.getReference (shown);
    if (! desk.reserved.has_value())
        return display.userArea;
    return displays.physicalToLogical (monitorWorkAreas (monitors, primary, *desk.reserved)[(size_t) shown], &display);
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
    const auto area = workAreaAround (heldWindow->getBounds(), readDesk());
    return area.isEmpty() ? stored : fittedScale (stored, area, aroundEditor());
}

bool WindowKeeper::fitsScreen (float scale) const
{
    if (heldWindow == nullptr)
        return true;
    const auto area = workAreaAround (heldWindow->getBounds(), readDesk());
    return area.isEmpty() || fitsIn (area, aroundEditor(), scale);
}

void WindowKeeper::componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized)
{
    // The editor moved or sized the window itself: JUCE has just written its own size hints, so ours
    // go back at once, before a window manager can read JUCE's.
    if (keeping)
        return restoreHints();

    // A notice that shows the window as it was before the keeper's last change came late; the window
    // manager's answer is still to come.
    if (asked.has_value())
    {
        if (heldWindow->getBounds() == asked->after)
            asked.reset();
        else if (heldWindow->getBounds() == asked->before && ! reached (juce::Time::getMillisecondCounter(), asked->until))
            return;
    }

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
    if (heldWindow == nullptr)
    {
        settlingAt.reset();
        return showScale (scale);
    }

    // The window manager's frame, if it has framed the window since the last tick: placed without it,
    // the window would go where its frame reaches past the work area, and again once the tick reads it.
    watchFrame();
    settlingAt.reset();

    // The window keeps its place where the new size fits there, else moves back inside.
    if (const auto p = placement (false, readDesk()))
        carryOut (*p);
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
    followMonitors();

    // A change the window manager has not carried out in this time, the window still as it was before
    // it, is its answer after all: the window is kept as at any other size it is given.
    if (asked.has_value() && reached (juce::Time::getMillisecondCounter(), asked->until))
    {
        const bool asBefore = heldWindow != nullptr && heldWindow->getBounds() == asked->before;
        asked.reset();
        if (asBefore)
            keepWindow (true);
    }

    // JUCE drops a window's picture after 3 s without painting and places the window again when it
    // makes the next one, which under a framing window manager moved the window down by the frame's
    // title after every pause. Painting what is pending now and then keeps the picture. Timed by the
    // clock: a loaded message thread calls the timer less often than asked, and JUCE makes up no
    // missed call. After a longer stall the picture may be gone already, and the next paint holds the
    // window again.
    if (heldWindow == nullptr)
        return;
    if (const auto now = juce::Time::getMillisecondCounter(); now - lastPicture >= kFlushMs)
    {
        if (now - lastPicture < kPictureDroppedMs)
            lastPicture = now;
        if (auto* peer = heldWindow->getPeer())
            peer->performAnyPendingRepaintsNow();
    }
}

} // namespace nib::ui
