#include "ui/UiKit.h"
#include "kit/AllocTrap.h"

#include <gtest/gtest.h>

// Hosts open and close the editor at every click of their plug-in button, sometimes with a menu or
// the save dialog still open and while audio plays. Nothing may stay behind.
TEST (EditorLifecycle, OpeningAndClosingAHundredTimesLeavesNothingBehind)
{
    uitest::EditorFixture f;
    uitest::MenuCapture menus;

    const auto cycle = [&] (int i)
    {
        auto& editor = f.open();
        auto& c = f.content();
        c.refresh();
        (void) uitest::snapshot (editor);
        switch (i % 4)
        {
            case 0: c.sizeChip.onClick(); break;       // a menu left open
            case 1: c.presetChip.onClick(); break;     // the preset browser left open
            case 2: c.setPage (1 - c.page); break;
            default: break;
        }
        f.close();
    };

    // A first round of every variant: typefaces, glyph and text caches and the preset list are
    // built once and kept.
    for (int i = 0; i < 8; ++i)
        cycle (i);
    menus.menus.clear();
    uitest::pumpMessages();

    // Every allocation of the hundred editors was freed again (the message queue and JUCE's caches
    // may hold a handful). Other tests' windows on a shared display send this process events whose
    // handling may keep a little now and then (on a busy machine, up to 60 in one round out of a
    // dozen, and three such rounds in a row were seen): a round may be repeated, while anything an
    // editor leaves behind shows in every round.
    int64_t left = 0;
    for (int round = 0; round < 6; ++round)
    {
        kit::AllocTrap trap;
        for (int i = 0; i < 100; ++i)
            cycle (i);
        menus.menus.clear();   // the captured callbacks hold nothing of the editor's
        uitest::pumpMessages();
        left = trap.allocations() - trap.frees();
        if (left < 64)
            break;
    }
    EXPECT_LT (left, 64);

    // The save dialog is a window of its own; libX11 keeps locale data for every window title it
    // converts, so its check is the dialog being gone, not the balance.
    for (int i = 0; i < 10; ++i)
    {
        f.open();
        f.content().savePreset();
        juce::Component::SafePointer<juce::Component> dialog (f.content().saveDialog.get());
        f.close();
        EXPECT_EQ (dialog, nullptr);
    }
    EXPECT_EQ (f.editor, nullptr);
    EXPECT_EQ (f.p().getActiveEditor(), nullptr);
}
