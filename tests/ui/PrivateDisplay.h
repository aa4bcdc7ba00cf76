#pragma once

// An X server of a test's own, with a window manager of its own, for tests that show how a window
// manager treats a window. The editor tests share one display (xvfb-run around ctest), and only one
// window manager can run on a display: these never touch it.

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace uitest
{

// Two monitors side by side, their tops aligned, the left one the primary one: a 1366 x 768 laptop
// with a 1920 x 1080 monitor to its right, or the other way round.
enum class TwoMonitors { laptopLeft, laptopRight };

class PrivateDisplay
{
public:
    // `windowManager`: a program on the PATH (twm, openbox), or empty for none. Both processes end
    // with this object, and with the test process should it die first.
    explicit PrivateDisplay (const juce::String& windowManager, int width = 2560, int height = 1600);
    // An X server of two monitors: Xorg with its dummy driver (Xvfb has one screen), as root only.
    PrivateDisplay (const juce::String& windowManager, TwoMonitors);
    ~PrivateDisplay();

    juce::String name;      // ":N" once the server runs
    juce::String problem;   // why it does not (with what the server said), or why the window manager could not start

    // Runs this test program again on the display with only the named test selected, `marker` set in
    // its environment (to 1) and a temporary folder of its own (TMPDIR), removed afterwards; returns
    // its exit code and output; -1 when it had to be stopped after `timeoutSeconds`.
    struct Run
    {
        int exitCode = -1;
        juce::String output;
    };
    Run runTest (const juce::String& fullTestName, const char* marker, int timeoutSeconds = 120) const;

private:
    bool startServer (const juce::String& program, const juce::StringArray& args);
    bool tryServer (const juce::String& path, const juce::String& program, const juce::StringArray& args);

    static constexpr int kFirstDisplay = 1000, kDisplays = 50000, kServerAttempts = 8;
    void startManager (const juce::String& windowManager);

    pid_t server = -1, manager = -1;
    juce::File serverLog;

    JUCE_DECLARE_NON_COPYABLE (PrivateDisplay)
};

// A test that needs a display of its own runs itself again on one. In the test process this is
// false; in the copy that runOnPrivateDisplay starts it is true, and from the first call on a SIGTERM
// ends the copy after removing its temporary folder (and the scratch folders its tests made there).
bool onPrivateDisplay();

// Starts a window manager (a program on the PATH) on this process's display, for a test that has to
// put something on the screen before one runs; it ends with the test process. False if it could not
// be started.
bool startWindowManager (const juce::String& windowManager);

// Ends that window manager at once, as a crash would: what it said on the root window stays there.
void crashWindowManager();

// Runs xrandr on this process's display with `arguments`, as a user changing the monitors does; true
// when it did what it was asked.
bool runXrandr (const juce::StringArray& arguments);

// Runs the current test again on a private display of this size under `windowManager` (empty: none)
// and expects it to pass there.
void runOnPrivateDisplay (const juce::String& windowManager, int width = 2560, int height = 1600);

// The same on two monitors; skipped where Xorg can not run (not root).
void runOnTwoMonitors (TwoMonitors, const juce::String& windowManager);

} // namespace uitest
