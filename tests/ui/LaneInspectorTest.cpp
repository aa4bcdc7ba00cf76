/*
 * Plays mouse clicks, drags and menu answers into the lane inspector and checks what reaches the
 * stored lane, the undo history, the chip texts and the painted pixels. A fixture opens the editor
 * on the PAINT page. Input goes in through the mouse helper and the menu capture, and results are
 * read back from the pattern store and the controls. Tests that set the selected lane or block, or
 * the shown pattern, by hand must call refresh before the controls follow; several skip it on
 * purpose, to show where a pending menu or gesture writes. Setting up a pattern empties the undo
 * history, so each list of names covers what happened since the last setup.
 */
#include "ui/LanePageKit.h"
#include "ui/Palette.h"

#include "model/Catalogue.h"
#include "model/Library.h"

#include <gtest/gtest.h>

using namespace nib::ui;

namespace
{
    // The inspector with a counter on the after-edit hook.
    struct Inspector : lanekit::PaintPage
    {
        // Counts runs of the hook, not changes: an answer that leaves the lane as it was still
        // adds one.
        int edits = 0;
        Inspector()
        {
            // The old hook is copied before it is replaced, because the new one must still call
            // it; without that the editor would no longer refresh after an edit. The lambda holds
            // this fixture's address, so the fixture must stay where it was built.
            const auto refresh = ui().onEdited;
            ui().onEdited = [this, refresh] { ++edits; refresh(); };
        }
    };

    // Answers the menu the chip opens.
    void openAndChoose (uitest::MenuCapture& menus, uitest::Mouse& mouse, Chip& chip, int id)
    {
        // The click has to come first, since the answer goes to the menu it opens. Id 0 stands for
        // a menu closed without a choice.
        mouse.click (mouse.centreOf (chip));
        menus.choose (id);
    }
}

TEST (LaneInspector, ChildrenAndWellsSitWhereTheLayoutPutsThem)
{
    lanekit::PaintPage f;
    auto& in = f.inspector();
    // An assertion that stops the test: the table below is measured inside the inspector, so with
    // another size its rows would only add noise.
    ASSERT_EQ (in.getBounds(), juce::Rectangle<int> (12, 528, 1256, 176));

    using R = juce::Rectangle<int>;
    // Positions are relative to the inspector. Value knobs stand 74 pixels apart, so knob 5 is at
    // 212 + 5 * 74 = 582. The second modulator row repeats the first 80 pixels lower: chips at 11
    // and 91, DEPTH at 35 and 115. Chips in a row keep a gap of 4: 668 + 104 + 4 = 776.
    const std::vector<std::pair<juce::Component*, R>> table {
        { &in.presetsChip, R (10, 38, 92, 22) },    { &in.lengthChip, R (10, 66, 150, 22) },
        { &in.chanceKnob, R (10, 96, 70, 72) },     { &in.conditionChip, R (88, 144, 112, 22) },
        { &in.valueKnob[0], R (212, 26, 74, 82) },  { &in.valueKnob[5], R (582, 26, 74, 82) },
        { &in.sourceChip[0], R (668, 11, 104, 22) }, { &in.targetChip[0], R (776, 11, 96, 22) },
        { &in.rateChip[0], R (876, 11, 66, 22) },   { &in.retrigChip[0], R (946, 11, 52, 22) },
        { &in.absChip[0], R (1002, 11, 38, 22) },   { &in.depthKnob[0], R (668, 35, 60, 50) },
        { &in.sourceChip[1], R (668, 91, 104, 22) }, { &in.absChip[1], R (1002, 91, 38, 22) },
        { &in.depthKnob[1], R (668, 115, 60, 50) },
    };
    for (const auto& [child, bounds] : table)
        EXPECT_EQ (child->getBounds(), bounds) << bounds.toString();

    // A well starts 2 pixels right of its DEPTH knob (668 + 60 + 2 = 730), shares its top and
    // height, and ends at 1246, 10 short of the inspector's right edge.
    EXPECT_EQ (in.well (0), juce::Rectangle<float> (730, 35, 516, 50));
    EXPECT_EQ (in.well (1), juce::Rectangle<float> (730, 115, 516, 50));
}

TEST (LaneInspector, KnobDetentsFollowTheValueFormat)
{
    struct Expect { int steps; bool bipolar; };
    // Keyed by the format's number, holding the count of detents and whether the knob is bipolar.
    // A format missing here is expected to be continuous and unipolar, so a new stepped format
    // needs a row.
    std::map<int, Expect> stepped {
        { 3, { 32, false } }, { 4, { 16, false } }, { 20, { 16, false } }, { 23, { 16, false } }, { 5, { 9, false } },
        { 6, { 7, false } }, { 7, { 25, true } }, { 8, { 49, true } }, { 9, { 11, false } }, { 19, { 8, false } },
        { 22, { 8, false } }, { 21, { 73, false } }, { 29, { 5, false } }, { 32, { 5, false } }, { 30, { 10, false } },
        { 31, { 3, false } }, { 39, { 3, false } }, { 38, { 2, false } }, { 41, { 4, false } },
    };
    // These are continuous but centred: no detents, yet bipolar.
    for (const int f : { 2, 12, 13, 18, 25, 33, 40 })
        stepped[f] = { 0, true };

    // Runs over the whole range of formats, so a detent given by mistake to a continuous format
    // fails too.
    for (int f = 0; f < nib::kNumFormats; ++f)
    {
        const auto d = knobDetents ((nib::Fmt) f);
        const auto it = stepped.find (f);
        const Expect e = it != stepped.end() ? it->second : Expect { 0, false };
        EXPECT_EQ (d.steps, e.steps) << "format " << f;
        EXPECT_EQ (d.bipolar, e.bipolar) << "format " << f;
    }
}

TEST (LaneInspector, RebuildLabelsColoursAndDetentsFollowTheSelectedLane)
{
    lanekit::PaintPage f;
    auto& in = f.inspector();
    uitest::Mouse mouse (f.grid());

    // A click on lane 1 (REVERSE) in the grid; the refresh rebuilds the inspector for it.
    mouse.click (f.step (1, 3));
    // The test never calls refresh after the click, so this also shows that selecting in the grid
    // reaches the inspector by itself.
    EXPECT_EQ (in.shownLane, 1);
    const auto& info = nib::laneInfo (1);
    for (int k = 0; k < 6; ++k)
    {
        const auto& slot = info.param[(size_t) k];
        EXPECT_EQ (in.valueKnob[k].label, slot.fmt == nib::Fmt::None ? juce::String() : juce::String (slot.name)) << k;
        EXPECT_EQ (in.valueKnob[k].defaultValue, slot.def) << k;
        // The sixth knob keeps the master colour whichever lane is shown; the other five take the
        // lane's.
        EXPECT_EQ (in.valueKnob[k].colour, k == 5 ? palette::master : palette::lane (1)) << k;
    }
    EXPECT_EQ (in.valueKnob[4].label, "") << "REVERSE's fifth slot holds no parameter";
    EXPECT_EQ (in.valueKnob[1].steps, 25) << "Tune: semitones";
    EXPECT_TRUE (in.valueKnob[1].bipolar);
    // The knob's text must come from the stored value through the format of the lane's slot, here
    // checked for slot 0.
    EXPECT_EQ (in.valueKnob[0].toText (in.valueKnob[0].current()), nib::ui::valueText (info.param[0].fmt, f.laneOf (1).value[0]));
    EXPECT_EQ (in.depthKnob[0].colour, palette::lane (1));
    EXPECT_EQ (in.depthKnob[1].colour, palette::lane (1));

    // The value knobs show the live values as markers while the lane runs.
    EXPECT_LT (in.valueKnob[2].modulation(), 0.0f);
    lanekit::writePlaying (f.p(), 0, 3);
    // Must follow writePlaying, which fills the live values of all lanes from the stored ones plus
    // 0.3 and would overwrite this one. The indices are lane, then slot.
    f.p().engine->paint.liveValues[1][2] = 0.25f;
    EXPECT_FLOAT_EQ (in.valueKnob[2].modulation(), 0.25f);
}

TEST (LaneInspector, AKnobGestureIsOneValueStepInThePatternItBeganOn)
{
    Inspector f;
    auto& in = f.inspector();
    uitest::Mouse mouse (in);
    const auto centre = mouse.centreOf (in.valueKnob[4]);  // STUTTER "Pan", continuous, 0 by default

    mouse.move (centre);
    mouse.down (centre);
    // The flag spans the gesture from press to release.
    EXPECT_TRUE (in.dragging);
    mouse.drag (centre - juce::Point<float> (0, 20));
    // Changed between two drags of the same gesture: had the knob looked up the shown pattern at
    // each move, the second drag would land in pattern 2.
    f.ui().pattern[1] = 2;  // the shown pattern follows the engine meanwhile
    mouse.drag (centre - juce::Point<float> (0, 50));
    mouse.up (centre - juce::Point<float> (0, 50));

    // The drag positions are absolute, so the travel is the 50 pixels from the press and not 20 +
    // 50. At 0.0055 a pixel that gives 0.275 from a start of 0.
    EXPECT_NEAR (f.laneOf (0, 0).value[4], 50 * 0.0055f, 1e-4);
    EXPECT_EQ (f.laneOf (0, 2).value[4], 0.0f);
    EXPECT_FALSE (in.dragging);
    // Two drags and a release make a single undo step.
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Value"));

    // DEPTH and CHANCE gestures are "Value" steps too; a double-click resets DEPTH to 0.
    f.ui().pattern[1] = 0;
    // Also empties the undo history, so the list at the end holds just the DEPTH and CHANCE
    // gestures. The picture has a block starting at step 2, which CHANCE needs.
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("..#=............");
        p.lane[0].mod[0].depth = -1.0f;
    });
    // CHANCE writes to the selected block, and the refresh makes the knob usable for it.
    f.ui().selBlock = 2;
    f.content().refresh();
    mouse.doubleClick (mouse.centreOf (in.depthKnob[0]));
    EXPECT_EQ (f.laneOf (0).mod[0].depth, 0.0f);
    mouse.dragFromTo (mouse.centreOf (in.chanceKnob), mouse.centreOf (in.chanceKnob) + juce::Point<float> (0, 40));
    // 40 pixels down take 40 * 0.0055 = 0.22 from a chance of 1.0, leaving 0.78, stored as the
    // whole percentage 78.
    EXPECT_EQ (f.laneOf (0).chance[2], 78);
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Value", "Value" }));
}

TEST (LaneInspector, DepthAndChanceTexts)
{
    lanekit::PaintPage f;
    auto& in = f.inspector();
    // 0.125 and 0.375 are exactly 12.5 and 37.5 percent, and both go to the even neighbour, 12 and
    // 38. Positive depths carry a plus sign, zero has none.
    for (const auto& [depth, text] : { std::pair { -1.0f, "-100 %" }, std::pair { 0.0f, "0 %" }, std::pair { 0.5f, "+50 %" },
                                      std::pair { 0.125f, "+12 %" }, std::pair { 0.375f, "+38 %" } })
    {
        // The depth is copied into a capture of its own, since C++17 lambdas cannot capture a
        // structured binding by name.
        f.setUp (0, [d = depth] (nib::PaintPattern& p) { p.lane[0].mod[1].depth = d; });
        EXPECT_EQ (in.depthKnob[1].toText (in.depthKnob[1].current()), text) << depth;
    }
    // The knob runs from 0 to 1 while depth runs from -1 to 1, so the middle of the knob is depth
    // 0.
    EXPECT_EQ (in.depthKnob[0].defaultValue, 0.5f);
    EXPECT_TRUE (in.depthKnob[0].bipolar);
    EXPECT_EQ (in.depthKnob[0].label, "DEPTH");

    EXPECT_EQ (in.chanceKnob.toText (0.745f), "74 %") << "halves go to the even neighbour";
    EXPECT_EQ (in.chanceKnob.toText (0.755f), "76 %");
    EXPECT_EQ (in.chanceKnob.getTooltip(), "How likely the selected block is to sound in a pass.");
}

TEST (LaneInspector, ChanceAndConditionBelongToTheSelectedBlock)
{
    Inspector f;
    auto& in = f.inspector();
    uitest::MenuCapture menus;
    uitest::Mouse mouse (in);
    // Chance and condition are stored per step and count at a block's start, here step 2.
    // Condition 10 is "First", the eleventh entry of the menu.
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0] = lanekit::lane ("..#===..........");
        p.lane[0].chance[2] = 75;
        p.lane[0].cond[2] = 10;
    });

    // No block: CHANCE reads 100 % and changes nothing, the condition reads "Always"; both disabled.
    f.ui().selBlock = -1;
    f.content().refresh();
    EXPECT_EQ (in.chanceKnob.current(), 1.0f);
    // Setting the value directly bypasses the disabled state, so the knob's own setter has to
    // ignore it when no block is selected. The empty undo history below confirms that it does.
    in.chanceKnob.setValue (0.3f);
    EXPECT_EQ (in.conditionChip.currentText(), "IF Always");
    EXPECT_FALSE (in.conditionChip.currentOn());
    EXPECT_FALSE (in.chanceKnob.isEnabled());
    EXPECT_FALSE (in.conditionChip.isEnabled());
    mouse.click (mouse.centreOf (in.conditionChip));
    EXPECT_EQ (menus.count(), 0);
    EXPECT_TRUE (f.undoNames().isEmpty());

    // The block at 2.
    f.ui().selBlock = 2;
    f.content().refresh();
    EXPECT_TRUE (in.chanceKnob.isEnabled());
    EXPECT_FLOAT_EQ (in.chanceKnob.current(), 0.75f);
    EXPECT_EQ (in.conditionChip.currentText(), "IF First");
    EXPECT_TRUE (in.conditionChip.currentOn());

    mouse.click (mouse.centreOf (in.conditionChip));
    ASSERT_EQ (menus.count(), 1);
    EXPECT_EQ (menus.last().target, &in.conditionChip);
    EXPECT_EQ (menus.last().texts(), juce::StringArray ({ "Always", "1:2", "2:2", "1:3", "2:3", "3:3", "1:4", "2:4", "3:4",
                                                          "4:4", "First", "Not First" }));
    // Menu ids are the stored condition plus 1, which keeps 0 free for a dismissed menu: condition
    // 10 is id 11, and answering 2 stores 1, "1:2".
    EXPECT_TRUE (menus.last().findId (11)->ticked);
    menus.choose (2);
    EXPECT_EQ (f.laneOf (0).cond[2], 1);
    in.chanceKnob.setValue (0.745f);
    EXPECT_EQ (f.laneOf (0).chance[2], 74);
    // A value set without a mouse gesture is recorded as "Chance", whereas dragging the same knob
    // gives "Value".
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Condition", "Chance" }));

    // A step inside the block is no block start: the validation reverts both, and nothing is recorded.
    f.ui().selBlock = 3;
    // There is no refresh after moving the selection to step 3, so the knob and the chip stay
    // enabled from block 2 and both edits really reach the store.
    in.chanceKnob.setValue (0.2f);
    openAndChoose (menus, mouse, in.conditionChip, 5);
    // 100 and 0 are the values of a step that starts no block: sounds in each pass, condition
    // "Always".
    EXPECT_EQ (f.laneOf (0).chance[3], 100);
    EXPECT_EQ (f.laneOf (0).cond[3], 0);
    EXPECT_EQ (f.undoNames().size(), 2);

    // The condition menu's answer goes to the block it was opened on.
    f.ui().selBlock = 2;
    mouse.click (mouse.centreOf (in.conditionChip));
    f.ui().selBlock = -1;
    menus.choose (4);
    // Id 4 is condition 3, "1:3". It reaches block 2 although nothing was selected any more when
    // the answer came.
    EXPECT_EQ (f.laneOf (0).cond[2], 3);
}

TEST (LaneInspector, ChipsShowTheModulatorsAndFlagsFlipWithOneStepEach)
{
    Inspector f;
    auto& in = f.inspector();
    uitest::Mouse mouse (in);

    // An untouched lane: a stored length of 0 means the pattern's length, and source 0 is "Off".
    EXPECT_EQ (in.lengthChip.currentText(), "LENGTH = PATTERN");
    EXPECT_FALSE (in.lengthChip.currentOn());
    EXPECT_EQ (in.lengthChip.getTooltip(), "Own length of this lane: it runs against the pattern (polymetre).");
    EXPECT_EQ (in.sourceChip[0].currentText(), "Off");
    EXPECT_FALSE (in.sourceChip[0].currentOn());
    EXPECT_EQ (in.targetChip[0].currentText(), "> Size");
    EXPECT_EQ (in.rateChip[0].currentText(), "1 Bar");
    EXPECT_EQ (in.presetsChip.currentText(), "PRESETS");

    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0].steps = 12;
        // Source, target, rate, flags, depth and step values, in that order. Source, target and
        // rate are indices from 0 into their menus: source 9 is "Random", rate 7 is "8 Bars".
        p.lane[0].mod[1] = { 9, 3, 7, 0, 0.0f, {} };
    });
    EXPECT_EQ (in.lengthChip.currentText(), "LENGTH 12");
    EXPECT_TRUE (in.lengthChip.currentOn());
    EXPECT_EQ (in.sourceChip[1].currentText(), "Random");
    EXPECT_TRUE (in.sourceChip[1].currentOn());
    EXPECT_EQ (in.targetChip[1].currentText(), "> Decay");
    EXPECT_EQ (in.rateChip[1].currentText(), "8 Bars");

    mouse.click (mouse.centreOf (in.retrigChip[1]));
    // Retrigger is bit 0 and absolute is bit 1, each flipped without touching the other: the three
    // clicks give 1, then 3, then 2.
    EXPECT_EQ (f.laneOf (0).mod[1].flags, 1);
    EXPECT_TRUE (in.retrigChip[1].currentOn());
    mouse.click (mouse.centreOf (in.absChip[1]));
    EXPECT_EQ (f.laneOf (0).mod[1].flags, 3);
    mouse.click (mouse.centreOf (in.retrigChip[1]));
    EXPECT_EQ (f.laneOf (0).mod[1].flags, 2);
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Retrigger", "Absolute", "Retrigger" }));
    // One run of the hook for each click; setUp refreshes the page directly and is not counted.
    EXPECT_EQ (f.edits, 3);
    EXPECT_EQ (f.laneOf (0).mod[0].flags, 0);
}

TEST (LaneInspector, MenusListTheirItemsAndEditTheLaneAndPatternTheyWereOpenedOn)
{
    Inspector f;
    auto& in = f.inspector();
    uitest::MenuCapture menus;
    uitest::Mouse mouse (in);
    f.ui().selLane = 1;  // REVERSE: its fifth slot holds no parameter
    f.content().refresh();

    mouse.click (mouse.centreOf (in.sourceChip[0]));
    EXPECT_EQ (menus.last().texts(), juce::StringArray ({ "Off", "Steps", "Smooth Steps", "Sine", "Tri", "Square", "Saw Up",
                                                          "Saw Down", "Pulse Train", "Random", "Random Glide", "Follow",
                                                          "Block Up", "Block Down", "Block Arc", "Macro 1", "Macro 2",
                                                          "Macro 3", "Macro 4" }));
    EXPECT_TRUE (menus.last().findId (1)->ticked);
    EXPECT_EQ (menus.last().target, &in.sourceChip[0]);
    // The selection and the shown pattern move before the answer comes.
    f.ui().selLane = 7;
    f.ui().pattern[1] = 4;
    menus.choose (2);
    // Id 2 is source 1, "Steps". It goes to lane 1 of pattern 0, where the menu was opened, and
    // lane 7 of pattern 4 stays as it was.
    EXPECT_EQ (f.laneOf (1, 0).mod[0].src, 1);
    EXPECT_EQ (f.laneOf (7, 4).mod[0].src, 0);
    f.ui().selLane = 1;
    f.ui().pattern[1] = 0;
    // The chips must show REVERSE again before the next menu is opened.
    f.content().refresh();

    mouse.click (mouse.centreOf (in.targetChip[1]));
    EXPECT_EQ (menus.last().texts(), juce::StringArray ({ "Size", "Tune", "Decay", "Smooth", "Mix" }));
    std::vector<int> ids;
    for (const auto& item : menus.last().items)
        ids.push_back (item.id);
    // An id is the slot's index plus 1, not the position in the list. The empty fifth slot leaves
    // out id 5, so "Mix", fifth in the list, has id 6 and stores target 5.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4, 6 }));
    menus.choose (6);
    EXPECT_EQ (f.laneOf (1).mod[1].dst, 5);
    EXPECT_EQ (in.targetChip[1].currentText(), "> Mix");

    mouse.click (mouse.centreOf (in.rateChip[0]));
    EXPECT_EQ (menus.last().texts(), juce::StringArray ({ "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "8 Bars" }));
    EXPECT_TRUE (menus.last().findId (5)->ticked);
    // The current rate again: no step, but the hook still runs.
    f.edits = 0;
    menus.choose (5);
    EXPECT_EQ (f.edits, 1);
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Mod source", "Mod target" }));
    openAndChoose (menus, mouse, in.rateChip[0], 2);
    EXPECT_EQ (f.laneOf (1).mod[0].rate, 1);

    mouse.click (mouse.centreOf (in.lengthChip));
    const auto texts = menus.last().texts();
    // One entry for the pattern's length and one for each of 32 own lengths. The assertion
    // protects the indexing below.
    ASSERT_EQ (texts.size(), 33);
    EXPECT_EQ (texts[0], "Pattern length");
    EXPECT_EQ (texts[1], "1 steps");
    EXPECT_EQ (texts[32], "32 steps");
    EXPECT_TRUE (menus.last().findId (1)->ticked);
    // Ids are the length plus 1: 13 stores 12 steps, and 1 stores 0, which gives the lane back to
    // the pattern's length.
    menus.choose (13);
    EXPECT_EQ (f.laneOf (1).steps, 12);
    openAndChoose (menus, mouse, in.lengthChip, 1);
    EXPECT_EQ (f.laneOf (1).steps, 0);

    // Dismissed menus do nothing.
    for (auto* chip : { &in.sourceChip[1], &in.targetChip[0], &in.rateChip[1], &in.lengthChip, &in.presetsChip })
        openAndChoose (menus, mouse, *chip, 0);
    // "Mod rate" stands here once, because choosing the current rate recorded nothing, and the
    // five dismissed menus add no names.
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Mod source", "Mod target", "Mod rate", "Lane length", "Lane length" }));
}

TEST (LaneInspector, PresetsSetTheValuesAndCopyPasteMovesAWholeLane)
{
    Inspector f;
    auto& in = f.inspector();
    uitest::MenuCapture menus;
    uitest::Mouse mouse (in);
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        auto& l = p.lane[0];
        // Replaces the whole lane, so the fields below have to be set after it. Each gets a value
        // unlike a fresh lane's, so that a field lost in the paste would show.
        l = lanekit::lane ("#==.#=..........");
        l.chance[4] = 50;
        l.steps = 10;
        l.mod[0] = { 1, 2, 3, 1, -0.5f, {} };
        l.mod[0].v[3] = 0.8f;
        l.value = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    });
    const auto& presets = nib::lanePresets (0);
    ASSERT_GE (presets.size(), 2u);

    mouse.click (mouse.centreOf (in.presetsChip));
    auto texts = menus.last().texts();
    // The three extra entries are a separator, the copy command and the paste command.
    EXPECT_EQ (texts.size(), (int) presets.size() + 3);
    EXPECT_EQ (texts[0], "Init");
    EXPECT_EQ (texts[1], presets[1].name);
    EXPECT_EQ (texts[texts.size() - 3], "---");
    EXPECT_EQ (menus.last().findId (100)->text, "Copy lane");
    EXPECT_FALSE (menus.last().findId (101)->enabled) << "nothing copied yet";
    for (const auto& item : menus.last().items)
        EXPECT_FALSE (item.ticked);

    // A preset sets the six values and nothing else.
    const auto blocksBefore = f.laneOf (0);
    // Presets count from id 1, so 2 is presets[1]. The commands sit at 100 and 101, out of the way
    // of the short preset list.
    menus.choose (2);
    const auto& after = f.laneOf (0);
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ (after.value[(size_t) k], presets[1].values[(size_t) k]) << k;
    EXPECT_EQ (after.on, blocksBefore.on);
    EXPECT_EQ (after.chance, blocksBefore.chance);
    EXPECT_EQ (after.steps, 10);
    EXPECT_EQ (after.mod[0], blocksBefore.mod[0]);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Lane preset"));

    // Copy STUTTER (no step), paste onto REVERSE: blocks, chances, own length, modulators and values.
    openAndChoose (menus, mouse, in.presetsChip, 100);
    ASSERT_NE (f.ui().laneClipboard, nullptr);
    EXPECT_EQ (f.undoNames().size(), 1);
    // Taken by value, so the comparisons below do not depend on what the paste does to the
    // clipboard.
    const auto copied = *f.ui().laneClipboard;
    f.ui().selLane = 1;
    f.content().refresh();
    mouse.click (mouse.centreOf (in.presetsChip));
    EXPECT_TRUE (menus.last().findId (101)->enabled);
    EXPECT_EQ (menus.last().texts()[0], "Init");
    f.ui().selLane = 5;  // the answer still goes to REVERSE
    menus.choose (101);

    const auto& reverse = f.laneOf (1);
    EXPECT_EQ (reverse.on, copied.on);
    EXPECT_EQ (reverse.start, copied.start);
    EXPECT_EQ (reverse.chance, copied.chance);
    EXPECT_EQ (reverse.steps, 10);
    EXPECT_EQ (reverse.mod[0], copied.mod[0]);
    EXPECT_EQ (reverse.mod[1], copied.mod[1]);
    // The values take REVERSE's meaning: stepped slots sit on their bin centres.
    const auto& info = nib::laneInfo (1);
    for (int k = 0; k < 6; ++k)
    {
        const auto fmt = info.param[(size_t) k].fmt;
        const float v = copied.value[(size_t) k];
        // The number is kept for a continuous slot. For a stepped one it is first turned into a
        // bin of REVERSE's format and then into that bin's centre, so the pasted value may differ
        // from the copied one.
        const float expected = nib::isStepped (fmt) ? nib::binCentre (fmt, nib::binIndex (fmt, v)) : v;
        EXPECT_FLOAT_EQ (reverse.value[(size_t) k], expected) << k;
    }
    EXPECT_EQ (f.undoNames(), juce::StringArray ({ "Lane preset", "Paste lane" }));
    EXPECT_NE (f.ui().laneClipboard, nullptr) << "the clipboard keeps its copy";
}

TEST (LaneInspector, WellsDrawStepValuesWithTheMouse)
{
    Inspector f;
    auto& in = f.inspector();
    uitest::Mouse mouse (in);
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        // Source 1 plays the step values, so this well can be drawn in.
        p.lane[0].mod[0].src = 1;
        p.lane[0].mod[1].src = 3;  // Sine: no bars
    });
    const auto w = in.well (0);
    const float pitch = 516.0f / 16.0f;  // 32.25
    const auto v = [&] (int step) { return f.laneOf (0).mod[0].v[(size_t) step]; };

    // Bar 5 at three quarters of the inner height.
    mouse.click ({ w.getX() + 5 * pitch + 16.0f, w.getY() + 2.0f + 46.0f * 0.25f });
    EXPECT_EQ (v (5), 0.75f);
    // Half a pixel left of bar 5's edge belongs to bar 4: 160.75 / 32.25 is just under 5.
    mouse.click ({ w.getX() + 5 * pitch - 0.5f, w.getY() + 2.0f + 46.0f * 0.25f });
    EXPECT_EQ (v (4), 0.75f);

    // The well's own edges: the left and top edges start a stroke, the right and bottom ones don't.
    mouse.click ({ w.getX(), w.getY() });
    // The corner lies 2 pixels above the inner area, so the value is clamped to 1.
    EXPECT_EQ (v (0), 1.0f);
    const auto before = f.pattern();
    mouse.click ({ w.getRight(), w.getCentreY() });
    mouse.click ({ w.getX() + 100.0f, w.getBottom() });
    mouse.click (in.well (1).getCentre());
    // None of the three clicks may change the pattern: two lie on excluded edges, and the last
    // falls in the well of a Sine modulator.
    EXPECT_EQ (f.pattern(), before);
    EXPECT_EQ (in.barRow, -1);
    EXPECT_EQ (f.undoNames().size(), 3);

    // Alt or shift: exactly the centre.
    for (const auto key : { juce::ModifierKeys::altModifier, juce::ModifierKeys::shiftModifier })
    {
        mouse.keys = juce::ModifierKeys (key);
        // Without a key this height would give 1 - 2 / 46, about 0.96, so 0.5 can come only from
        // the key.
        mouse.click ({ w.getX() + 7 * pitch + 3.0f, w.getY() + 4.0f });
        EXPECT_EQ (v (7), 0.5f);
        // Moves the step off the centre, so that the second key has something to change.
        f.setUp (0, [] (nib::PaintPattern& p) { p.lane[0].mod[0].v[7] = 0.9f; });
    }
    mouse.keys = {};

    // One stroke past both ends: the steps clamp to the first and last bar, values to 0 and 1.
    f.p().undoManager.clearUndoHistory();
    mouse.move (w.getCentre());
    mouse.down (w.getCentre());
    EXPECT_EQ (in.barRow, 0);
    mouse.drag ({ w.getX() - 50.0f, w.getY() - 50.0f });
    // One drag from the top left to the bottom right, past both sides: bar 0 ends at 1 and bar 15
    // at 0, in a single undo step.
    mouse.drag ({ w.getRight() + 50.0f, w.getBottom() + 50.0f });
    mouse.up ({ w.getRight() + 50.0f, w.getBottom() + 50.0f });
    EXPECT_EQ (v (0), 1.0f);
    EXPECT_EQ (v (15), 0.0f);
    EXPECT_EQ (f.undoNames(), juce::StringArray ("Mod steps"));

    // With own length 3 the bars are 172 pixels wide; row 1 draws modulator 1 once it plays steps.
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[0].steps = 3;
        p.lane[0].mod[1].src = 2;
    });
    // 171 is the last whole pixel of bar 0, 345 is just past 2 * 172 and so in bar 2, and 173 is
    // in bar 1. Ten pixels above the centre give about 0.72, ten below about 0.28.
    mouse.click ({ w.getX() + 171.0f, w.getCentreY() - 10.0f });
    mouse.click ({ w.getX() + 345.0f, w.getCentreY() - 10.0f });
    mouse.click ({ in.well (1).getX() + 173.0f, in.well (1).getCentreY() + 10.0f });
    EXPECT_GT (v (0), 0.5f);
    EXPECT_GT (v (2), 0.5f);
    EXPECT_LT (f.laneOf (0).mod[1].v[1], 0.5f);

    // Tooltip over a well that draws.
    mouse.move (w.getCentre());
    EXPECT_EQ (in.getTooltip(), "Draw the step values. Alt- or shift-drag sets them to the centre (0.5).");
    // Left of both wells, which start at x 730.
    mouse.move ({ 400.0f, 150.0f });
    EXPECT_EQ (in.getTooltip(), "");
}

TEST (LaneInspector, AValueOfExactlyHalfShowsOnTheCentreLineAndThePlayingStepIsLit)
{
    lanekit::PaintPage f;
    auto& in = f.inspector();
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        auto& m = p.lane[0].mod[0];
        m.src = 1;
        for (auto& x : m.v)
            x = 0.5f;
        // Two equal full bars, so that any difference in colour between them comes from the
        // playing step alone.
        m.v[3] = 1.0f;
        m.v[4] = 1.0f;
    });
    lanekit::writePlaying (f.p(), 0, 4);

    const auto image = uitest::snapshot (in);
    const auto w = in.well (0);
    const float pitch = w.getWidth() / 16.0f;
    const int centreY = (int) (w.getY() + w.getHeight() / 2.0f);  // 60: the centre line and the bars' base
    const int x2 = (int) (w.getX() + 2.5f * pitch);
    const auto lane = palette::lane (0);

    // At 0.5 a bar has no height of its own and shows as one tinted row over the centre line; the
    // rows directly above and below keep the background. Blended colours are compared with a
    // tolerance, plain ones exactly.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (x2, centreY), palette::border.overlaidWith (lane.withAlpha ((juce::uint8) 0x99))));
    EXPECT_EQ (image.getPixelAt (x2, centreY - 1), palette::panelDeep);
    EXPECT_EQ (image.getPixelAt (x2, centreY + 1), palette::panelDeep);
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt ((int) (w.getX() + 3.5f * pitch), centreY - 10),
                                  palette::panelDeep.overlaidWith (lane.withAlpha ((juce::uint8) 0x99))));
    // The bar of the playing step is opaque, so the lane colour appears unmixed; bar 3 beside it
    // is drawn at alpha 0x99, 60 percent.
    EXPECT_EQ (image.getPixelAt ((int) (w.getX() + 4.5f * pitch), centreY - 10), lane) << "the lane's playing step";

    // The second well: modulator 2 is off.
    EXPECT_EQ (image.getPixelAt ((int) in.well (1).getX() + 20, (int) in.well (1).getCentreY()), palette::panelDeep);
}

TEST (LaneInspector, TheWellsFollowTheLanesPlayingStepWithoutAnEdit)
{
    lanekit::PaintPage f;
    auto& in = f.inspector();
    f.setUp (0, [] (nib::PaintPattern& p) { p.lane[0].mod[0].src = 1; });
    uitest::Mouse mouse (in);  // on the desktop, so repaints happen
    // Makes pattern 0, the one on show, the playing one; otherwise the lane steps written below
    // would not count for it.
    lanekit::writePlaying (f.p(), 0, 0);
    for (const int s : { 5, 6, 7 })
    {
        f.p().engine->paint.laneStep[0] = s;
        f.content().refresh();
        // Painting happens later from the message loop, so the test waits for the drawn step
        // instead of checking it straight after the refresh.
        EXPECT_TRUE (lanekit::pumpUntil ([&] { return in.drawnStep == s; })) << "lane step " << s;
    }

    // Another pattern on show: the engine's lane steps are not its own.
    f.ui().pattern[1] = 1;
    f.content().refresh();
    // -1 means that no step is lit: pattern 1 is on show while the engine still plays pattern 0.
    EXPECT_TRUE (lanekit::pumpUntil ([&] { return in.drawnStep == -1; }));
}
