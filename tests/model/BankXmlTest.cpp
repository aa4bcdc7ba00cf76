/*
 * Checks the XML form of a bank from three sides: the small text readers and writers by
 * themselves, the element tree that toXml builds, and what fromXml makes of documents typed by
 * hand, odd ones included. Most reading tests go through read(), which parses a text into a bank
 * already holding non-default values and then compares single fields or the whole bank. Expected
 * values therefore combine the defaults, the parsed text and the limits set by validation. The
 * tests share no state, since banks are built afresh inside them.
 */
#include "model/BankXml.h"
#include "model/Catalogue.h"
#include "model/PatternStore.h"
#include "model/Validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nib
{
namespace
{

using namespace bankxml;

// Expected for the spelled-out infinities and for numbers beyond the range of a float, such as
// 1e400.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Returns null for text that does not parse, after recording a failure that does not stop the
// test, so callers must check the pointer before using it.
std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    // The bytes are decoded as UTF-8 with an explicit length.
    auto e = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    EXPECT_NE (e, nullptr) << text;
    return e;
}

// Reads a document into a bank that starts out far from the defaults, so that the reset shows.
std::unique_ptr<Bank> read (const std::string& text)
{
    auto b = std::make_unique<Bank>();
    b->sliceLock = 0xABCDu;
    b->slice[0].steps = 3;
    b->paint[15].swing = 0.5f;

    // If the text does not parse, the bank keeps the values set above, so a comparison with the
    // defaults fails as well.
    if (auto e = parse (text))
        PatternStore::fromXml (*e, *b);
    return b;
}

// A bank counts as valid when sanitise has nothing to change in it. The work is done on a copy, so
// the argument stays as it was.
bool isValid (const Bank& b)
{
    auto copy = std::make_unique<Bank> (b);
    sanitise (*copy);
    return *copy == b;
}

// Puts single spaces between the copies and none at the end, because a trailing space would add an
// empty token: repeat ("50", 3) gives "50 50 50".
std::string repeat (const std::string& token, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i > 0 ? " " : "") + token;
    return s;
}

// Collects what forEachToken hands out, copying each view into a string so that the result does
// not depend on the text's lifetime.
std::vector<std::string> tokens (std::string_view text)
{
    std::vector<std::string> out;
    forEachToken (text, [&out] (std::string_view t, int) { out.emplace_back (t); return true; });
    return out;
}

//==============================================================================
// Text forms

TEST (BankXmlText, Integers)
{
    struct Case { const char* text; int expected; };
    // Leading blanks and one sign are accepted, reading stops at the first character that is not a
    // digit, and no digits at all gives 0. Numbers too large stop at the limits of int: 4294967296
    // is 2 to the 32nd and would wrap to 0, which as an index would be a valid one.
    const Case cases[] = {
        { "0", 0 }, { "15", 15 }, { "-3", -3 }, { "+7", 7 }, { "  \t12", 12 }, { "8x", 8 }, { "3.9", 3 },
        { "", 0 }, { "x5", 0 }, { "+", 0 }, { "-", 0 }, { "- 5", 0 }, { "+-2", 0 }, { "#4", 0 },
        { "4294967296", std::numeric_limits<int>::max() },
        { "-99999999999999999999999", std::numeric_limits<int>::min() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readInt (c.text), c.expected) << '"' << c.text << '"';
}

TEST (BankXmlText, Reals)
{
    struct Case { const char* text; float expected; };
    // An exponent without digits is ignored, so "1e+" is 1, and a comma ends the number, so "0,5"
    // is 0. Overflow gives infinity and underflow 0, also when the exponent itself is too long for
    // an integer.
    const Case cases[] = {
        { "0.5", 0.5f }, { "1", 1.0f }, { " -0.25", -0.25f }, { "+2.5", 2.5f }, { "1e-3", 0.001f },
        { "2.5E2", 250.0f }, { ".5", 0.5f }, { "5.", 5.0f }, { "0.100000001", 0.1f }, { "3x", 3.0f },
        { "1e", 1.0f }, { "1e+", 1.0f }, { "0,5", 0.0f }, { "", 0.0f }, { "x", 0.0f }, { ".", 0.0f },
        { "-", 0.0f }, { "inf", kInf }, { "-INF", -kInf }, { "Infinity", kInf }, { "1e400", kInf },
        { "-1e39", -kInf }, { "1e-400", 0.0f }, { "1e99999999999999", kInf }, { "1e-99999999999999", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readReal (c.text), c.expected) << '"' << c.text << '"';

    // Long mantissas are read whole.
    EXPECT_EQ (readReal ("0." + std::string (60, '0') + "1e61"), 1.0f);
    // 1e60 does not fit a float by itself. The result is 1 only if the exponent is applied before
    // the range is judged.
    EXPECT_EQ (readReal ("1" + std::string (60, '0') + "e-60"), 1.0f);

    // NaN compares unequal to itself, so these cases cannot stand in the table.
    EXPECT_TRUE (std::isnan (readReal ("nan")));
    EXPECT_TRUE (std::isnan (readReal ("-NaN")));
    // Negative zero equals zero in a comparison, so the sign bit has to be looked at. It must
    // survive underflow too.
    EXPECT_TRUE (std::signbit (readReal ("-0")));
    EXPECT_TRUE (std::signbit (readReal ("-1e-400")));
}

TEST (BankXmlText, Hex)
{
    struct Case { const char* text; uint32_t expected; };
    // Characters that are not hex digits are passed over: "f-f" is ff, and the x in "0xff" drops
    // out. Of more than eight digits the last eight count, so "123456789" loses its leading 1.
    const Case cases[] = {
        { "FF", 255u }, { "ff", 255u }, { "0xff", 255u }, { "123456789", 0x23456789u }, { "", 0u },
        { "zz", 0u }, { "f-f", 255u }, { "ffffffff", 0xFFFFFFFFu }, { "0", 0u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readHex (c.text), c.expected) << '"' << c.text << '"';
}

TEST (BankXmlText, WrittenForms)
{
    // Reals are written with up to nine significant digits, enough to get the same float back.
    // That is why 0.1f shows as 0.100000001, and 123456789, which falls between two floats, as
    // 123456792.
    EXPECT_EQ (realText (0.5f), "0.5");
    EXPECT_EQ (realText (1.0f), "1");
    EXPECT_EQ (realText (0.0f), "0");
    EXPECT_EQ (realText (-0.0f), "-0");
    EXPECT_EQ (realText (0.1f), "0.100000001");
    EXPECT_EQ (realText (2.0f / 3.0f), "0.666666687");
    EXPECT_EQ (realText (-0.25f), "-0.25");
    EXPECT_EQ (realText (1e-5f), "9.99999975e-06");
    EXPECT_EQ (realText (123456789.0f), "123456792");

    // Lower case, without prefix or leading zeros.
    EXPECT_EQ (hexText (0), "0");
    EXPECT_EQ (hexText (255), "ff");
    EXPECT_EQ (hexText (0x0F00u), "f00");
    EXPECT_EQ (hexText (0xFFFFFFFFu), "ffffffff");
}

TEST (BankXmlText, Lists)
{
    // An empty text has no tokens, but otherwise each space separates two, so "a  b" has an empty
    // one in the middle and a lone space gives two empty ones. Value lists depend on this: an
    // empty token leaves its slot at the default. A tab does not separate.
    EXPECT_EQ (tokens (""), std::vector<std::string> {});
    EXPECT_EQ (tokens ("a"), std::vector<std::string> { "a" });
    EXPECT_EQ (tokens ("a b"), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ (tokens ("a  b"), (std::vector<std::string> { "a", "", "b" }));
    EXPECT_EQ (tokens ("a "), (std::vector<std::string> { "a", "" }));
    EXPECT_EQ (tokens (" "), (std::vector<std::string> { "", "" }));
    EXPECT_EQ (tokens ("a\tb"), std::vector<std::string> { "a\tb" });

    EXPECT_EQ (countTokens (""), 0);
    EXPECT_EQ (countTokens ("a  b "), 4);
}

//==============================================================================
// Writing

TEST (BankXmlWrite, DefaultBankIsOneElementWithOneAttribute)
{
    const auto bank = std::make_unique<Bank>();
    const auto e = PatternStore::toXml (*bank);

    EXPECT_EQ (e->getTagName(), "BANK");
    ASSERT_EQ (e->getNumAttributes(), 1);
    EXPECT_EQ (e->getAttributeName (0), "format");
    EXPECT_EQ (e->getAttributeValue (0), "3");
    EXPECT_EQ (e->getNumChildElements(), 0);

    // Since read() starts from changed values, equality here also shows that the reset covers
    // them.
    EXPECT_TRUE (*read ("<BANK format=\"3\"/>") == *bank);
}

// A bank holding one of every element, and its saved form written out by hand.
TEST (BankXmlWrite, HandWrittenFixtureBothWays)
{
    auto b = std::make_unique<Bank>();
    b->sliceLock = 0x21u;

    // LOOP user step 3: Reverse at its defaults (Part = 0.5/7, Tune 0.5, Decay 0, Smooth 0.1, -, Mix 1).
    b->user[1][2] = Cell();
    b->user[1][2].type = 3;
    // Stepped values sit at bin centres, (bin + 0.5) / bins, or reading would not give them back
    // exactly. 0.5/7 is bin 0 of 7, written "#0"; 0.5 is 12.5/25, written "#12".
    b->user[1][2].value = { 0.5f / 7.0f, 0.5f, 0.0f, 0.1f, 0.0f, 1.0f };

    auto& s = b->slice[2];
    s.steps = 8;
    s.rate = 2;
    s.swing = 0.25f;
    s.order = { 4, 3, 2, 1, 0 };

    // ORDER Back at its defaults (Steps 0.5/16, Tune 0.5, Offset 0, Gain 2/3, -, Mix 1).
    s.cell[0][31].type = 2;
    s.cell[0][31].value = { 0.5f / 16.0f, 0.5f, 0.0f, 2.0f / 3.0f, 0.0f, 1.0f };

    // SHAPE Pulse (Count 3.5/16, Duty, Smooth, Depth, Accent, Mix) with chance, condition and modulation.
    auto& pulse = s.cell[2][4];
    pulse.type = 5;
    pulse.value = { 3.5f / 16.0f, 0.5f, 0.1f, 1.0f, 0.0f, 1.0f };
    pulse.chance = 50;
    pulse.cond = 3;
    // Sources and depths are saved as six source:depth pairs, so this slot becomes the second
    // pair, "9:-0.25".
    pulse.modSource[1] = 9;
    pulse.modDepth[1] = -0.25f;
    // A depth without a source is still saved here as "0:0.125", because another slot of the cell
    // has a source. With no source in the cell, the depths would be lost and the comparison after
    // reading would fail.
    pulse.modDepth[3] = 0.125f;

    // Directly follows the pulse at step 4, which gives the tie something to continue. Its element
    // carries the position and type 255 and nothing more.
    s.cell[2][5].type = kTie;

    auto& p = b->paint[15];
    p.swing = 0.5f;
    // Two entries are swapped, so the order stays a permutation and passes validation.
    p.order[0] = 1;
    p.order[1] = 0;

    // SCRATCH: blocks at steps 0-1 and 2-3.
    auto& scratch = p.lane[3];
    // Bits 0 to 3 paint four steps, and start bits 0 and 2 split them into two blocks. Chances and
    // conditions are set at steps 0 and 2 since they count where a block begins.
    scratch.on = 0x0Fu;
    scratch.start = 0x05u;
    // The lane's own length. Lane 7 has none and follows the pattern, so its element has no steps
    // attribute.
    scratch.steps = 8;
    scratch.chance[0] = 50;
    scratch.chance[2] = 25;
    scratch.cond[2] = 10;
    scratch.value[0] = 0.75f;
    scratch.mod[1].src = 3;
    scratch.mod[1].dst = 2;
    scratch.mod[1].rate = 5;
    scratch.mod[1].flags = LaneMod::retrigger;
    scratch.mod[1].depth = -1.0f;
    // One changed value is enough to have the list of 32 written in full.
    scratch.mod[1].v[0] = 0.25f;

    // FILTER: type Ladder, the last of 10 bins.
    p.lane[7].value[0] = 9.5f / 10.0f;

    // Reading ends in validation, so a fixture that validation would alter could not come back
    // equal.
    ASSERT_TRUE (isValid (*b));

    // The step lists must come to 32 tokens: three typed out plus 29 repeated for chance and cond,
    // one plus 31 for v. Lane 7 has nothing painted but appears because one value differs from its
    // default; its remaining values are defaults in nine-digit form, such as 0.550000012 for 0.55.
    const std::string text =
        "<BANK format=\"3\" sliceLock=\"21\">"
          "<U t=\"1\" u=\"2\" k=\"3\" p=\"#0 #12 0 0.100000001 0 1\"/>"
          "<S i=\"2\" steps=\"8\" rate=\"2\" swing=\"0.25\" order=\"4 3 2 1 0\">"
            "<C t=\"0\" s=\"31\" k=\"2\" p=\"#0 #12 0 0.666666687 0 1\"/>"
            "<C t=\"2\" s=\"4\" k=\"5\" p=\"#3 0.5 0.100000001 1 0 1\" chance=\"50\" cond=\"3\""
              " mod=\"0:0 9:-0.25 0:0 0:0.125 0:0 0:0\"/>"
            "<C t=\"2\" s=\"5\" k=\"255\"/>"
          "</S>"
          "<P i=\"15\" steps=\"16\" rate=\"4\" swing=\"0.5\" order=\"1 0 2 3 4 5 6 7 8 9 10 11 12 13 14 15\">"
            "<L i=\"3\" on=\"f\" start=\"5\" steps=\"8\" chance=\"50 100 25 " + repeat ("100", 29) + "\""
              " cond=\"0 0 10 " + repeat ("0", 29) + "\" p=\"0.75 #10 0.5 0 0 1\">"
              "<M i=\"1\" src=\"3\" dst=\"2\" rate=\"5\" flags=\"1\" depth=\"-1\" v=\"0.25 " + repeat ("0.5", 31) + "\"/>"
            "</L>"
            "<L i=\"7\" on=\"0\" start=\"0\" p=\"#9 0.550000012 0.300000012 0 0.5 1\"/>"
          "</P>"
        "</BANK>";

    const auto expected = parse (text);
    ASSERT_NE (expected, nullptr);

    const auto written = PatternStore::toXml (*b);
    // The false makes attribute order count, so the writer must produce the attributes in the
    // order typed above.
    EXPECT_TRUE (written->isEquivalentTo (expected.get(), false))
        << "written:  " << written->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
        << "\nexpected: " << text;

    EXPECT_TRUE (*read (text) == *b);
}

TEST (BankXmlWrite, SteppedValuesAreWrittenAsBinsAndReadAsCentres)
{
    // SHAPE Pulse: Count has 16 bins. 0.2 lies in bin 3, 1 in the last bin.
    struct Case { float value; const char* token; float readBack; };
    // The bin is the value times 16, rounded down and capped at 15: 0.2 gives 3.2 and so bin 3,
    // while 1 gives 16 and is held at 15. A value on an edge, 3/16, belongs to the bin above it.
    // Reading returns (bin + 0.5) / 16, so a value off centre moves by up to half a bin.
    const Case cases[] = {
        { 0.2f, "#3", 3.5f / 16.0f },
        { 3.0f / 16.0f, "#3", 3.5f / 16.0f },
        { 1.0f, "#15", 15.5f / 16.0f },
        { 0.0f, "#0", 0.5f / 16.0f },
    };

    for (const auto& c : cases)
    {
        auto b = std::make_unique<Bank>();
        b->slice[0].cell[2][0].type = 5;
        b->slice[0].cell[2][0].value[0] = c.value;

        const auto e = PatternStore::toXml (*b);
        const auto* cell = e->getChildElement (0)->getChildElement (0);
        ASSERT_NE (cell, nullptr);
        // The space after the token matters: without it "#1" would also match "#15".
        EXPECT_TRUE (cell->getStringAttribute ("p").startsWith (juce::String (c.token) + " ")) << c.value;

        auto back = std::make_unique<Bank>();
        PatternStore::fromXml (*e, *back);
        EXPECT_EQ (back->slice[0].cell[2][0].value[0], c.readBack) << c.value;
    }
}

TEST (BankXmlWrite, OnlyWhatDiffersFromTheDefaultsIsWritten)
{
    auto b = std::make_unique<Bank>();
    b->slice[4].cell[1][7].value[5] = 0.0f; // an empty cell's values are not saved
    b->paint[6].order[14] = 15;             // a lane order alone
    b->paint[6].order[15] = 14;

    const auto e = PatternStore::toXml (*b);
    // The empty cell's changed value makes pattern 4 differ from the default, so its S element is
    // written with the five header attributes, yet without a C inside.
    ASSERT_EQ (e->getNumChildElements(), 2);

    const auto* s = e->getChildElement (0);
    EXPECT_EQ (s->getTagName(), "S");
    EXPECT_EQ (s->getNumAttributes(), 5);
    EXPECT_EQ (s->getNumChildElements(), 0);

    const auto* p = e->getChildElement (1);
    EXPECT_EQ (p->getTagName(), "P");
    EXPECT_EQ (p->getNumChildElements(), 0);

    auto back = std::make_unique<Bank>();
    PatternStore::fromXml (*e, *back);
    // The stray value did not survive the save, so the pattern is back at its defaults.
    EXPECT_TRUE (back->slice[4] == SlicePattern());
    EXPECT_TRUE (back->paint[6] == b->paint[6]);
}

//==============================================================================
// Reading

TEST (BankXmlRead, StartsFromTheDefaultBankAndIgnoresTheElementsName)
{
    EXPECT_TRUE (*read ("<Anything/>") == Bank());
    // An unknown format number does not stop the read, and stray text, attributes and elements are
    // passed over.
    EXPECT_TRUE (*read ("<BANK format=\"99\" foo=\"1\">text<X/><Y i=\"0\"/></BANK>") == Bank());
}

TEST (BankXmlRead, ElementNamesInAnyCaseAttributeNamesExactly)
{
    const auto b = read ("<bank sliceLock=\"7\" PaintLock=\"1\">"
                         "<u t=\"0\" u=\"1\" k=\"2\"/>"
                         "<s i=\"1\" steps=\"8\"><c t=\"0\" s=\"3\" k=\"1\"/></s>"
                         "<p i=\"2\" steps=\"9\"><l i=\"4\" on=\"1\"><m i=\"0\" src=\"3\"/></l></p>"
                         "<S I=\"3\" steps=\"5\"/>"
                         "<S i=\"4\"><C t=\"0\" s=\"0\" K=\"2\" p=\"0.25\"/></S>"
                         "</bank>");

    EXPECT_EQ (b->sliceLock, 7u);
    // "PaintLock" does not match the attribute's exact spelling, so the lock mask stays 0.
    EXPECT_EQ (b->paintLock, 0u);
    EXPECT_EQ (b->user[0][1].type, 2);
    EXPECT_EQ (b->slice[1].steps, 8);
    EXPECT_EQ (b->slice[1].cell[0][3].type, 1);
    EXPECT_EQ (b->paint[2].steps, 9);
    EXPECT_EQ (b->paint[2].lane[4].on, 1u);
    EXPECT_EQ (b->paint[2].lane[4].mod[0].src, 3);
    EXPECT_EQ (b->slice[3].steps, 16) << "\"I\" is not \"i\"";

    // "K" is not "k": the cell reads as empty (type 0), and an empty step keeps nothing else.
    EXPECT_TRUE (b->slice[4] == SlicePattern());
}

TEST (BankXmlRead, PatternIndexDecidesWhetherAnElementIsRead)
{
    struct Case { const char* index; int pattern; };
    // A pattern of -1 means the element must be skipped. A missing index skips it, but an empty or
    // unreadable one reads as 0 and selects pattern 0. "4294967296" is held at the int limit and
    // so is out of range.
    const Case cases[] = {
        { nullptr, -1 }, { "16", -1 }, { "-1", -1 }, { "4294967296", -1 }, { "", 0 }, { "x", 0 },
        { "+3", 3 }, { " 2", 2 }, { "15", 15 }, { "7.9", 7 },
    };

    for (const auto& c : cases)
    {
        // Null leaves the attribute out altogether, which must behave differently from an empty
        // one.
        const std::string attribute = c.index != nullptr ? std::string (" i=\"") + c.index + "\"" : "";
        const auto b = read ("<BANK><S" + attribute + " steps=\"5\"><C t=\"0\" s=\"0\" k=\"1\"/></S>"
                             "<P" + attribute + " steps=\"6\"/></BANK>");

        // Goes through all 16 patterns, so a value landing in the wrong one is noticed too.
        for (int i = 0; i < 16; ++i)
        {
            const bool hit = i == c.pattern;
            EXPECT_EQ (b->slice[(size_t) i].steps, hit ? 5 : 16) << "i=" << (c.index ? c.index : "absent");
            EXPECT_EQ (b->slice[(size_t) i].cell[0][0].type, hit ? 1 : 0);
            EXPECT_EQ (b->paint[(size_t) i].steps, hit ? 6 : 16);
        }
    }
}

TEST (BankXmlRead, RepeatedPatternIsReadOverTheFirst)
{
    const auto b = read ("<BANK>"
                         "<S i=\"1\" steps=\"8\" rate=\"2\" swing=\"0.5\" order=\"4 3 2 1 0\">"
                           "<C t=\"0\" s=\"0\" k=\"1\"/><C t=\"0\" s=\"1\" k=\"2\"/></S>"
                         "<S i=\"1\" rate=\"6\" order=\"\"><C t=\"0\" s=\"1\" k=\"3\"/></S>"
                         "</BANK>");

    const auto& s = b->slice[1];
    // Header attributes missing from the second element return to their defaults: steps goes from
    // 8 to 16 and swing from 0.5 to 0.
    EXPECT_EQ (s.steps, 16);
    EXPECT_EQ (s.rate, 6);
    EXPECT_EQ (s.swing, 0.0f);
    // An empty list leaves the order that the first element set.
    EXPECT_EQ (s.order, (std::array<uint8_t, 5> { 4, 3, 2, 1, 0 }));
    // Cells the second element does not mention stay, while the one at step 1 is replaced.
    EXPECT_EQ (s.cell[0][0].type, 1);
    EXPECT_EQ (s.cell[0][1].type, 3);
}

TEST (BankXmlRead, OrderListsAlwaysGiveAPermutation)
{
    struct Case { const char* order; std::array<uint8_t, 5> expected; };
    // Entries that repeat or are out of range are dropped, and the missing ones follow in rising
    // order. "3 3 9 1" keeps 3 and 1, then adds 0, 2 and 4. An unreadable token counts as 0, which
    // is why "4 x 3" has 0 in second place.
    const Case cases[] = {
        { "3 3 9 1", { 3, 1, 0, 2, 4 } },
        { "1 2 3 4 5 0", { 1, 2, 3, 4, 0 } },
        { "", { 0, 1, 2, 3, 4 } },
        { nullptr, { 0, 1, 2, 3, 4 } },
        { "4 x 3", { 4, 0, 3, 1, 2 } },
        { "-1 +2", { 2, 0, 1, 3, 4 } },
        { " ", { 0, 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        const std::string attribute = c.order != nullptr ? std::string (" order=\"") + c.order + "\"" : "";
        EXPECT_EQ (read ("<BANK><S i=\"0\"" + attribute + "/></BANK>")->slice[0].order, c.expected)
            << (c.order ? c.order : "absent");
    }

    const auto b = read ("<BANK><P i=\"0\" order=\"15 14 15\"/></BANK>");
    EXPECT_EQ (b->paint[0].order,
               (std::array<uint8_t, 16> { 15, 14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
}

TEST (BankXmlRead, LaneStepListsNeedAll32Tokens)
{
    // Every step painted and beginning a block, so every chance and condition counts.
    const auto lane = [] (const std::string& attributes)
    {
        // The lane is returned by value, because the bank it comes from is gone when the lambda
        // ends.
        return read ("<BANK><P i=\"0\"><L i=\"0\" on=\"ffffffff\" start=\"ffffffff\" " + attributes
                     + "/></P></BANK>")->paint[0].lane[0];
    };

    std::array<uint8_t, 32> fifty;
    fifty.fill (50);
    std::array<uint8_t, 32> hundred;
    hundred.fill (100);

    // With 31 tokens the whole list is ignored and the default of 100 stays; with 33 the last is
    // left over and the first 32 count.
    EXPECT_EQ (lane ("chance=\"" + repeat ("50", 31) + "\"").chance, hundred);
    EXPECT_EQ (lane ("chance=\"" + repeat ("50", 32) + " 7\"").chance, fifty);

    auto capped = fifty;
    capped[0] = 100; // 300 reads as 255, which validation limits
    EXPECT_EQ (lane ("chance=\"300 " + repeat ("50", 31) + "\"").chance, capped);

    std::array<uint8_t, 32> conds {};
    // 11 is accepted and 12 is not, so the first step falls back to 0.
    conds[1] = 11;
    EXPECT_EQ (lane ("cond=\"12 11 " + repeat ("0", 30) + "\"").cond, conds);
    // Two tokens plus 29 make 31, so the valid 11 is lost along with the rest.
    EXPECT_EQ (lane ("cond=\"12 11 " + repeat ("0", 29) + "\"").cond, (std::array<uint8_t, 32> {}));
}

TEST (BankXmlRead, ValueLists)
{
    // SHAPE Gate: Length, Attack, Release, Depth (all continuous), an empty slot, Mix.
    const auto gate = [] (const std::string& p)
    {
        return read ("<BANK><S i=\"0\"><C t=\"2\" s=\"0\" k=\"1\" p=\"" + p + "\"/></S></BANK>")
            ->slice[0].cell[2][0].value;
    };
    // SHAPE Pulse: Count (16 bins), then five continuous slots.
    const auto pulse = [] (const std::string& p)
    {
        return read ("<BANK><S i=\"0\"><C t=\"2\" s=\"0\" k=\"5\" p=\"" + p + "\"/></S></BANK>")
            ->slice[0].cell[2][0].value;
    };
    using V = std::array<float, 6>;

    EXPECT_EQ (gate ("0.25 0.5 0.125 0.75"), (V { 0.25f, 0.5f, 0.125f, 0.75f, 0.0f, 1.0f }));
    // The empty second token keeps Attack at its default 0 and moves 0.2 on to Release. Slots past
    // the end of the list keep their defaults as well.
    EXPECT_EQ (gate ("0.1  0.2"), (V { 0.1f, 0.0f, 0.2f, 1.0f, 0.0f, 1.0f }));
    EXPECT_EQ (gate (""), (V { 0.5f, 0.0f, 0.1f, 1.0f, 0.0f, 1.0f }));
    EXPECT_EQ (gate ("1 1 1 1 1 0.5 0.25"), (V { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f }));
    // A bin index in a continuous slot leaves the default 0.5, and 7 and -2 are limited to 1 and
    // 0.
    EXPECT_EQ (gate ("#3 nan 7 -2"), (V { 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f }));

    // Bin indices are held to 0 to 15, so 99 becomes 15 and -3 becomes 0. A "#" without a number
    // counts as 0.
    EXPECT_EQ (pulse ("#99 #5")[0], 15.5f / 16.0f);
    EXPECT_EQ (pulse ("#99 #5")[1], 0.5f) << "a bin index means nothing to a continuous slot";
    EXPECT_EQ (pulse ("#-3")[0], 0.5f / 16.0f);
    EXPECT_EQ (pulse ("#")[0], 0.5f / 16.0f);
    // 0.5 times 16 is 8, the lower edge of bin 8, whose centre is 8.5/16.
    EXPECT_EQ (pulse ("0.5")[0], 8.5f / 16.0f) << "a real in a stepped slot is snapped by validation";
}

TEST (BankXmlRead, CellTypeModulationChanceAndCondition)
{
    const auto cell = [] (const std::string& attributes, int step = 1)
    {
        // Step 0 holds a real cell, so that a tie at step 1 has something to continue.
        return read ("<BANK><S i=\"0\"><C t=\"2\" s=\"0\" k=\"1\"/><C t=\"2\" s=\"1\" " + attributes
                     + "/></S></BANK>")->slice[0].cell[2][(size_t) step];
    };

    // Type 300 is held at 255, the number of a tie, and a tie keeps none of the other attributes.
    // Negative types below must end as 0, since wrapping -1 to 255 would turn an empty step into a
    // tie.
    Cell tie;
    tie.type = kTie;
    EXPECT_TRUE (cell ("k=\"300\" p=\"0.9 0.9 0.9 0.9 0.9 0.9\" chance=\"5\" mod=\"3:1\"") == tie);

    // An empty step keeps none of what its element carries: the writer would not write it back.
    for (const auto* k : { "k=\"-1\"", "k=\"-2147483648\"", "k=\"0\"", "k=\"x\"", "" })
        EXPECT_TRUE (cell (std::string (k) + " p=\"0.25\" chance=\"40\" cond=\"3\" mod=\"4:0.5\"") == Cell()) << k;

    // SHAPE Gate read without "p" keeps the type's defaults.
    const auto gate = cell ("k=\"1\" chance=\"250\" cond=\"12\" mod=\"5 x:0.3 1:0.5 2:-7 3:0.5 4:0.5 7:1\"");
    EXPECT_EQ (gate.value, (std::array<float, 6> { 0.5f, 0.0f, 0.1f, 1.0f, 0.0f, 1.0f }));
    EXPECT_EQ (gate.chance, 100);
    EXPECT_EQ (gate.cond, 0);
    // Pair by pair: "5" has no depth and gets 0, "x:0.3" has no readable source and gets 0 but
    // keeps its depth, and -7 is limited to -1. The seventh pair has no slot and is dropped.
    EXPECT_EQ (gate.modSource, (std::array<uint8_t, 6> { 5, 0, 1, 2, 3, 4 }));
    EXPECT_EQ (gate.modDepth, (std::array<float, 6> { 0.0f, 0.3f, 0.5f, -1.0f, 0.5f, 0.5f }));

    // A type the track does not have empties the cell.
    EXPECT_TRUE (cell ("k=\"13\" p=\"0.5\"") == Cell());
}

TEST (BankXmlRead, LaneAndModulatorAttributes)
{
    struct Case { const char* on; uint32_t expected; };
    const Case cases[] = { { "FF", 255u }, { "ff", 255u }, { "0xff", 255u }, { "123456789", 0x23456789u },
                           { "", 0u }, { "zz", 0u } };

    for (const auto& c : cases)
    {
        const auto b = read (std::string ("<BANK><P i=\"0\"><L i=\"5\" on=\"") + c.on + "\"/></P></BANK>");
        EXPECT_EQ (b->paint[0].lane[5].on, c.expected) << c.on;
    }

    const auto b = read ("<BANK><P i=\"0\"><L i=\"0\" on=\"3\" start=\"6\" steps=\"40\">"
                         "<M i=\"2\" src=\"5\"/>"
                         "<M i=\"1\" src=\"3\" dst=\"1\" v=\"0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1\"/>"
                         "</L></P></BANK>");
    const auto& lane = b->paint[0].lane[0];
    // on is 3 (bits 0 and 1) and start is 6 (bits 1 and 2). Only bit 1 is in both, which leaves 2.
    EXPECT_EQ (lane.start, 2u) << "start bits of unpainted steps are dropped";
    EXPECT_EQ (lane.steps, 0) << "an own length above 32 follows the pattern";
    // The element with index 2 must not end up in modulator 0.
    EXPECT_TRUE (lane.mod[0] == Bank().paint[0].lane[0].mod[0]);

    const auto& m = lane.mod[1];
    EXPECT_EQ (m.src, 3);
    EXPECT_EQ (m.dst, 1);
    // rate, flags and depth are missing from the element and take their defaults.
    EXPECT_EQ (m.rate, 4);
    EXPECT_EQ (m.flags, 0);
    EXPECT_EQ (m.depth, 0.5f);
    EXPECT_EQ (m.v[0], 0.1f);
    EXPECT_EQ (m.v[9], 1.0f);
    // Unlike chance and cond, a short v list is used as far as it goes: ten tokens set the first
    // ten values and the others stay at 0.5.
    EXPECT_EQ (m.v[10], 0.5f);
    EXPECT_EQ (m.v[31], 0.5f);
}

TEST (BankXmlRead, ElementsInTheWrongPlaceAreIgnored)
{
    // Covers known elements under the wrong parent, indices one past the end (t 6, u 4, s 32, i
    // 16) and elements lacking an index. A missing index is not taken as 0 here, or the U without
    // u would fill the first user step.
    const auto b = read ("<BANK>"
                         "<C t=\"0\" s=\"0\" k=\"1\"/><L i=\"0\" on=\"1\"/><M i=\"0\" src=\"3\"/>"
                         "<S i=\"0\"><L i=\"0\" on=\"1\"/><U t=\"0\" u=\"0\" k=\"1\"/><S i=\"1\" steps=\"4\"/></S>"
                         "<P i=\"0\"><M i=\"0\" src=\"3\"/><C t=\"0\" s=\"0\" k=\"1\"/><L i=\"16\" on=\"1\"/></P>"
                         "<X><S i=\"2\" steps=\"4\"/></X>"
                         "<U t=\"6\" u=\"0\" k=\"1\"/><U t=\"0\" u=\"4\" k=\"1\"/><U t=\"0\" k=\"1\"/>"
                         "<S i=\"3\"><C t=\"0\" s=\"32\" k=\"1\"/><C s=\"0\" k=\"1\"/></S>"
                         "</BANK>");
    // Comparing the whole bank also catches a value that lands somewhere unexpected.
    EXPECT_TRUE (*b == Bank());
}

TEST (BankXmlRead, FirstOfARepeatedAttributeCounts)
{
    const auto e = juce::parseXML ("<BANK><S i=\"2\" i=\"3\" steps=\"5\"/></BANK>");
    // XML does not allow repeated attributes, so it depends on the parser whether both reach the
    // reader. The rule can be tested only if all three attributes are there.
    if (e == nullptr || e->getChildElement (0)->getNumAttributes() != 3)
        GTEST_SKIP() << "the XML parser does not keep repeated attributes";

    auto b = std::make_unique<Bank>();
    PatternStore::fromXml (*e, *b);
    EXPECT_EQ (b->slice[2].steps, 5);
    EXPECT_EQ (b->slice[3].steps, 16);
}

TEST (BankXmlRead, FindsTheFirstBankChildInAnyCase)
{
    const auto root = juce::parseXML ("<Root><V id=\"x\"/><BANKS/><bank sliceLock=\"1\"/><BANK sliceLock=\"2\"/></Root>");
    ASSERT_NE (root, nullptr);
    const auto* bank = findBankElement (*root);
    ASSERT_NE (bank, nullptr);
    // The lower-case element comes first and wins over the exact spelling after it. BANKS is
    // passed over, since the whole name has to match.
    EXPECT_EQ (bank->getStringAttribute ("sliceLock"), "1");

    const auto none = juce::parseXML ("<Root><BANKS/><BAN/></Root>");
    // Neither a longer nor a shorter name matches, and the result is then null, which callers have
    // to expect.
    EXPECT_EQ (findBankElement (*none), nullptr);
}

} // namespace
} // namespace nib
