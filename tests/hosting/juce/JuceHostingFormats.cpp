// JUCE's VST3 and LV2 hosting, compiled for the host tests alone: frayloom_core, and so every plug-in
// binary, is built without it. The rest of juce_audio_processors comes from frayloom_core.
// The set-up before the includes is what juce_audio_processors.cpp provides them on Linux.

#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress

#include <juce_audio_processors/utilities/juce_FlagCache.h>

namespace juce
{
template <typename Callback>
void callOnMessageThread (Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }

    WaitableEvent completionEvent;
    MessageManager::callAsync ([&callback, &completionEvent]
                               {
                                   callback();
                                   completionEvent.signal();
                               });
    completionEvent.wait();
}
} // namespace juce

#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
