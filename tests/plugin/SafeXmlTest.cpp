/*
 * Feeds byte strings built in memory to the UTF-8 check, the structure check and the parser
 * wrapped around them. Ordinary, odd and broken documents go through the parse helper, where null
 * means the text was refused and anything else is JUCE's element tree. The limit test instead has
 * lambdas that build a text of a requested size, and a table pairs each with the constant it is
 * held to. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "plugin/SafeXml.h"

#include <functional>
#include <string>

namespace
{
    // The size travels with the pointer, so a std::string with a zero byte inside arrives whole.
    // Literals passed here convert to std::string first and end at their first zero.
    std::unique_ptr<juce::XmlElement> parse (const std::string& s) { return nib::parseXmlSafely (s.data(), s.size()); }
}

TEST (SafeXml, Utf8Validation)
{
    struct Case { std::string bytes; bool valid; };
    const Case cases[] = {
        { "plain ascii", true },
        { "caf\xC3\xA9", true },                    // é
        { "\xE2\x98\x85 star", true },              // ★
        { "\xF0\x9F\x8E\xB5", true },               // U+1F3B5
        { "caf\xC3", false },                       // truncated two-byte sequence at the end
        { "\xE2\x98", false },                      // truncated three-byte sequence
        { "\x80", false },                          // lone continuation byte
        { "\xC0\xAF", false },                      // overlong '/'
        { "\xED\xA0\x80", false },                  // surrogate
        { "\xF4\x90\x80\x80", false },              // past U+10FFFF
        { "\xFF", false },
    };
    // Truncated sequences sit at the very end of their string, so the check has to compare against
    // the size before it looks for a continuation byte.
    for (auto& c : cases)
        EXPECT_EQ (nib::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
}

TEST (SafeXml, ParsesOrdinaryDocuments)
{
    // The ">" in the value and the tags inside the comment and the CDATA section are plain
    // characters here. A scan that took them for markup would lose track of the open elements and
    // refuse the text.
    auto xml = parse (R"(<?xml version="1.0" encoding="UTF-8"?> <Root a="x > y"><!-- c <deep> --><V id="mix" v="0.5"/><![CDATA[<a><b>]]></Root>)");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Root");
    EXPECT_EQ (xml->getStringAttribute ("a"), "x > y");
    ASSERT_NE (xml->getChildByName ("V"), nullptr);
}

// Well-formed texts in the forms other writers and hand edits produce still parse.
TEST (SafeXml, TakesWellFormedVariants)
{
    // The fifth text holds a reference to character 1, which is taken, while the same character
    // written raw is refused in the next test.
    const char* texts[] = {
        "<r/>",
        "<?xml version='1.0'?><r a='x \"y\"'/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\r\n<r\r\n  a = \"1\"\tb=\"2\" ></r >",
        "<!-- before --><?pi data?> <r><!-- - inside - --><a:b x.y-z=\"&lt;&gt;&amp;&quot;&apos;\"/></r><!-- after --> ",
        "<r a=\"&#233;&#x1F600;&#1;&#10;\">caf&#xe9; &amp; more</r>",
        "<r><![CDATA[a ] b ]] c]]></r>",
    };
    for (auto* t : texts)
        EXPECT_NE (parse (t), nullptr) << t;

    // One decimal and one hexadecimal reference, the second beyond U+FFFF: both must come out as
    // the characters themselves, not just get past the check.
    const auto xml = parse ("<r a=\"&#233;&#x1F600;\"/>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x98\x80"));
}

// One mistake each, in the smallest text that shows it.
TEST (SafeXml, RefusesWhatIsNotWellFormed)
{
    // The twenty-digit reference is larger than 64 bits can hold, so a sum that wrapped round
    // could land on a permitted character. The last text doubles the byte order mark; a single one
    // in front is accepted, as the state tests show.
    const char* texts[] = {
        "<r a=1/>", "<r a=\"1\"b=\"2\"/>", "<r a=\"1\" a=\"2\"/>", "<r a/>", "<r =\"1\"/>",
        "<r a=\"&\"/>", "<r a=\"&amp\"/>", "<r a=\"&foo;\"/>", "<r a=\"&Amp;\"/>", "<r a=\"<\"/>",
        "<r a=\"&#0;\"/>", "<r a=\"&#x;\"/>", "<r a=\"&#X41;\"/>", "<r a=\"&#xDFFF;\"/>", "<r a=\"&#x110000;\"/>",
        "<r a=\"&#99999999999999999999;\"/>", "<r a=\"&#12a;\"/>", "<r a=\"\x01\"/>", "<r a=\"\xEF\xBF\xBE\"/>",
        "<r>a & b</r>", "<r>]]></r>", "<r>\x0B</r>",
        "<r></R>", "<r><a></b></r>", "<r></r></r>", "<r/><r/>", "<r/>x", "x<r/>", "<r/><![CDATA[x]]>",
        "< r/>", "<1r/>", "<r/ >", "<r></ r>", "<!-- a -- b --><r/>", "<!-- a ---><r/>", "<!-- a",
        " <?xml version=\"1.0\"?><r/>", "<?xml?><r/>", "<?xml encoding=\"UTF-8\"?><r/>", "<?xml version=\"2.0\"?><r/>",
        "<?xml version=\"1.0\" encoding=\"Latin-1\"?><r/>", "<?xml version=\"1.0\" standalone=\"maybe\"?><r/>",
        "<r/><?xml version=\"1.0\"?>", "<?XML version=\"1.0\"?><r/>", "<?pi", "<!DOCTYPE r><r/>",
        "\xEF\xBB\xBF\xEF\xBB\xBF<r/>",
    };
    for (auto* t : texts)
        EXPECT_EQ (parse (t), nullptr) << t;
}

TEST (SafeXml, RefusesHostileDocuments)
{
    // Forty levels of nesting against a depth of three with 2001 elements: the long text has far
    // more tags and still parses, so it is the depth that refuses the first one.
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<a>";
    for (int i = 0; i < 40; ++i) deep += "</a>";

    std::string flatButLong = "<r>";
    for (int i = 0; i < 1000; ++i) flatButLong += "<a><b/></a>";
    flatButLong += "</r>";

    EXPECT_EQ (parse (deep), nullptr);
    EXPECT_NE (parse (flatButLong), nullptr);
    // The document type is refused as such, so the entity it declares is never expanded.
    EXPECT_EQ (parse (R"(<!DOCTYPE r [<!ENTITY e "boom">]><r>&e;</r>)"), nullptr);
    EXPECT_EQ (parse ("<r a=\"caf\xC3\"/>"), nullptr);
    EXPECT_EQ (parse (""), nullptr);
    EXPECT_EQ (parse ("not xml at all"), nullptr);
    EXPECT_EQ (parse ("<r a=\"1\""), nullptr);
    EXPECT_EQ (parse ("<r><a></r>"), nullptr);
    EXPECT_EQ (parse ("<r><a/>"), nullptr);
    // A null pointer with a non-zero size must be turned away before a byte is read.
    EXPECT_EQ (nib::parseXmlSafely (nullptr, 10), nullptr);
}

TEST (SafeXml, StopsAtFirstZeroByte)
{
    // Four bytes of element, one zero and eight bytes after it make 13. Without the explicit
    // length the string would end at the zero and the test would prove nothing; change the literal
    // and the count together.
    const std::string bytes ("<r/>\0<garbage", 13);
    auto xml = nib::parseXmlSafely (bytes.data(), bytes.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "r");
}

// Each limit holds exactly: a text at it passes, one step beyond it does not.
TEST (SafeXml, CountsAreLimitedExactly)
{
    const auto repeat = [] (const std::string& piece, size_t n)
    {
        std::string s;
        s.reserve (piece.size() * n);
        for (size_t i = 0; i < n; ++i)
            s += piece;
        return s;
    };
    // With " a", "=\"\"" and 3 this gives a0, a1 and a2, each with an empty value, so no name
    // repeats within one call.
    const auto numbered = [] (const std::string& prefix, const std::string& suffix, size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += prefix + std::to_string (i) + suffix;
        return s;
    };
    // The root is one of the n.
    const auto elements = [&] (size_t n) { return "<r>" + repeat ("<a/>", n - 1) + "</r>"; };
    // No element may hold a name twice: 32 distinct names per element, as many elements as it takes.
    const auto attributes = [&] (size_t n)
    {
        // For n = 70 this makes two elements of 32 attributes and a last one of 6. Every element
        // reuses the same 32 names, so the attribute total climbs while the number of different
        // names stays small and its own limit is not what refuses the text.
        return "<r>" + repeat ("<e" + numbered (" a", "=\"\"", 32) + "/>", n / 32) + "<e" + numbered (" a", "=\"\"", n % 32) + "/></r>";
    };
    // Names: the root's and the attributes' (white space may stand between a name and its "=").
    const auto names = [&] (size_t n) { return "<r" + numbered (" a", " =\"\"", n - 1) + "/>"; };
    const auto tags = [&] (size_t n) { return "<r>" + numbered ("<a", "/>", n - 1) + "</r>"; };
    const auto around = [] (const char* before, size_t n, char c, const char* after)
    {
        return std::string (before).append (n, c).append (after);
    };
    const auto nameOf = [&] (size_t n) { return around ("<r ", n, 'n', "=\"\"/>"); };
    const auto tagOf = [&] (size_t n) { return around ("<", n, 'n', "/>"); };
    const auto value = [&] (size_t n) { return around ("<r a=\"", n, 'x', "\"/>"); };
    const auto values = [&] (size_t n)
    {
        // One value may not exceed its own limit, so the total is spread over full values and the
        // rest goes into b. If a value could hold 100 bytes, n = 250 would give a0 and a1 100 each
        // and b 50.
        const auto whole = n / nib::kMaxXmlValueBytes;
        std::string s = "<r";
        for (size_t i = 0; i < whole; ++i)
            s += around ((" a" + std::to_string (i) + "=\"").c_str(), nib::kMaxXmlValueBytes, 'x', "\"");
        return s + around (" b=\"", n - whole * nib::kMaxXmlValueBytes, 'x', "\"/>");
    };
    // Half the references stand in a value and half in text, 2 and 3 for n = 5. Neither half
    // reaches the limit alone, so only a count shared by both places refuses limit + 1.
    const auto references = [&] (size_t n) { return "<r a=\"" + repeat ("&amp;", n / 2) + "\">" + repeat ("&lt;", n - n / 2) + "</r>"; };
    // Text between tags, comments inside it included, counts as text and as an element.
    const auto text = [&] (size_t n) { return around ("<r>", n - 7, 'x', "<!----></r>"); };
    // Each "x<a/>" adds two elements, the text and the tag. For n = 6 that is the root, two pairs
    // and a final "x".
    const auto textElements = [&] (size_t n) { return "<r>" + repeat ("x<a/>", (n - 1) / 2) + repeat ("x", (n - 1) % 2) + "</r>"; };
    // The 12 bytes of the CDATA delimiters count towards the text limit too.
    const auto cdata = [&] (size_t n) { return around ("<r><![CDATA[", n - 12, 'x', "]]></r>"); };
    // Tags, white space and comments: "<r>" and "</r>" are 7 bytes.
    const auto markup = [&] (size_t n) { return around ("<r>", n - 18, ' ', "<!-- c -->\n</r>"); };

    // make (n) must return a text holding exactly n of the thing counted, and stay within the
    // other limits at n, or the case fails for the wrong reason.
    struct Case { const char* what; std::function<std::string (size_t)> make; size_t limit; };
    const Case cases[] = {
        { "elements", elements, (size_t) nib::kMaxXmlElements },
        { "attributes", attributes, (size_t) nib::kMaxXmlAttributes },
        { "attribute names", names, (size_t) nib::kMaxXmlNames },
        { "element names", tags, (size_t) nib::kMaxXmlNames },
        { "attribute name bytes", nameOf, nib::kMaxXmlNameBytes },
        { "element name bytes", tagOf, nib::kMaxXmlNameBytes },
        { "value bytes", value, nib::kMaxXmlValueBytes },
        { "all value bytes", values, nib::kMaxXmlValuesBytes },
        { "references", references, (size_t) nib::kMaxXmlReferences },
        { "text bytes", text, nib::kMaxXmlTextBytes },
        { "text elements", textElements, (size_t) nib::kMaxXmlElements },
        { "CDATA bytes", cdata, nib::kMaxXmlTextBytes },
        { "markup bytes", markup, nib::kMaxXmlMarkupBytes },
    };
    for (auto& c : cases)
    {
        // The structure check is called without the parser, so the verdict comes from the counts
        // alone.
        const auto at = c.make (c.limit), beyond = c.make (c.limit + 1);
        EXPECT_TRUE (nib::hasSafeXmlStructure (at.data(), at.size())) << c.what;
        EXPECT_FALSE (nib::hasSafeXmlStructure (beyond.data(), beyond.size())) << c.what;
    }

    // What JUCE parses from a text at the limits is what the counts say.
    const auto atElements = parse (elements ((size_t) nib::kMaxXmlElements));
    ASSERT_NE (atElements, nullptr);
    // JUCE counts children without the root, hence one less than the limit; for the names below,
    // the root's own name takes the missing one.
    EXPECT_EQ (atElements->getNumChildElements(), nib::kMaxXmlElements - 1);
    const auto atNames = parse (names ((size_t) nib::kMaxXmlNames));
    ASSERT_NE (atNames, nullptr);
    EXPECT_EQ (atNames->getNumAttributes(), nib::kMaxXmlNames - 1);
}

// JUCE's parser never returns from text that follows a processing instruction inside an element.
TEST (SafeXml, ProcessingInstructionsOnlyOutsideTheRoot)
{
    // The refusal has to come before JUCE sees the text: if the check let it through, this test
    // would hang rather than fail.
    EXPECT_EQ (parse ("<r>x<?p?>y</r>"), nullptr);
    EXPECT_EQ (parse ("<r><a/><?p?></r>"), nullptr);
    // Before and after the root, instructions are allowed, and the declaration is not mistaken for
    // one in the wrong place.
    const auto declared = parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?other?><r/><?after?>");
    ASSERT_NE (declared, nullptr);
    EXPECT_EQ (declared->getTagName(), "r");
}
