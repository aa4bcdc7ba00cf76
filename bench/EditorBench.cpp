// The editor's cost on the message thread, which it shares with the host: opening it, and one 33 ms
// tick (refresh) followed by a repaint of the whole window with every polled field changing.
// Budgets: open under 100 ms; tick plus full repaint under 4 ms (an eighth of the tick).
// Run under xvfb-run: build/release/bench/frayloom_bench --benchmark_filter=Editor

#include "EditorBenchKit.h"

namespace
{

void EditorOpenAndClose (benchmark::State& state)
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
BENCHMARK (EditorOpenAndClose)->Unit (benchmark::kMillisecond);

void EditorRefreshAndRepaint (benchmark::State& state)
{
    benchkit::ensureGui();
    auto processor = std::make_unique<nib::Processor>();
    std::unique_ptr<nib::Editor> editor (dynamic_cast<nib::Editor*> (processor->createEditorIfNeeded()));
    auto& content = editor->content;
    content.setPage ((int) state.range (0));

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

} // namespace
