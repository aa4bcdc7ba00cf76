/*
 * Routes header clicks and builds the macro and size pop-up menus. A click is matched against the
 * page tabs first, then a pop-up click against the macro knobs, which pass such clicks up to their
 * parent. Each menu hands its choice to a callback that acts on known results and ignores the
 * rest.
 */
#include "ui/Content.h"

#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/PluginEditor.h"
#include "ui/WindowFit.h"

#include <cmath>

namespace nib::ui
{

void Content::mouseDown (const juce::MouseEvent& e)
{
    // The event may stem from a child, so its position is converted before it is compared with
    // areas in this component's coordinates.
    const auto p = e.getEventRelativeTo (this).getPosition();

    for (int m = 0; m < 2; ++m)
    {
        if (tabArea (m).contains (p))
        {
            setPage (m);
            return;
        }
    }

    for (int i = 0; i < 4; ++i)
    {
        if (macroKnobs[i].getBounds().contains (p) && isPopupClick (e))
        {
            showMacroMenu (i);
            return;
        }
    }
}

void Content::showMacroMenu (int macro)
{
    // Read once, so that the test and the number shown agree even if the assignment changes
    // meanwhile.
    const int cc = processor.macroCc[macro].load();

    juce::PopupMenu menu;
    menu.addItem (1, "Learn MIDI CC (move a controller)");
    if (cc >= 0)
        menu.addItem (2, "Forget CC " + juce::String (cc));
    else
        menu.addItem (2, "No CC assigned", false);

    showMenu (menu, macroKnobs[macro], [this, macro] (int result)
    {
        if (result == 1)
            processor.learnMacro.exchange (macro);
        else if (result == 2)
            processor.macroCc[macro].exchange (-1);
    });
}

void Content::showSizeMenu()
{
    // The tick goes to the size shown; in the Standalone app a size whose window would not fit the
    // screen is not offered.
    const auto* editor = findParentComponentOfClass<Editor>();
    const float stored = processor.uiScale.load();
    const float s = editor != nullptr ? editor->scaleShownFor (stored) : stored;

    juce::PopupMenu menu;
    for (const int percent : kSizeSteps)
    {
        const float scale = (float) percent / 100.0f;
        // The percentage doubles as the item id: choosing 125 % would return 125, hence scale
        // 1.25.
        menu.addItem (percent, juce::String (percent) + " %", editor == nullptr || editor->fitsScreen (scale),
                      std::abs (s - scale) < 0.01f);
    }

    showMenu (menu, sizeChip, [this] (int result)
    {
        if (result <= 0)
            return;
        // Looked up anew: a pointer kept from the menu's opening could be stale by now.
        if (auto* editor = findParentComponentOfClass<Editor>())
            editor->applyScale ((float) result / 100.0f);
    });
}

} // namespace nib::ui
