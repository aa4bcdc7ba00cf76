#pragma once

#include "model/Records.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// Item ids the step and block menus share: a chance item is kChanceIds plus the chance, a
// condition item kConditionIds plus the condition.
constexpr int kChanceIds = 300;
constexpr int kConditionIds = 500;

constexpr int kNumConditions = (int) detail::kConditionNames.size();

// "100 %" down to "10 %", ids firstId plus the chance; the item equal to `current` is ticked.
juce::PopupMenu chanceMenu (int firstId, int current);

// The twelve trig conditions by name, ids firstId plus the condition; the item equal to `current`
// is ticked (none for -1).
juce::PopupMenu conditionMenu (int firstId, int current);

// The ready-made cells of a track in sub-menus per cell type, in ascending type order, each named
// after its type; item ids are `firstId` plus the index in the track's list (at most `maxItems`).
// A type without ready-made cells gets no sub-menu.
juce::PopupMenu presetMenu (int track, int firstId, int maxItems);

// The text of a user step in menus: "User 1: Repeat", or "User 1 (empty)".
juce::String userStepText (const Bank&, int track, int slot);

} // namespace nib::ui
