/*
 * Drives the step inspector panel as a user would, with a selected step, mouse gestures and menu
 * choices, and checks the stored pattern, the user bank, the panel's state and the undo names. A
 * test first writes cells straight into a pattern, then selects a track and step so that the panel
 * refreshes, and then acts on a knob or chip. A chip's menu is captured rather than shown, so the
 * test can change the pattern or selection before it answers with an item id. Selecting a tie
 * means working on the head cell before it.
 */
#include "SlicePageKit.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using slicekit::cellOf;
using uitest::Mouse;

namespace
{
    constexpr int kRepeat = 1, kPingPong = 4;   // LOOP types: all six slots, and slots 2..4 empty

    // Fixture shared by the tests: a slice page whose menus are captured and whose selection can
    // be set in one call.
    struct Inspector : slicekit::SlicePage
    {
        uitest::MenuCapture menus;

        // Selects a step of a track and lets the refresh rebuild the panel.
        void select (int track, int step)
        {
            // The selection is plain UI state, so writing it does not update the panel by itself;
            // the refresh must come after both fields.
            c().ui.selTrack = track;
            c().ui.selStep = step;
            c().refresh();
        }

        CellInspector& i() { return inspector(); }
    };

    // Lists what the panel offers as one string, so a single comparison catches both missing and
    // surplus controls. The order is fixed: value, source and amount slot by slot, then the four
    // cell-wide controls.
    juce::String visibleControls (CellInspector& i)
    {
        juce::StringArray v;
        for (int k = 0; k < 6; ++k)
        {
            // A value knob is judged by its label, not its visibility: an unlabelled one is an
            // unused slot and ignores input.
            if (i.valueKnob[k].label.isNotEmpty())
                v.add ("value" + juce::String (k));
            if (i.sourceChip[k].isVisible())
                v.add ("source" + juce::String (k));
            if (i.amountKnob[k].isVisible())
                v.add ("amount" + juce::String (k));
        }
        for (const auto& c : std::initializer_list<std::pair<const char*, juce::Component*>> {
                 { "chance", &i.chanceKnob }, { "condition", &i.conditionChip }, { "presets", &i.presetsChip }, { "user", &i.userChip } })
            if (c.second->isVisible())
                v.add (c.first);
        return v.joinIntoString (" ");
    }
}

TEST (CellInspector, ChildrenLieWhereTheLayoutPutsThemAtTheFixedSize)
{
    Inspector f;
    auto& i = f.i();
    // The child rectangles below are relative to the panel and hold at this size, so a different
    // size stops the test here.
    ASSERT_EQ (i.getBounds(), juce::Rectangle<int> (12, 528, 1256, 176));
    EXPECT_EQ (i.presetsChip.getBounds(), juce::Rectangle<int> (10, 38, 92, 22));
    EXPECT_EQ (i.userChip.getBounds(), juce::Rectangle<int> (108, 38, 92, 22));
    EXPECT_EQ (i.chanceKnob.getBounds(), juce::Rectangle<int> (10, 68, 70, 78));
    EXPECT_EQ (i.conditionChip.getBounds(), juce::Rectangle<int> (88, 118, 112, 22));
    for (int k = 0; k < 6; ++k)
    {
        // Slots repeat every 172 pixels with an 8-pixel gap, so the last one spans x 1076 to 1240
        // of 1256. The chip (4 + 156 + 4) and the amount knob (50 + 64 + 50) are both centred
        // under the 164-pixel value knob.
        EXPECT_EQ (i.valueKnob[k].getBounds(), juce::Rectangle<int> (216 + 172 * k, 8, 164, 80)) << k;
        EXPECT_EQ (i.sourceChip[k].getBounds(), juce::Rectangle<int> (220 + 172 * k, 88, 156, 20)) << k;
        EXPECT_EQ (i.amountKnob[k].getBounds(), juce::Rectangle<int> (266 + 172 * k, 110, 64, 54)) << k;
    }

    // A panel too small for anything lays out without negative sizes.
    i.setSize (30, 12);
    for (auto* c : i.getChildren())
        EXPECT_TRUE (c->getWidth() >= 0 && c->getHeight() >= 0);
    i.setBounds (12, 528, 1256, 176);
}

TEST (CellInspector, AnEmptyOrUnplayedStepShowsTheHintAndOnlyPresetsAndUser)
{
    Inspector f;
    f.set (0, [] (nib::SlicePattern& p)
    {
        p.steps = 8;
        p.cell[1][12] = cellOf (1, kRepeat);   // stored beyond the length
    });

    // Step 3 is empty inside the 8-step length, while step 12 holds a cell past it; the panel must
    // treat both alike.
    for (const int step : { 3, 12 })
    {
        f.select (1, step);
        EXPECT_EQ (visibleControls (f.i()), "presets user") << step;
        EXPECT_EQ (f.i().shownType, 0);
        EXPECT_EQ (f.i().valueKnob[0].getValue(), 0.0f);
        EXPECT_EQ (f.i().chanceKnob.getValue(), 1.0f);
        EXPECT_EQ (f.i().conditionChip.currentText(), "IF Always");

        // Value knobs without a label take no input.
        Mouse mouse (f.i());
        // The wheel turns over a slot without a parameter, where an edit would show up as an undo
        // step.
        mouse.wheel (mouse.centreOf (f.i().valueKnob[0]), 1.0f);
        EXPECT_TRUE (f.undoNames().isEmpty());

        f.i().userChip.onClick();
        // Ids 11 to 14 are the four places to store a step in; without a cell to store they must
        // be disabled.
        for (int id = 11; id <= 14; ++id)
            EXPECT_FALSE (f.menus.last().findId (id)->enabled) << "nothing to store";
        f.menus.dismiss();
    }
    // The unplayed cell is hidden from the panel but must stay in the pattern.
    EXPECT_EQ (f.cell (1, 12).type, kRepeat);
}

TEST (CellInspector, ATieShowsItsHeadWithCatalogueLabelsColoursAndDetents)
{
    Inspector f;
    f.set (0, [] (nib::SlicePattern& p)
    {
        p.cell[1][4] = cellOf (1, kRepeat);
        // Type 255 marks a tie. Steps 5 and 6 prolong the cell at step 4, so selecting step 6 has
        // to look two steps back for its values.
        p.cell[1][5].type = 255;
        p.cell[1][6].type = 255;
    });
    f.select (1, 6);

    auto& i = f.i();
    EXPECT_EQ (i.shownType, kRepeat);
    // No amount appears in the list because each of the six sources is still Off.
    EXPECT_EQ (visibleControls (i), "value0 source0 value1 source1 value2 source2 value3 source3 value4 source4 value5 source5 "
                                    "chance condition presets user");
    const auto& info = nib::cellInfo (1, kRepeat);
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ (i.valueKnob[k].label, info.param[(size_t) k].name);
        // The sixth slot wears the master colour instead of the track's.
        EXPECT_EQ (i.valueKnob[k].colour, k == 5 ? palette::master : palette::track (1)) << k;
        EXPECT_EQ (i.valueKnob[k].defaultValue, info.param[(size_t) k].def);
        EXPECT_EQ (i.valueKnob[k].getValue(), f.cell (1, 4).value[(size_t) k]);
        EXPECT_EQ (i.valueKnob[k].toText (0.3f), nib::ui::valueText (info.param[(size_t) k].fmt, 0.3f));
    }
    EXPECT_EQ (i.valueKnob[0].steps, 9);        // repeat counts
    // 49 detents are 24 down, the centre and 24 up; the odd count gives zero pitch its own detent.
    EXPECT_EQ (i.valueKnob[2].steps, 49);       // pitch in semitones, from the centre
    EXPECT_TRUE (i.valueKnob[2].bipolar);
    EXPECT_EQ (i.chanceKnob.colour, palette::macro);
    EXPECT_EQ (i.conditionChip.colour, palette::macro);

    // A wheel step on the first knob moves the head cell by one detent: one "Value" step.
    Mouse mouse (i);
    mouse.wheel (mouse.centreOf (i.valueKnob[0]), 1.0f);
    // Nine detents split the range into nine equal bands, and a value rests in the middle of its
    // band: 3.5 / 9 is the middle of the fourth.
    EXPECT_FLOAT_EQ (f.cell (1, 4).value[0], 3.5f / 9.0f);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Value"));
}

TEST (CellInspector, ASlotWithoutAParameterShowsNoAmountEvenWithAStoredSource)
{
    Inspector f;
    f.set (0, [] (nib::SlicePattern& p)
    {
        // PingPong has parameters in slots 0, 1 and 5. Slot 0 gets a source as the control case,
        // and slot 2 gets the same one where there is nothing to modulate.
        auto c = cellOf (1, kPingPong);
        c.modSource[0] = 9;
        c.modDepth[0] = 0.5f;
        c.modSource[2] = 9;   // a stored bank may carry this on an empty slot
        c.modDepth[2] = 0.5f;
        p.cell[1][0] = c;
    });
    f.select (1, 0);
    f.c().refresh();

    EXPECT_EQ (visibleControls (f.i()), "value0 source0 amount0 value1 source1 value5 source5 chance condition presets user");
    EXPECT_FALSE (f.i().showsAmount (2));

    // Nor does a source menu result reach such a slot.
    f.i().sourceChip[3].onClick();
    // The menu still opens on an empty slot, so it is the handling of the answer that must refuse
    // the edit.
    f.menus.choose (5);
    EXPECT_EQ (f.cell (1, 0).modSource[3], 0);
    EXPECT_TRUE (f.undoNames().isEmpty());
}

TEST (CellInspector, SourceMenuSetsADepthOnceAndOffKeepsIt)
{
    Inspector f;
    f.set (0, [] (nib::SlicePattern& p) { p.cell[2][3] = cellOf (2, 1); });
    f.select (2, 3);
    auto& i = f.i();

    i.sourceChip[1].onClick();
    auto& m = f.menus.last();
    EXPECT_EQ (m.target, &i.sourceChip[1]);
    // Item ids are the stored source plus one: Off is 1, the 19 curves take 2 to 20, Random is 21,
    // and Macro 4 ends at 27. Curves is a sub-menu, so an item's position in the top level is not
    // its id.
    EXPECT_EQ (m.texts(), juce::StringArray ({ "Off", "Curves", "Random", "Random x4", "Follow", "Macro 1", "Macro 2", "Macro 3", "Macro 4" }));
    EXPECT_TRUE (m.items[0].ticked);
    ASSERT_EQ (m.items[1].sub.size(), 19u);
    EXPECT_EQ (m.items[1].sub.front().text, "Up");
    EXPECT_EQ (m.items[1].sub.front().id, 2);
    EXPECT_EQ (m.items[1].sub.back().text, "Triplet");
    EXPECT_EQ (m.items[8].id, 27);

    f.menus.choose (10);   // Sine
    EXPECT_EQ (f.cell (2, 3).modSource[1], 9);
    // The depth was 0, so the first real source raises it to 0.5; otherwise the new modulation
    // would have no effect.
    EXPECT_EQ (f.cell (2, 3).modDepth[1], 0.5f);
    EXPECT_TRUE (i.amountKnob[1].isVisible());
    EXPECT_EQ (i.amountKnob[1].toText (i.amountKnob[1].getValue()), "+50 %");
    EXPECT_EQ (i.sourceChip[1].currentText(), "Sine");
    EXPECT_TRUE (i.sourceChip[1].currentOn());

    i.sourceChip[1].onClick();
    EXPECT_TRUE (f.menus.last().find ("Sine")->ticked);
    f.menus.choose (1);
    EXPECT_FALSE (i.amountKnob[1].isVisible());
    // Off hides the amount knob but leaves the depth stored, ready for the next source.
    EXPECT_EQ (f.cell (2, 3).modDepth[1], 0.5f);

    f.set (0, [] (nib::SlicePattern& p) { p.cell[2][3].modDepth[1] = -0.25f; });
    i.sourceChip[1].onClick();
    f.menus.choose (21);   // Random: the kept depth survives
    EXPECT_TRUE (i.amountKnob[1].isVisible());
    EXPECT_EQ (f.cell (2, 3).modDepth[1], -0.25f);
    // Just the Random choice is listed: the two choices made before the last set() are no longer
    // in the undo history.
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Mod source"));
}

TEST (CellInspector, AmountAndChanceTextsRoundHalvesToEven)
{
    Inspector f;
    auto& amount = f.i().amountKnob[0];
    auto& chance = f.i().chanceKnob;
    // The knob runs from 0 to 1 and the text shows 2v - 1 in per cent. 0.6225 gives 24.5, a half,
    // which goes to the even 24 where rounding up would say 25.
    const std::pair<float, const char*> amounts[] { { 0.0f, "-100 %" }, { 0.5f, "0 %" }, { 0.75f, "+50 %" }, { 0.6225f, "+24 %" } };
    for (const auto& [v, text] : amounts)
        EXPECT_EQ (amount.toText (v), text) << v;
    // 74.5 falls to 74 and 75.5 rises to 76, both the even neighbour.
    const std::pair<float, const char*> chances[] { { 0.745f, "74 %" }, { 0.755f, "76 %" }, { 1.0f, "100 %" }, { 0.0f, "0 %" } };
    for (const auto& [v, text] : chances)
        EXPECT_EQ (chance.toText (v), text) << v;

    EXPECT_EQ (amount.label, "AMOUNT");
    EXPECT_TRUE (amount.bipolar);
    EXPECT_EQ (amount.defaultValue, 0.5f);
    EXPECT_EQ (chance.defaultValue, 1.0f);
    EXPECT_EQ (chance.getTooltip(), "How likely this step is to sound in a pass.");

    f.set (0, [] (nib::SlicePattern& p) { p.cell[1][0] = cellOf (1, kRepeat); });
    f.select (1, 0);
    chance.setValue (0.745f);
    // Chance is stored as a whole per cent, rounded the same way as the text: 74.5 becomes 74.
    EXPECT_EQ (f.cell (1, 0).chance, 74);
    amount.setValue (0.0f);
    EXPECT_EQ (f.cell (1, 0).modDepth[0], -1.0f);
    // Undo names come newest first, so the amount set last leads the list.
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Mod amount", "Chance" })) << "setters outside a gesture name themselves";
}

TEST (CellInspector, EveryKnobGestureIsOneValueStepAndOnlyWhenSomethingChanged)
{
    Inspector f;
    f.set (0, [] (nib::SlicePattern& p)
    {
        p.cell[1][0] = cellOf (1, kRepeat);
        // Gives slot 3 a source so that its amount knob is visible for the double-click at the
        // end.
        p.cell[1][0].modSource[3] = 1;
    });
    f.select (1, 0);
    auto& i = f.i();
    Mouse mouse (i);

    // CHANCE dragged from 100 down by 91 pixels: 0.0055 per pixel.
    const auto c = mouse.centreOf (i.chanceKnob);
    mouse.waitBetweenGestures();
    mouse.down (c);
    EXPECT_TRUE (i.dragging);
    for (int y = 1; y <= 91; y += 10)
        mouse.drag (c + juce::Point<float> (0, (float) y));
    mouse.drag (c + juce::Point<float> (0, 91));
    mouse.up (c + juce::Point<float> (0, 91));
    EXPECT_FALSE (i.dragging);
    // 91 x 0.0055 = 0.5005, which leaves 0.4995 and rounds to 50. The many drag events between
    // down and up still make one undo step.
    EXPECT_EQ (f.cell (1, 0).chance, 50);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Value"));

    // Up by 20 pixels is the next step; a drag that then comes back to where it started leaves nothing.
    mouse.dragFromTo (c, c + juce::Point<float> (0, -20), 4);
    mouse.waitBetweenGestures();
    mouse.down (c);
    mouse.drag (c + juce::Point<float> (0, -20));
    mouse.drag (c);
    mouse.up (c);
    // 20 pixels up add 0.11, taking 50 to 61. The second drag goes up and back, so the value and
    // the count of two steps stay as the first one left them.
    EXPECT_EQ (f.cell (1, 0).chance, 61);
    EXPECT_EQ (f.undoNames().size(), 2);

    // AMOUNT: a double-click resets the depth to 0, as one "Value" step.
    f.set (0, [] (nib::SlicePattern& p) { p.cell[1][0].modDepth[3] = 0.8f; });
    mouse.doubleClick (mouse.centreOf (i.amountKnob[3]));
    EXPECT_EQ (f.cell (1, 0).modDepth[3], 0.0f);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Value"));
}

TEST (CellInspector, ConditionMenuTicksTheConditionAndNamesItsStep)
{
    Inspector f;
    // The last argument is the condition: 10 is First, the eleventh entry. As with sources, the
    // item id is the stored value plus one.
    f.set (0, [] (nib::SlicePattern& p) { p.cell[3][2] = cellOf (3, 2, 100, 10); });
    f.select (3, 2);
    EXPECT_EQ (f.i().conditionChip.currentText(), "IF First");
    EXPECT_TRUE (f.i().conditionChip.currentOn());

    f.i().conditionChip.onClick();
    const auto& m = f.menus.last();
    EXPECT_EQ (m.texts().joinIntoString (","), "Always,1:2,2:2,1:3,2:3,3:3,1:4,2:4,3:4,4:4,First,Not First");
    EXPECT_TRUE (m.items[10].ticked);
    EXPECT_EQ (m.items[10].id, 11);
    f.menus.choose (2);
    EXPECT_EQ (f.cell (3, 2).cond, 1);
    EXPECT_EQ (f.i().conditionChip.currentText(), "IF 1:2");
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Condition"));
}

TEST (CellInspector, PresetsKeepTheCellsLengthAndBecomeTheTracksNextCell)
{
    Inspector f;
    // A row is written one character per step: a dot is empty, a digit is a cell of that type and
    // a dash is a tie. Here a cell starts at step 2 and lasts three steps.
    f.row (0, 4, "..1--");

    // The menu: one sub-menu per module in type order; FX B offers what FX A offers.
    f.select (4, 0);
    f.i().presetsChip.onClick();
    // Copied, not referenced, because this menu is dismissed and another opened before the two are
    // compared.
    const auto fxA = f.menus.last().items;
    f.menus.dismiss();
    f.select (5, 0);
    f.i().presetsChip.onClick();
    const auto& fxB = f.menus.last().items;
    ASSERT_EQ (fxA.size(), fxB.size());
    for (size_t k = 0; k < fxA.size(); ++k)
    {
        EXPECT_EQ (fxA[k].text, fxB[k].text);
        EXPECT_EQ (fxA[k].sub.size(), fxB[k].sub.size());
    }
    f.menus.dismiss();
    const auto& presets = nib::cellPresets (4);
    EXPECT_EQ (fxA.front().sub.front().id, 1);
    EXPECT_EQ (fxA.front().sub.front().text, presets.front().name);

    // On the tie of a three-step cell: the head takes the preset, the length stays 3.
    const auto& last = presets.back().cell;
    f.select (4, 3);
    f.i().presetsChip.onClick();
    // Preset ids count from 1 in catalogue order, so the size of the list picks the last preset.
    f.menus.choose ((int) presets.size());
    EXPECT_EQ (f.row (4), f.with ("..x--...........", last.type));
    EXPECT_TRUE (f.cell (4, 2) == last);
    EXPECT_TRUE (f.c().ui.lastCell[4] == last);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Preset"));

    // On an empty step: a one-step cell. Beyond the length: written all the same, at the step.
    f.select (4, 9);
    f.i().presetsChip.onClick();
    f.menus.choose (1);
    // Nine characters cover steps 0 to 8, then comes the new cell at step 9 and six empty steps,
    // 16 in all. The missing dashes after step 9 show that the preset brought no ties.
    EXPECT_EQ (f.row (4), f.with ("..x--....", last.type) + std::string (1, f.charOf (presets.front().cell.type)) + "......");
    f.set (0, [] (nib::SlicePattern& p) { p.steps = 8; });
    f.select (4, 20);
    f.i().presetsChip.onClick();
    f.menus.choose (1);
    EXPECT_TRUE (f.cell (4, 20) == presets.front().cell);
}

TEST (CellInspector, UserStepsAreStoredForTheBankAndPlacedOverTheOldCell)
{
    Inspector f;
    f.row (0, 1, "1--.4");
    f.set (0, [] (nib::SlicePattern& p) { p.cell[1][2].chance = 30; });   // a tie with its own chance

    f.select (1, 4);
    f.i().userChip.onClick();
    auto* store = f.menus.last().find ("Store this step as");
    ASSERT_NE (store, nullptr);
    // Storing uses ids from 11 and placing uses ids from 1, so 13 and 3 both mean the third user
    // step, index 2 in the bank.
    EXPECT_EQ (store->sub[2].id, 13);
    f.menus.choose (13);
    EXPECT_TRUE (f.store().bank.user[1][2] == f.cell (1, 4));
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Store user step"));

    f.select (1, 1);
    f.i().userChip.onClick();
    const auto& m = f.menus.last();
    EXPECT_EQ (m.texts(), juce::StringArray ({ "Place user step", "Store this step as" }));
    const auto* slot = m.findId (3);
    EXPECT_EQ (slot->text, "User 3: PingPong");
    EXPECT_TRUE (slot->enabled);
    EXPECT_FALSE (m.findId (1)->enabled);
    EXPECT_EQ (m.findId (1)->text, "User 1 (empty)");
    f.menus.choose (3);
    // Step 1 is a tie, so the head at step 0 changes type while its two ties keep the length at
    // three.
    EXPECT_EQ (f.row (1), "4--.4...........");
    EXPECT_EQ (f.cell (1, 2).chance, 30) << "the old ties stay as they were";
    EXPECT_TRUE (f.c().ui.lastCell[1] == f.store().bank.user[1][2]);
    EXPECT_EQ (f.undoNames()[0], "User step");
}

TEST (CellInspector, ALateMenuResultEditsWhereTheMenuOpenedAndOnlyIfItStillFits)
{
    Inspector f;
    f.row (0, 2, ".1-");
    f.select (2, 2);

    // Another pattern and step are shown before the answer: the condition goes to the menu's cell.
    f.i().conditionChip.onClick();
    f.c().ui.pattern[0] = 5;
    f.select (0, 7);
    f.menus.choose (4);
    // Id 4 is condition 3. It lands on the head at step 1 of pattern 0, where the menu was opened,
    // although pattern 5 and another track are on show by now.
    EXPECT_EQ (f.cell (2, 1, 0).cond, 3);
    EXPECT_EQ (f.pattern (5), nib::SlicePattern {});

    // The cell is gone before the answer: sources, conditions, presets and stores change nothing.
    f.c().ui.pattern[0] = 0;
    f.select (2, 1);
    // The condition edit above left an undo step, which would fail the checks for an empty history
    // below.
    f.p().undoManager.clearUndoHistory();
    const std::function<void()> openers[] {
        [&] { f.i().sourceChip[0].onClick(); },
        [&] { f.i().conditionChip.onClick(); },
        [&] { f.i().presetsChip.onClick(); },
        [&] { f.i().userChip.onClick(); },
    };
    // One answer per opener, in the same order: a source, a condition, the first preset, and
    // storing as the first user step.
    const int choices[] { 5, 2, 1, 11 };
    for (int k = 0; k < 4; ++k)
    {
        f.row (0, 2, ".1-");
        f.select (2, 1);
        openers[k]();
        // Empties the track while the menu is still open, so the answer arrives for a cell that no
        // longer exists.
        f.row (0, 2, "");
        f.menus.choose (choices[k]);
        EXPECT_EQ (f.row (2), "................") << k;
        EXPECT_TRUE (f.store().bank.user[2][0] == nib::Cell {}) << k;
        EXPECT_TRUE (f.undoNames().isEmpty()) << k;
    }

    // An empty step filled before the answer keeps its cell.
    f.select (2, 6);
    f.i().presetsChip.onClick();
    // The menu opened on an empty step that now holds a cell of type 3; the late preset must not
    // overwrite it.
    f.row (0, 2, "......3");
    f.menus.choose (1);
    EXPECT_EQ (f.row (2), "......3.........");
}

TEST (CellInspector, ValueMarkersShowLiveValuesOnlyWhileTheSelectedCellPlays)
{
    Inspector f;
    f.row (0, 1, ".1--.2");
    f.select (1, 2);
    auto& engine = *f.p().engine;
    engine.slice.liveValues[1][0] = 0.625f;
    auto& knob = f.i().valueKnob[0];

    struct Case
    {
        int pattern, step;
        // Bit mask of running tracks: 2 is bit 1, the selected track 1, and 0 means that none
        // runs.
        juce::uint32 active;
        int shown;
        bool marker;
    } cases[] {
        { 0, -1, 2, 0, false },   // stopped
        { 0, 1, 2, 0, true },     // on the head
        { 0, 3, 2, 0, true },     // on a tie
        { 0, 5, 2, 0, false },    // on the next cell
        { 0, 2, 0, 0, false },    // track not running
        { 0, 2, 2, 3, false },    // another pattern shown
    };
    for (const auto& c : cases)
    {
        uitest::DisplayState d;
        d.slicePattern = c.pattern;
        d.sliceStep = c.step;
        d.sliceActive = c.active;
        uitest::writeDisplay (engine, d);
        f.c().ui.pattern[0] = c.shown;
        // -1 stands for no marker. Nothing refreshes the panel between cases, so the knob must
        // work this out from the engine and the UI state each time it is asked.
        EXPECT_EQ (knob.getMod(), c.marker ? 0.625f : -1.0f) << "step " << c.step << " shown " << c.shown;
    }
}

TEST (CellInspector, OffOnASlotWhoseAmountIsZeroLeavesTheAmountAtZero)
{
    // Only a source other than Off gives a depth of 0 the starting amount of +50 %.
    Inspector f;
    f.set (0, [] (nib::SlicePattern& p)
    {
        p.cell[2][3] = cellOf (2, 1);
        p.cell[2][3].modSource[1] = 9;   // Sine, at amount 0
        p.cell[2][3].modDepth[1] = 0.0f;
    });
    f.select (2, 3);

    // The first round switches Sine to Off, the second picks Off when it is already stored;
    // neither may raise the zero depth.
    for (int round = 0; round < 2; ++round)   // from Sine, then from Off already
    {
        f.i().sourceChip[1].onClick();
        f.menus.choose (1);
        EXPECT_EQ (f.cell (2, 3).modSource[1], 0) << round;
        EXPECT_EQ (f.cell (2, 3).modDepth[1], 0.0f) << round;
    }
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Mod source")) << "choosing Off again changes nothing";
}
