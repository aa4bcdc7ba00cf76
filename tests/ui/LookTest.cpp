/*
 * Checks the editor's look against values typed in by hand: its colours, fonts, glyphs and
 * popup-menu drawing. The colour and font tests compare what the code returns, while the menu
 * drawing tests paint into an off-screen image and read its pixels back. For menu items, drawItem
 * paints one item on opaque black and anyPixel searches a rectangle of the result for marks whose
 * exact anti-aliased pixels can't be named in advance. Each test that needs a Look builds its own.
 */
#include "ui/Look.h"
#include "ui/Palette.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

TEST (Look, PaletteTrackAndLaneColoursAreTheLooksHexValues)
{
    const std::pair<juce::Colour, juce::Colour> named[] {
        { col::background, palette::background }, { col::panel, palette::panel },
        { col::panelDeep, palette::panelDeep },   { col::cell, palette::cell },
        { col::cellAlt, palette::cellAlt },       { col::border, palette::border },
        { col::borderLight, palette::borderLight }, { col::text, palette::text },
        { col::label, palette::label },           { col::dim, palette::dim },
        { col::slice, palette::slice },           { col::paint, palette::paint },
        { col::master, palette::master },         { col::macro, palette::macro },
        { col::good, palette::good },             { col::warn, palette::warn },
    };
    // The index in the message counts the pairs from 0, two to a row, so "palette entry 7" is
    // text.
    for (size_t i = 0; i < std::size (named); ++i)
        EXPECT_EQ (named[i].first.getARGB(), named[i].second.getARGB()) << "palette entry " << i;

    for (int t = 0; t < 6; ++t)
        EXPECT_EQ (col::track (t).getARGB(), palette::track (t).getARGB()) << "track " << t;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (col::lane (i).getARGB(), palette::lane (i).getARGB()) << "lane " << i;

    // Indices outside the tables take the nearest end.
    EXPECT_EQ (col::track (-1), palette::track (0));
    // The expected side has to name a valid index, because the palette's own lookup uses
    // std::array::at and throws outside the table. Here 9 must land on the last track, 5, and
    // below 16 must land on the last lane, 15.
    EXPECT_EQ (col::track (9), palette::track (5));
    EXPECT_EQ (col::lane (-3), palette::lane (0));
    EXPECT_EQ (col::lane (16), palette::lane (15));
}

TEST (Look, FrameworkColoursComeFromThePalette)
{
    Look look;
    // The cast on the highlight's alpha selects the 0 to 255 overload of withAlpha, since a plain
    // int would be ambiguous with the float one. 0x59 is 89 of 255, about 35 %.
    const std::pair<int, juce::Colour> ids[] {
        { juce::PopupMenu::backgroundColourId, palette::panel },
        { juce::PopupMenu::textColourId, palette::text },
        { juce::TextEditor::backgroundColourId, palette::panelDeep },
        { juce::TextEditor::textColourId, palette::text },
        { juce::TextEditor::outlineColourId, palette::borderLight },
        { juce::TextEditor::focusedOutlineColourId, palette::paint },
        { juce::TextEditor::highlightColourId, palette::paint.withAlpha ((juce::uint8) 0x59) },
        { juce::CaretComponent::caretColourId, palette::paint },
        { juce::TooltipWindow::backgroundColourId, palette::panel },
        { juce::TooltipWindow::textColourId, palette::text },
        { juce::TooltipWindow::outlineColourId, palette::borderLight },
    };
    for (const auto& [id, colour] : ids)
        EXPECT_EQ (look.findColour (id).getARGB(), colour.getARGB()) << juce::String::toHexString (id);
}

TEST (Look, FontHoldsItsHeightAndFallsBackToBold)
{
    // Heights are held between 0.1 and 10000: 0 and 20000 end on the limits and 13.5 passes
    // unchanged.
    EXPECT_FLOAT_EQ (font (0.0f, Weight::Medium).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (font (13.5f, Weight::Medium).getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (font (20000.0f, Weight::Medium).getHeight(), 10000.0f);
    EXPECT_FLOAT_EQ (font (10.0f, Weight::DemiBold, 0.14f).getExtraKerningFactor(), 0.14f);

    EXPECT_EQ (styleName (Weight::Medium), "Medium");
    EXPECT_EQ (styleName (Weight::DemiBold), "Demi Bold");
    // The casts make weights that are not enumerators, so these two lines reach the fallback of
    // styleName.
    EXPECT_EQ (styleName ((Weight) 0), "Bold");
    EXPECT_EQ (styleName ((Weight) 7), "Bold");

    // Any weight outside the three draws with the Bold face.
    const auto bold = font (12.0f, Weight::Bold);
    // Typeface pointers compare by identity, so the fallback has to yield the very same typeface
    // object as Bold. The last check keeps this from passing merely because every weight shares
    // one face.
    EXPECT_EQ (font (12.0f, (Weight) 0).getTypefacePtr(), bold.getTypefacePtr());
    EXPECT_EQ (font (12.0f, (Weight) 7).getTypefacePtr(), bold.getTypefacePtr());
    EXPECT_NE (font (12.0f, Weight::Medium).getTypefacePtr(), bold.getTypefacePtr());
}

TEST (Look, TheTypefaceHasEveryGlyphTheEditorShows)
{
    // A missing glyph would draw nothing on Linux: the star of the favourites and the middle dot.
    for (const auto weight : { Weight::Medium, Weight::DemiBold, Weight::Bold })
    {
        const auto f = font (20.0f, weight);
        for (const char* utf8 : { "\xe2\x98\x85", "\xc2\xb7", "A" })
        {
            juce::GlyphArrangement glyphs;
            // fromUTF8 is needed because the first two strings are multi-byte, and the plain
            // juce::String constructor expects ASCII.
            glyphs.addLineOfText (f, juce::String::fromUTF8 (utf8), 0.0f, 20.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            // A glyph without an outline adds nothing to the path and leaves its bounds empty. The
            // plain "A" goes through the same steps as a control.
            EXPECT_FALSE (outline.getBounds().isEmpty()) << utf8;
        }
    }
}

TEST (Look, PopupMenuItemsHaveTheirFixedSizes)
{
    Look look;
    int w = 0, h = 0;
    // The standard height of 40 is passed for both kinds of item, yet the results are 9 and 23, so
    // the look must ignore it.
    look.getIdealPopupMenuItemSize ({}, true, 40, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    look.getIdealPopupMenuItemSize ("Rescan user folder", false, 40, w, h);
    EXPECT_EQ (h, 23);
    // The text width is rounded up before the fixed 56 is added, so a fractional width never cuts
    // into the text's room.
    EXPECT_EQ (w, (int) std::ceil (font (13.5f, Weight::Medium).getStringWidthFloat ("Rescan user folder")) + 56);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 6);
}

namespace
{
juce::Image drawItem (bool active, bool highlighted, bool ticked, bool sub, const juce::String& text = "Item")
{
    Look look;
    juce::Image image (juce::Image::ARGB, 200, 23, true);
    juce::Graphics g (image);
    // An opaque background gives translucent fills and faded text a known colour to blend with.
    g.fillAll (juce::Colours::black);
    look.drawPopupMenuItem (g, { 0, 0, 200, 23 }, false, active, highlighted, ticked, sub, text, {}, nullptr, nullptr);
    return image;
}

bool anyPixel (const juce::Image& img, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    // The right and bottom edges are exclusive, and an empty area gives false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (img.getPixelAt (x, y)))
                return true;
    return false;
}
}

TEST (Look, MenuItemHighlightTickChevronAndDimmedText)
{
    // Highlight fill (borderLight at 0xbf over black) only when active and highlighted.
    const auto highlight = palette::borderLight.withAlpha ((juce::uint8) 0xbf);
    // 0xbf is 191 of 255, so borderLight's 52, 61, 80 become about 39, 46, 60 over black. The
    // sample at x 190 lies well to the right of the short text.
    const auto expected = juce::Colours::black.overlaidWith (highlight);
    EXPECT_TRUE (uitest::closeTo (drawItem (true, true, false, false).getPixelAt (190, 11), expected));
    EXPECT_EQ (drawItem (false, true, false, false).getPixelAt (190, 11), juce::Colours::black);

    // Ticked with a sub-menu: the dot at the left (x 4 + 7 .. + 13) and the chevron at the right.
    const auto img = drawItem (true, false, true, true);
    // The dot spans x 11 to 17, so (14, 11) is its middle, fully covered and free of edge
    // blending.
    EXPECT_EQ (img.getPixelAt (14, 11), palette::paint);
    EXPECT_TRUE (anyPixel (img, { 180, 6, 10, 11 }, [] (juce::Colour c) { return c.getBrightness() > 0.3f; }));

    // Inactive text is drawn at 40 %: no pixel reaches the full text colour.
    const auto dim = drawItem (false, false, false, false, "MMMM");
    // The text colour's brightest channel is 245 of 255, or 0.96. At 40 % over black that gives
    // about 0.38, under the 0.5 limit.
    EXPECT_FALSE (anyPixel (dim, { 26, 0, 60, 23 }, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }));
    // Drawing the same text active shows that the searched rectangle really contains it; otherwise
    // the check above would also pass on an empty area.
    const auto full = drawItem (true, false, false, false, "MMMM");
    EXPECT_TRUE (anyPixel (full, { 26, 0, 60, 23 }, [] (juce::Colour c) { return c.getBrightness() > 0.8f; }));
}

TEST (Look, SectionHeadersAreCapitals)
{
    // The same text drawn as a header in any case gives the same pixels as its capitals.
    Look look;
    const auto draw = [&] (const juce::String& name)
    {
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        look.drawPopupMenuSectionHeader (g, { 0, 0, 200, 20 }, name);
        return image;
    };
    const auto a = draw ("User"), b = draw ("USER");
    // ASSERT ends the test at the first differing pixel, where EXPECT could report up to 4000 of
    // them.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));
}
