/*
 * Checks the menu that a right-click on a step of the slice grid opens: which entries it offers,
 * which are enabled or ticked, and what choosing one does to the pattern, the bank and the undo
 * history. Each test sets up cells through the shared page fixture, opens the menu with a
 * simulated click and answers it by item id. An id carries its choice as an offset, such as 100
 * plus the preset index or 300 plus the chance in percent. The last test edits the pattern between
 * opening and answering.
 */
#include "SlicePageKit.h"

#include <gtest/gtest.h>

#include <map>

using namespace nib::ui;
using slicekit::cellOf;
using uitest::Mouse;

namespace
{
    struct Menu : slicekit::SlicePage
    {
        Mouse mouse { grid() };
        uitest::MenuCapture menus;

        // The reference points into the capture and stands for the newest menu, so each test
        // finishes reading it before opening another.
        uitest::CapturedMenu& open (int track, int step)
        {
            mouse.rightClick (at (track, step));
            return menus.last();
        }
    };

    // Marks disabled items in the text, so one string compare covers wording, order and enabled
    // state. Separators are left out here; their places are checked through texts().
    juce::String enabledTexts (const std::vector<uitest::MenuItem>& items)
    {
        juce::StringArray t;
        for (const auto& i : items)
            if (! i.separator)
                t.add (i.text + (i.enabled ? "" : " (off)"));
        return t.joinIntoString (", ");
    }
}

TEST (SliceCellMenu, OnAnEmptyStepOnlyPlacingClearingAndDiceAreOffered)
{
    Menu f;
    const auto& m = f.open (1, 3);

    EXPECT_EQ (m.texts(), juce::StringArray ({ "Presets", "User steps", "Store as user step", "---", "Chance", "Condition", "---",
                                               "Delete step", "Clear track", "Dice track" }));
    EXPECT_EQ (enabledTexts (m.items), "Presets, User steps, Store as user step (off), Chance (off), Condition (off), "
                                       "Delete step (off), Clear track, Dice track");
    // Separators count as items. They sit at 3 and 6, so Delete step is item 7 and Dice track is
    // item 9.
    EXPECT_EQ (m.items[7].id, 700);
    EXPECT_EQ (m.items[8].id, 701);

    const auto& user = m.items[1].sub;
    ASSERT_EQ (user.size(), 4u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (user[(size_t) k].id, 200 + k);
        EXPECT_EQ (user[(size_t) k].text, "User " + juce::String (k + 1) + " (empty)");
        EXPECT_FALSE (user[(size_t) k].enabled);
    }

    const auto& dice = m.items[9].sub;
    ASSERT_EQ (dice.size(), 3u);
    EXPECT_EQ (dice[0].id, 600);
    EXPECT_EQ (dice[2].text, "Wild");

    // Ready-made cells by module in ascending type order, list order inside each module.
    const auto& presets = nib::cellPresets (1);
    // The map iterates by ascending key, which yields the expected submenu order. It holds indices
    // rather than cells because the ids are built from them: preset 7 has id 107 in whichever
    // module it is listed.
    std::map<int, std::vector<int>> byType;
    for (int i = 0; i < (int) presets.size(); ++i)
        byType[presets[(size_t) i].cell.type].push_back (i);
    const auto& modules = m.items[0].sub;
    ASSERT_EQ (modules.size(), byType.size());
    size_t row = 0;
    for (const auto& [type, indices] : byType)
    {
        EXPECT_EQ (modules[row].text, nib::cellInfo (1, type).name);
        ASSERT_EQ (modules[row].sub.size(), indices.size());
        for (size_t j = 0; j < indices.size(); ++j)
        {
            EXPECT_EQ (modules[row].sub[j].id, 100 + indices[j]);
            EXPECT_EQ (modules[row].sub[j].text, presets[(size_t) indices[j]].name);
        }
        ++row;
    }

    // A ready-made cell on an empty step is a one-step cell, and the track's next click sets it.
    const auto& first = modules[0].sub[0];
    f.menus.choose (first.id);
    // Taking 100 off the id gives the preset index back, so the expected cell comes from the
    // model's list and not from the menu.
    const auto chosen = presets[(size_t) (first.id - 100)].cell;
    EXPECT_EQ (f.row (1), f.with ("...x............", chosen.type));
    EXPECT_TRUE (f.cell (1, 3) == chosen);
    EXPECT_TRUE (f.c().ui.lastCell[1] == chosen);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Step"));
}

TEST (SliceCellMenu, OnACellChanceAndConditionAreTickedByItsValues)
{
    Menu f;
    f.set (0, [] (nib::SlicePattern& p)
    {
        // The arguments are track, type, chance and condition. Chance 60 has no entry in the list,
        // while 50 and condition 4 both have one.
        p.cell[2][0] = cellOf (2, 1, 60, 0);
        p.cell[2][1] = cellOf (2, 1, 50, 4);
    });

    const auto ticked = [] (const uitest::MenuItem& sub)
    {
        juce::StringArray t;
        for (const auto& i : sub.sub)
            if (i.ticked)
                t.add (i.text);
        return t.joinIntoString (",");
    };

    const auto& a = f.open (2, 0);
    EXPECT_EQ (enabledTexts (a.items), "Presets, User steps, Store as user step, Chance, Condition, Delete step, Clear track, Dice track");
    EXPECT_EQ (ticked (*a.find ("Chance")), "") << "chance 60 is not in the list";
    EXPECT_EQ (ticked (*a.find ("Condition")), "Always");

    const auto& b = f.open (2, 1);
    EXPECT_EQ (ticked (*b.find ("Chance")), "50 %");
    EXPECT_EQ (ticked (*b.find ("Condition")), "2:3");

    juce::StringArray chances, ids;
    for (const auto& i : b.find ("Chance")->sub)
    {
        chances.add (i.text);
        ids.add (juce::String (i.id));
    }
    EXPECT_EQ (chances.joinIntoString (","), "100 %,90 %,75 %,50 %,33 %,25 %,10 %");
    EXPECT_EQ (ids.joinIntoString (","), "400,390,375,350,333,325,310");
    EXPECT_EQ (b.find ("Condition")->sub[11].text, "Not First");
    EXPECT_EQ (b.find ("Condition")->sub[11].id, 511);
}

TEST (SliceCellMenu, ResultsChangeTheCellAndAreUndoneAsStep)
{
    Menu f;
    // A digit is a head with its type, a dash a tie and a dot an empty step: type 2 lies on steps
    // 1 to 3 and type 3 on step 5.
    f.row (0, 1, ".2--.3");
    const auto& presets = nib::cellPresets (1);

    // A ready-made cell on a three-step cell keeps the length; its ties are fresh.
    f.set (0, [] (nib::SlicePattern& p) { p.cell[1][2].chance = 40; });
    f.open (1, 2);
    f.menus.choose (100 + (int) presets.size() - 1);
    const auto& chosen = presets.back().cell;
    EXPECT_EQ (f.row (1), f.with (".x--.3..........", chosen.type));
    EXPECT_EQ (f.cell (1, 2).chance, 100) << "a fresh tie";
    EXPECT_TRUE (f.c().ui.lastCell[1] == chosen);

    // Chance on the head only; condition; delete the whole cell; clear beyond the length.
    f.open (1, 3);
    // The menu was opened on the tie at step 3, yet the head at step 1 must take the 50 %.
    f.menus.choose (350);
    EXPECT_EQ (f.cell (1, 1).chance, 50);
    EXPECT_EQ (f.cell (1, 2).chance, 100);
    f.open (1, 1);
    f.menus.choose (510);
    EXPECT_EQ (f.cell (1, 1).cond, 10);
    f.open (1, 2);
    f.menus.choose (700);
    EXPECT_EQ (f.row (1), ".....3..........");

    // Step 30 lies past the 16 steps of the row string, so this cell needs a check of its own
    // below.
    f.set (0, [] (nib::SlicePattern& p) { p.cell[1][30] = cellOf (1, 4); });
    f.open (1, 7);
    f.menus.choose (701);
    EXPECT_EQ (f.row (1), "................");
    EXPECT_EQ (f.cell (1, 30).type, 0);
    // The five choices so far, from the preset to the clear, stand as a single undo entry.
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Step" }));

    // Dicing ignores the lock.
    f.store().editBank ("Lock", [] (nib::Bank& b) { b.sliceLock = 0x3f; });
    f.c().ui.rng.state = 777;
    f.open (1, 0);
    f.menus.choose (602);
    EXPECT_NE (f.row (1), "................");
    EXPECT_EQ (f.undoNames()[0], "Step");
}

TEST (SliceCellMenu, UserStepsAreStoredAsABankStepAndPlacedBySlotOnly)
{
    Menu f;
    f.row (0, 2, "4-.");

    f.open (2, 1);
    // Storing uses 210 plus the slot, so 211 fills the second slot. It takes the head at step 0,
    // although the menu was opened on the tie.
    f.menus.choose (211);
    EXPECT_TRUE (f.store().bank.user[2][1] == f.cell (2, 0));
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Store user step"));

    const auto& m = f.open (2, 5);
    const auto* slot = m.findId (201);
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->text, "User 2: " + juce::String (nib::cellInfo (2, 4).name));
    EXPECT_TRUE (slot->enabled);
    EXPECT_FALSE (m.findId (200)->enabled);

    f.menus.choose (201);
    // The source cell was two steps long, but the slot holds one cell without its ties, so it is
    // placed with length one.
    EXPECT_EQ (f.row (2), "4-...4..........");
    EXPECT_TRUE (f.c().ui.lastCell[2] == f.store().bank.user[2][1]);
    EXPECT_EQ (f.undoNames()[0], "Step");

    // Only the four slots exist: ids past the fourth place nothing.
    f.open (2, 8);
    for (const int id : { 204, 205, 209 })
        f.menus.choose (id);
    EXPECT_EQ (f.row (2), "4-...4..........");
    EXPECT_EQ (f.undoNames().size(), 2);
}

TEST (SliceCellMenu, ALateResultEditsTheMenusOwnPlaceOnlyWhileItIsAsItWas)
{
    Menu f;
    f.row (0, 1, "..1-");

    // The shown pattern changes while the menu is open: the chance lands where the menu was opened.
    f.open (1, 2);
    f.c().ui.pattern[0] = 4;
    f.menus.choose (325);
    EXPECT_EQ (f.cell (1, 2, 0).chance, 25);
    EXPECT_EQ (f.pattern (4), nib::SlicePattern {});

    // The cell is deleted before the answer: nothing is changed or stored.
    f.c().ui.pattern[0] = 0;
    f.p().undoManager.clearUndoHistory();
    // One id for each kind of edit: chance, condition, delete, store and preset.
    for (const int id : { 350, 503, 700, 210, 100 })
    {
        f.open (1, 2);
        // The fixture's own edits leave no undo entry, so an entry found below could only come
        // from the menu's answer.
        f.set (0, [] (nib::SlicePattern& p) { p.cell[1][2] = {}; p.cell[1][3] = {}; });
        f.menus.choose (id);
        EXPECT_EQ (f.row (1), "................") << id;
        EXPECT_TRUE (f.store().bank.user[1][0] == nib::Cell {}) << id;
        EXPECT_TRUE (f.undoNames().isEmpty()) << id;
        f.row (0, 1, "..1-");
    }

    // An empty step that was filled before the answer keeps its cell.
    f.open (1, 6);
    f.row (0, 1, "..1-..3");
    f.menus.choose (100);
    EXPECT_EQ (f.row (1), "..1-..3.........");
    EXPECT_TRUE (f.undoNames().isEmpty());
}
