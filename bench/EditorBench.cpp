// The editor's cost on the message thread, which it shares with the host: creating and deleting the
// editor object (no window: what opening costs before the window system and the first paint; the
// whole open as a host sees it is EditorBenchOpen.cpp), and one 33 ms tick (refresh) followed by a
// repaint of the whole window with every polled field changing.
// Budgets: tick plus full repaint under 4 ms (an eighth of the tick); a playing tick in a real window,
// which repaints only what moved, well under that.
// Run under xvfb-run: build/release/bench/frayloom_bench --benchmark_filter=Editor

#include "EditorBenchKit.h"

#include "model/Dice.h"

namespace juce
{
// JUCE's own message loop step (Linux), declared where JUCE defines it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

void EditorCreateAndDelete (benchmark::State& state)
{
    benchkit::ensureGui();
    auto processor = std::make_unique<nib::Processor>();
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        benchmark::DoNotOptimize (editor.get());
        editor.reset();
    }
}
BENCHMARK (EditorCreateAndDelete)->Unit (benchmark::kMillisecond);

// Both machines' first patterns full: every SLICE track and PAINT lane rolled by the dice, a cell
// and a block selected, so both pages draw everything they can.
void fillBothPages (nib::Processor& processor, nib::Editor& editor)
{
    nib::Rng rng (2024);
    processor.store.changeSlice (0, [&] (nib::SlicePattern& p)
    {
        p.steps = 32;
        for (int t = 0; t < nib::kNumTracks; ++t)
            nib::randomiseTrack (p, t, 3, rng, processor.store.bank);
    });
    processor.store.changePaint (0, [&] (nib::PaintPattern& p)
    {
        p.steps = 32;
        for (int i = 0; i < nib::kNumLanes; ++i)
        {
            nib::randomiseLane (p, i, 3, rng, true, true);
            p.lane[(size_t) i].mod[0].src = 1;
            p.lane[(size_t) i].mod[1].src = 2;
        }
    });
    auto& ui = editor.content.ui;
    ui.selTrack = 2;
    ui.selStep = 0;
    ui.selLane = 3;
    ui.selBlock = -1;
    for (int s = 0; s < nib::kMaxSteps && ui.selBlock < 0; ++s)
        if (((processor.store.bank.paint[0].lane[3].start >> s) & 1u) != 0)
            ui.selBlock = s;
}

// A processor and its editor on the given page (0 SLICE, 1 PAINT), both machines' patterns full.
struct BusyEditor
{
    std::unique_ptr<nib::Processor> processor;
    std::unique_ptr<nib::Editor> editor;

    explicit BusyEditor (int page)
    {
        benchkit::ensureGui();
        processor = std::make_unique<nib::Processor>();
        editor.reset (dynamic_cast<nib::Editor*> (processor->createEditorIfNeeded()));
        fillBothPages (*processor, *editor);
        editor->content.setPage (page);
    }

    ~BusyEditor()
    {
        editor.reset();
        processor.reset();
    }
};

void EditorRefreshAndRepaint (benchmark::State& state)
{
    BusyEditor busy ((int) state.range (0));
    auto& processor = busy.processor;
    auto& editor = busy.editor;
    auto& content = editor->content;

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    int tick = 0;
    for (auto _ : state)
    {
        benchkit::moveEverything (*processor, tick++);
        content.refresh();
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }
    state.SetLabel (state.range (0) == 0 ? "SLICE page" : "PAINT page");
}
BENCHMARK (EditorRefreshAndRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One 33 ms tick of an open editor with nothing to show: "Init", stopped and silent. The refresh
// polls everything and asks for no repaint; this is what an idle editor costs its host per tick.
void EditorIdleRefresh (benchmark::State& state)
{
    benchkit::ensureGui();
    auto processor = std::make_unique<nib::Processor>();
    std::unique_ptr<nib::Editor> editor (dynamic_cast<nib::Editor*> (processor->createEditorIfNeeded()));
    auto& content = editor->content;
    content.setPage ((int) state.range (0));
    content.refresh();
    for (auto _ : state)
        content.refresh();
    state.SetLabel (state.range (0) == 0 ? "SLICE page" : "PAINT page");
    editor.reset();
}
BENCHMARK (EditorIdleRefresh)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// What one 33 ms tick costs in a real window while both machines play: the refresh, then the
// repaint of only what it marked (the playing steps, live markers, wave strip and meter), drawn and
// put on the screen as the window system asks. Needs a display (xvfb-run).
void EditorPlayingTickOnScreen (benchmark::State& state)
{
    BusyEditor busy ((int) state.range (0));
    auto& processor = busy.processor;
    auto& editor = busy.editor;
    auto& content = editor->content;
    editor->setVisible (true);
    editor->addToDesktop (0);
    auto* peer = editor->getPeer();
    if (peer == nullptr)
    {
        state.SkipWithError ("no display");
        return;
    }
    peer->performAnyPendingRepaintsNow();
    juce::Thread::sleep (20);
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}

    auto& slice = processor->engine->slice;
    auto& paint = processor->engine->paint;
    slice.activeMask.store (0x3fu);
    paint.activeMask.store (0xffffu);
    int tick = 0;
    for (auto _ : state)
    {
        // The engine's display fields as a playing pattern moves them: a new step every tick or two.
        const int step = (tick++ / 2) % 32;
        slice.playStep.store (step);
        paint.playStep.store (step);
        for (int i = 0; i < nib::kNumLanes; ++i)
            paint.laneStep[i].store (step);
        for (int t = 0; t < nib::kNumTracks; ++t)
            slice.liveValues[t][0].store ((float) (tick % 10) * 0.1f);
        slice.loopPos.store ((float) (tick % 64) * 0.25f);
        processor->outPeak[0].store (0.5f + 0.01f * (float) (tick % 40));
        processor->outPeak[1].store (0.4f + 0.01f * (float) (tick % 50));
        content.refresh();
        peer->performAnyPendingRepaintsNow();
        // The window system confirms each picture put on the screen before the window takes the
        // next one: let the message loop read that, as between two real ticks.
        state.PauseTiming();
        juce::Thread::sleep (1);
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        state.ResumeTiming();
    }
    editor->removeFromDesktop();
    state.SetLabel (state.range (0) == 0 ? "SLICE page" : "PAINT page");
}
BENCHMARK (EditorPlayingTickOnScreen)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

} // namespace
