// The one seam every menu of the editor opens through: what it does around the menu for every
// caller (redraw its opener, hide a standing tooltip) and the guard of late answers.

#include "ui/Chip.h"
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
