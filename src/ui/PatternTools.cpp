// The EDIT menu of a pattern bar: copy, paste, clear, shift and double length of the shown pattern.

#include "ui/PatternBar.h"

#include "plugin/PluginProcessor.h"
#include "model/Steps.h"
#include "ui/Draw.h"

#include <algorithm>

namespace nib::ui
{

namespace
{
    enum Tool
    {
        copyId = 1,
        pasteId,
        clearId,
        shiftLeftId,
        shiftRightId,
        doubleId
    };

    // Rotates the first n steps of every track by one step; a tied run cut at the pattern's end
    // starts again at step 0 as a copy of its head.
    void shift (SlicePattern& p, bool right)
    {
        const int n = std::clamp ((int) p.steps, 1, kMaxSteps);
        const int w = right ? 1 : n - 1;

        for (int t = 0; t < kNumTracks; ++t)
        {
            auto& track = p.cell[(size_t) t];
            const auto before = track;
            for (int g = 0; g < n; ++g)
                track[(size_t) ((g + w) % n)] = before[(size_t) g];

            if (track[0].type != kTie)
                continue;
            const auto& head = track[(size_t) steps::headOf (p, t, n - 1)];
            if (head.type != 0 && head.type != kTie)
                track[0] = head;
        }
    }

    void doubleLength (SlicePattern& p)
    {
        const int n = p.steps;
        if (n < 1 || n > 16)
            return;
        for (auto& track : p.cell)
            std::copy_n (track.begin(), n, track.begin() + n);
        p.steps = 2 * n;
    }

    // Rotates every lane by one step within its own length; painted steps beyond it are erased.
    void shift (PaintPattern& p, bool right)
    {
        for (auto& lane : p.lane)
        {
            const int len = std::clamp (lane.steps != 0 ? std::min ((int) lane.steps, kMaxSteps) : (int) p.steps, 1, kMaxSteps);
            if (len == 1)
                continue;  // a rotation by one of one step is no change

            // Step 0 always begins a block; say so before it moves.
            if ((lane.on & 1u) != 0)
                lane.start |= 1u;

            const auto before = lane;
            uint32_t on = 0, start = 0;
            for (int s = 0; s < len; ++s)
            {
                const int d = right ? (s + 1) % len : (s + len - 1) % len;
                on |= ((before.on >> s) & 1u) << d;
                start |= ((before.start >> s) & 1u) << d;
                lane.chance[(size_t) d] = before.chance[(size_t) s];
                lane.cond[(size_t) d] = before.cond[(size_t) s];
                for (int m = 0; m < kNumLaneMods; ++m)
                    lane.mod[(size_t) m].v[(size_t) d] = before.mod[(size_t) m].v[(size_t) s];
            }
            lane.on = on;
            lane.start = start;
        }
    }

    void doubleLength (PaintPattern& p)
    {
        if (p.steps > 16)
            return;
        const int l = std::max ((int) p.steps, 1);
        const uint32_t low = (1u << l) - 1u;

        for (auto& lane : p.lane)
        {
            if (lane.steps != 0)
                continue;  // a lane with a length of its own keeps it

            lane.on = (lane.on & low) | ((lane.on & low) << l);
            // The copy starts a block of its own even where the last block of the first half runs into it.
            lane.start = (lane.start & low) | ((lane.start & low) << l) | (lane.on & (1u << l));
            for (int s = 0; s < l; ++s)
            {
                lane.chance[(size_t) (l + s)] = lane.chance[(size_t) s];
                lane.cond[(size_t) (l + s)] = lane.cond[(size_t) s];
                for (auto& mod : lane.mod)
                    mod.v[(size_t) (l + s)] = mod.v[(size_t) s];
            }
        }
        p.steps = 2 * p.steps;
    }

    // The operations of menu item `id` on either machine's pattern; ids without one change nothing.
    template <typename Pattern>
    void runTool (int id, Pattern& p, const std::unique_ptr<Pattern>& clipboard)
    {
        switch (id)
        {
            case pasteId:
                if (clipboard != nullptr)
                    p = *clipboard;
                break;
            case clearId:
                if constexpr (std::is_same_v<Pattern, PaintPattern>)
                    resetPattern (p);
                else
                    p = SlicePattern {};
                break;
            case shiftLeftId:
            case shiftRightId:
                shift (p, id == shiftRightId);
                break;
            case doubleId:
                doubleLength (p);
                break;
            default:
                break;
        }
    }
}

void PatternBar::showToolsMenu()
{
    const int pattern = shownNumber();
    const bool canPaste = machine == 0 ? ui.sliceClipboard != nullptr : ui.paintClipboard != nullptr;

    juce::PopupMenu menu;
    menu.addItem (copyId, "Copy pattern");
    menu.addItem (pasteId, "Paste pattern", canPaste);
    menu.addItem (clearId, "Clear pattern");
    menu.addSeparator();
    menu.addItem (shiftLeftId, "Shift left");
    menu.addItem (shiftRightId, "Shift right");
    menu.addItem (doubleId, "Double length");

    // The result belongs to the pattern the menu was opened on, whatever is shown when it arrives.
    showMenu (menu, editChip, [this, pattern] (int result) { applyTool (result, pattern); });
}

void PatternBar::applyTool (int id, int pattern)
{
    if (id < 1)
        return;

    const auto& bank = ui.store().bank;
    if (id == copyId)
    {
        if (machine == 0)
            ui.sliceClipboard = std::make_unique<SlicePattern> (bank.slice[(size_t) pattern]);
        else
            ui.paintClipboard = std::make_unique<PaintPattern> (bank.paint[(size_t) pattern]);
        return;
    }

    editOnce (pattern, "Pattern edit", [&]
    {
        if (machine == 0)
            changePattern<SlicePattern> (pattern, [this, id] (SlicePattern& p) { runTool (id, p, ui.sliceClipboard); });
        else
            changePattern<PaintPattern> (pattern, [this, id] (PaintPattern& p) { runTool (id, p, ui.paintClipboard); });
    });
}

} // namespace nib::ui
