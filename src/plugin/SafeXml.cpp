#include "plugin/SafeXml.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace nib
{

bool isValidUtf8 (const char* data, size_t numBytes) noexcept
{
    auto* p = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        // Plain ASCII, eight bytes at a time.
        if (numBytes - i >= 8)
        {
            uint64_t word;
            std::memcpy (&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0)
            {
                i += 8;
                continue;
            }
        }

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

    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Anything that can stand in a name, as far as counting names goes.
    bool isNameChar (char c) noexcept
    {
        return ! isSpace (c) && c != '=' && c != '/' && c != '>' && c != '<' && c != '"' && c != '\'';
    }

    // Just past the first occurrence of terminator at or after p, or end.
    const char* skipPast (const char* p, const char* end, std::string_view terminator) noexcept
    {
        const auto at = std::string_view (p, (size_t) (end - p)).find (terminator);
        return at == std::string_view::npos ? end : p + at + terminator.size();
    }

    const char* find (const char* p, const char* end, char c) noexcept
    {
        const auto* at = static_cast<const char*> (std::memchr (p, c, (size_t) (end - p)));
        return at != nullptr ? at : end;
    }

    // What a text costs JUCE's parser, counted against the limits as the scan goes.
    class Budget
    {
    public:
        bool references (const char* from, const char* to)
        {
            referenceCount += std::count (from, to, '&');
            return referenceCount <= kMaxXmlReferences;
        }

        bool markup (size_t n) { markupBytes += n; return markupBytes <= kMaxXmlMarkupBytes; }

        bool value (size_t n)
        {
            valueBytes += n;
            return n <= kMaxXmlValueBytes && valueBytes <= kMaxXmlValuesBytes;
        }
        bool element() { return ++elements <= kMaxXmlElements; }
        bool attribute() { return ++attributes <= kMaxXmlAttributes; }

        // Text becomes an element of its own.
        bool text (size_t n) { textBytes += n; return textBytes <= kMaxXmlTextBytes && element(); }

        bool name (const char* from, const char* to)
        {
            if (from == to)
                return true;
            if ((size_t) (to - from) > kMaxXmlNameBytes)
                return false;
            names.emplace (from, (size_t) (to - from));
            return names.size() <= (size_t) kMaxXmlNames;
        }

    private:
        std::ptrdiff_t referenceCount = 0;
        size_t markupBytes = 0, valueBytes = 0, textBytes = 0;
        int elements = 0, attributes = 0;
        std::unordered_set<std::string_view> names;
    };
}

bool hasSafeXmlStructure (const char* data, size_t numBytes, int maxDepth)
{
    const char* p = data;
    const char* end = find (data, data + numBytes, 0);
    int depth = 0;
    Budget budget;

    // A run of text between tags, comments included: JUCE copies all of it one character at a time
    // when any character in it is not white space, and skips it otherwise.
    const char* runStart = nullptr;
    bool runHasText = false;
    const auto endRun = [&] (const char* at)
    {
        const auto n = runStart != nullptr ? (size_t) (at - runStart) : 0;
        const bool ok = runHasText ? budget.text (n) : budget.markup (n);
        runStart = nullptr;
        runHasText = false;
        return ok;
    };

    while (p < end)
    {
        if (*p != '<')
        {
            const char* next = find (p, end, '<');
            if (runStart == nullptr)
                runStart = p;
            // A run counts as text or as markup, and no more of either may pass.
            if ((size_t) (next - runStart) > std::max (kMaxXmlTextBytes, kMaxXmlMarkupBytes)
                || ! budget.references (p, next))
                return false;
            runHasText = runHasText || std::any_of (p, next, [] (char c) { return ! isSpace (c); });
            p = next;
            continue;
        }

        const char* q = p + 1;

        if (startsWithNoCase (q, end, "!--"))
        {
            if (runStart == nullptr)
                runStart = p;
            p = skipPast (q + 3, end, "-->");
            continue;
        }

        if (! endRun (p))
            return false;

        if (startsWithNoCase (q, end, "![CDATA["))
        {
            const char* after = skipPast (q + 8, end, "]]>");
            if (! budget.text ((size_t) (after - p)))
                return false;
            p = after;
            continue;
        }

        // <!DOCTYPE, <!ENTITY and every other declaration can define entities: refused.
        if (q < end && *q == '!')
            return false;

        if (q < end && *q == '?')
        {
            // Inside an element, text after one sends JUCE's parser round in circles for good.
            const char* after = skipPast (q + 1, end, "?>");
            if (depth > 0 || ! budget.markup ((size_t) (after - p)))
                return false;
            p = after;
            continue;
        }

        if (q < end && *q == '/')
        {
            const char* after = skipPast (q, end, ">");
            if (--depth < 0 || ! budget.markup ((size_t) (after - p)))
                return false;
            p = after;
            continue;
        }

        // An opening tag: its name, then the attribute name before each "=" outside quoted values, up
        // to its end. A name here may run past where JUCE's ends, which only ever counts more names.
        if (! budget.element())
            return false;

        const char* r = q;
        while (r < end && isNameChar (*r))
            ++r;
        if (! budget.name (q, r))
            return false;

        const char* tokenStart = r;
        const char* tokenEnd = r;
        size_t markupBytes = (size_t) (r - p);

        for (; r < end && *r != '>'; ++r)
        {
            if (*r == '"' || *r == '\'')
            {
                const char* close = find (r + 1, end, *r);
                if (! budget.value ((size_t) (close - r - 1)) || ! budget.references (r + 1, close))
                    return false;
                r = close;
                tokenStart = tokenEnd = r;
                continue;
            }

            ++markupBytes;

            if (*r == '=')
            {
                if (! budget.attribute() || ! budget.name (tokenStart, tokenEnd))
                    return false;
                tokenStart = tokenEnd = r + 1;
            }
            else if (isSpace (*r))
            {
                // JUCE lets white space stand between a name and its "=".
            }
            else if (! isNameChar (*r))
            {
                tokenStart = tokenEnd = r + 1;
            }
            else
            {
                if (tokenEnd != r)
                    tokenStart = r;
                tokenEnd = r + 1;
            }
        }

        // JUCE's parser quietly accepts a tag cut off by the end of the text: a truncated block.
        if (r >= end || ! budget.markup (markupBytes + 1))
            return false;

        const bool selfClosing = r > q && *(r - 1) == '/';
        if (! selfClosing && ++depth > maxDepth)
            return false;

        p = r + 1;
    }

    return endRun (p) && depth == 0;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    if (auto* zero = static_cast<const char*> (std::memchr (data, 0, numBytes)))
        numBytes = (size_t) (zero - data);

    // The structure first: it refuses a crafted text early, where the UTF-8 check reads every byte.
    if (numBytes == 0 || ! hasSafeXmlStructure (data, numBytes) || ! isValidUtf8 (data, numBytes))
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
