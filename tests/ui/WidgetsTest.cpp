/*
 * Exercises the editor's drawing helpers, chips, drag fields and level meter without a shown
 * plug-in. Small bench components hold one widget and count what its callbacks report, while
 * gestures go through a real window peer, menus are answered from a capture, and looks are checked
 * by painting into an image and reading single pixels. Painting is also what updates a chip's
 * record of its last drawn state, so several tests take a snapshot just to bring that record up to
 * date. Sample points are chosen from the widgets' fixed sizes, so changing a size means working
 * the points out again.
 */
#include "ui/Chip.h"
#include "ui/DragField.h"
#include "ui/Meter.h"
#include "ui/Palette.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;
using uitest::Mouse;

//==============================================================================
TEST (Draw, PanelOfHalfAPixelAndTagsThatIgnoreTheirColourWhenOff)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        // The context lives in its own block so that it is destroyed before the pixels are read; a
        // renderer may hold drawing back until then.
        juce::Graphics g (image);
        drawPanel (g, { 2.0f, 2.0f, 0.5f, 10.0f }, 4.0f);   // must not assert on a negative outline
        drawTag (g, { 10.0f, 2.0f, 24.0f, 14.0f }, "", false, juce::Colours::red);
    }
    // The tag spans x 10 to 34 and y 2 to 16, so (22, 9) is its centre. Red was passed, yet an
    // unlit tag shows the plain deep panel colour.
    EXPECT_EQ (image.getPixelAt (22, 9), palette::panelDeep);

    juce::Image on (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (on);
        drawTag (g, { 10.0f, 2.0f, 24.0f, 14.0f }, "", true, juce::Colours::red);
    }
    // 0xe6 is 230 of 255, about 90 % opaque, and the image began transparent, so the alpha is
    // still in the pixel.
    EXPECT_TRUE (uitest::closeTo (on.getPixelAt (22, 9), juce::Colours::red.withAlpha ((juce::uint8) 0xe6)));
}

TEST (Draw, ShowMenuWidthAndResults)
{
    uitest::MenuCapture menus;
    juce::Component wide, narrow;
    wide.setSize (300, 20);
    narrow.setSize (60, 20);

    // Neither a choice nor a dismissal gives -1, so a callback that did not run can be told from
    // one that reported 0.
    int result = -1;
    showMenu ({}, wide, [&] (int r) { result = r; });
    // The two widths show a cap: a component 300 wide gives a menu of at least 160, one 60 wide
    // gives 60.
    EXPECT_EQ (menus.last().minimumWidth, 160);
    EXPECT_EQ (menus.last().target, &wide);
    menus.dismiss();
    EXPECT_EQ (result, 0) << "a dismissed menu below a component reports 0";

    showMenu ({}, narrow, [&] (int r) { result = r; });
    EXPECT_EQ (menus.last().minimumWidth, 60);
    menus.choose (3);
    EXPECT_EQ (result, 3);

    // At the mouse: dismissing calls nothing; no target and no minimum width.
    result = -1;
    // The component is still passed although the menu does not open under it: it is the owner
    // whose deletion cancels the callback, as the next test checks.
    showMenuAtMouse ({}, narrow, [&] (int r) { result = r; });
    EXPECT_EQ (menus.last().target, nullptr);
    EXPECT_EQ (menus.last().minimumWidth, 0);
    menus.dismiss();
    EXPECT_EQ (result, -1);
}

TEST (Draw, MenuResultsNeverReachADeletedComponent)
{
    uitest::MenuCapture menus;
    int calls = 0;
    for (const bool atMouse : { false, true })
    {
        auto owner = std::make_unique<juce::Component>();
        owner->setSize (100, 20);
        if (atMouse)
            showMenuAtMouse ({}, *owner, [&] (int) { ++calls; });
        else
            showMenu ({}, *owner, [&] (int) { ++calls; });
        // The owner goes while its menu is still open, and the answer comes afterwards. The
        // counter outlives both, so a callback that did run would be counted and not crash the
        // test.
        owner.reset();
        menus.choose (1);
    }
    EXPECT_EQ (calls, 0);
}

TEST (Draw, PopupClickIsTheRightButtonOrControl)
{
    juce::Component c;
    c.setSize (10, 10);
    // Builds a press by hand in which just the modifier keys vary, since they alone are to decide
    // the outcome.
    const auto event = [&] (juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time(), {}, juce::Time(), 1, false);
    };
    EXPECT_TRUE (isPopupClick (event (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_TRUE (isPopupClick (event (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier))));
    EXPECT_FALSE (isPopupClick (event (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_FALSE (isPopupClick (event (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier))));
}

//==============================================================================
namespace
{
// The parent is larger than the chip, which leaves room to release the mouse outside it but still
// in the same window.
struct ChipBench : juce::Component
{
    Chip chip;
    int clicks = 0;

    ChipBench()
    {
        setSize (200, 100);
        chip.setBounds (20, 20, 80, 24);
        chip.text = "CHIP";
        chip.onClick = [this] { ++clicks; };
        addAndMakeVisible (chip);
    }
};
}

TEST (Chip, ClickRunsOnlyWhenReleasedInsideAnEnabledChip)
{
    ChipBench b;
    Mouse mouse (b);
    // The chip covers x 20 to 100 and y 20 to 44 of the bench, so this is (60, 32), and (150, 80)
    // below lies outside it.
    const auto c = mouse.centreOf (b.chip);

    mouse.click (c);
    EXPECT_EQ (b.clicks, 1);

    mouse.rightClick (c);
    EXPECT_EQ (b.clicks, 2) << "every button clicks a chip";

    mouse.dragFromTo (c, { 150.0f, 80.0f });
    EXPECT_EQ (b.clicks, 2) << "released outside";

    // Disabled: the pressed overlay shows while held, yet nothing runs.
    b.chip.setEnabled (false);
    mouse.waitBetweenGestures();
    mouse.down (c);
    EXPECT_TRUE (b.chip.pressed);
    // Taken before the button goes up, as the overlay is gone afterwards. The two pictures are
    // compared with each other, so the test does not depend on the exact colours.
    const auto held = uitest::snapshot (b.chip);
    mouse.up (c);
    const auto released = uitest::snapshot (b.chip);
    EXPECT_EQ (b.clicks, 2);
    EXPECT_LT (held.getPixelAt (10, 12).getBrightness(), released.getPixelAt (10, 12).getBrightness());
}

TEST (Chip, RefreshRepaintsOnlyOnChange)
{
    ChipBench b;
    bool on = false;
    b.chip.isOn = [&] { return on; };
    // The first paint fills lastOn and lastText, which the checks read instead of pixels.
    uitest::snapshot (b.chip);
    EXPECT_FALSE (b.chip.lastOn);
    EXPECT_EQ (b.chip.lastText, "CHIP");

    on = true;
    // With getText set, its result takes the place of the fixed text "CHIP".
    b.chip.getText = [] { return juce::String ("OTHER"); };
    const auto img = uitest::snapshot (b.chip);
    EXPECT_TRUE (b.chip.lastOn);
    EXPECT_EQ (b.chip.lastText, "OTHER");
    // Lit face in the chip colour (alpha 0xe6 over nothing).
    EXPECT_TRUE (uitest::closeTo (img.getPixelAt (5, 12), palette::master.withAlpha ((juce::uint8) 0xe6)));
}

TEST (Chip, ToggleAndChoiceBindingsSendGestures)
{
    plugintest::ProcessorFixture f;
    // Declared after the processor, and the chip after both: destruction runs in reverse, so the
    // chip and the log go while the parameters they refer to still exist.
    uitest::ParameterLog log (f.p());
    uitest::MenuCapture menus;
    ChipBench b;

    auto& safety = f.param (nib::id::safety);
    b.chip.attachToggle (safety, "SAFETY", palette::good);
    b.chip.onClick();
    EXPECT_LT (safety.getValue(), 0.5f);
    // Begin, value, end: a host needs the change wrapped in a gesture to record it as one touch.
    EXPECT_EQ (log.kinds (nib::id::safety), "b v e");
    EXPECT_FALSE (b.chip.currentOn());

    // A cast to a reference throws when the parameter is not a choice, which fails the test here
    // and not further down.
    auto& routing = dynamic_cast<juce::AudioParameterChoice&> (f.param (nib::id::routing));
    b.chip.attachChoice (routing, palette::master);
    EXPECT_EQ (b.chip.currentText(), routing.choices[0]);
    b.chip.setSize (240, 24);
    b.chip.onClick();
    ASSERT_EQ (menus.count(), 1);
    EXPECT_EQ (menus.last().minimumWidth, 240) << "a choice menu is as wide as its chip";
    ASSERT_EQ ((int) menus.last().items.size(), routing.choices.size());
    EXPECT_TRUE (menus.last().items[0].ticked);
    EXPECT_FALSE (menus.last().items[1].ticked);

    log.clear();
    menus.dismiss();
    EXPECT_EQ (log.kinds (nib::id::routing), "");

    // The captured menu stays after being dismissed and can be answered again. Item ids are the
    // choice index plus one, since 0 means dismissed: id 1 sets choice 0, and id 3 below sets
    // choice 2.
    menus.choose (1);
    EXPECT_EQ (log.kinds (nib::id::routing), "b v e") << "the ticked item is set again inside a gesture";
    b.chip.onClick();
    menus.choose (3);
    EXPECT_EQ (routing.getIndex(), 2);
    EXPECT_EQ (b.chip.currentText(), routing.choices[2]);
}

//==============================================================================
namespace
{
// The bench is the model behind the field: it keeps the value and lists each setter call, so a
// test can tell an unchanged value from a setter that was not called.
struct FieldBench : juce::Component
{
    DragField field;
    int value = 50, begins = 0, ends = 0;
    std::vector<int> sets;

    FieldBench()
    {
        setSize (300, 200);
        field.setBounds (100, 80, 110, 30);
        field.getValue = [this] { return value; };
        field.setValue = [this] (int v) { value = v; sets.push_back (v); };
        field.beginGesture = [this] { ++begins; };
        field.endGesture = [this] { ++ends; };
        field.defaultValue = 16;
        addAndMakeVisible (field);
    }
};
}

TEST (DragField, DragRightOrUpRaisesByRoundedSteps)
{
    FieldBench b;
    Mouse mouse (b);
    const auto c = mouse.centreOf (b.field);

    // 12 px right raises the value and 12 px down lowers it by as much, so the net distance is 0
    // and the setter stays silent.
    mouse.dragFromTo (c, c + juce::Point<float> (12, 12));
    EXPECT_EQ (b.value, 50) << "right and down cancel";
    EXPECT_TRUE (b.sets.empty());

    mouse.dragFromTo (c, c - juce::Point<float> (0, 9), 1);
    EXPECT_EQ (b.value, 52) << "9 px / 6 = 1.5 rounds to 2";
    // Two drags, two gestures: the first one was opened and closed too, although it set nothing.
    EXPECT_EQ (b.begins, 2);
    EXPECT_EQ (b.ends, 2);

    b.field.maxValue = 55;
    // 200 px / 6 is about 33 steps, which from 52 would reach 85; the new maximum holds it at 55.
    mouse.dragFromTo (c, c + juce::Point<float> (200, 0));
    EXPECT_EQ (b.value, 55);
}

TEST (DragField, WheelAndDoubleClick)
{
    FieldBench b;
    Mouse mouse (b);
    const auto c = mouse.centreOf (b.field);

    // The maximum is put at the present value, so a wheel step up has nowhere to go.
    b.field.maxValue = 50;
    mouse.wheel (c, 1.0f);
    ASSERT_EQ (b.sets.size(), 1u);
    EXPECT_EQ (b.sets[0], 50) << "at the top the setter hears the same value, inside a gesture";
    EXPECT_EQ (b.begins, 1);
    EXPECT_EQ (b.ends, 1);
    mouse.wheel (c, -1.0f);
    EXPECT_EQ (b.value, 49);

    mouse.doubleClick (c);
    EXPECT_EQ (b.value, 16);
}

//==============================================================================
TEST (Meter, BarSpansMinus48ToPlus3Dbfs)
{
    // A level of 1 is 0 dBFS, 48 dB above the bottom of a 51 dB span. 0.001 is -60 dB and lands
    // below the bar, 10 is +20 dB and lands above it, and 0 has no finite decibel value; these
    // stop at the ends.
    EXPECT_NEAR (Meter::barPosition (1.0f), 48.0f / 51.0f, 1e-6);
    EXPECT_EQ (Meter::barPosition (0.001f), 0.0f);
    EXPECT_EQ (Meter::barPosition (0.0f), 0.0f);
    EXPECT_EQ (Meter::barPosition (10.0f), 1.0f);

    // A 34 x 76 meter: caption 13, bars 14.5 wide and 59 high from y 15.
    Meter m;
    m.setSize (34, 76);
    // Level on the first channel and peak on the second, so that x 7 shows a bar without a peak
    // and x 24 a peak without a bar.
    m.level[0] = 1.0f;
    m.peak[1] = 1.0f;
    const auto img = uitest::snapshot (m);
    const float bh = 76.0f - 13.0f - 4.0f, yb = 15.0f + bh;
    // bh is 59 and yb 74, so the bar's top is 74 - 55.5 = 18.5, rounded up to 19. Row 21 is then
    // inside the bar and row 16 above it, still within the well.
    const int top = (int) std::ceil (yb - 48.0f / 51.0f * bh);
    EXPECT_NE (img.getPixelAt (7, top + 2), palette::panelDeep) << "level bar up to 48/51";
    EXPECT_EQ (img.getPixelAt (7, top - 3), palette::panelDeep);
    EXPECT_TRUE (uitest::closeTo (img.getPixelAt (24, (int) (yb - 48.0f / 51.0f * bh) + 1), palette::warn, 10)) << "a held peak of 1 is drawn in warn";
}

//==============================================================================
TEST (Chip, RefreshAsksForARepaintOnlyWhenItsOnStateOrTextMoved)
{
    ChipBench b;
    bool on = false;
    juce::String shown = "ONE";
    b.chip.isOn = [&] { return on; };
    b.chip.getText = [&] { return shown; };
    uitest::snapshot (b.chip);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool repaints;
    } cases[] {
        { "nothing", [] {}, false },
        { "on", [&] { on = true; }, true },
        { "text", [&] { shown = "TWO"; }, true },
        { "both back", [&] { on = false; shown = "ONE"; }, true },
    };
    for (const auto& k : cases)
    {
        // The cases build on each other: each starts from what the previous one left and painted.
        // The change comes before the recorder, so the log holds just what refresh asks for.
        k.change();
        uitest::RepaintLog log (b.chip);
        b.chip.refresh();
        EXPECT_EQ (log.any(), k.repaints) << k.what;
        uitest::snapshot (b.chip);   // the paint notes what it drew
    }
}

TEST (Chip, TheChevronShowsOnALitFaceInTheChipsTextColour)
{
    // An 80 x 24 chip on a panel-coloured parent: the chevron is an open V through (67, 10.4),
    // (70, 13.6) and (73, 10.4), right of the text box (x 4 to 64). Unlit it is drawn in the chip's
    // colour on the cell face; lit, the face takes the chip's colour and the chevron the lit text
    // colour, the background.
    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (palette::panel); }
    } parent;
    parent.setSize (120, 64);
    Chip chip;
    chip.setBounds (20, 20, 80, 24);
    chip.text = "Random";
    chip.dropDown = true;
    parent.addAndMakeVisible (chip);

    for (const auto colour : { palette::master, palette::good, palette::lane (11), palette::label })
        for (const bool on : { false, true })
        {
            chip.colour = colour;
            chip.isOn = [on] { return on; };
            const auto img = uitest::snapshot (parent);
            // The lit face is slightly transparent, so the expected colour is mixed with the
            // parent's panel colour behind it.
            const auto face = on ? palette::panel.overlaidWith (colour.withAlpha ((juce::uint8) 0xe6)) : palette::cell;
            const auto chevron = on ? palette::background : colour;
            const auto where = colour.toDisplayString (true) + (on ? " lit" : " unlit");
            // (62, 4) in the chip is above the text and left of the chevron. If the face is wrong,
            // the shares measured from it below mean nothing, hence the assert.
            ASSERT_TRUE (uitest::closeTo (img.getPixelAt (20 + 62, 20 + 4), face)) << where;

            // The most covered pixel of the V, as a share of the way from the face to the chevron's
            // colour, channel by channel: the same share in each, and at least half.
            juce::Colour ink = face;
            const auto distance = [&] (juce::Colour c)
            {
                return std::abs (c.getRed() - face.getRed()) + std::abs (c.getGreen() - face.getGreen())
                       + std::abs (c.getBlue() - face.getBlue());
            };
            for (int y = 20 + 9; y <= 20 + 15; ++y)
                for (int x = 20 + 66; x <= 20 + 74; ++x)
                    if (distance (img.getPixelAt (x, y)) > distance (ink))
                        ink = img.getPixelAt (x, y);
            std::vector<float> shares;
            // Channels in which face and chevron lie within 40 of each other are left out:
            // rounding by one step would move a share over a span of 10 by 0.1, over 40 by just
            // 0.025.
            for (const auto channel : { &juce::Colour::getRed, &juce::Colour::getGreen, &juce::Colour::getBlue })
                if (std::abs ((chevron.*channel)() - (face.*channel)()) > 40)
                    shares.push_back ((float) ((ink.*channel)() - (face.*channel)()) / (float) ((chevron.*channel)() - (face.*channel)()));
            ASSERT_FALSE (shares.empty()) << where;
            for (const float share : shares)
            {
                // Equal shares mean the ink lies on the straight line from the face to the
                // expected colour; another colour would pull the channels apart.
                EXPECT_GE (share, 0.5f) << where << ": " << ink.toDisplayString (true);
                EXPECT_NEAR (share, shares.front(), 0.15f) << where << ": " << ink.toDisplayString (true);
            }
        }
}
