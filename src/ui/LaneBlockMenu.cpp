// The pop-up menu of one PAINT block: chance, condition, join, split, delete.

#include "ui/LaneGrid.h"

#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/Menus.h"

namespace nib::ui
{

namespace
{
    constexpr int kJoin = 1, kSplit = 2, kDelete = 3;
}

void LaneGrid::blockMenu (int lane, int first, int clicked)
{
    const int patternIndex = ui.shownIndex (1);
    const auto& l = pattern (patternIndex).lane[(size_t) juce::jlimit (0, kNumLanes - 1, lane)];
    const int s = juce::jlimit (0, kMaxSteps - 1, first);

    juce::PopupMenu menu;
    menu.addSubMenu ("Chance", chanceMenu (kChanceIds, l.chance[(size_t) s]));
    menu.addSubMenu ("Condition", conditionMenu (kConditionIds, l.cond[(size_t) s]));
    menu.addItem (kJoin, "Join with block before", s >= 1 && blocks::painted (l, s - 1));
    // Splitting starts a new block at the clicked step, when that lies inside the block after its first step.
    const int at = juce::jlimit (0, kMaxSteps - 1, clicked);
    menu.addItem (kSplit, "Split here", at > s && at < s + blocks::length (l, s, kMaxSteps - s));
    menu.addItem (kDelete, "Delete block", true);

    // The result applies to the pattern, lane and block the menu was opened on, whatever the
    // selection or the shown pattern is by then.
    showMenuAtMouse (menu, *this, [this, patternIndex, lane, s, at] (int id) { applyBlockMenu (patternIndex, lane, s, at, id); });
}

void LaneGrid::applyBlockMenu (int patternIndex, int lane, int s, int at, int id)
{
    if (id < 1)
        return;

    auto& store = ui.store();
    store.beginEdit (PatternStore::paintKind, patternIndex);
    store.changePaint (patternIndex, [lane, s, at, id] (PaintPattern& p)
    {
        auto& l = p.lane[(size_t) juce::jlimit (0, kNumLanes - 1, lane)];
        if (! blocks::startsBlock (l, s))
            return;  // the block is gone or has become part of another

        if (id >= kChanceIds && id < kConditionIds)
            l.chance[(size_t) s] = (uint8_t) std::min (id - kChanceIds, 100);
        else if (id >= kConditionIds && id < kConditionIds + 100)
            l.cond[(size_t) s] = (uint8_t) (id - kConditionIds);
        else if (id == kJoin)
            blocks::joinWithBefore (l, s);
        else if (id == kSplit && at > s && at < s + blocks::length (l, s, kMaxSteps - s))
        {
            // The second part keeps the block's chance and condition.
            l.start |= 1u << at;
            l.chance[(size_t) at] = l.chance[(size_t) s];
            l.cond[(size_t) at] = l.cond[(size_t) s];
        }
        else if (id == kDelete)
            blocks::erase (l, s, blocks::length (l, s, kMaxSteps - s));
    });
    store.endEdit ("Block");
    ui.edited();
    repaint();
}

} // namespace nib::ui
