#include <gtest/gtest.h>

#include "plugin/SafeXml.h"

#include <string>

namespace
{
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
    for (auto& c : cases)
        EXPECT_EQ (nib::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
}

TEST (SafeXml, ParsesOrdinaryDocuments)
{
    auto xml = parse (R"(<?xml version="1.0" encoding="UTF-8"?> <Root a="x > y"><!-- c <deep> --><V id="mix" v="0.5"/><![CDATA[<a><b>]]></Root>)");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Root");
    EXPECT_EQ (xml->getStringAttribute ("a"), "x > y");
    ASSERT_NE (xml->getChildByName ("V"), nullptr);
}

TEST (SafeXml, RefusesHostileDocuments)
{
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<a>";
    for (int i = 0; i < 40; ++i) deep += "</a>";

    std::string flatButLong = "<r>";
    for (int i = 0; i < 1000; ++i) flatButLong += "<a><b/></a>";
    flatButLong += "</r>";

    EXPECT_EQ (parse (deep), nullptr);
    EXPECT_NE (parse (flatButLong), nullptr);
    EXPECT_EQ (parse (R"(<!DOCTYPE r [<!ENTITY e "boom">]><r>&e;</r>)"), nullptr);
    EXPECT_EQ (parse ("<r a=\"caf\xC3\"/>"), nullptr);
    EXPECT_EQ (parse (""), nullptr);
    EXPECT_EQ (parse ("not xml at all"), nullptr);
    EXPECT_EQ (parse ("<r a=\"1\""), nullptr);
    EXPECT_EQ (parse ("<r><a></r>"), nullptr);
    EXPECT_EQ (parse ("<r><a/>"), nullptr);
    EXPECT_EQ (nib::parseXmlSafely (nullptr, 10), nullptr);
}

TEST (SafeXml, StopsAtFirstZeroByte)
{
    const std::string bytes ("<r/>\0<garbage", 13);
    auto xml = nib::parseXmlSafely (bytes.data(), bytes.size());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "r");
}
