#pragma once

// The PAINT page under test: lanes written as pictures, the editor opened on the PAINT page,
// positions of steps, headers and wells, and the undo history as names.

#include "kit/LanePictures.h"
#include "model/Dice.h"
#include "plugin/PluginProcessor.h"
#include "ui/LaneGrid.h"
#include "ui/LaneInspector.h"
#include "ui/UiKit.h"

#include <string>

namespace lanekit
{

// Lanes as pictures: '.' unpainted, '#' painted with a start bit, '=' painted without one.
using kit::lane;
using kit::picture;

// Runs the message loop until `done` holds, for at most a second (a repaint on the desktop).
inline bool pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 50 && ! done(); ++i)
        uitest::pumpMessages (20);
    return done();
}

// The editor open on the PAINT page, refreshed once, with an empty undo history.
struct PaintPage : uitest::EditorFixture
{
    PaintPage()
    {
        open();
        content().setPage (1);
        content().refresh();
        p().undoManager.clearUndoHistory();
    }

    nib::ui::LaneGrid& grid() { return content().laneGrid; }
    nib::ui::LaneInspector& inspector() { return content().laneInspector; }
    nib::ui::Ui& ui() { return content().ui; }
    nib::PatternStore& store() { return p().store; }
    const nib::PaintPattern& pattern (int index = 0) { return store().bank.paint[(size_t) index]; }
    const nib::Lane& laneOf (int lane, int index = 0) { return pattern (index).lane[(size_t) lane]; }

    // Sets up a pattern outside the undo history.
    void setUp (int index, const std::function<void (nib::PaintPattern&)>& edit)
    {
        store().changePaint (index, edit);
        p().undoManager.clearUndoHistory();
        content().refresh();
    }

    void setLane (int lane, const std::string& pic, int index = 0)
    {
        setUp (index, [lane, pic] (nib::PaintPattern& pp)
        {
            const auto l = lanekit::lane (pic);
            pp.lane[(size_t) lane].on = l.on;
            pp.lane[(size_t) lane].start = l.start;
        });
    }

    std::string pic (int lane, int n = 16, int index = 0) { return picture (laneOf (lane, index), n); }

    // The undo history, oldest first.
    juce::StringArray undoNames()
    {
        auto names = p().undoManager.getUndoDescriptions();
        std::reverse (names.begin(), names.end());
        return names;
    }

    // The centre of a step plate (row r, column c) in grid coordinates; `dx` is the fraction of the
    // step's width from its left edge.
    juce::Point<float> step (int row, int column, float dx = 0.5f)
    {
        const float rowH = (float) grid().getHeight() / 16.0f;
        const float stepW = ((float) grid().getWidth() - 132.0f) / (float) nib::blocks::columns (pattern (ui().pattern[1]));
        return { 132.0f + ((float) column + dx) * stepW, ((float) row + 0.5f) * rowH };
    }

    juce::Point<float> header (int row, float x)
    {
        return { x, ((float) row + 0.5f) * (float) grid().getHeight() / 16.0f };
    }
};

// Every lane busy: random blocks and values, both modulators on step values, a few own lengths,
// chances and conditions, a solo and a lock; lane 3 holds a block with chance 50 and "First".
inline void makeBusy (nib::PaintPattern& p)
{
    nib::Rng rng (12345);
    for (int i = 0; i < 16; ++i)
    {
        nib::randomiseLane (p, i, 2, rng, true, true);
        auto& l = p.lane[(size_t) i];
        l.mod[0].src = 1;
        l.mod[1].src = (uint8_t) (i % 3 == 0 ? 2 : 3 + i % 5);
        for (int s = 0; s < 32; ++s)
        {
            l.mod[0].v[(size_t) s] = (float) ((s * 7 + i * 3) % 11) / 10.0f;
            l.mod[1].v[(size_t) s] = (float) ((s * 5 + i) % 9) / 8.0f;
        }
    }
    p.lane[1].steps = 8;
    p.lane[2].steps = 12;
    p.lane[9].steps = 24;
    p.lane[3].on = 0x00f0;
    p.lane[3].start = 0x0010;
    p.lane[3].chance[4] = 50;
    p.lane[3].cond[4] = 10;
}

// The engine's display fields of a PAINT pattern playing at `step`: every lane running, each at its
// own step, live values away from the stored ones.
inline void writePlaying (nib::Processor& processor, int pattern, int step)
{
    uitest::DisplayState d;
    d.paintPattern = pattern;
    d.paintStep = step;
    d.paintActive = 0xffff;
    uitest::writeDisplay (processor, d);
    const auto& p = processor.store.bank.paint[(size_t) pattern];
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 6; ++k)
            processor.engine->paint.liveValues[i][k] = std::fmod (p.lane[(size_t) i].value[(size_t) k] + 0.3f, 1.0f);
}

inline void writeStopped (nib::Processor& processor)
{
    uitest::writeDisplay (processor, {});
}

} // namespace lanekit
