#include "ui/Content.h"

#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/PluginEditor.h"

#include <cmath>

namespace nib::ui
{

void Content::mouseDown (const juce::MouseEvent& e)
{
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
    const float s = processor.uiScale.load();

    juce::PopupMenu menu;
    for (const int percent : { 75, 85, 100, 115, 130, 150 })
        menu.addItem (percent, juce::String (percent) + " %", true, std::abs (s - (float) percent / 100.0f) < 0.01f);

    showMenu (menu, sizeChip, [this] (int result)
    {
        if (result <= 0)
            return;
        if (auto* editor = findParentComponentOfClass<Editor>())
            editor->applyScale ((float) result / 100.0f);
    });
}

} // namespace nib::ui
