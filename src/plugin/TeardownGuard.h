#pragma once

#include <juce_events/juce_events.h>

namespace nib
{

// Hosts free a plug-in, and may free its editor, on threads of their own while JUCE's message thread
// runs the object's timers and posted messages (an LV2 host always: JUCE's LV2 client runs a message
// thread inside the plug-in). Stopping a timer does not wait for a callback already running, and an
// async message already being delivered is not held back by its sender's destruction.
//
// Held as an object's first base, so that it is destroyed last: the owner's destructor calls
// holdMessageThread() first, and from then until the last base is gone the message thread waits
// between two messages, as JUCE's VST3 client holds it for its own release. Timers stopped and
// async updaters destroyed in that time never run again.
class TeardownGuard
{
protected:
    TeardownGuard() = default;
    ~TeardownGuard() = default;   // the lock's own destructor lets the message thread go

    // Does nothing on the message thread, on a thread that already holds it, or without a message
    // manager: nothing of the owner can run concurrently there.
    void holdMessageThread() noexcept;

private:
    juce::MessageManager::Lock messageThread;

    JUCE_DECLARE_NON_COPYABLE (TeardownGuard)
};

} // namespace nib
