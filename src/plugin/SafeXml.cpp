#include "plugin/SafeXml.h"

#include <cstring>

namespace nib
{

bool isValidUtf8 (const char* data, size_t numBytes) noexcept
{
    auto* p = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const unsigned c = p[i];

        if (c < 0x80) { ++i; continue; }

        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0)      { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;

        if (numBytes - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const unsigned cc = p[i + (size_t) k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }

        static constexpr uint32_t minimum[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

namespace
{
    bool startsWithNoCase (const char* p, const char* end, const char* word) noexcept
    {
        for (; *word != 0; ++p, ++word)
            if (p >= end || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) *p)
                                != (juce::juce_wchar) *word)
                return false;
        return true;
    }

    // Index just past the first occurrence of terminator at or after p, or end.
    const char* skipPast (const char* p, const char* end, const char* terminator) noexcept
    {
        const auto len = std::strlen (terminator);
        for (; p + len <= end; ++p)
            if (std::memcmp (p, terminator, len) == 0)
                return p + len;
        return end;
    }
}

bool hasSafeXmlStructure (const char* data, size_t numBytes, int maxDepth) noexcept
{
    const char* p = data;
    const char* end = data + numBytes;
    int depth = 0;
    int references = 0;

    while (p < end && *p != 0)
    {
        if (*p != '<')
        {
            if (*p == '&' && ++references > kMaxXmlReferences)
                return false;
            ++p;
            continue;
        }

        const char* q = p + 1;

        if (q < end && *q == '!')
        {
            if (startsWithNoCase (q, end, "!--"))          { p = skipPast (q + 3, end, "-->"); continue; }
            if (startsWithNoCase (q, end, "![CDATA["))     { p = skipPast (q + 8, end, "]]>"); continue; }
            // <!DOCTYPE, <!ENTITY and every other declaration can define entities: refused.
            return false;
        }

        if (q < end && *q == '?') { p = skipPast (q + 1, end, "?>"); continue; }

        if (q < end && *q == '/')
        {
            if (--depth < 0)
                return false;
            p = skipPast (q, end, ">");
            continue;
        }

        // An opening tag: find its end outside quoted attribute values.
        char quote = 0;
        const char* valueStart = nullptr;
        const char* r = q;
        for (; r < end && *r != 0; ++r)
        {
            if (*r == '&' && ++references > kMaxXmlReferences)
                return false;
            if (quote != 0)
            {
                if (*r == quote)
                    quote = 0;
                else if ((size_t) (r - valueStart) >= kMaxXmlValueBytes)
                    return false;
                continue;
            }
            if (*r == '"' || *r == '\'') { quote = *r; valueStart = r + 1; continue; }
            if (*r == '>') break;
        }

        // JUCE's parser quietly accepts a tag cut off by the end of the text: a truncated block.
        if (r >= end || *r != '>')
            return false;

        const bool selfClosing = r > q && *(r - 1) == '/';
        if (! selfClosing && ++depth > maxDepth)
            return false;

        p = r + 1;
    }

    return depth == 0;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    if (auto* zero = static_cast<const char*> (std::memchr (data, 0, numBytes)))
        numBytes = (size_t) (zero - data);

    if (numBytes == 0 || ! isValidUtf8 (data, numBytes) || ! hasSafeXmlStructure (data, numBytes))
        return {};

    // A document the parser had to repair (a truncated block, an unclosed tag) is refused as a whole.
    juce::XmlDocument document (juce::String::fromUTF8 (data, (int) numBytes));
    auto element = document.getDocumentElement();
    if (document.getLastParseError().isNotEmpty())
        return {};
    return element;
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, juce::int64 maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return {};

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxBytes)
        return {};

    return parseXmlSafely (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

} // namespace nib
