/*
 * Builds the right-click menu for one step of the slice grid and carries out the chosen item. The
 * menu reports its result later through a callback, so the pattern number, track, step and whether
 * the step was filled are captured when it opens and compared with a fresh copy of the bank when
 * the result arrives. Storing a user step edits the bank directly; the other accepted items become
 * one change function, which is applied as a single named pattern edit.
 */
#include "ui/SliceGrid.h"

#include "model/Catalogue.h"
#include "model/Dice.h"
#include "model/Library.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/Menus.h"

namespace nib::ui
{

namespace
{
    // Item ids of a step's menu; chance and condition items take the ids the block menu uses.
    constexpr int kPreset = 100;        // + index in the track's preset list, below 200
    // Also the exclusive end of the preset ids, so moving it changes how many presets fit.
    constexpr int kUser = 200;          // + slot 0..3
    constexpr int kStoreUser = 210;     // + slot 0..3
    constexpr int kDice = 600;          // + strength 0..2
    constexpr int kDelete = 700;
    constexpr int kClearTrack = 701;
}

void SliceGrid::cellMenu (int track, int step)
{
    // Both numbers index arrays from here on. The step is held to the array size, not to the
    // pattern's length, which the result handler checks.
    track = juce::jlimit (0, kNumTracks - 1, track);
    step = juce::jlimit (0, kMaxSteps - 1, step);
    // Kept by number, so the edit reaches this pattern even if another one is shown by the time an
    // item is chosen.
    const int n = ui.shownIndex (0);
    const auto& c = ui.shownSlice().cell[(size_t) track][(size_t) step];
    const bool filled = steps::isCell (c);
    const auto bank = ui.store().copyBank();

    juce::PopupMenu menu;
    menu.addSubMenu ("Presets", presetMenu (track, kPreset, kUser - kPreset));

    juce::PopupMenu user, store;
    for (int k = 0; k < kNumUserSteps; ++k)
    {
        user.addItem (kUser + k, userStepText (*bank, track, k), bank->user[(size_t) track][(size_t) k].type != 0);
        store.addItem (kStoreUser + k, "User " + juce::String (k + 1));
    }
    menu.addSubMenu ("User steps", user);
    menu.addSubMenu ("Store as user step", store, filled);
    menu.addSeparator();

    menu.addSubMenu ("Chance", chanceMenu (kChanceIds, c.chance), filled);
    menu.addSubMenu ("Condition", conditionMenu (kConditionIds, c.cond), filled);
    menu.addSeparator();

    menu.addItem (kDelete, "Delete step", filled);
    menu.addItem (kClearTrack, "Clear track");
    juce::PopupMenu dice;
    dice.addItem (kDice + 0, "Gentle");
    dice.addItem (kDice + 1, "Medium");
    dice.addItem (kDice + 2, "Wild");
    menu.addSubMenu ("Dice track", dice);

    showMenuAtMouse (std::move (menu), *this,
                     [this, n, track, step, filled] (int id) { cellMenuResult (n, track, step, filled, id); });
}

void SliceGrid::cellMenuResult (int patternNumber, int track, int step, bool filled, int id)
{
    auto& store = ui.store();
    const auto bank = store.copyBank();
    const auto& p = bank->slice[(size_t) patternNumber];
    const auto& now = p.cell[(size_t) track][(size_t) step];

    // The menu was built for a cell (or an empty step) at this place of this pattern; a result that
    // arrives after the place changed would land on something the user never saw.
    const bool stillCell = step < p.steps && steps::isCell (now);
    // A step that has a type but is no cell passes neither test, so a step-bound choice is dropped
    // there.
    const bool stillEmpty = step < p.steps && now.type == 0;
    const bool samePlace = filled ? stillCell : stillEmpty;

    std::function<void (SlicePattern&)> change;

    // This changes the bank and not a pattern, so it finishes here and never reaches the shared
    // pattern edit below.
    if (id >= kStoreUser && id < kStoreUser + kNumUserSteps)
    {
        if (! (filled && stillCell))
            return;
        const Cell cell = now;
        store.editBank ("Store user step", [track, slot = id - kStoreUser, cell] (Bank& b) { b.user[(size_t) track][(size_t) slot] = cell; });
        ui.edited();
        return;
    }

    if (id >= kPreset && id < kUser)
    {
        const auto& presets = cellPresets (track);
        // Id 103 means index 3 and needs at least four presets for this track.
        if (! samePlace || id - kPreset >= (int) presets.size())
            return;
        const Cell cell = presets[(size_t) (id - kPreset)].cell;
        // The next click on an empty step of this track sets this same cell.
        ui.lastCell[track] = cell;
        change = [track, step, cell] (SlicePattern& s) { steps::place (s, track, step, cell, true); };
    }
    else if (id >= kUser && id < kUser + kNumUserSteps)
    {
        const Cell cell = bank->user[(size_t) track][(size_t) (id - kUser)];
        if (! samePlace || ! steps::isCell (cell))
            return;
        ui.lastCell[track] = cell;
        change = [track, step, cell] (SlicePattern& s) { steps::place (s, track, step, cell, true); };
    }
    else if (id >= kChanceIds + 10 && id <= kChanceIds + 100)
    {
        // The id carries the percentage: kChanceIds + 75 stores a chance of 75.
        if (! (filled && stillCell))
            return;
        change = [track, step, chance = id - kChanceIds] (SlicePattern& s) { s.cell[(size_t) track][(size_t) step].chance = (uint8_t) chance; };
    }
    else if (id >= kConditionIds && id < kConditionIds + kNumConditions)
    {
        if (! (filled && stillCell))
            return;
        change = [track, step, cond = id - kConditionIds] (SlicePattern& s) { s.cell[(size_t) track][(size_t) step].cond = (uint8_t) cond; };
    }
    else if (id >= kDice && id < kDice + 3)
    {
        auto& rng = ui.rng;
        // The raw pointer is good only while bank lives, which is until this function returns,
        // after the edit has been made.
        const auto* copy = bank.get();
        change = [track, strength = id - kDice, &rng, copy] (SlicePattern& s) { randomiseTrack (s, track, strength, rng, *copy); };
    }
    else if (id == kDelete)
    {
        if (! (filled && stillCell))
            return;
        change = [track, step] (SlicePattern& s) { steps::erase (s, track, step); };
    }
    else if (id == kClearTrack)
    {
        // Resets the whole row, including steps beyond the pattern's current length, so it needs
        // no check of the clicked place.
        change = [track] (SlicePattern& s) { s.cell[(size_t) track].fill (Cell {}); };
    }
    else
    {
        // Leaving here keeps an empty function from being called and an edit without a change from
        // being recorded.
        return;
    }

    editPattern (patternNumber, "Step", change);
    ui.edited();
}

} // namespace nib::ui
