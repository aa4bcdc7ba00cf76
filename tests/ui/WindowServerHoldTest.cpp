// The Standalone app's window holds the X server only around its own changes to the window and the
// size hints it writes back after JUCE's: what a change needs to know of the desktop (the work area,
// read from every window the window manager keeps) is read before the hold, and no picture is drawn
// in it, as every other program, the window manager and any compositor among them, waits while the
// server is held.

#include "PrivateDisplay.h"
#include "WindowStandaloneApp.h"

#include <gtest/gtest.h>

TEST (StandaloneWindowServerHold, TheDeskIsReadBeforeTheServerIsHeld)
{
    if (! uitest::onPrivateDisplay())
        return uitest::runOnPrivateDisplay ({}, 1920, 1080);

    // A busy desktop under openbox: a panel, and forty windows of other programs whose struts the
    // work area is read from.
    const juce::Rectangle<int> workArea (0, 32, 1920, 1048);
    uitest::showPanel (uitest::Edge::top, 32);
    uitest::showOtherWindows (40);
    ASSERT_TRUE (uitest::startWindowManager ("openbox"));
    ASSERT_TRUE (uitest::waitFor (uitest::windowManagerRunning, 20000)) << "the window manager did not start";
    ASSERT_TRUE (uitest::waitFor ([&] { return uitest::firstDesktopWorkArea() == workArea; }));

    // Opening, the frame becoming known, and SIZE choices that grow the window past the work area's
    // bottom (115 % is 1474 x 978 from 111 rows down) and shrink it.
    uitest::ServerHoldSpy spy;
    uitest::StandaloneApp app (1.0f);
    ASSERT_NE (app.editor, nullptr);
    ASSERT_NE (app.settle ("openbox", 1.0f, workArea), nullptr);
    uitest::MenuCapture menus;
    uitest::Mouse mouse (app.editor->content);
    for (const auto& step : { uitest::kSteps[3], uitest::kSteps[0], uitest::kSteps[2] })
    {
        mouse.click (mouse.centreOf (app.editor->content.sizeChip));
        menus.choose (step.percent);
        ASSERT_TRUE (uitest::waitFor ([&] { return app.editorIs (step) && workArea.contains (uitest::framedWindowArea (*app.window)); }))
            << step.percent << " %: " << uitest::framedWindowArea (*app.window).toString();
    }
    const auto holds = spy.holds();
    EXPECT_GE (holds.size(), 4u);
    const auto asked = spy.askedBeyondTheChange();
    EXPECT_TRUE (asked.isEmpty()) << asked.joinIntoString ("\n");
    // Drawing the window's picture, its first above all, takes far longer than any change.
    for (size_t i = 0; i < holds.size(); ++i)
        EXPECT_EQ (holds[i].picturesDrawn, 0) << "hold " << i + 1 << " of " << holds.size();
}
