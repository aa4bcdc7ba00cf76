#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace nib
{

// Saved states and preset files come from outside: a host project, a downloaded preset. JUCE 7's
// XML parser reads past the end of a truncated UTF-8 sequence, expands DOCTYPE entities, recurses once
// per nesting level, never returns from text that follows a processing instruction inside an element,
// stops quietly at an unquoted value or a bare "&", and its cost grows faster than the text in several
// ways, so every such text passes these checks before it is parsed. The counts sit 30 % or more above
// the fullest state we write (every cell, user step, lane and modulator of a bank set, the longest preset
// name and category): 3,941 elements, 27,307 attributes and 43 names. Together they hold a restore of
// the worst text they let through to about one and a half times the fullest state's.
constexpr int kMaxXmlDepth = 32;
// JUCE 7's parser appends each character or entity reference of a value to its string one at a time,
// copying the whole string every time: the cost grows with the square of the references in a value.
// Our documents carry 510 at most (every character of the longest preset name and category escaped).
constexpr int kMaxXmlReferences = 2048;
// Seven times the longest value we write (2.3 kB, the longest preset name escaped): a longer one is a
// crafted text, refused before the parser copies it.
constexpr size_t kMaxXmlValueBytes = 16384;
// All values together: the fullest state, every number at its longest, holds 0.94 MB. The parser
// copies the text and then every value into memory of its own, and on a busy machine fresh memory
// costs more than the parsing: 8 MB of values took a restore 90 ms.
constexpr size_t kMaxXmlValuesBytes = 1572864;
// Every element and attribute costs the parser and the readers an allocation and a visit: 200,000
// elements took a restore about a second, 65,536 attributes up to 146 ms.
constexpr int kMaxXmlElements = 5120;
constexpr int kMaxXmlAttributes = 36864;
// JUCE pools every element and attribute name in one sorted array that the process shares, so each new
// name moves the ones after it: 200,000 names took 1.5 s.
constexpr int kMaxXmlNames = 256;
// Our names are at most 14 bytes long.
constexpr size_t kMaxXmlNameBytes = 64;
// We write no text between tags; JUCE copies such text one character at a time.
constexpr size_t kMaxXmlTextBytes = 65536;
// Tags, white space and comments: everything but attribute values and text; the fullest state holds
// 142 kB, the fullest preset file, written on many indented lines, 219 kB. JUCE's parser steps through
// white space one character at a time, and compares each name in full with those in its pool, several
// times as many bytes.
constexpr size_t kMaxXmlMarkupBytes = 393216;

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8 (const char* data, size_t numBytes) noexcept;

// True when the text is one well-formed XML document within the counts above: an optional declaration
// (version 1.x, UTF-8), one root element with comments, processing instructions and white space around
// it; names matched by their end tags, every attribute quoted and once per element, every reference
// complete and known (the five predefined entities, or a character U+0001 .. U+10FFFF that is no
// surrogate), no "<" in a value, no character a document may not hold. Refused besides: DOCTYPE and
// every other declaration, CDATA outside the root, processing instructions inside it (JUCE's parser
// never returns from text after one), nesting deeper than maxDepth (kMaxXmlDepth at most), names other
// than ASCII. Text between tags counts as an element, as JUCE makes one of it. The UTF-8 form is
// checked apart.
bool hasSafeXmlStructure (const char* data, size_t numBytes, int maxDepth = kMaxXmlDepth);

// Parses UTF-8 bytes into a document element, or returns null when the bytes are not valid
// UTF-8, fail the checks above or do not parse. Parsing stops at the first zero byte; a byte order
// mark at the start is skipped.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes);

// Reads a whole file of at most maxBytes and parses it as above.
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, juce::int64 maxBytes);

} // namespace nib
