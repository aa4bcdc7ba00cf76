#include "plugin/SafeXml.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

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
    const char* find (const char* p, const char* end, char c) noexcept
    {
        const auto* at = static_cast<const char*> (std::memchr (p, c, (size_t) (end - p)));
        return at != nullptr ? at : end;
    }

    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Names are ASCII: JUCE's parser reads no other letters in them, and we write none.
    bool isNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    bool isNameChar (char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    const char* skipSpace (const char* p, const char* end) noexcept
    {
        while (p < end && isSpace (*p))
            ++p;
        return p;
    }

    const char* skipName (const char* p, const char* end) noexcept
    {
        if (p >= end || ! isNameStart (*p))
            return p;
        while (p < end && isNameChar (*p))
            ++p;
        return p;
    }

    bool startsWith (const char* p, const char* end, std::string_view word) noexcept
    {
        return (size_t) (end - p) >= word.size() && std::memcmp (p, word.data(), word.size()) == 0;
    }

    // The bytes each kind of run stops at, besides those that may not stand in a document as they are
    // (control characters other than tab, line feed and return) and 0xEF, which starts U+FFFE and U+FFFF.
    enum Stop : uint8_t
    {
        inDoubleQuoted = 1, inSingleQuoted = 2, inText = 4, inComment = 8, inInstruction = 16, inCData = 32,
        alwaysStop = 64
    };

    struct StopTable
    {
        uint8_t stop[256] {};

        constexpr StopTable()
        {
            for (int c = 0; c < 0x20; ++c)
                if (c != '\t' && c != '\n' && c != '\r')
                    stop[c] = alwaysStop;
            stop[0xEF] = alwaysStop;
            stop[(int) '"'] |= inDoubleQuoted;
            stop[(int) '\''] |= inSingleQuoted;
            stop[(int) '<'] |= inDoubleQuoted | inSingleQuoted | inText;
            stop[(int) '&'] |= inDoubleQuoted | inSingleQuoted | inText;
            stop[(int) ']'] |= inText | inCData;
            stop[(int) '-'] |= inComment;
            stop[(int) '?'] |= inInstruction;
        }
    };

    constexpr StopTable kStops;

    // The first byte at or after p that a run of the given kind must look at, or end.
    const char* nextStop (const char* p, const char* end, uint8_t kind) noexcept
    {
        const uint8_t mask = kind | alwaysStop;
        while (p < end && (kStops.stop[(unsigned char) *p] & mask) == 0)
            ++p;
        return p;
    }

    // At a byte that always stops a run: just past it when it is a character a document may hold,
    // else null. The UTF-8 form itself is checked on its own.
    const char* pastOrdinary (const char* p, const char* end) noexcept
    {
        if ((unsigned char) *p == 0xEF)
        {
            const bool nonCharacter = end - p >= 3 && (unsigned char) p[1] == 0xBF && ((unsigned char) p[2] & 0xFE) == 0xBE;
            return nonCharacter ? nullptr : p + 1;
        }
        return nullptr;
    }

    // At "&": just past a complete reference to one of the five predefined entities, or to a character
    // of U+0001 .. U+10FFFF other than a surrogate, else null. JUCE writes every character it does not
    // keep as it is, control characters included, as such a reference, so those are taken too.
    const char* pastReference (const char* p, const char* end) noexcept
    {
        const char* q = p + 1;

        if (q < end && *q == '#')
        {
            ++q;
            const bool hex = q < end && *q == 'x';
            if (hex)
                ++q;

            uint32_t code = 0;
            const char* digits = q;
            for (; q < end; ++q)
            {
                const char c = *q;
                int digit;
                if (c >= '0' && c <= '9')                     digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')         digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')         digit = c - 'A' + 10;
                else break;
                code = std::min<uint32_t> (code * (hex ? 16u : 10u) + (uint32_t) digit, 0x110000u);
            }

            if (q == digits || q >= end || *q != ';' || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return nullptr;
            return q + 1;
        }

        for (std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (q, end, entity))
                return q + entity.size();

        return nullptr;
    }

    // What a text costs JUCE's parser, counted against the limits as the scan goes.
    class Budget
    {
    public:
        bool reference() { return ++referenceCount <= kMaxXmlReferences; }

        bool markup (size_t n) { markupBytes += n; return markupBytes <= kMaxXmlMarkupBytes; }

        bool value (size_t n)
        {
            valueBytes += n;
            return n <= kMaxXmlValueBytes && valueBytes <= kMaxXmlValuesBytes;
        }

        bool element() { return ++elements <= kMaxXmlElements; }

        // An attribute of the element last counted; false when that element already has one of the name.
        bool attribute (const char* from, const char* to)
        {
            if (++attributes > kMaxXmlAttributes)
                return false;
            auto* slot = name (from, to);
            if (slot == nullptr || slot->element == elements)
                return false;
            slot->element = elements;
            return true;
        }

        // Text becomes an element of its own.
        bool text (size_t n) { textBytes += n; return textBytes <= kMaxXmlTextBytes && element(); }

        bool elementName (const char* from, const char* to) { return name (from, to) != nullptr; }

    private:
        struct NameSlot
        {
            const char* text = nullptr;
            size_t length = 0;
            int element = 0;  // the last element that holds an attribute of this name
        };

        // Twice the names that may pass, so a probe always ends at an empty slot.
        static constexpr size_t kNameSlots = 2 * (size_t) kMaxXmlNames;

        // The slot of a name, added when new; null when the name is too long or one name too many.
        NameSlot* name (const char* from, const char* to)
        {
            const auto length = (size_t) (to - from);
            if (length > kMaxXmlNameBytes)
                return nullptr;

            uint32_t hash = 2166136261u;
            for (const char* c = from; c < to; ++c)
                hash = (hash ^ (unsigned char) *c) * 16777619u;

            for (size_t i = hash % kNameSlots;; i = (i + 1) % kNameSlots)
            {
                auto& slot = slots[i];
                if (slot.text == nullptr)
                {
                    if (++names > kMaxXmlNames)
                        return nullptr;
                    slot.text = from;
                    slot.length = length;
                    return &slot;
                }
                if (slot.length == length && std::memcmp (slot.text, from, length) == 0)
                    return &slot;
            }
        }

        int referenceCount = 0;
        size_t markupBytes = 0, valueBytes = 0, textBytes = 0;
        int elements = 0, attributes = 0, names = 0;
        std::array<NameSlot, kNameSlots> slots {};
    };

    // One pass over a document: its form and its cost together.
    class Checker
    {
    public:
        Checker (const char* data, size_t numBytes, int maxDepth)
            : p (data), end (data + numBytes), depthLimit (std::min (maxDepth, kMaxXmlDepth)) {}

        bool run()
        {
            if (startsWith (p, end, "<?xml") && end - p > 5 && (isSpace (p[5]) || p[5] == '?'))
                if (! declaration())
                    return false;

            while (p < end)
            {
                if (*p != '<')
                {
                    if (! characters())
                        return false;
                    continue;
                }

                const char* q = p + 1;

                if (startsWith (q, end, "!--"))
                {
                    if (! comment())
                        return false;
                    continue;
                }

                if (! endRun())
                    return false;

                if (startsWith (q, end, "![CDATA["))
                {
                    if (! cdata())
                        return false;
                }
                // DOCTYPE and every other declaration can define entities: refused.
                else if (q < end && *q == '!')
                    return false;
                else if (q < end && *q == '?')
                {
                    if (! instruction())
                        return false;
                }
                else if (q < end && *q == '/')
                {
                    if (! endTag())
                        return false;
                }
                else if (! startTag())
                    return false;
            }

            return endRun() && rootSeen && depth == 0;
        }

    private:
        const char* p;
        const char* const end;
        const int depthLimit;
        int depth = 0;
        bool rootSeen = false;
        std::string_view open[kMaxXmlDepth];
        Budget budget;

        // A run of characters between tags, comments inside it included: JUCE copies all of it one
        // character at a time when any character in it is not white space, and skips it otherwise.
        const char* runStart = nullptr;
        bool runHasText = false;

        bool endRun()
        {
            const auto n = runStart != nullptr ? (size_t) (p - runStart) : 0;
            const bool ok = runHasText ? budget.text (n) : budget.markup (n);
            runStart = nullptr;
            runHasText = false;
            return ok;
        }

        // A run counts as text or as markup, and no more of either may pass.
        static constexpr size_t kMaxRunBytes = std::max (kMaxXmlTextBytes, kMaxXmlMarkupBytes);

        bool runTooLong() const { return (size_t) (p - runStart) > kMaxRunBytes; }

        // Where a scan from `from` may stop: n bytes on, or the end. A crafted text is refused once a
        // piece of it runs past its limit, not after it was read to its end.
        const char* within (const char* from, size_t n) const noexcept
        {
            return (size_t) (end - from) > n ? from + n : end;
        }

        // Character data up to the next "<". Outside the root only white space may stand.
        bool characters()
        {
            if (runStart == nullptr)
                runStart = p;

            while (p < end && *p != '<')
            {
                const char* from = p;
                p = nextStop (p, within (runStart, kMaxRunBytes + 1), inText);
                if (runTooLong())
                    return false;
                if (! runHasText)
                    runHasText = std::any_of (from, p, [] (char c) { return ! isSpace (c); });

                if (p < end && *p != '<')
                {
                    runHasText = true;
                    if (*p == '&')
                        p = budget.reference() ? pastReference (p, within (runStart, kMaxRunBytes + 1)) : nullptr;
                    else if (*p == ']')
                        p = startsWith (p, end, "]]>") ? nullptr : p + 1;
                    else
                        p = pastOrdinary (p, end);
                    if (p == nullptr)
                        return false;
                }

                if (runTooLong())
                    return false;
            }

            return depth > 0 || ! runHasText;
        }

        // "<!--" up to "-->", without "--" inside.
        bool comment()
        {
            if (runStart == nullptr)
                runStart = p;

            p += 4;
            const char* stop = within (runStart, kMaxRunBytes + 1);
            for (;;)
            {
                p = nextStop (p, stop, inComment);
                if (p >= stop)
                    return false;
                if (*p == '-')
                {
                    if (startsWith (p, end, "-->"))
                    {
                        p += 3;
                        return ! runTooLong();
                    }
                    if (startsWith (p, end, "--"))
                        return false;
                    ++p;
                }
                else if ((p = pastOrdinary (p, end)) == nullptr)
                    return false;
            }
        }

        bool cdata()
        {
            if (depth == 0)
                return false;

            const char* start = p;
            p += 9;
            return pastTerminator ("]]>", inCData, within (start, kMaxXmlTextBytes + 1))
                   && budget.text ((size_t) (p - start));
        }

        // "<?" target, then anything up to "?>". Inside an element, text after one sends JUCE's parser
        // round in circles for good; "xml" as a target is kept for the declaration at the very start.
        bool instruction()
        {
            if (depth > 0)
                return false;

            const char* start = p;
            const char* target = p + 2;
            p = skipName (target, end);
            const bool reserved = p - target == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm'
                                  && (target[2] | 0x20) == 'l';
            if (p == target || reserved)
                return false;
            if (p < end && ! isSpace (*p) && ! startsWith (p, end, "?>"))
                return false;

            return pastTerminator ("?>", inInstruction, within (start, kMaxXmlMarkupBytes + 1))
                   && budget.markup ((size_t) (p - start));
        }

        // Just past the first terminator before stop, every character on the way one a document may
        // hold; false when there is none.
        bool pastTerminator (std::string_view terminator, uint8_t kind, const char* stop)
        {
            for (;;)
            {
                p = nextStop (p, stop, kind);
                if (p >= stop)
                    return false;
                if (*p == terminator[0])
                {
                    if (startsWith (p, end, terminator))
                    {
                        p += terminator.size();
                        return true;
                    }
                    ++p;
                }
                else if ((p = pastOrdinary (p, end)) == nullptr)
                    return false;
            }
        }

        // <?xml version="1.x" encoding="UTF-8" standalone="yes"?>, encoding and standalone optional.
        bool declaration()
        {
            const char* start = p;
            p += 5;

            const std::string_view names[] = { "version", "encoding", "standalone" };
            size_t next = 0;
            for (;;)
            {
                const char* before = p;
                p = skipSpace (p, end);
                if (startsWith (p, end, "?>"))
                    break;

                const char* name = p;
                p = skipName (p, end);
                const std::string_view n (name, (size_t) (p - name));
                while (next < std::size (names) && names[next] != n)
                    ++next;
                if (name == before || p == name || next == std::size (names) || (next > 0 && ! hasVersion))
                    return false;

                if (! toValue())
                    return false;
                const char* close = static_cast<const char*> (std::memchr (p + 1, *p, (size_t) (end - p - 1)));
                if (close == nullptr)
                    return false;
                const juce::String value (p + 1, (size_t) (close - p - 1));
                p = close + 1;

                if (next == 0)
                {
                    hasVersion = value.startsWith ("1.") && value.length() > 2
                                 && value.substring (2).containsOnly ("0123456789");
                    if (! hasVersion)
                        return false;
                }
                else if (next == 1 ? ! value.equalsIgnoreCase ("UTF-8") : (value != "yes" && value != "no"))
                    return false;
                ++next;
            }

            if (! hasVersion)
                return false;
            p += 2;
            return budget.markup ((size_t) (p - start));
        }

        bool hasVersion = false;

        // After an attribute's name: over "=" and the white space around it to the value's opening quote.
        bool toValue()
        {
            p = skipSpace (p, end);
            if (p >= end || *p != '=')
                return false;
            p = skipSpace (p + 1, end);
            return p < end && (*p == '"' || *p == '\'');
        }

        bool endTag()
        {
            const char* start = p;
            const char* name = p + 2;
            p = skipName (name, end);
            if (depth == 0 || std::string_view (name, (size_t) (p - name)) != open[depth - 1])
                return false;
            p = skipSpace (p, end);
            if (p >= end || *p != '>')
                return false;
            ++p;
            --depth;
            return budget.markup ((size_t) (p - start));
        }

        bool startTag()
        {
            if (depth == 0 && rootSeen)
                return false;
            rootSeen = true;

            const char* start = p;
            const char* name = p + 1;
            p = skipName (name, end);
            if (p == name || ! budget.element() || ! budget.elementName (name, p))
                return false;
            const std::string_view tag (name, (size_t) (p - name));

            size_t quoted = 0;  // value bytes and their quotes, which count apart from the markup
            for (;;)
            {
                const char* afterLast = p;
                p = skipSpace (p, end);
                if (p >= end)
                    return false;

                if (*p == '>' || startsWith (p, end, "/>"))
                {
                    const bool selfClosing = *p == '/';
                    p += selfClosing ? 2 : 1;
                    if (! budget.markup ((size_t) (p - start) - quoted))
                        return false;
                    if (! selfClosing)
                    {
                        if (depth >= depthLimit)
                            return false;
                        open[depth++] = tag;
                    }
                    return true;
                }

                // An attribute: white space before it, its name, "=", a quoted value.
                const char* attribute = p;
                p = skipName (p, end);
                if (p == attribute || afterLast == attribute || ! budget.attribute (attribute, p))
                    return false;
                if (! toValue())
                    return false;

                const char* opening = p;
                if (! value())
                    return false;
                quoted += (size_t) (p - opening);
                if (! budget.value ((size_t) (p - opening) - 2))
                    return false;
            }
        }

        // At the opening quote: just past the closing one, with every reference complete and no "<".
        bool value()
        {
            const char* stop = within (p, kMaxXmlValueBytes + 2);
            const char quote = *p++;
            const uint8_t kind = quote == '"' ? inDoubleQuoted : inSingleQuoted;
            for (;;)
            {
                p = nextStop (p, stop, kind);
                if (p >= stop || *p == '<')
                    return false;
                if (*p == quote)
                {
                    ++p;
                    return true;
                }
                if (*p == '&')
                    p = budget.reference() ? pastReference (p, stop) : nullptr;
                else
                    p = pastOrdinary (p, end);
                if (p == nullptr)
                    return false;
            }
        }
    };
}

bool hasSafeXmlStructure (const char* data, size_t numBytes, int maxDepth)
{
    const char* end = find (data, data + numBytes, 0);
    return Checker (data, (size_t) (end - data), maxDepth).run();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    if (auto* zero = static_cast<const char*> (std::memchr (data, 0, numBytes)))
        numBytes = (size_t) (zero - data);

    // Text editors put a byte order mark in front; JUCE would take it for text before the root.
    if (numBytes >= 3 && std::memcmp (data, "\xEF\xBB\xBF", 3) == 0)
    {
        data += 3;
        numBytes -= 3;
    }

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
