// Painting the PAINT page with every lane busy: the lane grid, the lane inspector and the whole
// editor, into an image as the editor's repaint would, at 100 and 150 %. Run under a display
// (xvfb-run) like the editor tests. Budget: a whole-editor repaint under 4 ms.

#include <benchmark/benchmark.h>

#include "model/Dice.h"
#include "plugin/PluginProcessor.h"
#include "ui/LaneGrid.h"
#include "ui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>

namespace
{

// One editor on the PAINT page, everything busy: random blocks on all sixteen lanes, both
// modulators drawing step values, the engine playing with every lane running.
struct BusyPaintPage
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<nib::Processor> processor = std::make_unique<nib::Processor>();
    std::unique_ptr<nib::Editor> editor;

    BusyPaintPage()
    {
        processor->store.changePaint (0, [] (nib::PaintPattern& p)
        {
            nib::Rng rng (12345);
            p.steps = 32;
            for (int i = 0; i < nib::kNumLanes; ++i)
            {
                nib::randomiseLane (p, i, 2, rng, true, true);
                auto& l = p.lane[(size_t) i];
                l.chance[0] = 50;
                l.cond[0] = 10;
                l.mod[0].src = 1;
                l.mod[1].src = 2;
                for (int s = 0; s < nib::kMaxSteps; ++s)
                    l.mod[0].v[(size_t) s] = l.mod[1].v[(size_t) s] = (float) ((s * 7 + i) % 11) / 10.0f;
            }
        });

        auto& paint = processor->engine->paint;
        paint.playPattern = 0;
        paint.playStep = 9;
        paint.activeMask = 0xffff;
        for (int i = 0; i < nib::kNumLanes; ++i)
        {
            paint.laneStep[i] = 9;
            for (int k = 0; k < nib::kNumValues; ++k)
                paint.liveValues[i][k] = 0.3f + 0.05f * (float) k;
        }

        editor.reset (dynamic_cast<nib::Editor*> (processor->createEditor()));
        auto& content = editor->content;
        content.setPage (1);
        content.ui.selLane = 3;
        content.ui.selBlock = 0;
        content.refresh();
    }

    ~BusyPaintPage()
    {
        editor.reset();
        processor.reset();
    }
};

BusyPaintPage& page()
{
    static BusyPaintPage p;
    return p;
}

// Paints `component` (and its children) into an image at `scale`, once per iteration.
void paintInto (benchmark::State& state, juce::Component& component)
{
    const float scale = (float) state.range (0) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

void BM_PaintLaneGrid (benchmark::State& state)
{
    paintInto (state, page().editor->content.laneGrid);
}

// The grid after an edit: the selection moves every time, so its cached layer is drawn anew.
void BM_PaintLaneGridAfterEdit (benchmark::State& state)
{
    auto& p = page();
    const float scale = (float) state.range (0) / 100.0f;
    auto& grid = p.editor->content.laneGrid;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) grid.getWidth() * scale),
                       juce::roundToInt ((float) grid.getHeight() * scale), true);
    for (auto _ : state)
    {
        p.editor->content.ui.selBlock ^= 1;
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        grid.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    p.editor->content.ui.selBlock = 0;
}

void BM_PaintLaneInspector (benchmark::State& state)
{
    paintInto (state, page().editor->content.laneInspector);
}

// The whole editor on the PAINT page: what a full repaint of the window costs.
void BM_PaintEditorOnPaintPage (benchmark::State& state)
{
    paintInto (state, *page().editor);
}

// One refresh of the content while the engine moves on by a step: what every tick costs before painting.
void BM_RefreshPaintPagePlaying (benchmark::State& state)
{
    auto& p = page();
    auto& paint = p.processor->engine->paint;
    int step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 32;
        paint.playStep = step;
        for (auto& s : paint.laneStep)
            s = step;
        p.editor->content.refresh();
    }
}

} // namespace

BENCHMARK (BM_PaintLaneGrid)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintLaneGridAfterEdit)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintLaneInspector)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintEditorOnPaintPage)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RefreshPaintPagePlaying)->Unit (benchmark::kMicrosecond);

