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
