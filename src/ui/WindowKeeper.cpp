#include "ui/WindowKeeper.h"

#include "ui/WindowFit.h"
#include "ui/WindowSize.h"

namespace nib::ui
{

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
    {
        const auto own = windowSizeAround (editorSizeAt (shownScale));
        restoreWindowSize (*heldWindow, own.x, own.y);
    }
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
            heldWindow->addComponentListener (this);
    }
    keepWindow();
    holdAfterPaint = heldWindow != nullptr;
}

void WindowKeeper::keepWindow (bool resized)
{
    if (heldWindow == nullptr || keeping)
        return;
    const juce::ScopedValueSetter<bool> scope (keeping, true);

    // Until the window is shown, JUCE may still place it elsewhere (centred on its screen, or where it
    // stood last time), perhaps on another screen: it takes the size that fits where it now stands.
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

juce::Point<int> WindowKeeper::windowSizeAround (juce::Point<int> editorSize) const
{
    // The window's title bar and borders around the editor, around an editor of this size.
    return { heldWindow->getWidth() - editor.getWidth() + editorSize.x, heldWindow->getHeight() - editor.getHeight() + editorSize.y };
}

void WindowKeeper::placeWindow (bool keepCentre)
{
    const auto area = workArea();
    if (area.isEmpty())
        return;

    // The window at the scale that fits, whole on the screen with the window manager's frame, moved no
    // further than it takes. The place goes out before the size, so that every request the window
    // manager gets names the place the window ends at.
    const float scale = fittedScale (takenScale, area, aroundEditor());
    const auto size = windowSizeAround (editorSizeAt (scale));
    const auto now = heldWindow->getBounds();
    auto bounds = now.withSize (size.x, size.y);
    if (keepCentre)
        bounds = bounds.withCentre (now.getCentre());
    bounds = insideWorkArea (bounds, area);
    if (bounds.getPosition() != now.getPosition())
        heldWindow->setTopLeftPosition (bounds.getPosition());
    if (scale != shownScale)
        showScale (scale);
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
    if (! frame.has_value() && now - frameWatchStart >= kFrameWaitMs)
        frame = juce::BorderSize<int>();
    if (! frame.has_value())
        return;

    {
        const juce::ScopedValueSetter<bool> scope (keeping, true);
        placeWindow (true);
    }
    keepWindow();
}

juce::Rectangle<int> WindowKeeper::workArea() const
{
    if (heldWindow != nullptr)
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (heldWindow->getBounds()))
            return display->userArea;
    return {};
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

void WindowKeeper::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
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
        return showScale (scale);

    // The window keeps its place where the new size fits there, else moves back inside.
    {
        const juce::ScopedValueSetter<bool> scope (keeping, true);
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
