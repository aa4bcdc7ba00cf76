/*
 * Checks the preset bar end to end: chip text, preset menu, favourites file, saved user presets
 * and the save dialog. Each test opens an editor through its own EditorFixture, acts on the
 * Content, then compares what the bar shows with the processor's PresetManager and often with the
 * files on disk. A dialog's answer travels through the message queue, so messages must be pumped
 * between closing it and looking at the result. Menu ids are list positions plus one, which ties
 * the menu tests to the order of pm.presets.
 */
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

namespace
{
// Built with fromUTF8 because juce::String's plain char constructor accepts ASCII only.
const juce::String star = juce::String::fromUTF8 ("\xe2\x98\x85");

// Returns the first match, or -1 when the name is not listed. The result is a position in the list
// as it stands now, so look it up again after a save or a rescan. Menu ids are this value plus
// one, so a missing name would turn into id 0.
int indexOf (nib::PresetManager& pm, const juce::String& name)
{
    for (int i = 0; i < (int) pm.presets.size(); ++i)
        if (pm.presets[(size_t) i].name == name)
            return i;
    return -1;
}

// Returns void because gtest's ASSERT_ macros need it; a failed one leaves this helper only, and
// the calling test carries on. Button 1 confirms and 0 cancels.
void typeAndConfirm (Content& c, const juce::String& text, int button = 1)
{
    ASSERT_NE (c.saveDialog, nullptr);
    auto* editor = c.saveDialog->getTextEditor ("name");
    ASSERT_NE (editor, nullptr);
    // Replaces whatever name the dialog was opened with, so it does not show whether that name was
    // selected; the test that types real keys covers that.
    editor->setText (text);
    c.saveDialog->exitModalState (button);
    // exitModalState only queues the answer. The dialog's callback runs while messages are pumped,
    // and the dialog may be gone afterwards.
    uitest::pumpMessages();
}
}

TEST (PresetBar, NameShowsTheModifiedMark)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& pm = f.p().presetManager;

    pm.load (indexOf (pm, "Micro Chop"));
    EXPECT_EQ (c.presetChip.currentText(), "Micro Chop");
    // A change made after the load is what adds the mark: "Micro Chop" becomes "Micro Chop *".
    f.setReal (nib::id::mix, 0.3f);
    EXPECT_EQ (c.presetChip.currentText(), "Micro Chop *");

    // Saving under a new name makes the saved preset current, so the mark goes and the category
    // changes with the name.
    c.savePreset();
    typeAndConfirm (c, "My Chop");
    EXPECT_EQ (c.presetChip.currentText(), "My Chop");
    EXPECT_EQ (pm.getCurrentCategory(), "User");
}

TEST (PresetBar, BrowserMenuListsFavouritesFirstAndTicksTheCurrentPreset)
{
    uitest::EditorFixture f;
    f.open();
    uitest::MenuCapture menus;
    auto& c = f.content();
    auto& pm = f.p().presetManager;

    c.presetChip.onClick();
    auto texts = menus.last().texts();
    EXPECT_EQ (texts[0], "Start") << "no favourites: the category sub-menus come first";
    // Counted from the end, so the check holds however many categories come before these two rows.
    EXPECT_EQ (texts[texts.size() - 2], "---");
    EXPECT_EQ (texts[texts.size() - 1], "Rescan user folder");
    // Must stay clear of the preset ids: with ids of index + 1, the preset at index 9999 would be
    // the first to collide.
    EXPECT_EQ (menus.last().items.back().id, 10000);
    const auto* init = menus.last().find ("Init");
    ASSERT_NE (init, nullptr);
    // Nothing has been loaded yet, so this also pins the preset a fresh editor starts on.
    EXPECT_TRUE (init->ticked);
    EXPECT_EQ (menus.last().target, &c.presetChip);
    menus.dismiss();

    const int chop = indexOf (pm, "Micro Chop");
    pm.load (chop);
    c.toggleFavourite();
    c.presetChip.onClick();
    texts = menus.last().texts();
    EXPECT_EQ (texts[0], star + " Favourites");
    EXPECT_EQ (texts[1], "---");
    const auto& favourites = menus.last().items[0].sub;
    ASSERT_EQ (favourites.size(), 1u);
    EXPECT_EQ (favourites[0].text, "Micro Chop");
    // The favourite carries the same id as the preset's place in the list, so choosing it from
    // either sub-menu means the same preset. The offset of one keeps index 0 apart from the 0 that
    // a JUCE menu returns when dismissed.
    EXPECT_EQ (favourites[0].id, chop + 1);
    EXPECT_TRUE (favourites[0].ticked);
    const auto* starred = menus.last().find (star + " Micro Chop");
    ASSERT_NE (starred, nullptr) << "the category entry carries the star";
    EXPECT_TRUE (starred->ticked);

    // Choosing an entry loads it and refreshes.
    int edits = 0;
    // Hooked up only now, so the count covers the menu choice alone and not the favourite toggled
    // earlier.
    c.ui.onEdited = [&] { ++edits; };
    menus.choose (indexOf (pm, "Init") + 1);
    EXPECT_EQ (pm.getCurrentName(), "Init");
    EXPECT_EQ (edits, 1);
}

TEST (PresetBar, RescanPicksUpACopiedFileAndKeepsTheCurrentPreset)
{
    uitest::EditorFixture f;
    f.open();
    uitest::MenuCapture menus;
    auto& c = f.content();
    auto& pm = f.p().presetManager;

    c.savePreset();
    typeAndConfirm (c, "Original");
    // Copied behind the manager's back. The contents are identical, so the name "Copied" expected
    // below can only come from the file's name.
    ASSERT_TRUE (nib::PresetManager::getUserFolder().getChildFile ("Original.fypreset")
                     .copyFileTo (nib::PresetManager::getUserFolder().getChildFile ("Copied.fypreset")));
    c.presetChip.onClick();
    // Opening the menu does not read the folder again; the new file shows up only after the rescan
    // entry is chosen.
    EXPECT_EQ (menus.last().find ("Copied"), nullptr);
    menus.choose (10000);
    EXPECT_GE (indexOf (pm, "Copied"), 0);
    // Compared by name, since the added file may shift the current preset's index.
    EXPECT_EQ (pm.getCurrentName(), "Original");
}

TEST (PresetBar, PreviousAndNextWrapAround)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& pm = f.p().presetManager;
    const int n = (int) pm.presets.size();

    pm.load (0);
    // With n presets the walk is 0 to n - 1 and back to 0, so one step each way crosses both ends
    // of the list.
    c.prevChip.onClick();
    EXPECT_EQ (pm.getCurrentName(), pm.presets[(size_t) n - 1].name);
    c.nextChip.onClick();
    EXPECT_EQ (pm.getCurrentName(), pm.presets[0].name);
}

TEST (PresetBar, FavouriteToggleRewritesTheFile)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& pm = f.p().presetManager;
    const auto file = nib::PresetManager::getFavouritesFile();

    pm.load (indexOf (pm, "Micro Chop"));
    c.toggleFavourite();
    pm.load (indexOf (pm, "Gate Keeper"));
    c.toggleFavourite();
    EXPECT_TRUE (c.currentIsFavourite());
    // Without the trim, a final newline would make fromLines add an empty last line and the count
    // would be one too high.
    auto lines = juce::StringArray::fromLines (file.loadFileAsString().trim());
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[1].endsWith ("/Gate Keeper")) << "a new favourite comes last";

    pm.load (indexOf (pm, "Micro Chop"));
    // The second toggle takes out this preset's line only; the other favourite has to survive the
    // rewrite.
    c.toggleFavourite();
    lines = juce::StringArray::fromLines (file.loadFileAsString().trim());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].endsWith ("/Gate Keeper"));

    // A current preset missing from the list (its file removed, list rescanned) changes nothing.
    c.savePreset();
    typeAndConfirm (c, "Gone");
    nib::PresetManager::getUserFolder().getChildFile ("Gone.fypreset").deleteFile();
    pm.rescan();
    c.toggleFavourite();
    EXPECT_FALSE (c.currentIsFavourite());
    // Still the Gate Keeper line: the toggle neither added "Gone" nor dropped the existing
    // favourite.
    EXPECT_EQ (juce::StringArray::fromLines (file.loadFileAsString().trim()).size(), 1);
}

TEST (PresetBar, SaveDialogNamesTheFolderAndStartsFromTheUserPresetName)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    auto& pm = f.p().presetManager;

    c.savePreset();
    ASSERT_NE (c.saveDialog, nullptr);
    EXPECT_EQ (c.saveDialog->getName(), "Save preset");
    EXPECT_TRUE (c.saveDialog->getDescription().contains (nib::PresetManager::getUserFolder().getFullPathName()))
        << c.saveDialog->getDescription();
    EXPECT_EQ (c.saveDialog->getTextEditorContents ("name"), "") << "a factory preset starts empty";
    typeAndConfirm (c, "Keeper");
    EXPECT_EQ (c.saveDialog, nullptr);

    // A user preset: the dialog starts with its name; confirming unchanged overwrites it.
    const auto file = nib::PresetManager::getUserFolder().getChildFile ("Keeper.fypreset");
    ASSERT_TRUE (file.existsAsFile());
    // 0.25 is exact in binary, so it keeps its value as a float and can be looked for as plain
    // text in the saved file.
    f.setReal (nib::id::mix, 0.25f);
    EXPECT_TRUE (pm.isDirty());
    c.savePreset();
    EXPECT_EQ (c.saveDialog->getTextEditorContents ("name"), "Keeper");
    // Confirmed without touching the text, unlike typeAndConfirm, so the offered name itself is
    // what gets saved.
    c.saveDialog->exitModalState (1);
    uitest::pumpMessages();
    EXPECT_FALSE (pm.isDirty());
    EXPECT_EQ (pm.getCurrentName(), "Keeper");
    EXPECT_TRUE (file.loadFileAsString().contains ("0.25"));
}

TEST (PresetBar, EmptyNameFailsAndEscapeWritesNothing)
{
    uitest::EditorFixture f;
    f.open();
    uitest::AlertCapture alerts;
    auto& c = f.content();
    int edits = 0;
    c.ui.onEdited = [&] { ++edits; };

    c.savePreset();
    // Spaces alone count as an empty name.
    typeAndConfirm (c, "   ");
    ASSERT_EQ (alerts.alerts.size(), 1u);
    EXPECT_EQ (alerts.alerts[0].title, "Save preset");
    EXPECT_EQ (alerts.alerts[0].message, "Saving failed.");
    EXPECT_EQ (alerts.alerts[0].buttons, juce::StringArray ({ "OK" }));
    // onEdited fires even though the save failed; the cancelled dialog below raises the count from
    // 1 to 2 in the same way.
    EXPECT_EQ (edits, 1);

    c.savePreset();
    typeAndConfirm (c, "Never", 0);
    EXPECT_EQ (c.saveDialog, nullptr);
    EXPECT_EQ (edits, 2);
    EXPECT_FALSE (nib::PresetManager::getUserFolder().getChildFile ("Never.fypreset").exists());
    EXPECT_EQ (alerts.alerts.size(), 1u);
}

TEST (PresetBar, AReplacedDialogsLateAnswerLeavesTheNewOneOpen)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();

    c.savePreset();
    c.savePreset();  // deletes the first dialog; its modal callback reports 0 later
    // Kept as a raw pointer to tell the two dialogs apart after the first one's answer has
    // arrived.
    auto* second = c.saveDialog.get();
    uitest::pumpMessages();
    EXPECT_EQ (c.saveDialog.get(), second);
    EXPECT_TRUE (second->isCurrentlyModal());
    // The same answer, 0, now comes from the dialog that is current, and this time it must clear
    // saveDialog.
    c.saveDialog->exitModalState (0);
    uitest::pumpMessages();
    EXPECT_EQ (c.saveDialog, nullptr);
}

TEST (PresetBar, ClosingTheEditorWithAnOpenDialogIsSafe)
{
    uitest::EditorFixture f;
    f.open();
    // Only the processor's manager is held across the close. The content goes with the editor, so
    // it is fetched from the fixture each time instead of being kept in a reference.
    auto& pm = f.p().presetManager;
    f.content().savePreset();
    ASSERT_TRUE (f.content().saveDialog->isCurrentlyModal());
    uitest::keys::type ("Half Typed");

    // The host closes the editor while the dialog waits; the dialog's late answer arrives after.
    f.close();
    uitest::pumpMessages();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << "no dialog is left holding the mouse";
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)), nullptr) << "no dialog window is left";
    // Counts every file in the folder, so it relies on the folder being empty when the test
    // starts.
    EXPECT_EQ (nib::PresetManager::getUserFolder().getNumberOfChildFiles (juce::File::findFiles), 0) << "nothing was saved";
    EXPECT_EQ (pm.getCurrentName(), "Init");
    EXPECT_FALSE (pm.isDirty());

    // The processor lives on and opens its editor again.
    f.open();
    EXPECT_EQ (f.content().saveDialog, nullptr);
    EXPECT_EQ (f.content().presetChip.currentText(), "Init");
}

TEST (PresetBar, KeysTypedRightAfterSaveNameThePresetReturnSavesAndEscapeCancels)
{
    uitest::EditorFixture f;
    f.open();
    uitest::AlertCapture alerts;
    auto& c = f.content();
    auto& pm = f.p().presetManager;
    uitest::Mouse mouse (c);
    int edits = 0;
    c.ui.onEdited = [&] { ++edits; };
    const auto folder = nib::PresetManager::getUserFolder();

    // A real click instead of savePreset(), followed by keys with no click in between: the name
    // field must already have the keyboard focus.
    mouse.click (mouse.centreOf (c.saveChip));
    ASSERT_NE (c.saveDialog, nullptr);
    uitest::keys::type ("Typed Chop");
    EXPECT_EQ (c.saveDialog->getTextEditorContents ("name"), "Typed Chop");
    uitest::keys::press (juce::KeyPress (juce::KeyPress::returnKey));
    uitest::pumpMessages();
    EXPECT_EQ (c.saveDialog, nullptr);
    EXPECT_TRUE (folder.getChildFile ("Typed Chop.fypreset").existsAsFile());
    EXPECT_EQ (pm.getCurrentName(), "Typed Chop");
    EXPECT_TRUE (alerts.alerts.empty());
    EXPECT_EQ (edits, 1);

    // A user preset is current: its name is offered selected, so typing replaces it.
    mouse.click (mouse.centreOf (c.saveChip));
    ASSERT_NE (c.saveDialog, nullptr);
    uitest::keys::type ("Other");
    EXPECT_EQ (c.saveDialog->getTextEditorContents ("name"), "Other");
    uitest::keys::press (juce::KeyPress (juce::KeyPress::escapeKey));
    uitest::pumpMessages();
    EXPECT_EQ (c.saveDialog, nullptr);
    EXPECT_FALSE (folder.getChildFile ("Other.fypreset").exists());
    EXPECT_EQ (pm.getCurrentName(), "Typed Chop");
    EXPECT_TRUE (alerts.alerts.empty());
    // One call per closed dialog: the Return save made it 1, the Escape makes it 2.
    EXPECT_EQ (edits, 2);
}

TEST (PresetBar, SaveIsDrawnWithoutHoverWhileItsDialogHoldsTheMouseAndAgainAfter)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    uitest::Mouse mouse (c);
    const auto centre = mouse.centreOf (c.saveChip);

    // Face colours: cellAlt brightened by 0.08 while hovered, cell otherwise.
    const auto face = [&] { return uitest::snapshot (c.saveChip).getPixelAt (5, 16).getARGB(); };
    // Compared as exact ARGB values, so a change to the theme colours or to the brightening has to
    // be carried over here.
    constexpr juce::uint32 hovered = 0xff2d323c, plain = 0xff181c26;

    // The pointer is shared with every other program on the display, which may move it at any
    // time: put it back on SAVE right before each look at the hover face, until that look comes
    // before anyone else moved it.
    const auto hoveredWithThePointerOnSave = [&]
    {
        mouse.move (centre);
        return face() == hovered;
    };

    EXPECT_TRUE (uitest::waitFor (hoveredWithThePointerOnSave));

    // The click opens the dialog; the chip's next paint comes while the dialog holds the mouse,
    // wherever the pointer is.
    mouse.click (centre);
    ASSERT_NE (c.saveDialog, nullptr);
    // The snapshot paints the chip afresh, so this shows what it would draw now, not what was left
    // on the screen.
    EXPECT_EQ (face(), plain);

    // Closed from the keyboard with the mouse still on SAVE: the chip is asked to draw itself again,
    // and then draws itself hovered.
    uitest::RepaintLog log (c.saveChip);
    // The repaint log has to exist before this key press, or the request made as the dialog closes
    // would be missed.
    uitest::keys::press (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (uitest::waitFor ([&] { return c.saveDialog == nullptr; }));
    // Checked separately because face() paints the chip by itself and would look right even if no
    // repaint had been requested.
    EXPECT_TRUE (log.covers (c.saveChip.getLocalBounds()));
    EXPECT_TRUE (uitest::waitFor (hoveredWithThePointerOnSave));
}
