/*
 * Builds the pop-up menus and item texts for chances, conditions, ready-made cells and user steps,
 * encoding each choice in its item id for the caller to decode by subtracting firstId.
 */
#include "ui/Menus.h"

#include "model/Catalogue.h"
#include "model/Library.h"

#include <map>

namespace nib::ui
{

juce::PopupMenu chanceMenu (int firstId, int current)
{
    static constexpr int kChances[] { 100, 90, 75, 50, 33, 25, 10 };

    juce::PopupMenu menu;
    // Ids carry the chance itself, not its position: with firstId 300, 75 % is item 375.
    for (const int x : kChances)
        menu.addItem (firstId + x, juce::String (x) + " %", true, current == x);
    return menu;
}

juce::PopupMenu conditionMenu (int firstId, int current)
{
    juce::PopupMenu menu;
    for (int i = 0; i < kNumConditions; ++i)
        menu.addItem (firstId + i, conditionName (i), true, current == i);
    return menu;
}

juce::PopupMenu presetMenu (int track, int firstId, int maxItems)
{
    const auto& presets = cellPresets (track);
    // The map sorts by type and creates a sub-menu on its first preset. Ids keep the index in the
    // full list, so grouping doesn't disturb them.
    std::map<int, juce::PopupMenu> byType;
    for (int i = 0; i < (int) presets.size() && i < maxItems; ++i)
        byType[presets[(size_t) i].cell.type].addItem (firstId + i, presets[(size_t) i].name);

    juce::PopupMenu menu;
    for (auto& [type, sub] : byType)
        menu.addSubMenu (cellInfo (track, type).name, sub);
    return menu;
}

juce::String userStepText (const Bank& bank, int track, int slot)
{
    const auto& c = bank.user[(size_t) track][(size_t) slot];
    auto text = "User " + juce::String (slot + 1);
    return c.type != 0 ? text + ": " + cellInfo (track, c.type).name : text + " (empty)";
}

} // namespace nib::ui
