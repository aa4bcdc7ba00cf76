// The one seam every menu of the editor opens through: what it does around the menu for every
// caller (redraw its opener, hide a standing tooltip) and the guard of late answers.

#include "ui/Chip.h"
#include "model/Parameters.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

TEST (MenuSeam, TheComponentAMenuOpensUnderIsDrawnAgainWhenItCloses)
{
    // While the menu held the mouse the component was drawn without hover; the mouse may be back.
    uitest::MenuCapture menus;
    juce::Component opener;
    opener.setSize (80, 20);
    opener.setVisible (true);
    for (const int answer : { 0, 2 })
    {
        showMenu ({}, opener, [] (int) {});
        uitest::RepaintLog log (opener);
        menus.choose (answer);
        EXPECT_TRUE (log.covers (opener.getLocalBounds())) << answer;
    }
}

TEST (MenuSeam, TheWindowUnderAMenuIsDrawnAgainWhenAnItemIsChosen)
{
    // A menu closed by a click on an item is deleted while still on screen; on X11 the window
    // under it may never be told, and the menu's picture would stay over the editor.
    uitest::MenuCapture menus;
    juce::Component window, opener;
    window.setSize (600, 400);
    window.setVisible (true);
    opener.setBounds (100, 100, 80, 20);
    window.addAndMakeVisible (opener);

    struct Case
    {
        const char* seam;
        std::function<void()> open;
    } cases[] {
        { "showMenu", [&] { showMenu ({}, opener, [] (int) {}); } },
        { "showMenuAtMouse", [&] { showMenuAtMouse ({}, opener, [] (int) {}); } },
    };

    for (const auto& k : cases)
    {
        k.open();
        uitest::RepaintLog log (window);
        menus.choose (2);
        EXPECT_TRUE (log.covers (window.getLocalBounds())) << k.seam;
    }
}

TEST (MenuSeam, EveryMenuHidesAStandingTooltip)
{
    uitest::EditorFixture f;
    auto& editor = f.open();
    auto& c = f.content();
    uitest::MenuCapture menus;
    uitest::Mouse grid (c.sliceGrid), content (c);

    struct Case
    {
        const char* opener;
        std::function<void()> open;
    } cases[] {
        { "a right-click on a SLICE step", [&] { grid.rightClick ({ 400.0f, 80.0f }); } },
        { "a right-click on a track name", [&] { grid.rightClick ({ 50.0f, 80.0f }); } },
        { "the SIZE chip", [&] { content.click (content.centreOf (c.sizeChip)); } },
        { "a choice chip", [&] { content.click (content.centreOf (c.routingChip)); } },
    };

    for (const auto& k : cases)
    {
        editor.tooltips.displayTip (editor.getScreenPosition() + juce::Point<int> (400, 300), "A tip");
        ASSERT_TRUE (editor.tooltips.isVisible());
        const int before = menus.count();
        k.open();
        ASSERT_EQ (menus.count(), before + 1) << k.opener;
        EXPECT_FALSE (editor.tooltips.isVisible()) << k.opener;
        menus.dismiss();
    }
}

TEST (MenuSeam, AChoiceChipsMenuAnsweredAfterTheChipIsGoneChangesNothing)
{
    plugintest::ProcessorFixture f;
    uitest::ParameterLog log (f.p());
    uitest::MenuCapture menus;
    auto& routing = dynamic_cast<juce::AudioParameterChoice&> (f.param (nib::id::routing));
    const int before = routing.getIndex();

    auto chip = std::make_unique<Chip>();
    chip->attachChoice (routing, juce::Colour (0xffd6dbe6));
    chip->setSize (300, 24);
    chip->onClick();
    ASSERT_EQ (menus.count(), 1);
    EXPECT_EQ (menus.last().target, chip.get());
    EXPECT_EQ (menus.last().minimumWidth, 300) << "as wide as the chip, beyond showMenu's 160";

    chip.reset();   // the editor closed, say
    menus.choose (3);
    EXPECT_EQ (routing.getIndex(), before);
    EXPECT_EQ (log.kinds (nib::id::routing), "");
}
