#include "ui/PluginEditor.h"

#include "plugin/PluginProcessor.h"
#include "ui/WindowSize.h"

#include <cmath>

namespace nib
{

Editor::Editor (Processor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      tooltips (this, 600),
      content (p)
{
    setLookAndFeel (&look);
    content.setLookAndFeel (&look);
    addAndMakeVisible (content);
    applyScale (processor.uiScale.load());
    startTimer (kRefreshMs);
}

Editor::~Editor()
{
    holdMessageThread();
    if (heldWindow != nullptr)
        heldWindow->removeComponentListener (this);
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    content.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (ui::col::background);
}

void Editor::paintOverChildren (juce::Graphics&)
{
    // A new window's first picture makes JUCE place the window again, which drops its size hints; so
    // does its first picture after JUCE dropped the last one. (The editor's own paint is skipped where
    // the content covers it; this one always runs.) JUCE has just written its own hints, so ours go
    // back without asking the server what it holds.
    const auto now = juce::Time::getMillisecondCounter();
    if (heldWindow != nullptr && (holdAfterPaint || now - lastPicture >= kPictureDroppedMs))
    {
        const auto own = sizeAt (appliedScale);
        ui::restoreWindowSize (*heldWindow, heldWindow->getWidth() - getWidth() + own.x,
                               heldWindow->getHeight() - getHeight() + own.y);
    }
    holdAfterPaint = false;
    lastPicture = now;
}

void Editor::resized()
{
    content.setBounds (0, 0, ui::Content::kWidth, ui::Content::kHeight);
}

void Editor::parentHierarchyChanged()
{
    holdWindow();
}

void Editor::holdWindow()
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    auto* window = getTopLevelComponent();
    if (window == this || ! window->isOnDesktop())
        window = nullptr;
    if (window != heldWindow)
    {
        if (heldWindow != nullptr)
            heldWindow->removeComponentListener (this);
        heldWindow = window;
        if (heldWindow != nullptr)
            heldWindow->addComponentListener (this);
    }
    keepWindow();
    holdAfterPaint = heldWindow != nullptr;
}

void Editor::keepWindow()
{
    if (heldWindow == nullptr || keeping)
        return;
    const juce::ScopedValueSetter<bool> scope (keeping, true);

    // A window manager that sized the window anyway squeezed the editor with it: the editor asks for
    // its own size again, once for each size it is given (one that insists, a tiling one, would
    // otherwise answer every request with its size again).
    const auto own = sizeAt (appliedScale);
    const juce::Point<int> windowSize (heldWindow->getWidth(), heldWindow->getHeight());
    if (getWidth() == own.x && getHeight() == own.y)
        refusedSize = {};
    else if (windowSize != refusedSize)
    {
        refusedSize = windowSize;
        setSize (own.x, own.y);
    }
    holdWindowSize();
}

void Editor::holdWindowSize()
{
    // The window's frame around the editor, around the editor's own size.
    const auto own = sizeAt (appliedScale);
    if (heldWindow != nullptr)
        ui::holdWindowSize (*heldWindow, heldWindow->getWidth() - getWidth() + own.x,
                            heldWindow->getHeight() - getHeight() + own.y);
}

void Editor::componentMovedOrResized (juce::Component&, bool, bool)
{
    keepWindow();
}

void Editor::componentBeingDeleted (juce::Component& window)
{
    window.removeComponentListener (this);
    heldWindow = nullptr;
}

juce::Point<int> Editor::sizeAt (float scale)
{
    // Nearest whole pixel, halves to even.
    return { (int) std::nearbyint ((double) ui::Content::kWidth * scale), (int) std::nearbyint ((double) ui::Content::kHeight * scale) };
}

void Editor::applyScale (float scale)
{
    scale = std::isfinite (scale) ? juce::jlimit (0.5f, 2.0f, scale) : 1.0f;
    processor.uiScale.exchange (scale);
    appliedScale = scale;
    content.setTransform (juce::AffineTransform::scale (scale));
    const auto size = sizeAt (scale);
    setSize (size.x, size.y);
}

void Editor::timerCallback()
{
    if (heldWindow != nullptr)
    {
        const juce::Component::SafePointer<Editor> self (this);
        ui::dispatchWaitingWindowEvents();
        if (self == nullptr)
            return;
    }

    // A state restored while the editor is open brings its own scale.
    if (const float stored = processor.uiScale.load(); stored != appliedScale)
        applyScale (stored);
    content.refresh();

    // JUCE drops a window's picture after 3 s without painting and places the window again when it
    // makes the next one, which under a framing window manager moved the window down by the frame's
    // title after every pause. Painting what is pending now and then keeps the picture. Timed by the
    // clock: a loaded message thread calls the timer less often than asked, and JUCE makes up no
    // missed call. After a longer stall the picture may be gone already, and the next paint holds the
    // window again.
    if (const auto now = juce::Time::getMillisecondCounter(); heldWindow != nullptr && now - lastPicture >= kFlushMs)
    {
        if (now - lastPicture < kPictureDroppedMs)
            lastPicture = now;
        if (auto* peer = heldWindow->getPeer())
            peer->performAnyPendingRepaintsNow();
    }
}

} // namespace nib
