// The pattern bar on the message thread: one paint of the whole bar with everything busy (a lit, a
// shown and a blinking queued chip, FREEZE on, long texts), the blink's own small repaint, and one
// poll of its refresh. Run under a display (xvfb-run) like the editor tests.

#include <benchmark/benchmark.h>

#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/Content.h"

#include <memory>

namespace
{

struct BusyContent
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<nib::Processor> processor = std::make_unique<nib::Processor>();
    nib::ui::Look look;
    std::unique_ptr<nib::ui::Content> content;

    BusyContent()
    {
        auto& p = *processor;
        p.store.changeSlice (6, [] (nib::SlicePattern& s) { s.steps = 32; s.rate = 5; s.swing = 0.87f; });
        p.store.changePaint (6, [] (nib::PaintPattern& s) { s.steps = 32; s.rate = 5; s.swing = 0.87f; });
        if (auto* freeze = p.parameters.getParameter (nib::id::freeze))
            freeze->setValueNotifyingHost (1.0f);

        content = std::make_unique<nib::ui::Content> (p);
        content->setLookAndFeel (&look);
        for (auto* m : { &p.engine->slice.playPattern, &p.engine->paint.playPattern })
            m->store (2);
        for (auto* m : { &p.engine->slice.queuedPattern, &p.engine->paint.queuedPattern })
            m->store (6);
        p.engine->slice.playStep.store (5);
        p.engine->paint.playStep.store (5);
        content->refresh();
    }

    ~BusyContent() { content->setLookAndFeel (nullptr); }

    nib::ui::PatternBar& bar (int machine)
    {
        content->setPage (machine);
        auto& b = machine == 0 ? content->sliceBar : content->paintBar;
        b.clock = [] { return 0u; };  // the queued outline drawn
        return b;
    }
};

BusyContent& busy()
{
    static BusyContent b;
    return b;
}

// The bar and its children painted into an image of its size at the scale given in per cent.
void paintBar (benchmark::State& state, int machine)
{
    auto& bar = busy().bar (machine);
    const float scale = (float) state.range (0) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) bar.getWidth() * scale),
                       juce::roundToInt ((float) bar.getHeight() * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        bar.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

void BM_SliceBarPaint (benchmark::State& state) { paintBar (state, 0); }
void BM_PaintBarPaint (benchmark::State& state) { paintBar (state, 1); }
BENCHMARK (BM_SliceBarPaint)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintBarPaint)->Arg (75)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);

// What the blink costs every 33 ms: the queued outline's region with the chip under it.
void BM_QueuedOutlineRepaint (benchmark::State& state)
{
    auto& bar = busy().bar (0);
    const auto area = bar.outlineOf (6).expanded (1.5f).getSmallestIntegerContainer();
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        bar.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_QueuedOutlineRepaint)->Unit (benchmark::kMicrosecond);

// One poll of the bar by the content's refresh, nothing changed but the blink.
void BM_PatternBarRefresh (benchmark::State& state)
{
    auto& bar = busy().bar (0);
    bar.refresh();
    for (auto _ : state)
        bar.refresh();
}
BENCHMARK (BM_PatternBarRefresh)->Unit (benchmark::kMicrosecond);

// The whole SLICE page's content at 100 %, for the bar's share of a full repaint.
void BM_ContentPaintSlicePage (benchmark::State& state)
{
    auto& b = busy();
    b.bar (0);
    auto& content = *b.content;
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        content.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_ContentPaintSlicePage)->Unit (benchmark::kMicrosecond);

} // namespace
