#include "ui/UiKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

// Renders the whole editor and each panel at the three sizes, stopped and playing, into the
// snapshot folder, for a person to look at. The asserts only check that each render happened.
TEST (Snapshots, EditorAtEveryScaleStoppedAndPlaying)
{
    uitest::EditorFixture f;
    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        f.p().uiScale = scale;
        auto& editor = f.open();
        for (const bool playing : { false, true })
        {
            uitest::DisplayState d;
            if (playing)
            {
                d.sliceStep = 5;
                d.paintStep = 9;
                d.sliceActive = 0x3f;
                d.paintActive = 0xffff;
                d.loopPos = 3.5f;
                f.p().outPeak[0] = 0.7f;
                f.p().outPeak[1] = 1.2f;
            }
            uitest::writeDisplay (f.p(), d);
            for (const int page : { 0, 1 })
            {
                f.content().setPage (page);
                f.content().refresh();
                const auto image = uitest::snapshot (editor);
                EXPECT_EQ (image.getWidth(), juce::roundToInt (1280 * scale));
                uitest::savePng (image, juce::String ("editor-") + (page == 0 ? "slice" : "paint") + "-"
                                            + juce::String (juce::roundToInt (scale * 100)) + (playing ? "-playing" : "-stopped"));
            }
        }
    }
}
