// The SLICE page's share of the editor's refresh budget (a whole-editor repaint under 4 ms): the
// step grid drawn from nothing and while the playhead moves, the wave strip and the cell inspector,
// and the whole editor on that page drawn from nothing, repainted unchanged and ticked while playing.
// The same editor with an empty pattern gives what the rest of the editor costs.
//
// Worst case drawn: a 32-step pattern whose 192 steps each hold their own cell with a chance, a
// condition and modulation (so every cell draws its name or tag, its info text and its mark), every
// track running, every peak bin of the input strip lit, the replay line and FROZEN shown.
// Run under a display: xvfb-run build/release/bench/frayloom_bench --benchmark_filter='Slice|Quiet|WaveStrip|CellInspector'

#include "EditorBenchKit.h"

#include "model/Catalogue.h"
#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{

struct SlicePage
{
    explicit SlicePage (bool busy)
    {
        benchkit::ensureGui();

        // A preset folder of its own, so the bench never reads or writes the user's.
        folder.createDirectory();
        setenv ("NIB_PRESET_DIR", folder.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<nib::Processor>();
        editor.reset (dynamic_cast<nib::Editor*> (processor->createEditorIfNeeded()));
        editor->content.setPage (0);
        if (! busy)
        {
            editor->content.refresh();
            return;
        }

        processor->store.changeSlice (0, [] (nib::SlicePattern& p)
        {
            p.steps = 32;
            for (int t = 0; t < nib::kNumTracks; ++t)
                for (int s = 0; s < 32; ++s)
                {
                    auto& c = p.cell[(size_t) t][(size_t) s];
                    c.type = (uint8_t) (1 + (s + t) % (nib::numCellTypes (t) - 1));
                    c.chance = 50;
                    c.cond = (uint8_t) (1 + s % 11);
                    c.value[0] = (float) s / 31.0f;
                    c.modSource[0] = 9;
                    c.modDepth[0] = 0.5f;
                }
        });

        auto& slice = processor->engine->slice;
        for (int s = 0; s < 32; ++s)
            for (int b = 0; b < 8; ++b)
                slice.stepPeaks[s][b] = 0.3f + 0.3f * (float) std::sin (0.7 * s + 0.9 * b);
        slice.playPattern = 0;
        slice.playStep = 7;
        slice.activeMask = 0x3f;
        slice.loopPos = 3.5f;
        auto* freeze = processor->parameters.getParameter (nib::id::freeze);
        freeze->setValueNotifyingHost (1.0f);

        editor->content.ui.selTrack = 2;
        editor->content.ui.selStep = 9;
        editor->content.refresh();
    }

    ~SlicePage()
    {
        editor.reset();
        processor.reset();
        unsetenv ("NIB_PRESET_DIR");
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("frayloom-bench", "", false);
    std::unique_ptr<nib::Processor> processor;
    std::unique_ptr<nib::Editor> editor;
};

SlicePage& page()
{
    static SlicePage p (true);
    return p;
}

// The same editor with an empty pattern, stopped: what the rest of the editor costs.
SlicePage& quietPage()
{
    static SlicePage p (false);
    return p;
}

// One paint of a component into an image of its size at `scale`, as the window would draw it.
void paintInto (juce::Component& c, juce::Image& image, float scale)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
}

void runPaint (benchmark::State& state, juce::Component& c, const std::function<void()>& before = {})
{
    // Into an opaque image, as the window's own.
    const float scale = (float) state.range (0) / 100.0f;
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    for (auto _ : state)
    {
        if (before)
            before();
        paintInto (c, image, scale);
        benchmark::ClobberMemory();
    }
}

// The whole grid drawn from nothing: the first paint, a new size or scale.
void BM_SliceGridFullPaint (benchmark::State& state)
{
    auto& grid = page().editor->content.sliceGrid;
    runPaint (state, grid, [&grid] { grid.redrawAll(); });
}

// The grid while the pattern plays: the playhead moves one step per paint.
void BM_SliceGridStepPaint (benchmark::State& state)
{
    auto& p = page();
    int step = 0;
    runPaint (state, p.editor->content.sliceGrid, [&]
    {
        p.processor->engine->slice.playStep = step;
        step = (step + 1) % 32;
    });
}

void BM_WaveStripPaint (benchmark::State& state)
{
    runPaint (state, page().editor->content.waveStrip);
}

void BM_CellInspectorPaint (benchmark::State& state)
{
    runPaint (state, page().editor->content.cellInspector);
}

// One paint of the whole editor into an opaque image, as the window's own; `before` runs first.
void runEditor (benchmark::State& state, SlicePage& p, const std::function<void()>& before)
{
    const float scale = (float) state.range (0) / 100.0f;
    juce::Image image (juce::Image::RGB, juce::roundToInt (1280.0f * scale), juce::roundToInt (800.0f * scale), true);
    for (auto _ : state)
    {
        before();
        paintInto (p.editor->content, image, scale);
        benchmark::ClobberMemory();
    }
}

// The whole editor on the busy SLICE page, everything drawn from nothing (the first paint).
void BM_SliceEditorFirstPaint (benchmark::State& state)
{
    auto& p = page();
    runEditor (state, p, [&p] { p.editor->content.sliceGrid.redrawAll(); });
}

// The whole editor repainted with nothing changed (window exposed, host asks for a repaint).
void BM_SliceEditorRepaint (benchmark::State& state)
{
    runEditor (state, page(), [] {});
}

// The same editor with an empty pattern, stopped, drawn from nothing: what the rest of the editor costs.
void BM_QuietEditorFirstPaint (benchmark::State& state)
{
    auto& p = quietPage();
    runEditor (state, p, [&p] { p.editor->content.sliceGrid.redrawAll(); });
}

// One tick of the 33 ms timer while the SLICE machine plays, as if the whole window were redrawn:
// the refresh (the playing step moves, so grid, strip and inspector markers are due), then a paint
// of the whole editor.
void BM_SliceEditorPlayingTick (benchmark::State& state)
{
    auto& p = page();
    int step = 0;
    runEditor (state, p, [&]
    {
        p.processor->engine->slice.playStep = step;
        step = (step + 1) % 32;
        p.editor->content.refresh();
    });
}

} // namespace

BENCHMARK (BM_SliceGridFullPaint)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SliceGridStepPaint)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WaveStripPaint)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CellInspectorPaint)->Arg (100)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_QuietEditorFirstPaint)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SliceEditorFirstPaint)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SliceEditorRepaint)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SliceEditorPlayingTick)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
