#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// The editor's one palette: a dark ground, one accent per machine, the master and macro accents and
// the meter's three colours. Every pixel of the editor is drawn from these (brightened, darkened or
// with a fixed alpha) and the knob face's two shades.
namespace col
{
    inline const juce::Colour background  { 0xff0a0c11 };
    inline const juce::Colour panel       { 0xff13161e };
    inline const juce::Colour panelDeep   { 0xff0d1016 };
    inline const juce::Colour cell        { 0xff181c26 };
    inline const juce::Colour cellAlt     { 0xff1d222d };
    inline const juce::Colour border      { 0xff232937 };
    inline const juce::Colour borderLight { 0xff343d50 };
    inline const juce::Colour text        { 0xffeceff5 };
    inline const juce::Colour label       { 0xff8f99ab };
    inline const juce::Colour dim         { 0xff586276 };
    inline const juce::Colour slice       { 0xffff6f61 };
    inline const juce::Colour paint       { 0xff45d0ff };
    inline const juce::Colour master      { 0xffd6dbe6 };
    inline const juce::Colour macro       { 0xffffc857 };
    inline const juce::Colour good        { 0xff3ddc97 };
    inline const juce::Colour warn        { 0xffff5566 };

    // The knob face's gradient, top to bottom: fixed shades of their own, not variants of the
    // sixteen colours above.
    namespace knobFace
    {
        inline const juce::Colour top    { 0xff2b3242 };
        inline const juce::Colour bottom { 0xff171b24 };
    }

    // Colour of SLICE track t (ORDER .. FX B); t is clamped to 0..5.
    juce::Colour track (int t) noexcept;

    // Colour of PAINT lane i, red through violet in lane order; i is clamped to 0..15.
    juce::Colour lane (int i) noexcept;
}

enum class Weight
{
    Medium = 1,
    DemiBold = 2,
    Bold = 3
};

// The style name of a weight; anything but Medium and DemiBold is "Bold".
juce::String styleName (Weight weight);

// The editor's typeface at a height [px] and extra kerning factor (0 = none). "Avenir Next" where
// the system has it, else the embedded Inter, so every machine draws the same glyphs (JUCE 7 on
// Linux has no glyph fallback: a missing family draws nothing). Heights are held within 0.1..10000.
juce::Font font (float size, Weight weight, float kerning = 0.0f);

// True when the system provides "Avenir Next" and font() uses it.
bool usesSystemTypeface();

// The editor's look: the palette on the framework's colour ids, and pop-up menus drawn in the
// editor's style. Everything else is the framework's V4 look in these colours.
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

private:
    JUCE_DECLARE_NON_COPYABLE (Look)
};

} // namespace nib::ui
