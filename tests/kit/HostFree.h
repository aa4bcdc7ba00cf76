#pragma once

// A host freeing an object on a thread of its own while JUCE's message thread (the test's main
// thread) is inside one of the object's callbacks, as a busy message thread would be.

#include <atomic>
#include <functional>
#include <thread>

#include <juce_events/juce_events.h>

namespace kit
{

class HostFree
{
public:
    // `freeObject` runs on the host thread once the callback is held (or once `run` gives up
    // waiting for the callback).
    explicit HostFree (std::function<void()> freeObject, int holdMilliseconds = 250);
    ~HostFree();

    // Sets the free going now, without waiting for a callback.
    void start() { go.signal(); }

    // Called from inside the object's callback on the message thread. The first call sets the free
    // going and stays until it has finished or the hold time has passed; later calls return at once.
    void hold();

    // Runs the message loop until the free has finished. False when it did not finish within
    // `timeoutMilliseconds` (the free waits for something that never comes).
    bool run (int timeoutMilliseconds = 30000);

    bool callbackHeld() const { return held.load(); }

    // The free finished while the callback was held: the callback then went on inside freed memory.
    bool freedBesideCallback() const { return freedBeside.load(); }

private:
    std::function<void()> freeObject;
    const int holdMilliseconds;
    juce::WaitableEvent go, freedEvent;
    std::atomic<bool> held { false }, freed { false }, freedBeside { false };
    std::thread host;
};

} // namespace kit
