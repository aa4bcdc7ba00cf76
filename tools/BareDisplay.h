#pragma once

// JUCE's windows set properties named by atoms it only looks up (WM_PROTOCOLS and friends), which a
// bare X server without a window manager (xvfb-run) has never created: the first window would end in
// a BadAtom error. Call this before JUCE connects: it creates them through libX11 as JUCE itself
// loads it.

#include <dlfcn.h>
#include <cstdlib>
#include <initializer_list>

namespace nib::tools
{
inline void createWindowManagerAtoms()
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
    if (openDisplay != nullptr && internAtom != nullptr && display == nullptr)
        if ((display = openDisplay (nullptr)) != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE" })
                internAtom (display, name, 0);
}

// JUCE leaves X errors to the host when it runs as a plug-in, and Xlib's own handler ends the process.
// Where several processes share one X server, JUCE's walk over the window tree can name a window that
// another process has just closed (BadWindow): harmless, and ignored as a host ignores it. Call this
// in a process that hosts JUCE windows itself.
inline void ignoreXErrorsAsAHostDoes()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using Handler = int (*) (void*, void*);
    using SetErrorHandler = Handler (*) (Handler);
    if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}
} // namespace nib::tools
