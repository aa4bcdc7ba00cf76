#pragma once

#include "ui/WindowFit.h"
#include "ui/WindowSize.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace nib::ui
{

// The Standalone app's window is the editor's own: this keeps it at the size the editor's scale gives
// and where it stands, keeps the window manager from resizing it, and keeps it whole on its monitor.
// Where the stored scale's window does not fit the monitor's work area, it shows the largest SIZE step
// below that does; the stored scale is kept, so a state saved on a large monitor comes back there as
// it was. A host's window is the host's: the editor makes none of these there.
class WindowKeeper : private juce::ComponentListener
{
public:
    // `show` gives the editor a scale to draw at (its transform and its size).
    WindowKeeper (juce::Component& editor, std::function<void (float)> show);
    ~WindowKeeper() override;

    // The editor's place among components changed: it may now sit in a window on the desktop.
    void editorMoved();
    // The window painted (the editor's paintOverChildren).
    void editorPainted();
    // The scale chosen (by the SIZE menu, or by a restored state), already clamped and stored.
    void choose (float scale);
    // Every refresh tick, after the content's refresh.
    void tick();

    bool holdsWindow() const { return heldWindow != nullptr; }
    // The scale the window shows when `stored` is chosen, and whether a window at `scale` fits.
    float scaleShownFor (float stored) const;
    bool fitsScreen (float scale) const;

    static constexpr juce::uint32 kFlushMs = 1000;            // well within the 3 s after which JUCE drops a picture
    static constexpr juce::uint32 kPictureDroppedMs = 2900;   // JUCE's 3 s, less the slack between its clock and ours

private:
    // What the window manager says of the desktop, read for one change before the server is held
    // (the reading asks the server a few times for every window on the desktop).
    struct Desk
    {
        std::optional<Reserved> reserved;
    };
    static Desk readDesk();

    // A change the keeper makes to the window, with all it needs to know read beforehand. JUCE writes
    // its own size hints with it, and ours go back at once (componentMovedOrResized), before the
    // window manager, which waits meanwhile, can read JUCE's.
    class OwnChange
    {
    public:
        explicit OwnChange (WindowKeeper&);
        ~OwnChange();

    private:
        WindowKeeper& keeper;
        const juce::Rectangle<int> before;
        const juce::ScopedValueSetter<bool> flag;
        const ScopedServerHold hold;

        JUCE_DECLARE_NON_COPYABLE (OwnChange)
    };

    // Where the window's own corner goes and the scale it shows.
    struct Placement
    {
        juce::Point<int> corner;
        float scale;
    };

    void holdWindow();
    void keepWindow (bool resized = false);
    void holdWindowSize();
    void restoreHints();   // after JUCE has written its own: ours go back without asking the server
    void makeFirstPicture();
    juce::Point<int> windowSizeAround (juce::Point<int> editorSize) const;
    void watchFrame();
    void settle();
    void followMonitors();
    void keepOnMonitor();
    std::optional<Placement> placement (bool opening, const Desk&) const;
    void carryOut (Placement);
    juce::Rectangle<int> insideWorkArea (juce::Rectangle<int> window, juce::Rectangle<int> area) const;
    juce::Rectangle<int> workAreaAround (juce::Rectangle<int> window, const Desk&) const;
    juce::BorderSize<int> aroundEditor() const;
    void showScale (float scale);
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Component& editor;
    std::function<void (float)> show;

    float takenScale = 1.0f;   // the stored scale, as chosen
    float shownScale = 1.0f;
    juce::Component* heldWindow = nullptr;
    bool holdAfterPaint = false;   // JUCE has yet to make the window's first picture, where it places it again
    bool keeping = false;
    juce::Point<int> refusedSize;   // a window size the editor has already answered with its own
    juce::uint32 lastPicture = 0;   // when the window last painted or kept its picture

    // Where the window opens: its own corner where the app stored one (where the user or the fitting
    // last left it), else centred on its screen's work area. Placing it there again once the frame is
    // known keeps the sizes shown before from moving it, and so from walking it across the screen
    // from one start to the next.
    std::optional<juce::Point<int>> openingCorner;

    // Once the frame is known, the window is held at its opening place and size until it has stood
    // there for a few ticks: a window manager that reads the size hints JUCE writes while it places
    // the window (without their gravity) puts the window lower by its title, and JUCE takes the sizes
    // of notices that arrive late for ones the window has left already. A move the app makes itself
    // ends the hold.
    std::optional<juce::Point<int>> settlingAt;
    int settledTicks = 0;
    juce::uint32 settleEnd = 0;
    static constexpr int kSettledTicks = 3;
    static constexpr juce::uint32 kSettleMs = 2000;   // a user can not move a window that soon after it appeared

    // When the monitors change, the window is placed again as it opens on the monitor it is on (unless
    // the window manager has already put it whole there), once the window manager and the panels have
    // had their say: a moment after the last notice of the monitors, or of the work area the manager
    // announces for some time after them. Its place is the X server's by then.
    std::unique_ptr<DesktopWatch> desktop;
    std::optional<juce::uint32> monitorsDue;   // when to place the window for the monitors as they are
    std::optional<juce::uint32> followEnd;     // until when a new work area counts as the monitors'
    bool placeOnMonitorNext = false;           // JUCE has been told where the window is: place it next tick
    static constexpr juce::uint32 kMonitorsQuietMs = 300, kFollowMonitorsMs = 5000;

    // The keeper's last change to the window's place or size, until the window manager's answer shows
    // it. JUCE takes the window's place and size from the X server as it is when a notice arrives, so a
    // notice that was on its way as the keeper made its change shows the window as it was before,
    // until the window manager has carried the change out: that is not its answer.
    struct Asked
    {
        juce::Rectangle<int> before, after;
        juce::uint32 until;
    };
    std::optional<Asked> asked;
    static constexpr juce::uint32 kAnswerMs = 1000;

    // The window manager's frame, once it has framed the shown window (none: not yet).
    std::optional<juce::BorderSize<int>> frame;
    juce::uint32 frameWatchStart = 0;
    static constexpr juce::uint32 kFrameWaitMs = 3000;

    JUCE_DECLARE_NON_COPYABLE (WindowKeeper)
};

} // namespace nib::ui
