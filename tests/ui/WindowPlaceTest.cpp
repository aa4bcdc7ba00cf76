// The Standalone app's window as a user meets it under a window manager: it keeps its place through
// pauses with a repaint after them and through SIZE changes, its size hints always say the editor's
// own size, and when the window manager resizes it anyway the editor asks for its own size again.
//
// Each test starts an X server (2560 x 1600) and a window manager of its own and runs itself again
// there (the editor tests share one display, on which a window manager would disturb the others).

#include "PrivateDisplay.h"
#include "WindowStandaloneApp.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <gtest/gtest.h>

namespace
{
    // Whether the editor was ever smaller than its own size: the window manager resized the window.
    struct SqueezeWatch : juce::ComponentListener
    {
        explicit SqueezeWatch (juce::Component& c) : editor (c) { editor.addComponentListener (this); }
        ~SqueezeWatch() override { editor.removeComponentListener (this); }
        void componentMovedOrResized (juce::Component& c, bool, bool) override { squeezed |= c.getWidth() < own.x || c.getHeight() < own.y; }

        juce::Component& editor;
        juce::Point<int> own { editor.getWidth(), editor.getHeight() };
        bool squeezed = false;
    };

    // How the window manager answers another program's request for a size the hints forbid.
    void keepsPlaceAndSize (bool windowManager, uitest::SizeAnswer forcedResize)
    {
        if (windowManager)
        {
            ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";
        }

        // JUCE's Standalone window, as the app opens it on a first start (no stored place).
        plugintest::ScratchPresetFolder folder;
        juce::StandaloneFilterWindow window ("Frayloom Pro",
                                             juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                             nullptr, false);
        window.setVisible (true);
        auto* editor = dynamic_cast<nib::Editor*> (window.getAudioProcessor()->getActiveEditor());
        ASSERT_NE (editor, nullptr);
        auto& c = editor->content;
        ASSERT_TRUE (uitest::waitFor ([&] { return ! uitest::windowArea (window).isEmpty(); }));
        // The window manager frames the window and JUCE places it once more at its first picture.
        uitest::pumpMessages (500);
        const auto place = uitest::windowArea (window).getPosition();
        // Every place the window passes through, however briefly: where it ends is not enough, as
        // a window that drops by its title and comes back a moment later has been seen to jump.
        uitest::FrameTrail trail (window);
        const auto framePlace = trail.places();
        ASSERT_EQ (framePlace.size(), 1u);

        // At 100 % the window is 1282 x 858 around the 1280 x 800 editor: title bar, the note that
        // the input is muted, and a border.
        const int frameW = 1282 - 1280, frameH = 858 - 800;
        const auto check = [&] (const juce::String& step, int editorW, int editorH)
        {
            const int windowW = editorW + frameW, windowH = editorH + frameH;
            const auto done = [&]
            {
                return editor->getWidth() == editorW && editor->getHeight() == editorH
                    && uitest::windowArea (window) == juce::Rectangle<int> (place.x, place.y, windowW, windowH)
                    && uitest::windowSizeLimits (window).fixedAt (windowW, windowH);
            };
            // A window that would move or lose its hints does so within this time; one that is
            // still on its way gets the rest.
            uitest::pumpMessages (500);
            uitest::waitFor (done, 5000);
            EXPECT_EQ (editor->getWidth(), editorW) << step;
            EXPECT_EQ (editor->getHeight(), editorH) << step;
            EXPECT_EQ (uitest::windowArea (window), juce::Rectangle<int> (place.x, place.y, windowW, windowH)) << step;
            const auto hints = uitest::windowSizeLimits (window);
            EXPECT_TRUE (hints.fixedAt (windowW, windowH)) << step << ": " << hints.text();
            EXPECT_EQ (trail.places(), framePlace) << step << ": where the frame has been since the window opened";
        };
        check ("opened", 1280, 800);

        {
            SqueezeWatch watch (*editor);
            EXPECT_EQ (uitest::requestWindowSize (window, 1000, 700), forcedResize) << "the answer to another program's resize";
            check ("resized to 1000 x 700 by another program", 1280, 800);
            // Resized, the editor was squeezed and asked for its own size again; refused, it never was.
            EXPECT_EQ (watch.squeezed, forcedResize == uitest::SizeAnswer::resized);
        }

        // Pauses, each ended by a click on a page tab, which repaints. JUCE drops a window's picture
        // after 3 s without painting.
        uitest::Mouse mouse (c);
        for (int i = 0; i < 3; ++i)
        {
            uitest::pumpMessages (3500);
            mouse.click (nib::ui::Content::tabArea ((i + 1) % 2).getCentre().toFloat());
            check ("pause " + juce::String (i + 1) + " and a click on a tab", 1280, 800);
        }

        uitest::MenuCapture menus;
        for (const auto& [percent, w, h] : { std::tuple { 115, 1472, 920 }, std::tuple { 100, 1280, 800 } })
        {
            mouse.click (mouse.centreOf (c.sizeChip));
            menus.choose (percent);
            check ("SIZE " + juce::String (percent) + " %", w, h);
        }
    }
}

namespace
{
    // The app moves its own window, as a program may right after it appeared (to a place it keeps
    // itself, say): the window goes where each move puts it and stays there, and is never taken back
    // to where it opened, whether its frame is known by then or not, and while it is held there.
    void programsOwnMovesStand (const juce::String& windowManager)
    {
        if (windowManager.isNotEmpty())
        {
            ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";
        }
        juce::PropertySet settings;
        const juce::Point<int> opening (40, 40);
        settings.setValue ("windowX", opening.x);
        settings.setValue ("windowY", opening.y);
        uitest::StandaloneApp app (settings);
        ASSERT_NE (app.editor, nullptr);
        auto& window = *app.window;
        ASSERT_TRUE (uitest::waitFor ([&]
        {
            return windowManager.isEmpty() ? ! uitest::windowArea (window).isEmpty() : uitest::framedByWindowManager (window);
        }));

        uitest::FrameTrail trail (window);
        std::vector<juce::Point<int>> moves;
        for (int i = 0; i < 20; ++i)
        {
            moves.push_back ({ 300 + 20 * i, 200 + 10 * i });
            window.setTopLeftPosition (moves.back());
            uitest::pumpMessages (30);
        }
        // Past the time the window is held where it opened.
        uitest::pumpMessages (2500);
        EXPECT_EQ (window.getPosition(), moves.back());
        EXPECT_EQ (uitest::windowArea (window).getPosition(), moves.back());

        // The frame's places as the window's own, from the first move on.
        const auto offset = uitest::windowArea (window).getPosition() - uitest::framedWindowArea (window).getPosition();
        auto places = trail.places();
        const auto first = std::find (places.begin(), places.end(), moves.front() - offset);
        ASSERT_NE (first, places.end()) << "the first move never reached the window";
        for (auto at = first; at != places.end(); ++at)
            EXPECT_NE (*at + offset, opening) << "taken back to where it opened after the program moved it";
        EXPECT_EQ (places.back() + offset, moves.back());
    }
}

TEST (StandaloneWindowPlace, AProgramsOwnMovesStandUnderTwm)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ("twm");
    programsOwnMovesStand ("twm");
}

TEST (StandaloneWindowPlace, AProgramsOwnMovesStandWithoutAWindowManager)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ({});
    programsOwnMovesStand ({});
}

TEST (StandaloneWindowPlace, UnderTwm)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ("twm");
    // Twm carries out a resize that the size hints forbid.
    keepsPlaceAndSize (true, uitest::SizeAnswer::resized);
}

TEST (StandaloneWindowPlace, UnderOpenbox)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ("openbox");
    // Openbox keeps to the hints, leaves the window at its size and says so.
    keepsPlaceAndSize (true, uitest::SizeAnswer::refused);
}

TEST (StandaloneWindowPlace, WithoutAWindowManager)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ({});
    // The resize goes straight to the window.
    keepsPlaceAndSize (false, uitest::SizeAnswer::resized);
}

TEST (PrivateDisplay, SaysWhyTheServerDidNotStart)
{
    // A server that fails at its start as Xvfb does, first on the PATH.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("frayloom-fake-xvfb", {}, false);
    ASSERT_TRUE (dir.createDirectory());
    const auto server = dir.getChildFile ("Xvfb");
    server.replaceWithText ("#!/bin/sh\necho '(EE) Fatal server error:' >&2\necho '(EE) Cannot establish any listening sockets' >&2\nexit 1\n", false, false, "\n");
    server.setExecutePermission (true);
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (dir.getFullPathName() + ":" + path).toRawUTF8(), 1);
    const auto problem = uitest::PrivateDisplay ({}).problem;
    setenv ("PATH", path.toRawUTF8(), 1);
    dir.deleteRecursively();

    EXPECT_TRUE (problem.startsWith ("Xvfb did not start (exit code 1)")) << problem;
    EXPECT_TRUE (problem.contains ("Cannot establish any listening sockets")) << problem;
}

TEST (PrivateDisplay, StartsFarFromTheFirstDisplaysAndTriesAnotherWhereOneIsTaken)
{
    // A server first on the PATH that finds the first display it is given taken, as Xvfb says it, and
    // is Xvfb after that; it notes each display it is given.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("frayloom-busy-xvfb", {}, false);
    ASSERT_TRUE (dir.createDirectory());
    const auto asked = dir.getChildFile ("asked"), taken = dir.getChildFile ("taken");
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const auto server = dir.getChildFile ("Xvfb");
    server.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do case $a in :*) echo \"$a\" >> '" + asked.getFullPathName() + "';; esac; done\nif [ ! -e '" + taken.getFullPathName()
                                + "' ]; then\n  touch '" + taken.getFullPathName()
                                + "'\n  echo '(EE) Server is already active for display' >&2\n  exit 1\nfi\nPATH='" + path + "' exec Xvfb \"$@\"\n",
                            false, false, "\n");
    server.setExecutePermission (true);
    setenv ("PATH", (dir.getFullPathName() + ":" + path).toRawUTF8(), 1);
    juce::String name, problem;
    {
        const uitest::PrivateDisplay display ({});
        name = display.name;
        problem = display.problem;
    }
    setenv ("PATH", path.toRawUTF8(), 1);
    const auto numbers = juce::StringArray::fromLines (asked.loadFileAsString().trim());
    dir.deleteRecursively();

    EXPECT_TRUE (problem.isEmpty()) << problem;
    ASSERT_EQ (numbers.size(), 2) << numbers.joinIntoString (" ");
    EXPECT_NE (numbers[0], numbers[1]);
    EXPECT_EQ (name, numbers[1]);
    for (const auto& number : numbers)
        EXPECT_GE (number.fromFirstOccurrenceOf (":", false, false).getIntValue(), 1000) << number;
}
