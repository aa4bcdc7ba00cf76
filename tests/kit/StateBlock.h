#pragma once

#include <juce_core/juce_core.h>

// States as a host hands them over: the framework's binary form of an XML text (magic, length, text,
// zero), built from raw bytes so tests can feed what no writer would produce.
namespace kit
{
inline juce::MemoryBlock rawStateBlock (const char* text, size_t numBytes)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) numBytes);
    out.write (text, numBytes);
    out.writeByte (0);
    return b;
}

inline juce::MemoryBlock stateBlock (const juce::String& xmlText)
{
    return rawStateBlock (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
}
} // namespace kit
