// The open editor as a host runs it: in a real window on the display, the message loop waiting for
// its timers and the window system as a host's would, and an audio thread calling the processor
// in real time (48 kHz, blocks of 512, silent input) with the host's transport stopped or playing
// "Init". Measures the message thread's own processor time over 30 s of wall time (the bench
// thread is the message thread) as a share of one core: `msgThread%`. Budget: stopped and silent,
// under 0.5 %.
// Run under xvfb-run: build/release/bench/frayloom_bench --benchmark_filter=EditorInAHost
// (NIB_BENCH_SECONDS sets another length.)

#include "EditorBenchKit.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace juce
{
// JUCE's own message loop step (Linux), declared where JUCE defines it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// The host's transport: 120 BPM in 4/4 from the first block, playing or stopped.
class HostTransport : public juce::AudioPlayHead
{
public:
    explicit HostTransport (bool isPlaying) : playing (isPlaying) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto samples = position.load();
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / 48000.0);
        info.setPpqPosition ((double) samples / 48000.0 * 2.0);
        info.setIsPlaying (playing);
        return info;
    }

    const bool playing;
    std::atomic<juce::int64> position { 0 };
};

void EditorInAHost (benchmark::State& state)
{
    benchkit::ensureGui();
    const int page = (int) state.range (0);
    const bool playing = state.range (1) != 0;
    const double seconds = juce::SystemStats::getEnvironmentVariable ("NIB_BENCH_SECONDS", "30").getDoubleValue();

    auto processor = std::make_unique<nib::Processor>();
    HostTransport transport (playing);
    processor->setPlayHead (&transport);
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    std::unique_ptr<nib::Editor> editor (dynamic_cast<nib::Editor*> (processor->createEditorIfNeeded()));
    editor->content.setPage (page);
    editor->setVisible (true);
    editor->addToDesktop (0);
    if (editor->getPeer() == nullptr)
    {
        state.SkipWithError ("no display");
        return;
    }

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();
        while (running.load())
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            transport.position += 512;
            next += std::chrono::microseconds (512 * 1000000 / 48000);
            std::this_thread::sleep_until (next);
        }
    });

    // Let the window show and settle before measuring.
    const auto runFor = [] (double s)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * s;
        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    };
    runFor (2.0);

    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double c0 = threadSeconds();
        const double w0 = juce::Time::getMillisecondCounterHiRes();
        runFor (seconds);
        cpu += threadSeconds() - c0;
        wall += (juce::Time::getMillisecondCounterHiRes() - w0) / 1000.0;
    }

    running = false;
    audio.join();
    const bool played = processor->engine->slice.playStep.load() >= 0;
    editor->removeFromDesktop();
    editor.reset();
    processor->releaseResources();

    state.counters["msgThread%"] = 100.0 * cpu / std::max (wall, 1.0e-9);
    if (playing != played)
        state.SkipWithError ("the transport did not reach the engine");
    state.SetLabel (std::string (page == 0 ? "SLICE page" : "PAINT page") + (playing ? ", playing" : ", stopped"));
}
BENCHMARK (EditorInAHost)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Args ({ 1, 1 })->Iterations (1)->Unit (benchmark::kSecond);

} // namespace
