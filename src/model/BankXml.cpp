/*
 * Converts a whole Bank to a BANK element and back. The writer leaves out what equals the
 * defaults, such as empty cells, untouched patterns and zero locks, so the reader clears the bank
 * first and then lays what it finds over those defaults. Both sides share the number and list
 * forms defined at the top, and the catalogue decides how each value slot is written. Reading does
 * not fail: odd text becomes some number, an element with an index out of range is skipped, and
 * sanitise() runs over the result at the end.
 */
#include "model/BankXml.h"

#include "model/Catalogue.h"
#include "model/Formats.h"
#include "model/PatternStore.h"
#include "model/Validation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace nib
{

//==============================================================================
// Text forms

namespace bankxml
{
    namespace
    {
        // Written out because std::isspace depends on the locale and is undefined for negative
        // char values.
        constexpr bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        }

        constexpr bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

        constexpr char upper (char c) noexcept { return (c >= 'a' && c <= 'z') ? char (c - 'a' + 'A') : c; }

        // Nine significant digits are enough to bring any finite float back exactly: 0.1f is
        // written as 0.100000001. std::to_chars ignores the locale, so the decimal mark stays a
        // point, and the longest result fits the buffer easily.
        void appendReal (std::string& out, float x)
        {
            char buffer[32];
            const auto r = std::to_chars (buffer, buffer + sizeof (buffer), static_cast<double> (x),
                                          std::chars_format::general, 9);
            out.append (buffer, r.ptr);
        }

        // The longest long long takes 20 characters with its sign, so 24 are enough and the error
        // code needs no test.
        void appendInt (std::string& out, long long x)
        {
            char buffer[24];
            const auto r = std::to_chars (buffer, buffer + sizeof (buffer), x);
            out.append (buffer, r.ptr);
        }

        juce::String toString (const std::string& s)
        {
            return juce::String::fromUTF8 (s.data(), static_cast<int> (s.size()));
        }
    } // namespace

    juce::String realText (float x)
    {
        std::string s;
        appendReal (s, x);
        return toString (s);
    }

    // At most eight lowercase digits without prefix or padding: 255 gives "ff" and 0 gives "0".
    juce::String hexText (uint32_t x)
    {
        char buffer[12];
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), x, 16);
        return juce::String (buffer, static_cast<size_t> (r.ptr - buffer));
    }

    // Reads leading spaces, one sign and then digits up to the first other character. "12abc"
    // gives 12, and text without a leading number gives 0.
    int readInt (std::string_view text) noexcept
    {
        size_t i = 0;
        while (i < text.size() && isSpace (text[i]))
            ++i;

        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';

        // Saturate well beyond the int range so that a long run of digits cannot overflow.
        constexpr long long limit = 1LL << 40;
        long long v = 0;
        for (; i < text.size() && isDigit (text[i]); ++i)
            v = std::min (v * 10 + (text[i] - '0'), limit);

        if (negative)
            v = -v;

        // The saturation limit lies beyond both ends of int, so an overlong number lands on the
        // nearest end: 99999999999999 gives 2147483647.
        return static_cast<int> (std::clamp<long long> (v, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
    }

    // Takes the forms appendReal() writes and more: leading spaces, a plus sign, "nan" and "inf"
    // in any case. Text after the number is ignored, and text without a number gives 0. The extent
    // of the number is found by hand first, then std::from_chars converts just that part, free of
    // the locale.
    float readReal (std::string_view text) noexcept
    {
        size_t i = 0;
        while (i < text.size() && isSpace (text[i]))
            ++i;

        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';

        const auto rest = text.substr (i);
        // Compares three letters only, so longer spellings such as "infinity" match as well.
        // `word` has to be in upper case, as only the text is converted.
        const auto startsWith = [&rest] (const char* word)
        {
            return rest.size() >= 3 && upper (rest[0]) == word[0] && upper (rest[1]) == word[1]
                && upper (rest[2]) == word[2];
        };

        if (startsWith ("NAN"))
            return std::numeric_limits<float>::quiet_NaN();

        if (startsWith ("INF"))
            return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();

        // The number itself: digits with an optional point ("5.", ".5"), then an exponent if it has digits.
        size_t end = i;
        // Digits on both sides of the point are counted together, which lets ".5" and "5." through
        // and turns a lone "." into 0.
        size_t mantissaDigits = 0;
        while (end < text.size() && isDigit (text[end]))
            ++end, ++mantissaDigits;
        if (end < text.size() && text[end] == '.')
        {
            ++end;
            while (end < text.size() && isDigit (text[end]))
                ++end, ++mantissaDigits;
        }

        if (mantissaDigits == 0)
            return 0.0f;

        bool exponentNegative = false;
        if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
        {
            // `end` moves past the exponent only when a digit follows. "2e" and "2e+" therefore
            // stop before the "e" and read as 2.
            size_t e = end + 1;
            if (e < text.size() && (text[e] == '+' || text[e] == '-'))
                exponentNegative = text[e++] == '-';

            if (e < text.size() && isDigit (text[e]))
            {
                while (e < text.size() && isDigit (text[e]))
                    ++e;
                end = e;
            }
        }

        double d = 0.0;
        // The sign was consumed above and is applied later, because std::from_chars does not
        // accept a leading plus.
        const auto r = std::from_chars (text.data() + i, text.data() + end, d, std::chars_format::general);

        // On a range error std::from_chars leaves `d` as it was and does not tell overflow from
        // underflow, so the sign of the exponent decides: 1e-400 becomes 0 and 1e400 infinity.
        if (r.ec == std::errc::result_out_of_range)
            d = exponentNegative ? 0.0 : std::numeric_limits<double>::infinity();
        else if (r.ec != std::errc())
            d = 0.0;

        // Negating after the conversion keeps the sign of "-0".
        if (negative)
            d = -d;

        // Narrowing a double beyond the float range is undefined; give the infinity IEEE rounding would.
        if (d > std::numeric_limits<float>::max())
            return std::numeric_limits<float>::infinity();
        if (d < -std::numeric_limits<float>::max())
            return -std::numeric_limits<float>::infinity();

        return static_cast<float> (d);
    }

    // Characters that are not hex digits are skipped, so "0x1f" reads as 1f, which is 31. With
    // more than eight digits the upper ones are shifted out and the last eight remain; empty text
    // gives 0.
    uint32_t readHex (std::string_view text) noexcept
    {
        uint32_t v = 0;
        for (const char c : text)
        {
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;

            if (digit >= 0)
                v = (v << 4) | static_cast<uint32_t> (digit);
        }
        return v;
    }

    // Counts separators, not words: "1 2 3" gives 3, and two spaces in a row enclose an empty
    // token that counts too. Only empty text gives 0.
    int countTokens (std::string_view text) noexcept
    {
        return text.empty() ? 0 : 1 + static_cast<int> (std::count (text.begin(), text.end(), ' '));
    }
} // namespace bankxml

//==============================================================================
namespace
{
using namespace bankxml;

// Tag names are matched in any letter case, ASCII only.
bool tagIs (const juce::XmlElement& e, std::string_view upperName) noexcept
{
    // The view points into the element's own tag name, so no copy is made.
    const std::string_view tag (e.getTagName().toRawUTF8());

    // Equal lengths keep a mere prefix from matching and keep the loop inside both texts.
    if (tag.size() != upperName.size())
        return false;

    for (size_t i = 0; i < tag.size(); ++i)
        if (upper (tag[i]) != upperName[i])
            return false;

    return true;
}

// Attribute names are matched exactly; where an attribute repeats, the first one counts.
std::optional<std::string_view> attr (const juce::XmlElement& e, const char* name)
{
    // An attribute that is present but empty yields an empty view, which callers can tell from a
    // missing one. The view refers to text owned by the element and must not outlive it.
    if (! e.hasAttribute (name))
        return std::nullopt;

    return std::string_view (e.getStringAttribute (name).toRawUTF8());
}

int intAttr (const juce::XmlElement& e, const char* name, int absent)
{
    // `absent` stands in for a missing attribute only. One that is present without a number reads
    // as 0, so steps="" gives 0 and not 16.
    const auto a = attr (e, name);
    return a ? readInt (*a) : absent;
}

uint8_t byteAttr (const juce::XmlElement& e, const char* name, int absent, int hi = 255)
{
    // Clamping comes before the cast, so 300 is stored as 255; the cast alone would wrap it to 44.
    return static_cast<uint8_t> (std::clamp (intAttr (e, name, absent), 0, hi));
}

float realAttr (const juce::XmlElement& e, const char* name, float absent)
{
    const auto a = attr (e, name);
    return a ? readReal (*a) : absent;
}

uint32_t hexAttr (const juce::XmlElement& e, const char* name)
{
    const auto a = attr (e, name);
    return a ? readHex (*a) : 0u;
}

// An index attribute that addresses something: absent or outside lo..hi means "skip the element".
std::optional<int> indexAttr (const juce::XmlElement& e, const char* name, int hi)
{
    const auto a = attr (e, name);
    if (! a)
        return std::nullopt;

    // Out of range is refused here and not clamped, because a clamped index would overwrite the
    // element that really belongs at the last place.
    const int v = readInt (*a);
    if (v < 0 || v > hi)
        return std::nullopt;
    return v;
}

//==============================================================================
// Attribute names, pooled once for the writer.
struct Ids
{
    const juce::Identifier format { "format" }, sliceLock { "sliceLock" }, paintLock { "paintLock" };
    const juce::Identifier i { "i" }, t { "t" }, u { "u" }, s { "s" };
    const juce::Identifier k { "k" }, p { "p" }, chance { "chance" }, cond { "cond" }, mod { "mod" };
    const juce::Identifier steps { "steps" }, rate { "rate" }, swing { "swing" }, order { "order" };
    const juce::Identifier on { "on" }, start { "start" };
    const juce::Identifier src { "src" }, dst { "dst" }, flags { "flags" }, depth { "depth" }, v { "v" };
};

const Ids& ids()
{
    // Built on the first call, so the names are pooled when first needed and not during static
    // initialisation.
    static const Ids instance;
    return instance;
}

// The references the writer compares with.
const SlicePattern& defaultSlice()
{
    // A pattern equal to this is left out of the document, so it has to match what Bank::clear()
    // leaves; otherwise an omitted pattern would come back changed. The same holds for the paint
    // reference.
    static const SlicePattern p;
    return p;
}

const PaintPattern& defaultPaint()
{
    // A default paint pattern comes from resetPattern() and not from construction alone.
    static const PaintPattern p = []
    {
        PaintPattern x;
        resetPattern (x);
        return x;
    }();
    return p;
}

//==============================================================================
// Value lists: stepped values as "#" and their bin index, everything else as a real.

juce::String values (const std::array<float, 6>& v, const std::array<ParamInfo, 6>& params)
{
    std::string out;
    // All six slots are written, used or not, because the reader tells slots apart by position
    // alone. A stepped slot in bin 3 becomes "#3".
    for (size_t k = 0; k < 6; ++k)
    {
        if (k > 0)
            out += ' ';

        if (isStepped (params[k].fmt))
        {
            out += '#';
            appendInt (out, binIndex (params[k].fmt, static_cast<double> (v[k])));
        }
        else
        {
            appendReal (out, v[k]);
        }
    }
    return toString (out);
}

void parseValues (std::string_view text, std::array<float, 6>& v, const std::array<ParamInfo, 6>& params)
{
    forEachToken (text, [&] (std::string_view token, int j)
    {
        // Keeps the slot index inside both arrays when the text has more than six tokens. With
        // fewer, the later slots keep what the caller put there.
        if (j >= 6)
            return false;

        const auto k = static_cast<size_t> (j);

        if (! token.empty() && token[0] == '#')
        {
            // A bin index means nothing to a continuous slot: the value stays.
            if (isStepped (params[k].fmt))
                v[k] = binCentre (params[k].fmt, readInt (token.substr (1)));
        }
        else
        {
            // A token without "#" is stored as the real it spells, in a stepped slot too.
            v[k] = readReal (token);
        }
        return true;
    });
}

template <size_t N>
juce::String intList (const std::array<uint8_t, N>& a)
{
    std::string out;
    for (size_t k = 0; k < N; ++k)
    {
        if (k > 0)
            out += ' ';
        appendInt (out, a[k]);
    }
    return toString (out);
}

// The first n tokens that are new numbers of 0..n-1, then the missing numbers ascending: always a
// permutation. No token leaves the order as it was.
template <size_t N>
void readOrder (std::optional<std::string_view> text, std::array<uint8_t, N>& order)
{
    if (! text || countTokens (*text) == 0)
        return;

    // With N = 5, "3 1 3 9" places 3 and 1, drops the repeated 3 and the 9, and then appends 0, 2
    // and 4, giving 3 1 0 2 4.
    std::array<bool, N> used {};
    std::array<uint8_t, N> result {};
    size_t count = 0;

    forEachToken (*text, [&] (std::string_view token, int j)
    {
        // Dropped tokens count towards the N as well, so a valid number after the first N tokens
        // is not looked at.
        if (j >= static_cast<int> (N))
            return false;

        const int x = readInt (token);
        if (x >= 0 && x < static_cast<int> (N) && ! used[static_cast<size_t> (x)])
        {
            used[static_cast<size_t> (x)] = true;
            result[count++] = static_cast<uint8_t> (x);
        }
        return true;
    });

    // Each number is placed exactly once, here or above, so `count` ends at N and no entry of
    // `result` is left unset.
    for (size_t x = 0; x < N; ++x)
        if (! used[x])
            result[count++] = static_cast<uint8_t> (x);

    order = result;
}

//==============================================================================
// Cells

void writeCell (juce::XmlElement& e, const Cell& c, int track)
{
    const auto& id = ids();
    // Written for ties as well, since the type is what tells the reader that the step is one.
    e.setAttribute (id.k, static_cast<int> (c.type));

    // A tie continues the cell before it; nothing else of it means anything.
    if (c.type == kTie)
        return;

    e.setAttribute (id.p, values (c.value, cellInfo (track, c.type).param));

    // The omitted values, 100 here and 0 below, are the ones readCell() assumes for a missing
    // attribute; the two have to change together.
    if (c.chance != 100)
        e.setAttribute (id.chance, static_cast<int> (c.chance));
    if (c.cond != 0)
        e.setAttribute (id.cond, static_cast<int> (c.cond));

    // Pairs of source and depth for all six slots, for instance "5:0.5" for source 5 at depth 0.5.
    // With no source set the whole list is left out, and the depths with it.
    if (std::any_of (c.modSource.begin(), c.modSource.end(), [] (uint8_t s) { return s != 0; }))
    {
        std::string out;
        for (size_t k = 0; k < 6; ++k)
        {
            if (k > 0)
                out += ' ';
            appendInt (out, c.modSource[k]);
            out += ':';
            appendReal (out, c.modDepth[k]);
        }
        e.setAttribute (id.mod, toString (out));
    }
}

void readCell (const juce::XmlElement& e, Cell& c, int track)
{
    // Limited to a byte before the cast below, so that 300 cannot wrap to type 44. A missing type
    // reads as 0, the empty step.
    const int type = std::clamp (intAttr (e, "k", 0), 0, 255);
    const auto& info = cellInfo (track, type);

    // Every read starts from the type's defaults, so a repeated element replaces the cell whole.
    c = Cell();
    c.type = static_cast<uint8_t> (type);
    // Slots the type does not use keep the value a new Cell has. The defaults go in before the "p"
    // list is read, so a list of fewer than six tokens leaves the rest at them.
    for (size_t k = 0; k < 6; ++k)
        if (info.param[k].fmt != Fmt::None)
            c.value[k] = info.param[k].def;

    // A tie continues the cell before it. An empty step holds nothing: the writer leaves it out, so
    // whatever else were read into it would make its pattern differ from the default until the next
    // save dropped it.
    if (type == kTie || type == 0)
        return;

    if (const auto p = attr (e, "p"))
        parseValues (*p, c.value, info.param);

    // The chance is held to 0..100, the condition merely to the range of a byte.
    c.chance = byteAttr (e, "chance", 100, 100);
    c.cond = byteAttr (e, "cond", 0);

    if (const auto mod = attr (e, "mod"))
    {
        forEachToken (*mod, [&c] (std::string_view token, int j)
        {
            if (j >= 6)
                return false;

            const auto k = static_cast<size_t> (j);
            // Without a colon, substr() takes the whole token as the source and the depth becomes
            // 0: "5" is source 5 with depth 0.
            const auto colon = token.find (':');
            c.modSource[k] = static_cast<uint8_t> (std::clamp (readInt (token.substr (0, colon)), 0, 255));
            c.modDepth[k] = colon == std::string_view::npos ? 0.0f : readReal (token.substr (colon + 1));
            return true;
        });
    }
}

// Every non-empty cell of a track-by-step grid, as a child carrying its track and step.
template <typename Grid>
void writeCells (juce::XmlElement& parent, const char* tag, const juce::Identifier& stepId, const Grid& grid)
{
    // Serves both the user cells and the cells of a slice pattern, which differ in tag and in the
    // name of the step attribute. Tracks and steps are numbered from 0 here.
    const auto& id = ids();

    for (int t = 0; t < static_cast<int> (grid.size()); ++t)
    {
        const auto& row = grid[static_cast<size_t> (t)];
        for (int s = 0; s < static_cast<int> (row.size()); ++s)
        {
            const auto& cell = row[static_cast<size_t> (s)];
            // Empty steps can be left out because the reader starts from a cleared bank.
            if (cell.type == 0)
                continue;

            auto* e = parent.createNewChildElement (tag);
            e->setAttribute (id.t, t);
            e->setAttribute (stepId, s);
            // The track goes along because the cell does not hold it, and the value formats depend
            // on it.
            writeCell (*e, cell, t);
        }
    }
}

// The child of a pattern with what a SLICE and a PAINT pattern share.
template <typename Pattern>
juce::XmlElement* writeHeader (juce::XmlElement& parent, const char* tag, int index, const Pattern& p)
{
    const auto& id = ids();
    auto* e = parent.createNewChildElement (tag);
    // Once a pattern is written its header is complete, without comparing single fields to
    // defaults. The caller adds the cells or lanes to the child returned.
    e->setAttribute (id.i, index);
    e->setAttribute (id.steps, static_cast<int> (p.steps));
    e->setAttribute (id.rate, static_cast<int> (p.rate));
    e->setAttribute (id.swing, realText (p.swing));
    e->setAttribute (id.order, intList (p.order));
    return e;
}

//==============================================================================
// Readers of the three kinds of child

void readUser (const juce::XmlElement& e, Bank& bank)
{
    const auto t = indexAttr (e, "t", kNumTracks - 1);
    const auto u = indexAttr (e, "u", kNumUserSteps - 1);

    // Both indices must be valid before either is used. The track is passed on as well, to pick
    // the catalogue entry for the values.
    if (t && u)
        readCell (e, bank.user[static_cast<size_t> (*t)][static_cast<size_t> (*u)], *t);
}

template <typename Pattern>
void readHeader (const juce::XmlElement& e, Pattern& p)
{
    // The fallbacks are 16 steps at rate 4, which is rate::R16. Steps and rate are stored here
    // without a range check.
    p.steps = intAttr (e, "steps", 16);
    p.rate = intAttr (e, "rate", 4);
    p.swing = realAttr (e, "swing", 0.0f);
    readOrder (attr (e, "order"), p.order);
}

void readSlice (const juce::XmlElement& e, Bank& bank)
{
    const auto i = indexAttr (e, "i", kNumPatterns - 1);
    if (! i)
        return;

    // A second "S" with the same index writes over the first: its header fields replace the
    // earlier ones, while cells it does not mention remain.
    auto& p = bank.slice[static_cast<size_t> (*i)];
    readHeader (e, p);

    for (const auto* c : e.getChildIterator())
    {
        // Children with other tags are passed over, so an unfamiliar one does not stop the load.
        if (! tagIs (*c, "C"))
            continue;

        const auto t = indexAttr (*c, "t", kNumTracks - 1);
        const auto s = indexAttr (*c, "s", kMaxSteps - 1);
        if (t && s)
            readCell (*c, p.cell[static_cast<size_t> (*t)][static_cast<size_t> (*s)], *t);
    }
}

// Per-step bytes of a lane: a list shorter than 32 tokens is ignored as a whole.
void readStepBytes (std::optional<std::string_view> text, std::array<uint8_t, 32>& bytes)
{
    // Missing or short lists leave the bytes as the cleared bank has them. A longer list is used
    // up to its 32nd token.
    if (! text || countTokens (*text) < 32)
        return;

    forEachToken (*text, [&bytes] (std::string_view token, int j)
    {
        if (j >= 32)
            return false;
        bytes[static_cast<size_t> (j)] = static_cast<uint8_t> (std::clamp (readInt (token), 0, 255));
        return true;
    });
}

void readMod (const juce::XmlElement& e, LaneMod& m)
{
    // The writer puts out all five whenever it writes an "M", so these fallbacks serve documents
    // that leave some out.
    m.src = byteAttr (e, "src", 0);
    m.dst = byteAttr (e, "dst", 0);
    m.rate = byteAttr (e, "rate", 4);
    m.flags = byteAttr (e, "flags", 0);
    m.depth = realAttr (e, "depth", 0.5f);

    if (const auto v = attr (e, "v"))
    {
        forEachToken (*v, [&m] (std::string_view token, int j)
        {
            if (j >= 32)
                return false;
            // Unlike the chance and condition lists, a short list counts here: the steps it
            // reaches are set and the others keep their values.
            m.v[static_cast<size_t> (j)] = readReal (token);
            return true;
        });
    }
}

void readLane (const juce::XmlElement& e, Lane& lane, int index)
{
    // Bit masks with step 1 in bit 0. "on" of f with "start" of 1 is one block over steps 1..4;
    // with "start" of 5 it is two, 1..2 and 3..4. A missing mask means no bits set.
    lane.on = hexAttr (e, "on");
    lane.start = hexAttr (e, "start");
    lane.steps = byteAttr (e, "steps", 0);
    readStepBytes (attr (e, "chance"), lane.chance);
    readStepBytes (attr (e, "cond"), lane.cond);

    // The lane index picks the catalogue entry whose formats decide how each token is read.
    if (const auto p = attr (e, "p"))
        parseValues (*p, lane.value, laneInfo (index).param);

    for (const auto* m : e.getChildIterator())
    {
        if (! tagIs (*m, "M"))
            continue;

        if (const auto mi = indexAttr (*m, "i", kNumLaneMods - 1))
            readMod (*m, lane.mod[static_cast<size_t> (*mi)]);
    }
}

void readPaint (const juce::XmlElement& e, Bank& bank)
{
    const auto i = indexAttr (e, "i", kNumPatterns - 1);
    if (! i)
        return;

    // As with slice patterns, a repeated index is laid over the earlier one, and lanes without an
    // "L" stay at their defaults.
    auto& p = bank.paint[static_cast<size_t> (*i)];
    readHeader (e, p);

    for (const auto* l : e.getChildIterator())
    {
        if (! tagIs (*l, "L"))
            continue;

        if (const auto li = indexAttr (*l, "i", kNumLanes - 1))
            readLane (*l, p.lane[static_cast<size_t> (*li)], *li);
    }
}

} // namespace

//==============================================================================
const juce::XmlElement* findBankElement (const juce::XmlElement& parent) noexcept
{
    // Looks at direct children only and takes the first match. Callers have to handle the null
    // returned when there is none.
    for (const auto* child : parent.getChildIterator())
        if (tagIs (*child, "BANK"))
            return child;

    return nullptr;
}

std::unique_ptr<juce::XmlElement> PatternStore::toXml (const Bank& bank)
{
    const auto& id = ids();
    auto root = std::make_unique<juce::XmlElement> ("BANK");
    // Written for the document's own sake; fromXml() does not look at it.
    root->setAttribute (id.format, 3);

    // A zero lock can be left out because hexAttr() reads a missing attribute as 0.
    if (bank.sliceLock != 0)
        root->setAttribute (id.sliceLock, hexText (bank.sliceLock));
    if (bank.paintLock != 0)
        root->setAttribute (id.paintLock, hexText (bank.paintLock));

    writeCells (*root, "U", id.u, bank.user);

    for (int i = 0; i < kNumPatterns; ++i)
    {
        const auto& p = bank.slice[static_cast<size_t> (i)];
        // Compares the whole pattern, so one changed cell is enough to have it written.
        if (p == defaultSlice())
            continue;

        auto* e = writeHeader (*root, "S", i, p);
        writeCells (*e, "C", id.s, p.cell);
    }

    const auto& reference = defaultPaint();

    for (int i = 0; i < kNumPatterns; ++i)
    {
        const auto& p = bank.paint[static_cast<size_t> (i)];
        if (p == reference)
            continue;

        auto* e = writeHeader (*root, "P", i, p);

        for (int li = 0; li < kNumLanes; ++li)
        {
            const auto& lane = p.lane[static_cast<size_t> (li)];
            // Each lane is compared with the lane of the same number in the reference, not with
            // one common default.
            if (lane == reference.lane[static_cast<size_t> (li)])
                continue;

            auto* l = e->createNewChildElement ("L");
            l->setAttribute (id.i, li);
            l->setAttribute (id.on, hexText (lane.on));
            l->setAttribute (id.start, hexText (lane.start));
            if (lane.steps != 0)
                l->setAttribute (id.steps, static_cast<int> (lane.steps));
            // One entry other than 100 causes all 32 to be written, since readStepBytes() ignores
            // a shorter list.
            if (std::any_of (lane.chance.begin(), lane.chance.end(), [] (uint8_t x) { return x != 100; }))
                l->setAttribute (id.chance, intList (lane.chance));
            if (std::any_of (lane.cond.begin(), lane.cond.end(), [] (uint8_t x) { return x != 0; }))
                l->setAttribute (id.cond, intList (lane.cond));
            l->setAttribute (id.p, values (lane.value, laneInfo (li).param));

            for (int mi = 0; mi < kNumLaneMods; ++mi)
            {
                const auto& mod = lane.mod[static_cast<size_t> (mi)];
                // One modulator serves as the reference for all, which relies on every lane
                // starting with identical modulators.
                if (mod == reference.lane[0].mod[0])
                    continue;

                auto* m = l->createNewChildElement ("M");
                m->setAttribute (id.i, mi);
                m->setAttribute (id.src, static_cast<int> (mod.src));
                m->setAttribute (id.dst, static_cast<int> (mod.dst));
                m->setAttribute (id.rate, static_cast<int> (mod.rate));
                m->setAttribute (id.flags, static_cast<int> (mod.flags));
                m->setAttribute (id.depth, realText (mod.depth));

                std::string v;
                // All 32 step values go out, including those still at their default, so a written
                // modulator is restored in full.
                for (size_t s = 0; s < 32; ++s)
                {
                    if (s > 0)
                        v += ' ';
                    appendReal (v, mod.v[s]);
                }
                m->setAttribute (id.v, juce::String::fromUTF8 (v.data(), static_cast<int> (v.size())));
            }
        }
    }

    return root;
}

void PatternStore::fromXml (const juce::XmlElement& element, Bank& bank)
{
    // Needed because the writer leaves defaults out: without it, anything missing from the
    // document would keep its previous content. The element passed in has to be the BANK itself,
    // as found by findBankElement(); its tag is not checked here.
    bank.clear();
    bank.sliceLock = hexAttr (element, "sliceLock");
    bank.paintLock = hexAttr (element, "paintLock");

    // Three passes, so the order of "U", "S" and "P" in the document does not matter.
    for (const auto* child : element.getChildIterator())
        if (tagIs (*child, "U"))
            readUser (*child, bank);

    for (const auto* child : element.getChildIterator())
        if (tagIs (*child, "S"))
            readSlice (*child, bank);

    for (const auto* child : element.getChildIterator())
        if (tagIs (*child, "P"))
            readPaint (*child, bank);

    // Has to stay last: the readers store step counts, rates and reals as they come, so
    // steps="999" or a "nan" value gets as far as this call.
    sanitise (bank);
}

} // namespace nib
