// Colours as the panels draw them: every track's and lane's own colour, and the variants that are
// not palette entries as they stand (the panel gradient, the knob's face, what the mouse and the
// selection light), each compared with its hand-worked value.

#include "LanePageKit.h"
#include "SlicePageKit.h"
#include "ui/Chip.h"
#include "ui/Knob.h"
#include "ui/Palette.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

namespace
{
// A chip asks whether the window system's pointer itself is over it, so these tests move it, below
// where the other tests' windows (the editor's 1280 x 800 at the top left) lie on the shared display,
// and put it back afterwards.
struct PointerParent : juce::Component
{
    const juce::Point<int> pointerBefore = juce::Desktop::getMousePosition();

    PointerParent (int w, int h) { setBounds (20, 820, w, h); }
    ~PointerParent() override { juce::Desktop::setMousePosition (pointerBefore); }
};

void hover (uitest::Mouse& mouse, juce::Component& parent, juce::Point<float> p)
{
    juce::Desktop::setMousePosition (parent.localPointToGlobal (p).roundToInt());
    mouse.move (p);
}
}

TEST (Colours, PanelRunsFromBrightenedToDarkenedPanel)
{
    juce::Image image (juce::Image::ARGB, 40, 200, true);
    {
        juce::Graphics g (image);
        drawPanel (g, { 0.0f, 0.0f, 40.0f, 200.0f }, 4.0f);
    }
    // Inside the outline, one pixel from each end of a 200-pixel gradient.
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (20, 1), palette::panelTop, 1)) << image.getPixelAt (20, 1).toDisplayString (true);
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (20, 198), palette::panelBottom, 1)) << image.getPixelAt (20, 198).toDisplayString (true);
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (0, 100), palette::border));
}

TEST (Colours, UnlitChipFaceBrightensUnderTheMouseAndALitOneTurnsOpaque)
{
    PointerParent parent (200, 100);
    Chip chip;
    chip.text = "CHIP";
    chip.setBounds (20, 20, 80, 24);
    parent.addAndMakeVisible (chip);
    uitest::Mouse mouse (parent);
    const auto face = [&] { return uitest::snapshot (chip).getPixelAt (10, 12); };

    hover (mouse, parent, { 150.0f, 80.0f });
    EXPECT_TRUE (uitest::closeTo (face(), palette::cell)) << face().toDisplayString (true);
    hover (mouse, parent, { 30.0f, 32.0f });
    EXPECT_TRUE (uitest::closeTo (face(), palette::chipHot)) << face().toDisplayString (true);

    chip.colour = palette::good;
    chip.isOn = [] { return true; };
    EXPECT_TRUE (uitest::closeTo (face(), palette::good)) << face().toDisplayString (true);
}

TEST (Colours, KnobFaceGradientHoverOutlineAndValueText)
{
    // A 66 x 76 knob: dial centre (33, 37.5), track radius 22.5, face radius 17 (y 20.5 to 54.5).
    PointerParent parent (200, 200);
    Knob knob;
    knob.label = "TEST";
    knob.getValue = [] { return 0.0f; };   // the pointer lies low on the left, clear of the column x 33
    knob.setBounds (0, 0, 66, 76);
    parent.addAndMakeVisible (knob);
    uitest::Mouse mouse (parent);

    hover (mouse, parent, { 150.0f, 150.0f });
    auto image = uitest::snapshot (knob);
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (33, 22), palette::knobFaceTop, 4)) << image.getPixelAt (33, 22).toDisplayString (true);
    EXPECT_TRUE (uitest::closeTo (image.getPixelAt (33, 53), palette::knobFaceBottom, 4)) << image.getPixelAt (33, 53).toDisplayString (true);
    // The outline covers all but a few per cent of the pixel row y 20: judge its colour, not its coverage.
    const auto outline = [&] { return image.getPixelAt (33, 20).withAlpha (1.0f); };
    EXPECT_TRUE (uitest::closeTo (outline(), palette::borderLight, 4)) << outline().toDisplayString (true);

    // The value text "0": its brightest pixel is the brightened label, and the text colour under the mouse.
    const auto brightestText = [] (const juce::Image& img)
    {
        juce::Colour best;
        for (int y = 62; y < 76; ++y)
            for (int x = 20; x < 46; ++x)
                if (img.getPixelAt (x, y).getAlpha() > best.getAlpha()
                    || (img.getPixelAt (x, y).getAlpha() == best.getAlpha() && img.getPixelAt (x, y).getBrightness() > best.getBrightness()))
                    best = img.getPixelAt (x, y);
        return best;
    };
    EXPECT_TRUE (uitest::closeTo (brightestText (image), palette::knobValueText, 4)) << brightestText (image).toDisplayString (true);

    hover (mouse, parent, { 33.0f, 37.0f });
    image = uitest::snapshot (knob);
    EXPECT_TRUE (uitest::closeTo (outline(), palette::knobOutlineHot, 4)) << outline().toDisplayString (true);
    EXPECT_TRUE (uitest::closeTo (brightestText (image), palette::text, 4)) << brightestText (image).toDisplayString (true);
}

TEST (Colours, EveryTrackAndLaneBarWearsItsColourAndTheSelectedHeaderIsBrightened)
{
    {
        slicekit::SlicePage f;   // track 1 (LOOP) selected
        const auto image = uitest::snapshot (f.grid());
        const float rowH = (float) f.grid().getHeight() / 6.0f;
        for (int t = 0; t < 6; ++t)
        {
            const int y = (int) (((float) t + 0.5f) * rowH);
            EXPECT_TRUE (uitest::closeTo (image.getPixelAt (3, y), palette::track (t))) << "track " << t << " "
                << image.getPixelAt (3, y).toDisplayString (true);
            // The plate above the name, clear of text.
            const auto plate = image.getPixelAt (60, (int) ((float) t * rowH) + 6);
            EXPECT_TRUE (uitest::closeTo (plate, t == 1 ? palette::trackSelected : palette::cell, 1)) << "track " << t << " "
                << plate.toDisplayString (true);
        }
    }
    {
        lanekit::PaintPage f;   // lane 0 (STUTTER) selected, lanes in their own order
        const auto image = uitest::snapshot (f.grid());
        for (int i = 0; i < 16; ++i)
        {
            const int y = (int) f.header (i, 0.0f).y;
            EXPECT_TRUE (uitest::closeTo (image.getPixelAt (3, y), palette::lane (i))) << "lane " << i << " "
                << image.getPixelAt (3, y).toDisplayString (true);
        }
    }
}
