// Opening the editor as a host does, timed from the host's request to the picture on the screen:
// create the editor, put it on the desktop in a window of its own, show it, and run the message loop
// until the X server shows its first paint (read back from the screen on a connection of our own).
// The first open in a process pays for what is built once (the window system's set-up, the font
// list, typefaces, glyphs); it is timed in a fresh child process per iteration. Later opens are timed
// in this process. Argument 1 opens a plain JUCE editor instead (400 x 300, one line of text, as
// JUCE's plug-in template draws), to show what any JUCE plug-in pays on the same machine.
// Needs a display: xvfb-run build/release/bench/frayloom_bench --benchmark_filter=OpenOnScreen
// Budget: later opens under 50 ms.

#include "EditorBenchKit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/resource.h>

namespace juce
{
// JUCE's own message loop step (Linux), declared where JUCE defines it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

const char* const kChildVariable = "FRAYLOOM_BENCH_FIRST_OPEN_CHILD";

// Where the probe reads the screen, and what it waits for: the selected SLICE tab's outline in the
// SLICE colour, which the editor draws in its first paint.
const juce::Point<int> kProbe { 300, 58 };
constexpr juce::uint32 kProbeRgb = 0xff6f61;

// The plain editor: JUCE's plug-in template, filled in the colour the probe waits for.
struct PlainEditor : juce::AudioProcessorEditor
{
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (400, 300); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff000000 | kProbeRgb));
        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        g.drawFittedText ("Hello World!", getLocalBounds(), juce::Justification::centred, 1);
    }
};

struct PlainProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Plain"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new PlainEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// 0: this plug-in's processor (a host creates it before it asks for the editor); 1: the plain one.
std::unique_ptr<juce::AudioProcessor> makeProcessor (int which)
{
    if (which == 0)
        return std::make_unique<nib::Processor>();
    return std::make_unique<PlainProcessor>();
}

// Pixels as the X server shows them, read on a connection of our own (libX11 loaded as JUCE loads
// it, so the bench links no X library).
class Screen
{
public:
    Screen()
    {
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        {
            openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (x11, "XOpenDisplay"));
            getImage = reinterpret_cast<decltype (getImage)> (dlsym (x11, "XGetImage"));
            if (openDisplay != nullptr && getImage != nullptr && std::getenv ("DISPLAY") != nullptr)
                display = openDisplay (nullptr);
        }
    }

    bool ok() const { return display != nullptr; }

    bool shows (juce::Point<int> p, juce::uint32 rgb) const
    {
        auto* image = getImage (display, DefaultRootWindow (display), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        const auto pixel = (juce::uint32) XGetPixel (image, 0, 0);
        XDestroyImage (image);
        const auto near = [] (juce::uint32 a, juce::uint32 b, int shift) { return std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) < 8; };
        return near (pixel, rgb, 16) && near (pixel, rgb, 8) && near (pixel, rgb, 0);
    }

private:
    Display* (*openDisplay) (const char*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Display* display = nullptr;
};

// Milliseconds from the host's request to each stage of an open.
struct OpenTimes
{
    double created = 0;    // the editor object exists
    double shown = 0;      // on the desktop and visible
    double onScreen = 0;   // its first picture shows on the screen
    double cpu = 0;        // the message thread's own processor time over all of it
    double faults = 0;     // pages of fresh memory this process touched (minor page faults)

    void add (const OpenTimes& t)
    {
        created += t.created;
        shown += t.shown;
        onScreen += t.onScreen;
        cpu += t.cpu;
        faults += t.faults;
    }

    void report (benchmark::State& state) const
    {
        for (const auto& [name, value] : { std::pair { "created_ms", created }, std::pair { "shown_ms", shown }, std::pair { "cpu_ms", cpu },
                                           std::pair { "page_faults", faults } })
            state.counters[name] = benchmark::Counter (value, benchmark::Counter::kAvgIterations);
    }
};

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

double minorFaults()
{
    rusage r {};
    getrusage (RUSAGE_SELF, &r);
    return (double) r.ru_minflt;
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// Opens the editor as a host does and runs the message loop until the screen shows its first
// picture. False when it has not after 10 s.
bool openOnScreen (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor,
                   const Screen& screen, OpenTimes& times)
{
    const double t0 = now(), cpu0 = threadCpuMs(), faults0 = minorFaults();
    editor.reset (processor.createEditorIfNeeded());
    times.created = now() - t0;

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    times.shown = now() - t0;

    // The loop runs until it is idle, then reads the screen (a round trip to the X server, so not
    // after every message), and sleeps a little between reads as a host's loop would.
    const auto probe = editor->getScreenPosition() + kProbe;
    for (;;)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        if (screen.shows (probe, kProbeRgb))
            break;
        if (now() - t0 > 10000.0)
            return false;
        juce::Thread::sleep (1);
    }
    times.onScreen = now() - t0;
    times.cpu = threadCpuMs() - cpu0;
    times.faults = minorFaults() - faults0;
    return true;
}

void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    editor.reset();
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

const char* labelOf (int which)
{
    return which == 0 ? "Frayloom Pro" : "plain JUCE editor";
}

// Later opens: one open and close first, then each iteration opens the editor on the screen (timed)
// and closes it again (not timed).
void EditorOpenOnScreen (benchmark::State& state)
{
    benchkit::ensureGui();
    const Screen screen;
    if (! screen.ok())
    {
        state.SkipWithError ("no display");
        return;
    }
    auto processor = makeProcessor ((int) state.range (0));
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    OpenTimes times, sum;
    if (! openOnScreen (*processor, editor, screen, times))
    {
        state.SkipWithError ("the editor never showed");
        return;
    }
    closeEditor (editor);

    for (auto _ : state)
    {
        if (! openOnScreen (*processor, editor, screen, times))
        {
            state.SkipWithError ("the editor never showed");
            break;
        }
        state.SetIterationTime (times.onScreen / 1000.0);
        sum.add (times);
        state.PauseTiming();
        closeEditor (editor);
        state.ResumeTiming();
    }
    sum.report (state);
    state.SetLabel (labelOf ((int) state.range (0)));
}
BENCHMARK (EditorOpenOnScreen)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (40);

// The first open in a process: each iteration runs this program again as a child that creates the
// processor, opens its editor once and prints the times.
void EditorFirstOpenOnScreen (benchmark::State& state)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    OpenTimes sum;
    for (auto _ : state)
    {
        setenv (kChildVariable, juce::String (state.range (0)).toRawUTF8(), 1);
        juce::ChildProcess child;
        const bool started = child.start (juce::StringArray { self, "--benchmark_filter=^EditorFirstOpenChild" });
        unsetenv (kChildVariable);
        const auto output = started ? child.readAllProcessOutput() : juce::String();
        const auto fields = juce::StringArray::fromTokens (output.fromFirstOccurrenceOf ("first-open ", false, false)
                                                                 .upToFirstOccurrenceOf ("\n", false, false),
                                                           " ", "");
        if (fields.size() != 5)
        {
            state.SkipWithError (("the child printed no times: " + output.substring (0, 300)).toRawUTF8());
            break;
        }
        OpenTimes times { fields[0].getDoubleValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(),
                          fields[3].getDoubleValue(), fields[4].getDoubleValue() };
        state.SetIterationTime (times.onScreen / 1000.0);
        sum.add (times);
    }
    sum.report (state);
    state.SetLabel (labelOf ((int) state.range (0)));
}
BENCHMARK (EditorFirstOpenOnScreen)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);

// The child's side, registered only in the child so that a normal run never lists it.
void EditorFirstOpenChild (benchmark::State& state, int which)
{
    benchkit::ensureGui();
    const Screen screen;
    auto processor = makeProcessor (which);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    OpenTimes times;
    for (auto _ : state)
        if (screen.ok() && openOnScreen (*processor, editor, screen, times))
            std::printf ("first-open %.3f %.3f %.3f %.3f %.0f\n", times.created, times.shown, times.onScreen, times.cpu, times.faults);
    closeEditor (editor);
}

[[maybe_unused]] const bool childRegistered = []
{
    if (const char* which = std::getenv (kChildVariable))
        benchmark::RegisterBenchmark ("EditorFirstOpenChild", EditorFirstOpenChild, std::atoi (which))->Iterations (1);
    return true;
}();

} // namespace
