#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <dlfcn.h>
#include <cstdlib>

namespace
{
// JUCE's windows set properties named by atoms it only looks up (WM_PROTOCOLS and friends), which a
// bare X server without a window manager has never created: the first window would end in a
// BadAtom error. Create them before JUCE connects, through libX11 as JUCE itself loads it.
void createWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

    // The connection stays open for the whole run: a bare X server resets, and forgets its atoms,
    // when its last client leaves.
    static void* display = nullptr;
    if (openDisplay != nullptr && internAtom != nullptr)
        if ((display = openDisplay (nullptr)) != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE" })
                internAtom (display, name, 0);
}
}

int main (int argc, char** argv)
{
    createWindowManagerAtoms();
    // JUCE's timers and the undo manager's change messages need an initialised message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    // The processor flushes denormals on the audio thread; tests that call DSP directly do the same.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
