// The Standalone app's window keeps the size its scale gives: the window manager is told it has a
// fixed size, also after the SIZE menu changes it and after the window moves. On a display of its
// own, 2560 x 1600, where every SIZE step fits.

#include "PrivateDisplay.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

namespace
{
    // The Standalone app's processor and its window as JUCE's Standalone wrapper builds it: a
    // document window with its own title bar, not resizable, holding the editor.
    struct StandaloneWindow
    {
        plugintest::ScratchPresetFolder folder;
        std::unique_ptr<nib::Processor> processor;
        std::unique_ptr<nib::Editor> editor;
        std::unique_ptr<juce::DocumentWindow> window;

        StandaloneWindow()
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
            processor = std::make_unique<nib::Processor>();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            editor.reset (dynamic_cast<nib::Editor*> (processor->createEditorIfNeeded()));

            window = std::make_unique<juce::DocumentWindow> ("Frayloom Pro", juce::Colours::black,
                                                             juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton);
            window->setContentNonOwned (editor.get(), true);
            window->setResizable (false, false);
            window->setTopLeftPosition (20, 20);
            window->setVisible (true);
            uitest::pumpMessages();
        }

        ~StandaloneWindow()
        {
            window->clearContentComponent();
            window.reset();
            editor.reset();
            uitest::pumpMessages();
        }
    };
}

TEST (WindowSize, TheStandaloneWindowHasAFixedSizeAtEveryScaleAndAfterAMove)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ({});

    StandaloneWindow s;
    auto& window = *s.window;
    auto& c = s.editor->content;
    ASSERT_TRUE (window.isOnDesktop());
    uitest::MenuCapture menus;
    uitest::Mouse mouse (c);

    // Each step from the state the one before left; the editor's size is the layout times the scale.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int editorW, editorH;
    };
    const Step steps[] {
        { "opened at 100 %", [] {}, 1280, 800 },
        { "SIZE 75 %", [&] { mouse.click (mouse.centreOf (c.sizeChip)); menus.choose (75); }, 960, 600 },
        { "moved", [&] { window.setTopLeftPosition (60, 40); }, 960, 600 },
        { "SIZE 130 %", [&] { mouse.click (mouse.centreOf (c.sizeChip)); menus.choose (130); }, 1664, 1040 },
    };

    for (const auto& step : steps)
    {
        step.act();
        // The window draws what changed, as its display asks; the first picture of a new window
        // makes JUCE place it again. The editor writes its hints as it goes, so they are read once,
        // after the server has carried out what the app asked for.
        window.getPeer()->performAnyPendingRepaintsNow();
        uitest::pumpMessages();
        EXPECT_EQ (s.editor->getWidth(), step.editorW) << step.what;
        EXPECT_EQ (s.editor->getHeight(), step.editorH) << step.what;
        // The window holds the editor and its title bar; it is exactly as large as the window says.
        EXPECT_GE (window.getHeight(), step.editorH) << step.what;
        const auto hints = uitest::windowSizeLimits (window);
        EXPECT_TRUE (hints.fixedAt (window.getWidth(), window.getHeight()))
            << step.what << ": window " << window.getWidth() << " x " << window.getHeight() << ", " << hints.text();
    }
}
