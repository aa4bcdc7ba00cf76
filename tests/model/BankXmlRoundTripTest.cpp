#include "kit/RandomBank.h"
#include "model/BankXml.h"
#include "model/Catalogue.h"
#include "model/PatternStore.h"
#include "model/Rng.h"
#include "model/Validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>

namespace nib
{
namespace
{

// What the saved form keeps of a valid bank: ties, empty cells and the depths of unmodulated cells
// are not saved.
void dropUnsaved (Cell& c)
{
    if (c.type == 0)
    {
        c = Cell();
    }
    else if (c.type == kTie)
    {
        c = Cell();
        c.type = kTie;
    }
    else if (std::all_of (c.modSource.begin(), c.modSource.end(), [] (uint8_t s) { return s == 0; }))
    {
        c.modDepth.fill (0.0f);
    }
}

std::unique_ptr<Bank> savedPart (const Bank& b)
{
    auto e = std::make_unique<Bank> (b);
    for (auto& track : e->user)
        for (auto& c : track)
            dropUnsaved (c);
    for (auto& p : e->slice)
        for (auto& track : p.cell)
            for (auto& c : track)
                dropUnsaved (c);
    return e;
}

// Names the first place where two banks differ, for the failure message.
std::string firstDifference (const Bank& a, const Bank& b)
{
    std::ostringstream s;
    for (size_t i = 0; i < 16; ++i)
    {
        if (a.slice[i] != b.slice[i])
        {
            s << "SLICE pattern " << i;
            for (size_t t = 0; t < 6; ++t)
                for (size_t st = 0; st < 32; ++st)
                    if (a.slice[i].cell[t][st] != b.slice[i].cell[t][st])
                        return s.str() + ", track " + std::to_string (t) + ", step " + std::to_string (st);
            return s.str() + " header";
        }
        if (a.paint[i] != b.paint[i])
        {
            s << "PAINT pattern " << i;
            for (size_t l = 0; l < 16; ++l)
                if (a.paint[i].lane[l] != b.paint[i].lane[l])
                    return s.str() + ", lane " + std::to_string (l);
            return s.str() + " header";
        }
    }
    if (a.user != b.user)
        return "user steps";
    return a == b ? "none" : "lock masks";
}

bool isValid (const Bank& b)
{
    auto copy = std::make_unique<Bank> (b);
    sanitise (*copy);
    return *copy == b;
}

TEST (BankXmlRoundTrip, RandomValidBanksComeBackAsSaved)
{
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        const auto bank = kit::randomBank (seed);
        ASSERT_TRUE (isValid (*bank));
        const auto expected = savedPart (*bank);

        const auto xml = PatternStore::toXml (*bank);
        auto back = std::make_unique<Bank>();
        PatternStore::fromXml (*xml, *back);
        EXPECT_TRUE (*back == *expected) << "seed " << seed << ": " << firstDifference (*back, *expected);

        // Through text as the plug-in state carries it, and a second round changes nothing.
        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        const auto reparsed = juce::parseXML (text);
        ASSERT_NE (reparsed, nullptr);
        auto again = std::make_unique<Bank>();
        PatternStore::fromXml (*reparsed, *again);
        EXPECT_TRUE (*again == *expected) << "seed " << seed << ": " << firstDifference (*again, *expected);
        EXPECT_TRUE (PatternStore::toXml (*again)->isEquivalentTo (xml.get(), false)) << "seed " << seed;
    }
}

//==============================================================================
// Damaged and foreign input: the saved form of random banks with attributes replaced by junk,
// dropped or cut short, elements renamed, moved and repeated. Whatever comes in, a valid bank comes out.

const char* const kJunk[] = {
    "", " ", "  ", "x", "-1", "+5", "-0", "300", "4294967296", "-99999999999999999999", "1e400", "-1e400",
    "1e-400", "nan", "-inf", "#", "#99", "#-5", "##3", "0x1f", "3 3 9 1", ":", "5:", ":0.3", "1:2:3",
    "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33",
    "\t7", "\xC3\xA9", "1e99999999999", "0.5.5", "--1", "ffffffffffffffffff", "1,5",
};

const char* const kNames[] = { "BANK", "U", "S", "C", "P", "L", "M", "u", "s", "c", "p", "l", "m", "X", "Cc" };

juce::String junk (Rng& r)
{
    if (r.below (6) == 0)
    {
        // A long numeric run.
        juce::String s;
        for (uint32_t i = 0, n = 1 + r.below (400); i < n; ++i)
            s << juce::String::charToString ((juce::juce_wchar) ('0' + r.below (10)));
        return s;
    }
    return juce::String::fromUTF8 (kJunk[r.below (std::size (kJunk))]);
}

void damage (Rng& r, juce::XmlElement& e, int depth)
{
    // Attributes: replace, cut short or drop.
    for (int a = e.getNumAttributes(); --a >= 0;)
    {
        const auto name = e.getAttributeName (a);
        switch (r.below (10))
        {
            case 0: e.setAttribute (name, junk (r)); break;
            case 1: e.setAttribute (name, e.getAttributeValue (a).substring (0, (int) r.below ((uint32_t) e.getAttributeValue (a).length() + 1))); break;
            case 2: e.removeAttribute (name); break;
            default: break;
        }
    }
    if (r.below (8) == 0)
        e.setAttribute (juce::String ("i"), junk (r));
    if (r.below (12) == 0)
        e.setAttribute (juce::String (kNames[r.below (std::size (kNames))]).toLowerCase() + "x", junk (r));

    // Children: rename, drop, repeat, or move into a place where they mean nothing.
    for (int c = e.getNumChildElements(); --c >= 0;)
    {
        auto* child = e.getChildElement (c);
        switch (r.below (16))
        {
            case 0: child->setTagName (kNames[r.below (std::size (kNames))]); break;
            case 1: e.removeChildElement (child, true); continue;
            case 2: e.addChildElement (new juce::XmlElement (*child)); break;
            case 3:
                if (auto* other = e.getChildElement ((int) r.below ((uint32_t) e.getNumChildElements())); other != child)
                    other->addChildElement (new juce::XmlElement (*child));
                break;
            default: break;
        }
        if (depth < 4)
            damage (r, *child, depth + 1);
    }
}

TEST (BankXmlRoundTrip, DamagedInputReadsIntoAValidBank)
{
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        Rng r (seed * 7919u);
        const auto bank = kit::randomBank (seed);
        auto xml = PatternStore::toXml (*bank);
        damage (r, *xml, 0);

        auto back = kit::randomBank (seed + 1000); // not a default bank: the reader must reset it
        PatternStore::fromXml (*xml, *back);
        EXPECT_TRUE (isValid (*back)) << "seed " << seed;
    }
}

//==============================================================================
// What a read leaves in a bank is what the next save writes: reading, writing, reading and writing again
// gives the same text, so a restored state saves back unchanged however odd the text it came from. (The
// depths of a cell without modulation sources are never written, as a tie's fields are not.)

juce::String textOf (const Bank& b)
{
    return PatternStore::toXml (b)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

std::unique_ptr<Bank> readText (const juce::String& text)
{
    auto b = std::make_unique<Bank>();
    const auto e = juce::parseXML (text);
    EXPECT_NE (e, nullptr);
    if (e != nullptr)
        PatternStore::fromXml (*e, *b);
    return b;
}

// A bank with the depths of its unmodulated cells cleared.
std::unique_ptr<Bank> withoutUnwrittenDepths (const Bank& b)
{
    auto e = std::make_unique<Bank> (b);
    const auto clear = [] (Cell& c)
    {
        if (std::all_of (c.modSource.begin(), c.modSource.end(), [] (uint8_t s) { return s == 0; }))
            c.modDepth.fill (0.0f);
    };
    for (auto& track : e->user)
        std::for_each (track.begin(), track.end(), clear);
    for (auto& p : e->slice)
        for (auto& track : p.cell)
            std::for_each (track.begin(), track.end(), clear);
    return e;
}

void expectSavedBackUnchanged (const juce::XmlElement& crafted, const std::string& what)
{
    auto first = std::make_unique<Bank>();
    PatternStore::fromXml (crafted, *first);
    const auto saved = textOf (*first);
    const auto again = readText (saved);
    EXPECT_EQ (textOf (*again), saved) << what;
    const auto a = withoutUnwrittenDepths (*again), b = withoutUnwrittenDepths (*first);
    EXPECT_TRUE (*a == *b) << what << ": " << firstDifference (*a, *b);
}

TEST (BankXmlRoundTrip, EmptiedCellsLeaveNothingBehind)
{
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        // Every cell and user step of a full bank typed out of range (read as empty), and the SLICE
        // patterns' headers dropped: nothing of SLICE is left to save.
        auto xml = PatternStore::toXml (*kit::randomBank (seed));
        for (auto* child : xml->getChildIterator())
        {
            if (child->hasTagName ("U"))
                child->setAttribute ("k", "-2147483648");
            if (! child->hasTagName ("S"))
                continue;
            for (const auto* name : { "steps", "rate", "swing", "order" })
                child->removeAttribute (name);
            for (auto* c : child->getChildIterator())
                c->setAttribute ("k", "-2147483648");
        }

        auto bank = std::make_unique<Bank>();
        PatternStore::fromXml (*xml, *bank);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_TRUE (bank->slice[i] == SlicePattern()) << "seed " << seed << ", SLICE pattern " << i;
        for (auto& track : bank->user)
            for (auto& c : track)
                EXPECT_TRUE (c == Cell()) << "seed " << seed;

        const auto saved = PatternStore::toXml (*bank);
        EXPECT_EQ (saved->getChildByName ("S"), nullptr) << "seed " << seed;
        EXPECT_EQ (saved->getChildByName ("U"), nullptr) << "seed " << seed;
        expectSavedBackUnchanged (*xml, "seed " + std::to_string (seed));
    }
}

TEST (BankXmlRoundTrip, DamagedInputSavesBackUnchanged)
{
    for (uint32_t seed = 1; seed <= 120; ++seed)
    {
        Rng r (seed * 104729u);
        auto xml = PatternStore::toXml (*kit::randomBank (seed));
        damage (r, *xml, 0);
        expectSavedBackUnchanged (*xml, "seed " + std::to_string (seed));
    }
}

} // namespace
} // namespace nib
