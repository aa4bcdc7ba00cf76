#pragma once

#include "plugin/TeardownGuard.h"
#include "ui/Content.h"
#include "ui/Look.h"
#include "ui/WindowKeeper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace nib
{

class Processor;

// The window the host shows: the content laid out at 1280 x 800 and drawn at the user's scale.
// A host that frees it on a thread of its own meets no timer or menu of it still running.
class Editor : private TeardownGuard,
               public juce::AudioProcessorEditor,
               private juce::Timer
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

    // The scale shown when `stored` is chosen: in the Standalone app the window keeper's, which shows
    // a smaller SIZE step where the stored one's window does not fit the screen; in a host the stored
    // scale, and every step is offered.
    float scaleShownFor (float stored) const;
    bool fitsScreen (float scale) const;

    Processor& processor;
    ui::Look look;
    juce::TooltipWindow tooltips;
    ui::Content content;

    static constexpr int kRefreshMs = 33;

private:
    void timerCallback() override;

    void showScale (float scale);

    float takenScale = 1.0f;   // the stored scale the editor last took from the processor
    std::unique_ptr<ui::WindowKeeper> keeper;   // the Standalone app's window only

    JUCE_DECLARE_NON_COPYABLE (Editor)
};

} // namespace nib
