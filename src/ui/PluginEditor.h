#pragma once

#include "plugin/TeardownGuard.h"
#include "ui/Content.h"
#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

    // Clamps the scale to 0.5..2.0, stores it in the processor and sizes the window to it.
    void applyScale (float scale);

    Processor& processor;
    ui::Look look;
    juce::TooltipWindow tooltips;
    ui::Content content;

    static constexpr int kRefreshMs = 33;
    static constexpr juce::uint32 kFlushMs = 1000;            // well within the 3 s after which JUCE drops a picture
    static constexpr juce::uint32 kPictureDroppedMs = 2900;   // JUCE's 3 s, less the slack between its clock and ours

private:
    void timerCallback() override;

    // The editor's size at a scale: the layout's, to the nearest whole pixel.
    static juce::Point<int> sizeAt (float scale);

    // In the Standalone app the editor's window is the app's own: the editor keeps it at the size the
    // scale gives and where it stands, and keeps the window manager from resizing it. A host's window
    // is left alone.
    void holdWindow();
    void keepWindow();
    void holdWindowSize();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    float appliedScale = 1.0f;
    juce::Component* heldWindow = nullptr;
    bool holdAfterPaint = false;
    bool keeping = false;
    juce::Point<int> refusedSize;   // a window size the editor has already answered with its own
    juce::uint32 lastPicture = 0;   // when the window last painted or kept its picture

    JUCE_DECLARE_NON_COPYABLE (Editor)
};

} // namespace nib
