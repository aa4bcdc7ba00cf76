/*
 * Opens the editor on a fixture and compares it with the processor's stored state. Some checks
 * read what components report, some what is written back to uiScale and uiPage, and some the
 * pixels of a rendered snapshot. State set before open() is picked up by opening; later changes
 * need a refresh, called directly or by the editor's timer. Component bounds are in the content's
 * unscaled coordinates, while the editor's size and snapshots carry the scale.
 */
#include "ui/Palette.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

TEST (Editor, SizeFollowsTheStoredScaleClampedAndWrittenBack)
{
    struct Case
    {
        float stored, kept;
        int w, h;
    };
    for (const auto c : { Case { 1.0f, 1.0f, 1280, 800 }, Case { 0.75f, 0.75f, 960, 600 }, Case { 0.85f, 0.85f, 1088, 680 },
                          Case { 1.15f, 1.15f, 1472, 920 }, Case { 1.3f, 1.3f, 1664, 1040 }, Case { 1.5f, 1.5f, 1920, 1200 },
                          Case { 3.0f, 2.0f, 2560, 1600 }, Case { 0.1f, 0.5f, 640, 400 }, Case { 1.12f, 1.12f, 1434, 896 } })
    {
        uitest::EditorFixture f;
        // Stored before open(), since the size is checked right after it without a refresh.
        f.p().uiScale = c.stored;
        auto& editor = f.open();
        EXPECT_EQ (editor.getWidth(), c.w) << c.stored;
        EXPECT_EQ (editor.getHeight(), c.h) << c.stored;
        EXPECT_FLOAT_EQ (f.p().uiScale.load(), c.kept);
        // The content keeps its layout; only the transform scales it.
        EXPECT_EQ (f.content().getBounds(), juce::Rectangle<int> (0, 0, 1280, 800));
        EXPECT_EQ (f.content().getTransform(), juce::AffineTransform::scale (c.kept));
    }
}

TEST (Editor, HeaderAndMasterLayout)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();
    using R = juce::Rectangle<int>;
    // Panels of the two pages can share a place, as sliceBar and paintBar do, because one page
    // shows at a time. Both grids end at y 522 (210 + 312 and 148 + 374); the SLICE grid starts 62
    // lower, which leaves room for the 58-high waveStrip and a gap of 4.
    const std::vector<std::pair<juce::Component*, R>> expected {
        { &c.prevChip, R (262, 10, 26, 32) },      { &c.presetChip, R (292, 10, 260, 32) },
        { &c.nextChip, R (556, 10, 26, 32) },      { &c.favChip, R (590, 10, 44, 32) },
        { &c.saveChip, R (638, 10, 52, 32) },      { &c.sizeChip, R (1212, 10, 56, 32) },
        { &c.routingChip, R (1078, 10, 126, 32) }, { &c.mixModeChip, R (966, 10, 106, 32) },
        { &c.redoChip, R (900, 10, 52, 32) },      { &c.undoChip, R (844, 10, 52, 32) },
        { &c.sliceOnChip, R (516, 70, 40, 22) },   { &c.sliceMixKnob, R (561, 63, 72, 36) },
        { &c.paintOnChip, R (1148, 70, 40, 22) },  { &c.paintMixKnob, R (1193, 63, 72, 36) },
        { &c.sliceBar, R (12, 110, 1256, 34) },    { &c.paintBar, R (12, 110, 1256, 34) },
        { &c.stageOrder, R (746, 113, 296, 28) },  { &c.waveStrip, R (12, 148, 1256, 58) },
        { &c.sliceGrid, R (12, 210, 1256, 312) },  { &c.laneGrid, R (12, 148, 1256, 374) },
        { &c.cellInspector, R (12, 528, 1256, 176) }, { &c.laneInspector, R (12, 528, 1256, 176) },
        { &c.inputKnob, R (20, 714, 66, 76) },     { &c.macroKnobs[0], R (86, 714, 70, 76) },
        { &c.macroKnobs[3], R (296, 714, 70, 76) }, { &c.mixKnob, R (374, 714, 66, 76) },
        { &c.outputKnob, R (440, 714, 66, 76) },   { &c.meter, R (1226, 714, 34, 76) },
        { &c.runChip, R (696, 718, 96, 30) },      { &c.tempoField, R (798, 718, 110, 30) },
        { &c.switchQuantChip, R (914, 718, 90, 30) }, { &c.midiModeChip, R (696, 756, 96, 30) },
        { &c.progFavChip, R (798, 756, 110, 30) }, { &c.safetyChip, R (914, 756, 90, 30) },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getBounds().toString();

    // The stage order lies above the SLICE pattern bar.
    EXPECT_GT (c.getIndexOfChildComponent (&c.stageOrder), c.getIndexOfChildComponent (&c.sliceBar));
}

TEST (Editor, HeaderAndMasterTexts)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();

    EXPECT_EQ (c.presetChip.currentText(), "Init");
    EXPECT_EQ (c.presetChip.getTooltip(), "Presets by category, favourites first.");
    EXPECT_EQ (c.mixModeChip.currentText(), "Linear");
    EXPECT_EQ (c.routingChip.currentText(), "Slice > Paint");
    EXPECT_EQ (c.runChip.currentText(), "Host");
    EXPECT_EQ (c.switchQuantChip.currentText(), "Beat");
    EXPECT_EQ (c.midiModeChip.currentText(), "Latch");
    EXPECT_EQ (c.safetyChip.currentText(), "SAFETY");
    EXPECT_TRUE (c.safetyChip.currentOn());
    EXPECT_TRUE (c.progFavChip.currentOn());
    EXPECT_EQ (c.tempoField.current(), 125);
    EXPECT_EQ (c.meter.caption, "OUT");
    EXPECT_EQ (c.macroKnobs[2].label, "MACRO 3");
    EXPECT_EQ (c.inputKnob.toText (c.inputKnob.current()), "0.0 dB");
    EXPECT_TRUE (c.inputKnob.bipolar);
    EXPECT_TRUE (c.outputKnob.bipolar);
    EXPECT_FALSE (c.mixKnob.bipolar);
    EXPECT_EQ (c.macroKnobs[0].getTooltip(), "Macro: a modulation source in both machines. Right-click: learn MIDI CC.");
}

// A stored page outside 0 to 1 is brought to the nearer end: 5 opens page 1 and -3 opens page 0.
// The corrected number must also land in uiPage, or the next saved state would carry the bad one
// on.
TEST (Editor, StoredPageOpensAndIsWrittenBack)
{
    for (const auto& [stored, page] : { std::pair { 5, 1 }, std::pair { -3, 0 }, std::pair { 1, 1 } })
    {
        uitest::EditorFixture f;
        f.p().uiPage = stored;
        f.open();
        auto& c = f.content();
        EXPECT_EQ (c.page, page);
        EXPECT_EQ (f.p().uiPage.load(), page);
        EXPECT_EQ (c.sliceGrid.isVisible(), page == 0);
        EXPECT_EQ (c.stageOrder.isVisible(), page == 0);
        EXPECT_EQ (c.laneGrid.isVisible(), page == 1);
        EXPECT_EQ (c.laneInspector.isVisible(), page == 1);
    }
}

// Saves a state at 150 % on page 1, puts the open editor back to 100 % on page 0, then restores
// the state. The resize and the page change can then come from the restored state alone.
TEST (Editor, AStateRestoredWhileOpenBringsItsScaleAndPage)
{
    uitest::EditorFixture f;
    auto& editor = f.open();

    juce::MemoryBlock state;
    f.p().uiScale = 1.5f;
    f.p().uiPage = 1;
    f.p().getStateInformation (state);
    f.p().uiScale = 1.0f;
    f.p().uiPage = 0;
    f.content().refresh();
    ASSERT_EQ (editor.getWidth(), 1280);

    f.p().setStateInformation (state.getData(), (int) state.getSize());
    // refresh() is not called here, so the change has to arrive through the running message loop.
    uitest::pumpMessages (200);  // a few ticks of the editor's timer
    EXPECT_EQ (editor.getWidth(), 1920);
    EXPECT_EQ (editor.getHeight(), 1200);
    EXPECT_EQ (f.content().page, 1);
    EXPECT_TRUE (f.content().laneGrid.isVisible());
}

TEST (Editor, TitleTagTabsAndMasterPanelDrawInThePalette)
{
    uitest::EditorFixture f;
    auto& editor = f.open();
    uitest::writeDisplay (*f.p().engine, {});
    const auto img = uitest::snapshot (editor);

    // Selected SLICE tab: its brightened face; the PAINT tab: the deep well.
    EXPECT_TRUE (uitest::closeTo (img.getPixelAt (400, 95), palette::tabSelected));
    EXPECT_TRUE (uitest::closeTo (img.getPixelAt (1100, 95), palette::panelDeep));
    // The PRO tag stands 8 pixels after the title's measured width.
    const float w = std::ceil (font (19.0f, Weight::Bold, 0.02f).getStringWidthFloat ("Frayloom"));
    // The x adds the title's left edge at 16, its width rounded up, the gap of 8 and 3 more to
    // land inside the tag. The expected colour is SLICE at alpha 0xe6, about 90 %, blended over
    // the background.
    EXPECT_TRUE (uitest::closeTo (img.getPixelAt ((int) (16 + w + 8 + 3), 20),
                                  palette::background.overlaidWith (palette::slice.withAlpha ((juce::uint8) 0xe6)), 4));
    // Background above the header widgets, master panel at its bottom edge.
    EXPECT_EQ (img.getPixelAt (700, 4), palette::background);
    // The exact shade at this height is left open: it must be lighter than the background and no
    // lighter than the panel's top colour.
    const auto surface = img.getPixelAt (600, 760);
    EXPECT_GT (surface.getBrightness(), palette::background.getBrightness());
    EXPECT_LE (surface.getBrightness(), palette::panelTop.getBrightness());
}

TEST (Editor, StepDotsPitchAndPatternCaption)
{
    // The dots' pitch is 276 / steps, capped at 11.6875: a 32-step pattern's caption starts at 406.
    for (const auto& [steps, pitch] : { std::pair { 1, 11.6875f }, std::pair { 16, 11.6875f }, std::pair { 23, 11.6875f },
                                       std::pair { 24, 11.5f }, std::pair { 32, 8.625f } })
    {
        uitest::EditorFixture f;
        // The init-capture copies steps because C++17 does not let a lambda capture a structured
        // binding by name.
        f.p().store.changeSlice (0, [s = steps] (nib::SlicePattern& p) { p.steps = s; });
        auto& editor = f.open();
        uitest::writeDisplay (*f.p().engine, { 0, steps - 1 });
        const auto img = uitest::snapshot (editor);
        // The playing (last) dot is lit in the SLICE colour at its computed place; nothing lies right of it
        // before the caption.
        const int x = (int) (122.0f + (float) (steps - 1) * pitch + (pitch - 3.0f) / 2.0f);
        // For 32 steps x is 122 + 31 * 8.625 + 2.8125 = 392.19, cut to 392.
        EXPECT_TRUE (uitest::closeTo (img.getPixelAt (x, 81), palette::slice, 6)) << steps;
        // Samples 3 pixels past the last dot's cell: for 32 steps 122 + 276 + 3 = 401, still left
        // of the caption.
        EXPECT_TRUE (uitest::closeTo (img.getPixelAt ((int) (122.0f + (float) steps * pitch + 3.0f), 81), palette::tabSelected, 4))
            << steps;
    }
}

TEST (Editor, TheTabsKnobsAndSwitchesStayInsideTheirTabsOutline)
{
    uitest::EditorFixture f;
    f.open();
    auto& c = f.content();

    // The tabs (12, 58, 624, 46) and (644, 58, 624, 46) are outlined half a pixel inside, 1.5 pixels
    // wide when selected: what lies in a tab stays 1.25 pixels inside its rectangle.
    const juce::Rectangle<float> slice { 12.0f, 58.0f, 624.0f, 46.0f }, paint { 644.0f, 58.0f, 624.0f, 46.0f };
    // The 1.25 is the outline's inset of 0.5 plus half its 1.5 width. The SLICE knob ends at 561 +
    // 72 = 633, within the limit of 634.75.
    for (auto* w : std::initializer_list<juce::Component*> { &c.sliceOnChip, &c.sliceMixKnob })
        EXPECT_TRUE (slice.reduced (1.25f).contains (w->getBounds().toFloat())) << w->getBounds().toString();
    for (auto* w : std::initializer_list<juce::Component*> { &c.paintOnChip, &c.paintMixKnob })
        EXPECT_TRUE (paint.reduced (1.25f).contains (w->getBounds().toFloat())) << w->getBounds().toString();
}

TEST (Editor, TheTabMixDialsAreReadableAndTheirValueStaysInsideTheTab)
{
    // Each MIX knob at its widest value text ("100 %"), rendered at the smallest, the plain and the
    // largest size. The dial is measured from its lit arc, which at the top of the range passes nine
    // and three o'clock: its ink spans the diameter plus the 3-pixel stroke. The value text's ink is
    // what changes when the knob's text is taken away.
    const juce::Rectangle<float> tabs[] { { 12.0f, 58.0f, 624.0f, 46.0f }, { 644.0f, 58.0f, 624.0f, 46.0f } };
    // Tells arc pixels by a channel difference instead of an exact colour, so blended edge pixels
    // can still count while greys, whose channels are nearly equal, do not.
    const auto lit = [] (juce::Colour c, int machine)
    {
        return machine == 0 ? (int) c.getRed() - (int) c.getGreen() > 60 : (int) c.getBlue() - (int) c.getRed() > 60;
    };
    const float textWidth = font (10.5f, Weight::Medium, 0.0f).getStringWidthFloat ("100 %");

    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        uitest::EditorFixture f;
        f.p().uiScale = scale;
        f.param ("sliceMix").setValueNotifyingHost (1.0f);
        f.param ("paintMix").setValueNotifyingHost (1.0f);
        auto& editor = f.open();
        auto& c = f.content();
        Knob* knobs[] { &c.sliceMixKnob, &c.paintMixKnob };
        ASSERT_EQ (knobs[0]->toText (1.0f), "100 %");

        // The two snapshots must differ in nothing but the knobs' texts, since any other changed
        // pixel inside a knob's area would count as value text.
        const auto withText = uitest::snapshot (editor);
        std::function<juce::String (float)> texts[] { knobs[0]->toText, knobs[1]->toText };
        for (auto* k : knobs)
            k->toText = [] (float) { return juce::String(); };
        const auto withoutText = uitest::snapshot (editor);
        for (int m = 0; m < 2; ++m)
            knobs[m]->toText = texts[m];

        for (int m = 0; m < 2; ++m)
        {
            // Scales the content bounds to snapshot pixels and rounds outwards, so partly covered
            // edge pixels are searched too. At 0.75 the SLICE knob's x range of 420.75 to 474.75
            // becomes 420 to 475.
            const auto area = (knobs[m]->getBounds().toFloat() * scale).getSmallestIntegerContainer();
            juce::Rectangle<int> arc, value;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    if (lit (withText.getPixelAt (x, y), m))
                        arc = arc.isEmpty() ? pixel : arc.getUnion (pixel);
                    if (! uitest::closeTo (withText.getPixelAt (x, y), withoutText.getPixelAt (x, y), 8))
                        value = value.isEmpty() ? pixel : value.getUnion (pixel);
                }

            const auto where = juce::String (m == 0 ? "SLICE" : "PAINT") + " at " + juce::String (scale);
            // Takes the stroke off the ink width to get the diameter, which must be at least 16
            // unscaled pixels. At 0.75 the ink must span 12 + 2.25 = 14.25 pixels.
            EXPECT_GE ((float) arc.getWidth() - 3.0f * scale, 16.0f * scale) << where << ": dial " << arc.toString();
            // An empty box would pass the overlap check below without any text being drawn.
            ASSERT_FALSE (value.isEmpty()) << where;
            EXPECT_TRUE ((tabs[m].reduced (1.25f) * scale).contains (value.toFloat())) << where << ": value " << value.toString();
            // Catches a clipped text: its ink must reach the measured width less 2 unscaled pixels
            // of slack.
            EXPECT_GE ((float) value.getWidth(), (textWidth - 2.0f) * scale) << where << ": the whole text shows";
            EXPECT_FALSE (value.intersects (arc)) << where << ": value " << value.toString() << " over the dial " << arc.toString();
        }
    }
}
