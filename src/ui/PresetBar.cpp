#include "ui/Content.h"

#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"

#include <map>

namespace nib::ui
{

namespace
{
    constexpr int kRescanId = 10000;
    const juce::String kStar = juce::String::fromUTF8 ("\xe2\x98\x85");  // black star

    // The first list entry that is the current preset, or -1.
    int currentEntry (const PresetManager& pm)
    {
        const auto name = pm.getCurrentName();
        const auto category = pm.getCurrentCategory();
        for (size_t i = 0; i < pm.presets.size(); ++i)
            if (pm.presets[i].name == name && pm.presets[i].category == category)
                return (int) i;
        return -1;
    }
}

juce::String Content::presetText() const
{
    const auto& pm = processor.presetManager;
    return pm.getCurrentName() + (pm.isDirty() ? " *" : "");
}

bool Content::currentIsFavourite() const
{
    const auto& pm = processor.presetManager;
    return pm.isFavourite (currentEntry (pm));
}

void Content::toggleFavourite()
{
    // Writes the favourites file; a failed write is not shown, the list keeps the change.
    processor.presetManager.toggleFavourite();
    favChip.repaint();
}

void Content::showPresetMenu()
{
    auto& pm = processor.presetManager;
    const auto name = pm.getCurrentName();
    const auto category = pm.getCurrentCategory();

    juce::PopupMenu favourites;
    juce::StringArray categories;
    std::map<juce::String, juce::PopupMenu> byCategory;

    for (int i = 0; i < (int) pm.presets.size(); ++i)
    {
        const auto& entry = pm.presets[(size_t) i];
        const bool ticked = entry.name == name && entry.category == category;
        const bool favourite = pm.isFavourite (i);

        if (! categories.contains (entry.category))
            categories.add (entry.category);
        byCategory[entry.category].addItem (i + 1, favourite ? kStar + " " + entry.name : entry.name, true, ticked);

        if (favourite)
            favourites.addItem (i + 1, entry.name, true, ticked);
    }

    juce::PopupMenu menu;
    if (favourites.getNumItems() > 0)
    {
        menu.addSubMenu (kStar + " Favourites", favourites);
        menu.addSeparator();
    }
    for (const auto& c : categories)
        menu.addSubMenu (c, byCategory[c]);
    menu.addSeparator();
    menu.addItem (kRescanId, "Rescan user folder");

    showMenu (menu, presetChip, [this] (int result)
    {
        if (result == kRescanId)
        {
            processor.presetManager.rescan();
        }
        else if (result > 0)
        {
            processor.presetManager.load (result - 1);
            ui.edited();
        }
    });
}

void Content::savePreset()
{
    auto& pm = processor.presetManager;
    saveDialog.reset();

    const auto folder = PresetManager::getUserFolder();
    saveDialog = std::make_unique<juce::AlertWindow> (
        "Save preset", "Name of the preset (stored in " + folder.getFullPathName() + "):",
        juce::MessageBoxIconType::NoIcon, this);
    saveDialog->setLookAndFeel (&getLookAndFeel());
    saveDialog->addTextEditor ("name", pm.getCurrentCategory() == "User" ? pm.getCurrentName() : juce::String(), {});
    saveDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Keys typed right after SAVE belong to the name. The buttons carry focus order 1, which would
    // put them first; with the same order the name, lying above them, comes first, also when the
    // window manager focuses the dialog later.
    auto* name = saveDialog->getTextEditor ("name");
    name->setExplicitFocusOrder (1);

    const int serial = ++saveDialogSerial;
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create (
                                     [safe = juce::Component::SafePointer<Content> (this), serial] (int result)
                                     {
                                         if (safe != nullptr)
                                             safe->finishSave (serial, result);
                                     }),
                                 false);
    name->grabKeyboardFocus();
}

void Content::finishSave (int serial, int result)
{
    // A dialog replaced by a newer one reports late (with 0): it must not close the newer one.
    if (serial != saveDialogSerial || saveDialog == nullptr)
        return;

    if (result == 1)
    {
        const auto text = saveDialog->getTextEditor ("name") != nullptr ? saveDialog->getTextEditorContents ("name") : juce::String();
        if (! processor.presetManager.saveUserPreset (text))
            alerts::show (juce::MessageBoxOptions().withTitle ("Save preset").withMessage ("Saving failed.").withButton ("OK"));
    }

    saveDialog.reset();
    saveChip.repaint();  // hovered again if the mouse is still there
    ui.edited();
}

} // namespace nib::ui
