#pragma once

#include "ui/Content.h"
#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace nib
{

class Processor;

// The window the host shows: the content laid out at 1280 x 800 and drawn at the user's scale.
class Editor : public juce::AudioProcessorEditor,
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

private:
    void timerCallback() override;

    // In the Standalone app the editor's window is the app's own: the editor keeps the window
    // manager from resizing it, at whatever size the scale gives. A host's window is left alone.
    void holdWindow();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    float appliedScale = 1.0f;
    juce::Component* heldWindow = nullptr;
    bool holdAfterPaint = false;

    JUCE_DECLARE_NON_COPYABLE (Editor)
};

} // namespace nib
