#include "ui/LanePageKit.h"

#include <gtest/gtest.h>

using namespace nib::ui;

// The PAINT page at the three sizes, stopped and playing, with a block selected, into the snapshot
// folder for a person to look at.
TEST (LaneSnapshots, PaintPageAtEveryScaleStoppedAndPlaying)
{
    lanekit::PaintPage f;
    f.setUp (0, lanekit::makeBusy);
    f.p().paintSolo = 0;
    f.store().editBank ("Lock", [] (nib::Bank& b) { b.paintLock = 0x0022; });
    f.ui().selLane = 3;
    f.ui().selBlock = 4;
    f.content().refresh();

    for (const float scale : { 0.75f, 1.0f, 1.5f })
    {
        for (const bool playing : { false, true })
        {
            if (playing)
                lanekit::writePlaying (f.p(), 0, 6);
            else
                lanekit::writeStopped (f.p());
            f.content().refresh();
            const auto name = juce::String (juce::roundToInt (scale * 100)) + (playing ? "-playing" : "-stopped");
            const auto image = uitest::snapshot (*f.editor, 1.0f);
            juce::ignoreUnused (image);
            f.p().uiScale = scale;
            auto& editor = f.open();
            f.content().setPage (1);
            f.ui().selLane = 3;
            f.ui().selBlock = 4;
            f.content().refresh();
            const auto shot = uitest::snapshot (editor);
            EXPECT_EQ (shot.getWidth(), juce::roundToInt (1280 * scale));
            uitest::savePng (shot, "paint-page-" + name);
        }
    }
}

// A second scene: REVERSE selected without a block (an empty knob slot, a modulator off and one on
// an LFO), and a lane name being dragged to row 6.
TEST (LaneSnapshots, NameDragAndALaneWithoutBlockSelection)
{
    lanekit::PaintPage f;
    f.setUp (0, lanekit::makeBusy);
    f.setUp (0, [] (nib::PaintPattern& p)
    {
        p.lane[1].mod[0].src = 0;
        p.lane[1].mod[1].src = 3;
    });
    f.p().paintSolo = (1 << 1) | (1 << 4);
    f.param ("lane8").setValueNotifyingHost (0.0f);
    f.ui().selLane = 1;
    f.ui().selBlock = -1;
    f.grid().dragMode = LaneGrid::DragMode::laneName;
    f.grid().nameFrom = 2;
    f.grid().nameTo = 6;
    lanekit::writeStopped (f.p());
    f.content().refresh();
    uitest::savePng (uitest::snapshot (*f.editor), "paint-page-100-reverse-name-drag");
    f.grid().dragMode = LaneGrid::DragMode::none;
    f.grid().nameTo = -1;
}
