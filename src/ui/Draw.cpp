#include "ui/Draw.h"

#include "ui/Look.h"

namespace nib::ui
{

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                  float size, juce::Justification justification, float kerning)
{
    g.setColour (colour);
    g.setFont (font (size, Weight::DemiBold, kerning));
    g.drawText (text, area, justification, false);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setGradientFill (juce::ColourGradient (col::panel.brighter (0.03f), r.getX(), r.getY(),
                                             col::panel.darker (0.12f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    g.setColour (col::border);
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (0.0f, r.getWidth() - 1.0f),
                            std::max (0.0f, r.getHeight() - 1.0f), corner, 1.0f);
}

void drawDot (juce::Graphics& g, juce::Rectangle<float> r, bool on, juce::Colour colour)
{
    g.setColour (on ? colour : col::panelDeep);
    g.fillEllipse (r);
    g.setColour (on ? colour.brighter (0.3f) : col::borderLight);
    g.drawEllipse (r, 1.0f);
}

void drawTag (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool on, juce::Colour colour)
{
    g.setColour (on ? colour.withAlpha ((juce::uint8) 0xe6) : col::panelDeep);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (on ? colour.brighter (0.2f) : col::borderLight);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (on ? col::background : col::label);
    g.setFont (font (9.0f, Weight::Bold, 0.0f));
    g.drawText (text, r, juce::Justification::centred, false);
}

juce::uint8 alphaByte (float factor) noexcept
{
    return factor <= 0.0f ? 0 : factor >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (factor * 255.0f);
}

bool isPopupClick (const juce::MouseEvent& e) noexcept
{
    return e.mods.isPopupMenu() || e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}

//==============================================================================
namespace menus
{
    namespace
    {
        Handler& handler()
        {
            static Handler h;
            return h;
        }
    }

    void setHandler (Handler h)
    {
        handler() = std::move (h);
    }

    namespace
    {
        void hideTooltipsIn (juce::Component& c)
        {
            if (auto* tips = dynamic_cast<juce::TooltipWindow*> (&c))
                tips->hideTip();
            for (auto* child : c.getChildren())
                hideTooltipsIn (*child);
        }

        // Every tooltip window in the windows on the desktop (the editor's lives inside it).
        void hideTooltips()
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i))
                    hideTooltipsIn (*c);
        }
    }

    void launch (juce::PopupMenu menu, const juce::PopupMenu::Options& options, MenuCallback callback)
    {
        // A tooltip window that lives in the editor follows the mouse only within the editor's own
        // window: over the menu it would stay where it stood.
        hideTooltips();
        if (auto& h = handler())
            h (menu, options, std::move (callback));
        else
            menu.showMenuAsync (options, std::move (callback));
    }
}

namespace alerts
{
    namespace
    {
        Handler& handler()
        {
            static Handler h;
            return h;
        }
    }

    void setHandler (Handler h)
    {
        handler() = std::move (h);
    }

    void show (const juce::MessageBoxOptions& options)
    {
        if (auto& h = handler())
            h (options);
        else
            juce::AlertWindow::showAsync (options, nullptr);
    }
}

namespace
{
    // A menu closed by a click is deleted while still mapped; the window under it is sent an
    // expose that JUCE's X11 peer can drop, leaving the menu's picture on screen. Escape hides the
    // menu first and is fine. Drawing the whole window again once covers submenus too.
    void redrawUnderClosedMenu (juce::Component& opener)
    {
        if (auto* top = opener.getTopLevelComponent())
            top->repaint();
    }
}

void showMenu (juce::PopupMenu menu, juce::Component& component, MenuCallback callback, std::optional<int> minimumWidth)
{
    menu.setLookAndFeel (&component.getLookAndFeel());
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&component)
                             .withMinimumWidth (minimumWidth.value_or (std::min (component.getWidth(), 160)));

    // The menu outlives neither the editor's panels nor their captures: a late result after the
    // component is gone is dropped. The component is drawn again when the menu closes, for the
    // mouse may be over it again (it was drawn without hover while the menu held the mouse).
    menus::launch (menu, options,
                   [safe = juce::Component::SafePointer<juce::Component> (&component), cb = std::move (callback)] (int result)
                   {
                       if (safe == nullptr)
                           return;
                       safe->repaint();
                       redrawUnderClosedMenu (*safe);
                       if (cb)
                           cb (result);
                   });
}

void showMenuAtMouse (juce::PopupMenu menu, juce::Component& component, MenuCallback callback)
{
    menu.setLookAndFeel (&component.getLookAndFeel());
    menus::launch (menu, juce::PopupMenu::Options(),
                   [safe = juce::Component::SafePointer<juce::Component> (&component), cb = std::move (callback)] (int result)
                   {
                       if (safe != nullptr)
                           redrawUnderClosedMenu (*safe);
                       if (result > 0 && safe != nullptr && cb)
                           cb (result);
                   });
}

} // namespace nib::ui
