/*
 * Looks up palette colours, builds fonts and draws the pop-up menus in the editor's style. The
 * typeface choice is made once, on the first call that needs it, and both font() and
 * usesSystemTypeface() read that stored result. The Look constructor puts the palette on the
 * framework's colour ids, while the menu overrides paint with the palette directly. Item measuring
 * and item drawing share getPopupMenuFont() and a set of fixed margins, so a change to one needs
 * the matching change in the other.
 */
#include "ui/Look.h"

#include <FrayloomFonts.h>

#include <array>
#include <cmath>

namespace nib::ui
{

namespace col
{
    juce::Colour track (int t) noexcept
    {
        static const std::array<juce::uint32, 6> colours { 0xffffc857, 0xffff6f61, 0xffb7e36a,
                                                           0xff3fdcc0, 0xff55a8ff, 0xffab8cff };
        // The clamp keeps the index inside the table: track 9 gives entry 5 and track -1 gives
        // entry 0.
        return juce::Colour (colours[(size_t) juce::jlimit (0, 5, t)]);
    }

    juce::Colour lane (int i) noexcept
    {
        static const std::array<juce::uint32, 16> colours {
            0xffff6f61, 0xffff8a5c, 0xffffa552, 0xffffbf55, 0xfff2d65c, 0xffcfe066, 0xffa6e06e, 0xff76dd86,
            0xff4fd9a6, 0xff3fd6c4, 0xff3fcadf, 0xff4db6f5, 0xff66a0ff, 0xff8590ff, 0xffa586fb, 0xffc37ff0
        };
        return juce::Colour (colours[(size_t) juce::jlimit (0, 15, i)]);
    }
}

//==============================================================================
namespace
{
    const char* const kSystemFamily = "Avenir Next";

    struct Typefaces
    {
        // When this is true the embedded pointers stay null, so font() tests it before using them.
        bool system = false;
        std::array<juce::Typeface::Ptr, 3> embedded;  // Medium, DemiBold, Bold

        Typefaces()
        {
            // Listing the installed families is done here once rather than for each font, as the
            // result is kept for the life of the program.
            system = juce::Font::findAllTypefaceNames().contains (kSystemFamily);
            if (system)
                return;

            embedded[0] = juce::Typeface::createSystemTypefaceFor (FrayloomFonts::InterMedium_otf,
                                                                   (size_t) FrayloomFonts::InterMedium_otfSize);
            embedded[1] = juce::Typeface::createSystemTypefaceFor (FrayloomFonts::InterSemiBold_otf,
                                                                   (size_t) FrayloomFonts::InterSemiBold_otfSize);
            embedded[2] = juce::Typeface::createSystemTypefaceFor (FrayloomFonts::InterBold_otf,
                                                                   (size_t) FrayloomFonts::InterBold_otfSize);
        }
    };

    // Built on first use on the message thread; the editor is the only caller.
    const Typefaces& typefaces()
    {
        static const Typefaces t;
        return t;
    }

    int weightIndex (Weight weight) noexcept
    {
        // The enum starts at 1 but the tables at 0. Any other value falls through to 2, which
        // keeps the index valid for both the style names and the embedded faces.
        return weight == Weight::Medium ? 0 : weight == Weight::DemiBold ? 1 : 2;
    }
}

juce::String styleName (Weight weight)
{
    static const char* const names[] { "Medium", "Demi Bold", "Bold" };
    return names[weightIndex (weight)];
}

bool usesSystemTypeface()
{
    return typefaces().system;
}

juce::Font font (float size, Weight weight, float kerning)
{
    const auto& t = typefaces();
    // NaN would pass through jlimit, as its comparisons are all false, so non-finite sizes are
    // replaced first. Infinity therefore becomes 0.1, not 10000.
    const float height = juce::jlimit (0.1f, 10000.0f, std::isfinite (size) ? size : 0.1f);

    // The system family picks its weight by style name, whereas each embedded face already is one
    // weight and only needs its height set.
    juce::Font f = t.system ? juce::Font (kSystemFamily, styleName (weight), height)
                            : juce::Font (t.embedded[(size_t) weightIndex (weight)]).withHeight (height);
    // The factor is a share of the font height: 0.14 at height 10 adds about 1.4 px after each
    // character.
    f.setExtraKerningFactor (kerning);
    return f;
}

//==============================================================================
Look::Look()
{
    // The V4 base constructor has already set its own colours by now, so these entries replace
    // them.
    setColour (juce::PopupMenu::backgroundColourId, col::panel);
    setColour (juce::PopupMenu::textColourId, col::text);
    setColour (juce::TextEditor::backgroundColourId, col::panelDeep);
    setColour (juce::TextEditor::textColourId, col::text);
    setColour (juce::TextEditor::outlineColourId, col::borderLight);
    setColour (juce::TextEditor::focusedOutlineColourId, col::paint);
    // 0x59 is 89 of 255, about 35 % opacity, so the selected text stays readable. The cast selects
    // the 8-bit overload of withAlpha instead of the float one.
    setColour (juce::TextEditor::highlightColourId, col::paint.withAlpha ((juce::uint8) 0x59));
    setColour (juce::CaretComponent::caretColourId, col::paint);
    setColour (juce::TooltipWindow::backgroundColourId, col::panel);
    setColour (juce::TooltipWindow::textColourId, col::text);
    setColour (juce::TooltipWindow::outlineColourId, col::borderLight);
}

Look::~Look() = default;

void Look::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&)
{
    g.fillAll (col::panel);
    g.setColour (col::borderLight);
    g.drawRect (0, 0, width, height, 1);
}

int Look::getPopupMenuBorderSize()
{
    return 6;
}

juce::Font Look::getPopupMenuFont()
{
    return font (13.5f, Weight::Medium, 0.0f);
}

void Look::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    // The 56 px cover what drawPopupMenuItem takes off the width: 8 for the row inset and 40
    // around the text, leaving 8 spare. A 100 px text asks for 156 px and gets a 108 px box.
    // Rounding up keeps a fractional width from being cut.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 56;
    idealHeight = 23;
}

void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                              bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                              const juce::String&, const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (col::border);
        // In the 9 px row asked for above, the line sits 4 px down, with 8 px free at both ends.
        g.fillRect (area.getX() + 8, area.getY() + area.getHeight() / 2, std::max (0, area.getWidth() - 16), 1);
        return;
    }

    const auto r = juce::Rectangle<float> ((float) area.getX() + 4.0f, (float) area.getY() + 1.0f,
                                           (float) std::max (0, area.getWidth() - 8),
                                           (float) std::max (0, area.getHeight() - 2));

    // A disabled item gets no highlight, even under the mouse.
    if (isActive && isHighlighted)
    {
        g.setColour (col::borderLight.withAlpha ((juce::uint8) 0xbf));
        g.fillRoundedRectangle (r, 4.0f);
    }

    if (isTicked)
    {
        g.setColour (col::paint);
        // The dot spans 7 to 13 px from the row's left edge, clear of the text, which starts at
        // 22.
        g.fillEllipse (r.getX() + 7.0f, r.getCentreY() - 3.0f, 6.0f, 6.0f);
    }

    const auto colour = textColour != nullptr ? *textColour : col::text;
    // withAlpha replaces the alpha, so a caller's textColour loses its own transparency here.
    g.setColour (colour.withAlpha (isActive ? 1.0f : 0.4f));
    g.setFont (getPopupMenuFont());
    // Of the 40 px taken off, 22 lie left of the text and 18 right of it, which leaves room for
    // the sub-menu chevron. Text that is still too long ends in an ellipsis.
    g.drawText (text, juce::Rectangle<float> (r.getX() + 22.0f, r.getY(), std::max (0.0f, r.getWidth() - 40.0f), r.getHeight()),
                juce::Justification::centredLeft, true);

    if (hasSubMenu)
    {
        const float right = r.getRight(), cy = r.getCentreY();
        juce::Path chevron;
        chevron.startNewSubPath (right - 12.0f, cy - 4.0f);
        chevron.lineTo (right - 8.0f, cy);
        chevron.lineTo (right - 12.0f, cy + 4.0f);
        g.setColour (col::label);
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void Look::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setColour (col::label);
    g.setFont (font (10.0f, Weight::DemiBold, 0.14f));
    g.drawText (sectionName.toUpperCase(),
                juce::Rectangle<int> (area.getX() + 12, area.getY(), std::max (0, area.getWidth() - 12), area.getHeight()),
                juce::Justification::centredLeft, false);
}

} // namespace nib::ui
