#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace nib::ui
{

// One line of DemiBold text, never shortened.
void drawCaption (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                  float size, juce::Justification justification, float kerning);

// A rounded panel: a vertical gradient of the panel colour and a 1-pixel border.
void drawPanel (juce::Graphics&, juce::Rectangle<float> area, float corner);

// A round on/off indicator.
void drawDot (juce::Graphics&, juce::Rectangle<float> area, bool on, juce::Colour colour);

// A small rounded on/off tag with centred text; off ignores the colour.
void drawTag (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text, bool on, juce::Colour colour);

// A brightness factor as an alpha byte: 0 at or below 0, 255 at or above 1, else rounded.
juce::uint8 alphaByte (float factor) noexcept;

// A press that opens a menu: the right button, or any button with control held. On Linux the
// framework's own test knows only the right button, so every widget asks this one instead.
bool isPopupClick (const juce::MouseEvent&) noexcept;

using MenuCallback = std::function<void (int)>;

// Shows the menu below the component, at least min(component width, 160) wide unless a minimum
// width is given. The callback runs once when the menu closes: the chosen id, or 0 when dismissed;
// never after the component is gone.
void showMenu (juce::PopupMenu menu, juce::Component& component, MenuCallback callback,
               std::optional<int> minimumWidth = std::nullopt);

// Shows the menu at the mouse. The callback runs only for a chosen item while the component exists.
void showMenuAtMouse (juce::PopupMenu menu, juce::Component& component, MenuCallback callback);

// Every menu of the editor is launched through here. A test installs a handler that receives the
// menu, its options and its callback instead of a window on screen, and answers it later.
namespace menus
{
    using Handler = std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&, MenuCallback)>;

    // Hides the tooltip first, then shows the menu (or hands it to the handler).
    void launch (juce::PopupMenu menu, const juce::PopupMenu::Options& options, MenuCallback callback);
    void setHandler (Handler handler);
}

// The editor's message boxes go through here for the same reason.
namespace alerts
{
    using Handler = std::function<void (const juce::MessageBoxOptions&)>;

    void show (const juce::MessageBoxOptions& options);
    void setHandler (Handler handler);
}

} // namespace nib::ui
