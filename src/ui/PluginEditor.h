#pragma once

#include "plugin/TeardownGuard.h"
#include "ui/Content.h"
#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace nib
{

class Processor;

// The window the host shows: the content laid out at 1280 x 800 and drawn at the user's scale.
// A host that frees it on a thread of its own meets no timer or menu of it still running.
class Editor : private TeardownGuard,
               public juce::AudioProcessorEditor,
               private juce::Timer,
               private juce::ComponentListener
{
public:
    explicit Editor (Processor& processor);
    ~Editor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // Clamps the scale to 0.5..2.0, stores it in the processor and shows it (see scaleShownFor).
    void applyScale (float scale);

    // In the Standalone app the window opens on the screen whole: where the stored scale's window
    // does not fit the work area of its screen, it shows the largest SIZE step below that does. The
    // stored scale is kept, so a state saved on a large screen comes back there as it was. In a host
    // the stored scale is shown and every step is offered.
    float scaleShownFor (float stored) const;
    bool fitsScreen (float scale) const;

    Processor& processor;
    ui::Look look;
    juce::TooltipWindow tooltips;
    ui::Content content;

    static constexpr int kRefreshMs = 33;
    static constexpr juce::uint32 kFlushMs = 1000;            // well within the 3 s after which JUCE drops a picture
    static constexpr juce::uint32 kPictureDroppedMs = 2900;   // JUCE's 3 s, less the slack between its clock and ours

private:
    void timerCallback() override;

    void showScale (float scale);

    // In the Standalone app the editor's window is the app's own: the editor keeps it at the size the
    // scale gives and where it stands, and keeps the window manager from resizing it; it keeps it on
    // its screen. A host's window is left alone.
    void holdWindow();
    void keepWindow (bool resized = false);
    void holdWindowSize();
    juce::Point<int> windowSizeAround (juce::Point<int> editorSize) const;
    void watchFrame();
    void placeWindow (bool keepCentre);
    void keepInside();
    juce::Rectangle<int> insideWorkArea (juce::Rectangle<int> window, juce::Rectangle<int> area) const;
    juce::Rectangle<int> workArea() const;
    juce::BorderSize<int> aroundEditor() const;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    float takenScale = 1.0f;   // the stored scale the editor last took from the processor
    float shownScale = 1.0f;
    juce::Component* heldWindow = nullptr;
    bool holdAfterPaint = false;
    bool keeping = false;
    juce::Point<int> refusedSize;   // a window size the editor has already answered with its own
    juce::uint32 lastPicture = 0;   // when the window last painted or kept its picture

    // The window manager's frame, once it has framed the shown window (none: not yet).
    std::optional<juce::BorderSize<int>> frame;
    juce::uint32 frameWatchStart = 0;
    static constexpr juce::uint32 kFrameWaitMs = 3000;   // a window manager that frames nothing in this time never will

    JUCE_DECLARE_NON_COPYABLE (Editor)
};

} // namespace nib
