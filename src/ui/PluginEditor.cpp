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
    // A new window's first picture makes JUCE place the window again, which drops its size hints.
    // (The editor's own paint is skipped where the content covers it; this one always runs.)
    if (holdAfterPaint && heldWindow != nullptr)
        ui::holdWindowSize (*heldWindow);
    holdAfterPaint = false;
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
    if (heldWindow != nullptr)
        ui::holdWindowSize (*heldWindow);
    holdAfterPaint = heldWindow != nullptr;
}

void Editor::componentMovedOrResized (juce::Component& window, bool, bool)
{
    ui::holdWindowSize (window);
}

void Editor::componentBeingDeleted (juce::Component& window)
{
    window.removeComponentListener (this);
    heldWindow = nullptr;
}

void Editor::applyScale (float scale)
{
    scale = std::isfinite (scale) ? juce::jlimit (0.5f, 2.0f, scale) : 1.0f;
    processor.uiScale.exchange (scale);
    appliedScale = scale;
    content.setTransform (juce::AffineTransform::scale (scale));
    // Nearest whole pixel, halves to even.
    setSize ((int) std::nearbyint ((double) ui::Content::kWidth * scale),
             (int) std::nearbyint ((double) ui::Content::kHeight * scale));
}

void Editor::timerCallback()
{
    // A state restored while the editor is open brings its own scale.
    if (const float stored = processor.uiScale.load(); stored != appliedScale)
        applyScale (stored);
    content.refresh();
}

} // namespace nib
