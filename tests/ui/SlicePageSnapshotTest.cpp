#include "SlicePageKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nib::ui;
using slicekit::cellOf;

namespace
{
    // Every track busy: cells of several types and lengths, chances, conditions and modulation.
    void fillBusy (slicekit::SlicePage& f, int steps)
    {
        f.set (0, [steps] (nib::SlicePattern& p)
        {
            p.steps = steps;
            p.rate = steps > 16 ? 5 : 4;
            p.order = { 2, 0, 1, 4, 3 };
            for (int t = 0; t < 6; ++t)
            {
                const int types = nib::numCellTypes (t) - 1;
                for (int s = 0, n = 0; s < steps; ++n)
                {
                    const int len = 1 + (n + t) % 3;
                    if ((n + t) % 5 == 4)
                    {
                        ++s;
                        continue;
                    }
                    auto c = cellOf (t, 1 + (n * 3 + t) % types, (n + t) % 4 == 1 ? 50 : 100, (n + 2 * t) % 6 == 2 ? 10 : 0);
                    if ((n + t) % 3 == 0)
                    {
                        c.modSource[0] = 9;
                        c.modDepth[0] = 0.5f;
                    }
                    c.value[0] = (float) ((n * 37 + t * 11) % 100) / 100.0f;
                    p.cell[(size_t) t][(size_t) s] = c;
                    for (int k = 1; k < len && s + k < steps; ++k)
                        p.cell[(size_t) t][(size_t) (s + k)].type = 255;
                    s += len;
                }
            }
        });
        auto& slice = f.p().engine->slice;
        for (int s = 0; s < 32; ++s)
            for (int b = 0; b < 8; ++b)
                slice.stepPeaks[s][b] = 0.5f + 0.45f * (float) std::sin (0.7 * s + 0.9 * b) * (s % 4 == 0 ? 1.0f : 0.4f);
        for (int t = 0; t < 6; ++t)
            for (int k = 0; k < 6; ++k)
                slice.liveValues[t][k] = 0.2f + 0.1f * (float) k;
    }

    void play (nib::Engine& engine, bool playing)
    {
        uitest::DisplayState d;
        if (playing)
        {
            d.sliceStep = 5;
            d.sliceActive = 0x3f;
            d.loopPos = 3.5f;
        }
        uitest::writeDisplay (engine, d);
    }
}

// Renders the SLICE page for a person to look at: stopped and playing with a selected cell, an
// empty step selected, the effect of menu choices, and a dense 32-step pattern, at three scales.
TEST (SlicePageSnapshots, StoppedPlayingSelectedAndAfterMenuChoices)
{
    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        slicekit::SlicePage f;
        f.p().uiScale = scale;
        f.open();
        f.content().setPage (0);
        fillBusy (f, 16);
        const auto name = [scale] (const char* what) { return juce::String ("slice-page-") + juce::String (juce::roundToInt (scale * 100)) + "-" + what; };
        const auto shot = [&] (const char* what)
        {
            f.c().refresh();
            const auto image = uitest::snapshot (*f.editor);
            EXPECT_EQ (image.getWidth(), juce::roundToInt (1280 * scale));
            uitest::savePng (image, name (what));
        };

        f.c().ui.selTrack = 1;
        f.c().ui.selStep = 1;   // the tie of a two-step cell
        play (*f.p().engine, false);
        shot ("stopped");
        play (*f.p().engine, true);
        f.c().ui.selStep = 5;   // under the playhead: the knobs show their live values
        shot ("playing");

        // Menu choices: chance and condition from the step menu, a source from the inspector.
        {
            uitest::MenuCapture menus;
            f.grid().cellMenu (2, 0);
            menus.choose (325);
            f.grid().cellMenu (2, 0);
            menus.choose (502);
            f.c().ui.selTrack = 2;
            f.c().ui.selStep = 0;
            f.c().refresh();
            f.inspector().sourceChip[1].onClick();
            menus.choose (22);
            f.setReal (nib::id::freeze, 1.0f);
            shot ("menus");
        }

        f.c().ui.selTrack = 0;
        f.c().ui.selStep = 7;
        ASSERT_EQ (f.cell (0, 7).type, 0);
        shot ("empty-step");

        fillBusy (f, 32);
        f.c().ui.selTrack = 3;
        f.c().ui.selStep = 20;
        shot ("dense-32");
    }
}
