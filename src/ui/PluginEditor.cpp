/*
 * Shows the content at a chosen scale and drives it from one timer. A scale enters through
 * applyScale(), which limits and stores it; showScale() then transforms the content and sizes the
 * editor, in the Standalone app by way of the keeper. Each tick takes over a scale stored
 * elsewhere before it refreshes the content.
 */
#include "ui/PluginEditor.h"

#include "plugin/PluginProcessor.h"
#include "ui/WindowFit.h"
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
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        keeper = std::make_unique<ui::WindowKeeper> (*this, [this] (float scale) { showScale (scale); });
    applyScale (processor.uiScale.load());
    startTimer (kRefreshMs);
}

Editor::~Editor()
{
    holdMessageThread();
    keeper.reset();
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    // The look is a member and is destroyed before the Component base, so both pointers to it are
    // cleared first.
    content.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (ui::col::background);
}

void Editor::paintOverChildren (juce::Graphics&)
{
    if (keeper != nullptr)
        keeper->editorPainted();
}

void Editor::resized()
{
    content.setBounds (0, 0, ui::Content::kWidth, ui::Content::kHeight);
}

void Editor::parentHierarchyChanged()
{
    if (keeper != nullptr)
        keeper->editorMoved();
}

float Editor::scaleShownFor (float stored) const
{
    return keeper != nullptr ? keeper->scaleShownFor (stored) : stored;
}

bool Editor::fitsScreen (float scale) const
{
    return keeper == nullptr || keeper->fitsScreen (scale);
}

void Editor::applyScale (float scale)
{
    // The finite test is needed because NaN passes through jlimit() unchanged. A stored 3.0
    // becomes 2.0 and is written back, so takenScale matches it and the next tick does not apply
    // it again.
    scale = std::isfinite (scale) ? juce::jlimit (0.5f, 2.0f, scale) : 1.0f;
    processor.uiScale.exchange (scale);
    takenScale = scale;
    if (keeper != nullptr)
        keeper->choose (scale);
    else
        showScale (scale);
}

void Editor::showScale (float scale)
{
    content.setTransform (juce::AffineTransform::scale (scale));
    const auto size = ui::editorSizeAt (scale);
    setSize (size.x, size.y);
}

void Editor::timerCallback()
{
    if (keeper != nullptr && keeper->holdsWindow())
    {
        // Dispatching window events can delete this editor; the safe pointer then reads null, and
        // no member may be touched.
        const juce::Component::SafePointer<Editor> self (this);
        ui::dispatchWaitingWindowEvents();
        if (self == nullptr)
            return;
    }

    // A state restored while the editor is open brings its own scale.
    if (const float stored = processor.uiScale.load(); stored != takenScale)
        applyScale (stored);
    content.refresh();

    if (keeper != nullptr)
        keeper->tick();
}

} // namespace nib
