/*
 * Works the header, the tabs and the tempo field with simulated mouse clicks or a chip's onClick,
 * then checks the processor's stored values and the components. Pop-up menus are caught by a
 * MenuCapture, created before the click; choose() answers the last menu with an item id and
 * dismiss() closes it without one. Literal click positions are in the content's coordinates.
 */
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using uitest::Mouse;

// Item ids in this menu are 1 for learn and 2 for forget, and a macroCc of -1 means that no
// controller is assigned.
TEST (Header, MacroLearnMenuLearnsAndForgets)
{
    uitest::EditorFixture f;
    auto& editor = f.open();
    uitest::MenuCapture menus;
    Mouse mouse (editor);
    auto& c = f.content();
    const auto knob1 = mouse.centreOf (c.macroKnobs[1]);
    const float before = c.macroKnobs[1].current();

    f.p().macroCc[1] = 7;
    mouse.rightClick (knob1);
    ASSERT_EQ (menus.count(), 1);
    EXPECT_EQ (menus.last().texts(), juce::StringArray ({ "Learn MIDI CC (move a controller)", "Forget CC 7" }));
    EXPECT_EQ (menus.last().target, &c.macroKnobs[1]);
    menus.choose (2);
    EXPECT_EQ (f.p().macroCc[1].load(), -1);
    EXPECT_FLOAT_EQ (c.macroKnobs[1].current(), before) << "a right-click never moves the knob";

    mouse.rightClick (knob1);
    const auto* none = menus.last().find ("No CC assigned");
    ASSERT_NE (none, nullptr);
    EXPECT_FALSE (none->enabled);

    // Learn on macro 1, then on macro 3: only macro 3 waits.
    menus.choose (1);
    EXPECT_EQ (f.p().learnMacro.load(), 1);
    mouse.rightClick (mouse.centreOf (c.macroKnobs[3]));
    menus.choose (1);
    EXPECT_EQ (f.p().learnMacro.load(), 3);

    // A dismissed menu changes nothing; a left click never opens one.
    mouse.rightClick (knob1);
    menus.dismiss();
    EXPECT_EQ (f.p().learnMacro.load(), 3);
    const int count = menus.count();
    mouse.click (knob1);
    EXPECT_EQ (menus.count(), count);
}

TEST (Header, TabsSwitchPagesAndARightClickOnAMixKnobSwitchesToItsTab)
{
    uitest::EditorFixture f;
    auto& editor = f.open();
    Mouse mouse (f.content());
    auto& c = f.content();
    (void) editor;

    mouse.click ({ 900.0f, 80.0f });
    EXPECT_EQ (c.page, 1);
    EXPECT_EQ (f.p().uiPage.load(), 1);
    mouse.click ({ 10.0f, 80.0f });
    EXPECT_EQ (c.page, 1) << "left of the tabs";
    mouse.click ({ 640.0f, 80.0f });
    EXPECT_EQ (c.page, 1) << "the gap between the tabs";

    const float mix = c.sliceMixKnob.current();
    // The knob passes a right click on to its parent, which selects the tab under it. Page 1 is
    // showing here, so the change to 0 proves the switch while the mix stays put.
    mouse.rightClick (mouse.centreOf (c.sliceMixKnob));
    EXPECT_EQ (c.page, 0);
    EXPECT_FLOAT_EQ (c.sliceMixKnob.current(), mix);
    EXPECT_TRUE (c.sliceGrid.isVisible());
    EXPECT_FALSE (c.laneGrid.isVisible());

    // The ON chip in the tab takes its own click.
    const bool on = c.paintOnChip.currentOn();
    // The SLICE page is showing, so a click that fell through to the PAINT tab would move the page
    // to 1.
    mouse.click (mouse.centreOf (c.paintOnChip));
    EXPECT_NE (c.paintOnChip.currentOn(), on);
    EXPECT_EQ (c.page, 0);
}

// The bounds are half-open: x 12 to 635 is inside (12 + 624 = 636 is out) and y 58 to 103 is
// inside (58 + 46 = 104 is out).
TEST (Header, TabClicksReachExactlyToTheDrawnTabs)
{
    // The tabs are drawn at (12, 58, 624, 46) and (644, 58, 624, 46); a click switches pages
    // exactly inside them. Page -1: the click switches nothing, from either page.
    struct Case
    {
        float x, y;
        int page;
    } cases[] {
        { 12, 80, 0 },   { 635, 80, 0 },  { 11, 80, -1 },  { 636, 80, -1 }, { 643, 80, -1 }, { 644, 80, 1 },  { 1267, 80, 1 },
        { 1268, 80, -1 }, { 300, 58, 0 }, { 300, 103, 0 }, { 300, 57, -1 }, { 300, 104, -1 }, { 900, 58, 1 }, { 900, 104, -1 },
    };

    uitest::EditorFixture f;
    f.open();
    Mouse mouse (f.content());
    auto& c = f.content();
    // Starting from both pages tells a switch from no reaction: a click on the tab already shown
    // leaves the page as it was either way.
    for (const auto& k : cases)
        for (const int start : { 0, 1 })
        {
            c.setPage (start);
            mouse.waitBetweenGestures();
            mouse.click ({ k.x, k.y });
            EXPECT_EQ (c.page, k.page < 0 ? start : k.page) << k.x << ", " << k.y << " from page " << start;
        }
}

// An item's id is its percentage, so 100 is ticked at scale 1.0 and choosing 150 stores 1.5.
TEST (Header, SizeMenuTicksTheStoredScaleAndResizes)
{
    uitest::EditorFixture f;
    auto& editor = f.open();
    uitest::MenuCapture menus;
    auto& c = f.content();

    c.sizeChip.onClick();
    auto& menu = menus.last();
    EXPECT_EQ (menu.texts(), juce::StringArray ({ "75 %", "85 %", "100 %", "115 %", "130 %", "150 %" }));
    for (const auto& item : menu.items)
        EXPECT_EQ (item.ticked, item.id == 100) << item.id;
    menus.choose (150);
    EXPECT_EQ (editor.getWidth(), 1920);
    EXPECT_EQ (editor.getHeight(), 1200);
    EXPECT_FLOAT_EQ (f.p().uiScale.load(), 1.5f);

    // A scale between two items ticks none of them, and dismissing the menu must not snap it to
    // the nearest.
    f.p().uiScale = 1.12f;
    c.sizeChip.onClick();
    for (const auto& item : menus.last().items)
        EXPECT_FALSE (item.ticked) << item.id;
    menus.dismiss();
    EXPECT_FLOAT_EQ (f.p().uiScale.load(), 1.12f);
}

TEST (Header, ProgFavTogglesAndTempoDragsWithOneGesture)
{
    uitest::EditorFixture f;
    auto& editor = f.open();
    auto& c = f.content();
    Mouse mouse (editor);

    mouse.click (mouse.centreOf (c.progFavChip));
    EXPECT_FALSE (f.p().programChange.load());
    EXPECT_FALSE (c.progFavChip.currentOn());
    mouse.click (mouse.centreOf (c.progFavChip));
    EXPECT_TRUE (f.p().programChange.load());

    uitest::ParameterLog log (f.p());
    const auto centre = mouse.centreOf (c.tempoField);
    mouse.dragFromTo (centre, centre - juce::Point<float> (0, 20));
    // The tempo starts at 125 and rises by 0.5 for each pixel dragged up, so 20 pixels give 135.
    EXPECT_FLOAT_EQ (f.real (nib::id::tempo), 135.0f);
    const auto kinds = log.kinds (nib::id::tempo);
    // The log marks a gesture's begin as b and its end as e; one of each must enclose the whole
    // drag.
    EXPECT_TRUE (kinds.startsWith ("b ") && kinds.endsWith (" e")) << kinds;
    EXPECT_EQ (kinds.retainCharacters ("b").length(), 1);
    EXPECT_EQ (kinds.retainCharacters ("e").length(), 1);
}

TEST (Header, UndoAndRedoChipsWalkTheHistoryAndRefresh)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& store = f.p().store;

    store.beginEdit (0, 0);
    store.changeSlice (0, [] (nib::SlicePattern& p) { p.steps = 7; });
    store.endEdit ("Pattern edit");
    c.refresh();

    int refreshes = 0;
    // Replacing the handler drops its former effect, so the refresh has to be called here for the
    // grid to follow.
    c.ui.onEdited = [&] { ++refreshes; c.refresh(); };
    c.undoChip.onClick();
    EXPECT_EQ (store.bank.slice[0].steps, 16);
    EXPECT_EQ (c.sliceGrid.watched[2], store.editCount.load());
    c.redoChip.onClick();
    EXPECT_EQ (store.bank.slice[0].steps, 7);

    // An empty history does nothing but refresh.
    c.redoChip.onClick();
    EXPECT_EQ (store.bank.slice[0].steps, 7);
    // Undo, redo and the redo on the empty history refresh once each.
    EXPECT_EQ (refreshes, 3);
}
