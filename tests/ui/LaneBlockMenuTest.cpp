#include "ui/LanePageKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

namespace
{
    juce::StringArray textsOf (const std::vector<uitest::MenuItem>& items)
    {
        juce::StringArray t;
        for (const auto& i : items)
            t.add (i.text);
        return t;
    }
}

TEST (LaneBlockMenu, ItemsTicksAndEnabledStates)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("#=#==.#.........");
        p.lane[0].chance[2] = 75;
        p.lane[0].cond[2] = 3;
    });
    uitest::MenuCapture menus;
    uitest::Mouse mouse (f.grid());

    mouse.rightClick (f.step (0, 4));
    ASSERT_EQ (menus.count(), 1);
    auto& menu = menus.last();
    EXPECT_EQ (menu.target, nullptr) << "at the mouse";
    EXPECT_EQ (f.ui().selLane, 0);
    EXPECT_EQ (f.ui().selBlock, 2);
    EXPECT_EQ (f.grid().dragMode, LaneGrid::DragMode::none) << "a pop-up click never starts a drag";
    EXPECT_EQ (menu.texts(), juce::StringArray ({ "Chance", "Condition", "Join with block before", "Split here", "Delete block" }));

    const auto& chance = menu.items[0].sub;
    EXPECT_EQ (textsOf (chance), juce::StringArray ({ "100 %", "90 %", "75 %", "50 %", "33 %", "25 %", "10 %" }));
    for (const auto& item : chance)
    {
        EXPECT_EQ (item.id, 300 + item.text.getIntValue());
        EXPECT_EQ (item.ticked, item.id == 375) << item.text;
    }
    const auto& condition = menu.items[1].sub;
    EXPECT_EQ (textsOf (condition), juce::StringArray ({ "Always", "1:2", "2:2", "1:3", "2:3", "3:3", "1:4", "2:4", "3:4",
                                                         "4:4", "First", "Not First" }));
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ (condition[(size_t) k].id, 500 + k);
        EXPECT_EQ (condition[(size_t) k].ticked, k == 3);
    }
    EXPECT_TRUE (menu.items[0].enabled && menu.items[1].enabled);
    EXPECT_EQ (menu.items[2].id, 1);
    EXPECT_TRUE (menu.items[2].enabled) << "step 1 is painted";
    EXPECT_EQ (menu.items[3].id, 2);
    EXPECT_TRUE (menu.items[3].enabled) << "step 4 lies inside the block after its first step";
    EXPECT_EQ (menu.items[4].id, 3);
    EXPECT_TRUE (menu.items[4].enabled);
    EXPECT_TRUE (f.undoNames().isEmpty()) << "opening changes nothing";

    // "Join" needs a painted step right before the block: not at step 0, not after a gap.
    for (const int column : { 1, 6 })
    {
        mouse.rightClick (f.step (0, column));
        EXPECT_FALSE (menus.last().find ("Join with block before")->enabled) << column;
    }

    // "Split" needs a step after the block's first: not on a first step, not on a one-step block.
    for (const int column : { 2, 6 })
    {
        mouse.rightClick (f.step (0, column));
        EXPECT_FALSE (menus.last().find ("Split here")->enabled) << column;
    }

    // Control with the left button opens it too; an unpainted step opens nothing.
    mouse.keys = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    mouse.click (f.step (0, 3));
    EXPECT_EQ (menus.count(), 6);
    mouse.keys = {};
    mouse.rightClick (f.step (0, 9));
    EXPECT_EQ (menus.count(), 6);
    EXPECT_EQ (f.pic (0), "#=#==.#.........");
}

TEST (LaneBlockMenu, EachResultIsOneBlockStepOnTheBlocksFirstStep)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("#=#==...........");
        p.lane[0].chance[0] = 25;
        p.lane[0].cond[0] = 11;
    });
    uitest::MenuCapture menus;
    uitest::Mouse mouse (f.grid());
    int edits = 0;
    const auto refresh = f.ui().onEdited;
    f.ui().onEdited = [&] { ++edits; refresh(); };

    const auto choose = [&] (int column, int id)
    {
        mouse.rightClick (f.step (0, column));
        edits = 0;
        menus.choose (id);
        EXPECT_EQ (edits, id > 0 ? 1 : 0) << id;
    };

    choose (3, 350);
    EXPECT_EQ (f.laneOf (0).chance[2], 50);
    choose (4, 510);
    EXPECT_EQ (f.laneOf (0).cond[2], 10);
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Block", "Block" }));

    choose (3, 400);
    EXPECT_EQ (f.laneOf (0).chance[2], 100);

    // A dismissed menu does nothing: no step recorded.
    choose (3, 0);
    EXPECT_EQ (f.undoNames().size(), 3);

    // Join: the block becomes the tail of the one before and plays its chance and condition.
    choose (2, 1);
    EXPECT_EQ (f.pic (0), "#====...........");
    EXPECT_EQ (f.laneOf (0).cond[2], 0);
    EXPECT_EQ (f.laneOf (0).chance[0], 25);
    EXPECT_EQ (f.laneOf (0).cond[0], 11);
    EXPECT_EQ (f.undoNames().size(), 4);
    f.p().undoManager.undo();
    EXPECT_EQ (f.pic (0), "#=#==...........");
    EXPECT_EQ (f.laneOf (0).cond[2], 10);
}

TEST (LaneBlockMenu, SplitStartsABlockAtTheClickedStepThatKeepsTheChanceAndCondition)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("..#====.........");
        p.lane[0].chance[2] = 50;
        p.lane[0].cond[2] = 10;
    });
    uitest::MenuCapture menus;
    uitest::Mouse mouse (f.grid());

    mouse.rightClick (f.step (0, 5));
    ASSERT_TRUE (menus.last().find ("Split here")->enabled);
    menus.choose (2);
    EXPECT_EQ (f.pic (0), "..#==#=.........");
    EXPECT_EQ (f.laneOf (0).chance[5], 50);
    EXPECT_EQ (f.laneOf (0).cond[5], 10);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Block"));
    f.p().undoManager.undo();
    EXPECT_EQ (f.pic (0), "..#====.........");

    // The block shrank before the answer came: the clicked step is no longer inside it, nothing changes.
    mouse.rightClick (f.step (0, 5));
    f.setLane (0, "..#=#==.........");
    const auto before = f.pattern();
    menus.choose (2);
    EXPECT_EQ (f.pattern(), before);
}

TEST (LaneBlockMenu, DeleteClearsStepsBeyondTheOwnLengthAndKeepsTheSelection)
{
    lanekit::PaintPage f;
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("......#====.#...");
        p.lane[0].steps = 8;
    });
    uitest::MenuCapture menus;
    uitest::Mouse mouse (f.grid());

    mouse.rightClick (f.step (0, 7));
    menus.choose (3);
    EXPECT_EQ (f.pic (0), "............#...");
    EXPECT_EQ (f.ui().selBlock, 6);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Block"));
}

TEST (LaneBlockMenu, AResultEditsThePatternLaneAndBlockTheMenuWasOpenedOn)
{
    lanekit::PaintPage f;
    f.setLane (4, "..#===..........");
    f.setLane (4, "..#===..........", 3);
    uitest::MenuCapture menus;
    uitest::Mouse mouse (f.grid());

    // The selection and the shown pattern move while the menu is open.
    mouse.rightClick (f.step (4, 3));
    f.ui().selLane = 9;
    f.ui().selBlock = 0;
    f.ui().pattern[1] = 3;
    menus.choose (333);
    EXPECT_EQ (f.laneOf (4, 0).chance[2], 33);
    EXPECT_EQ (f.laneOf (4, 3).chance[2], 100);
    EXPECT_EQ (f.laneOf (9, 0).chance[0], 100);

    // By the time the answer comes the block has become the tail of another: nothing changes, no
    // step is recorded (a delete would otherwise cut that block in two).
    f.ui().pattern[1] = 0;
    mouse.rightClick (f.step (4, 4));
    f.setLane (4, "#=====..........");
    const auto before = f.pattern();
    for (const int id : { 3, 350, 505, 1 })
    {
        menus.choose (id);
        EXPECT_EQ (f.pattern(), before) << id;
    }
    EXPECT_TRUE (f.undoNames().isEmpty());
}
