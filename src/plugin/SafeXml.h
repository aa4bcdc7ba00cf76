#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace nib
{

// Saved states and preset files come from outside: a host project, a downloaded preset. JUCE 7's
// XML parser reads past the end of a truncated UTF-8 sequence, expands DOCTYPE entities and
// recurses once per nesting level, so every such text passes these checks before it is parsed.
constexpr int kMaxXmlDepth = 32;
// JUCE 7's parser appends each character or entity reference of a value to its string one at a time,
// copying the whole string every time: the cost grows with the square of the references in a value.
// Our documents carry a few hundred at most (the characters of a preset name and category that XML
// must escape).
constexpr int kMaxXmlReferences = 4096;
// Far beyond any value we write (a few hundred bytes): a longer one is a crafted text, refused before
// the parser copies it.
constexpr size_t kMaxXmlValueBytes = 65536;

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8 (const char* data, size_t numBytes) noexcept;

// True when the text declares no DOCTYPE or ENTITY, never nests elements deeper than maxDepth, holds at
// most kMaxXmlReferences "&" references and no attribute value longer than kMaxXmlValueBytes, and closes
// every tag it opens (a truncated text does not pass).
bool hasSafeXmlStructure (const char* data, size_t numBytes, int maxDepth = kMaxXmlDepth) noexcept;

// Parses UTF-8 bytes into a document element, or returns null when the bytes are not valid
// UTF-8, fail the structure checks or do not parse. Parsing stops at the first zero byte.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes);

// Reads a whole file of at most maxBytes and parses it as above.
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, juce::int64 maxBytes);

} // namespace nib
