#include "kit/HostFree.h"

namespace juce
{
// The message loop's single step (juce_events); the modal-loop helpers that wrap it are compiled out.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace kit
{

HostFree::HostFree (std::function<void()> f, int holdMs)
    : freeObject (std::move (f)), holdMilliseconds (holdMs)
{
    host = std::thread ([this]
    {
        go.wait (-1);
        freeObject();
        freed = true;
        freedEvent.signal();
    });
}

HostFree::~HostFree()
{
    go.signal();
    // A free that never finished cannot be joined; the test has failed already.
    if (freed.load())
        host.join();
    else
        host.detach();
}

void HostFree::hold()
{
    if (held.exchange (true))
        return;
    go.signal();
    freedBeside = freedEvent.wait (holdMilliseconds);
}

bool HostFree::run (int timeoutMilliseconds)
{
    const auto start = juce::Time::getMillisecondCounter();
    const auto elapsed = [&] { return (int) (juce::Time::getMillisecondCounter() - start); };
    while (! freed.load())
    {
        // The callback should come within a few timer periods; without it the free goes ahead anyway.
        if (! held.load() && elapsed() > timeoutMilliseconds / 3)
            go.signal();
        if (elapsed() > timeoutMilliseconds)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

} // namespace kit
