// The DICE menu of a pattern bar: random material for the whole shown pattern, or for the selected
// SLICE track or PAINT lane, at three strengths, from the editor's one generator.

#include "ui/PatternBar.h"

#include "model/Catalogue.h"
#include "model/Dice.h"
#include "model/Validation.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"

#include <numeric>

namespace nib::ui
{

namespace
{
    enum Dice
    {
        wholeGentle = 1,
        wholeMedium = 2,
        wholeWild = 3,
        oneGentle = 11,
        oneMedium = 12,
        oneWild = 13,
        onlyBlocks = 21,
        onlyValues = 22
    };

    constexpr int gentle = 0, medium = 1;

    bool isLocked (uint32_t mask, int i)
    {
        return ((mask >> i) & 1u) != 0;
    }

    // Whole pattern, SLICE: every unlocked track in track order; at Gentle, ORDER and FX B toss a
    // coin between new material and silence.
    void diceTracks (SlicePattern& p, int strength, Rng& rng, const Bank& bank)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            if (isLocked (bank.sliceLock, t))
                continue;
            const bool coinTrack = strength == gentle && (t == 0 || t == kNumTracks - 1);
            if (coinTrack && (rng.next() & 1u) == 0)
                p.cell[(size_t) t].fill (Cell {});
            else
                randomiseTrack (p, t, strength, rng, bank);
        }
    }

    // Whole pattern, PAINT: a shuffled lane order decides which few unlocked lanes get new blocks
    // and values; the other unlocked lanes lose their blocks, locked ones keep everything.
    void diceLanes (PaintPattern& p, int strength, Rng& rng, uint32_t locks)
    {
        std::array<int, kNumLanes> order;
        std::iota (order.begin(), order.end(), 0);
        for (int k = kNumLanes - 1; k >= 1; --k)
            std::swap (order[(size_t) k], order[(size_t) (rng.next() % (uint32_t) (k + 1))]);

        const int count = strength == gentle ? 3 : strength == medium ? 5 : 8;
        for (int k = 0; k < kNumLanes; ++k)
        {
            const int i = order[(size_t) k];
            if (isLocked (locks, i))
                continue;
            if (k < count)
            {
                randomiseLane (p, i, strength, rng, true, true);
            }
            else
            {
                p.lane[(size_t) i].on = 0;
                p.lane[(size_t) i].start = 0;
            }
        }
        sanitise (p);
    }

    // The track or lane a menu names: the selection, or the first one when it lies outside.
    int selectedTrack (const Ui& ui) { return juce::isPositiveAndBelow (ui.selTrack, kNumTracks) ? ui.selTrack : 0; }
    int selectedLane (const Ui& ui) { return juce::isPositiveAndBelow (ui.selLane, kNumLanes) ? ui.selLane : 0; }
}

void PatternBar::showDiceMenu()
{
    const int pattern = shownNumber();
    const int one = machine == 0 ? selectedTrack (ui) : selectedLane (ui);

    juce::PopupMenu menu;
    menu.addSectionHeader (machine == 0 ? "Whole pattern" : "Whole pattern (some lanes)");
    menu.addItem (wholeGentle, "Gentle");
    menu.addItem (wholeMedium, "Medium");
    menu.addItem (wholeWild, "Wild");
    menu.addSectionHeader (machine == 0 ? juce::String ("Track ") + sliceTrackName (one)
                                        : juce::String ("Lane ") + laneInfo (one).name);
    menu.addItem (oneGentle, "Gentle");
    menu.addItem (oneMedium, "Medium");
    menu.addItem (oneWild, "Wild");
    if (machine == 1)
    {
        menu.addItem (onlyBlocks, "Only blocks");
        menu.addItem (onlyValues, "Only values");
    }

    // The result rolls the pattern and the track or lane that the menu showed when it opened.
    showMenu (menu, diceChip, [this, pattern, one] (int result) { applyDice (result, pattern, one); });
}

void PatternBar::applyDice (int id, int pattern, int one)
{
    const bool slice = machine == 0;
    const bool known = id == wholeGentle || id == wholeMedium || id == wholeWild || id == oneGentle || id == oneMedium
                    || id == oneWild || (! slice && (id == onlyBlocks || id == onlyValues));
    if (! known)
        return;

    // The locks and the user steps, read under the store's lock.
    const auto bank = ui.store().copyBank();
    auto& rng = ui.rng;

    editOnce (pattern, "Dice", [&]
    {
        if (slice)
        {
            changePattern<SlicePattern> (pattern, [&] (SlicePattern& p)
            {
                if (id >= oneGentle)
                    randomiseTrack (p, one, id - oneGentle, rng, *bank);  // the selected track even when locked
                else
                    diceTracks (p, id - wholeGentle, rng, *bank);
            });
        }
        else
        {
            changePattern<PaintPattern> (pattern, [&] (PaintPattern& p)
            {
                if (id == onlyBlocks || id == onlyValues)
                    randomiseLane (p, one, medium, rng, id == onlyBlocks, id == onlyValues);
                else if (id >= oneGentle)
                    randomiseLane (p, one, id - oneGentle, rng, true, true);  // the selected lane even when locked
                else
                    diceLanes (p, id - wholeGentle, rng, bank->paintLock);
            });
        }
    });
}

} // namespace nib::ui
