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

//==============================================================================
// Random content: raw values from all over the range and beyond it, then validation, so that every
// corner of a valid bank (negative zeros, exact edges, bin centres, ties, full masks) turns up.

float anyFloat (Rng& r)
{
    switch (r.below (12))
    {
        case 0:  return 0.0f;
        case 1:  return -0.0f;
        case 2:  return 1.0f;
        case 3:  return 0.1f;
        case 4:  return 1e-30f;
        case 5:  return std::nextafter (1.0f, 0.0f);
        case 6:  return std::numeric_limits<float>::quiet_NaN();
        case 7:  return static_cast<float> (r.bipolar() * 3.0);
        default: return static_cast<float> (r.uniform());
    }
}

uint8_t anyByte (Rng& r, uint32_t usualRange)
{
    return static_cast<uint8_t> (r.below (8) == 0 ? r.below (256) : r.below (usualRange));
}

template <size_t N>
void randomOrder (Rng& r, std::array<uint8_t, N>& order)
{
    if (r.below (4) == 0)
        return;
    for (size_t i = N - 1; i > 0; --i)
        std::swap (order[i], order[r.below (static_cast<uint32_t> (i + 1))]);
    if (r.below (8) == 0)
        order[0] = order[1]; // not a permutation: validation restores the plain order
}

void randomCell (Rng& r, Cell& c, int track)
{
    const uint32_t roll = r.below (10);
    if (roll < 4)
        return; // stays as it was (mostly empty)

    c.type = roll == 4 ? kTie : roll == 5 ? anyByte (r, 20) : static_cast<uint8_t> (1 + r.below ((uint32_t) numCellTypes (track) - 1));
    c.chance = r.below (2) == 0 ? 100 : anyByte (r, 101);
    c.cond = r.below (2) == 0 ? 0 : anyByte (r, 12);
    for (auto& v : c.value)
        v = anyFloat (r);

    const bool modulated = r.below (2) == 0;
    for (size_t k = 0; k < 6; ++k)
    {
        c.modSource[k] = modulated && r.below (2) == 0 ? anyByte (r, 27) : 0;
        c.modDepth[k] = r.below (2) == 0 ? 0.0f : anyFloat (r);
    }
}

void randomLane (Rng& r, Lane& lane)
{
    if (r.below (3) == 0)
        return;

    lane.on = r.below (4) == 0 ? 0xFFFFFFFFu : r.next();
    lane.start = r.next();
    lane.steps = r.below (2) == 0 ? 0 : anyByte (r, 33);
    for (size_t s = 0; s < 32; ++s)
    {
        lane.chance[s] = r.below (3) == 0 ? anyByte (r, 101) : 100;
        lane.cond[s] = r.below (3) == 0 ? anyByte (r, 12) : 0;
    }
    for (auto& v : lane.value)
        if (r.below (2) == 0)
            v = anyFloat (r);

    for (auto& m : lane.mod)
    {
        if (r.below (2) == 0)
            continue;
        m.src = anyByte (r, 19);
        m.dst = anyByte (r, 6);
        m.rate = anyByte (r, 8);
        m.flags = anyByte (r, 4);
        m.depth = anyFloat (r);
        for (auto& v : m.v)
            if (r.below (2) == 0)
                v = anyFloat (r);
    }
}

std::unique_ptr<Bank> randomBank (uint32_t seed)
{
    Rng r (seed);
    auto b = std::make_unique<Bank>();

    b->sliceLock = r.below (2) == 0 ? 0u : r.next();
    b->paintLock = r.below (2) == 0 ? 0u : r.next();

    for (int t = 0; t < kNumTracks; ++t)
        for (auto& u : b->user[(size_t) t])
            randomCell (r, u, t);

    for (auto& p : b->slice)
    {
        if (r.below (4) == 0)
            continue;
        p.steps = static_cast<int32_t> (r.below (40)) - 3;
        p.rate = static_cast<int32_t> (r.below (10)) - 1;
        p.swing = anyFloat (r);
        randomOrder (r, p.order);
        for (int t = 0; t < kNumTracks; ++t)
            for (auto& c : p.cell[(size_t) t])
                randomCell (r, c, t);
    }

    for (auto& p : b->paint)
    {
        if (r.below (4) == 0)
            continue;
        p.steps = static_cast<int32_t> (r.below (40)) - 3;
        p.rate = static_cast<int32_t> (r.below (10)) - 1;
        p.swing = anyFloat (r);
        randomOrder (r, p.order);
        for (auto& lane : p.lane)
            randomLane (r, lane);
    }

    sanitise (*b);
    return b;
}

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
        const auto bank = randomBank (seed);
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
        const auto bank = randomBank (seed);
        auto xml = PatternStore::toXml (*bank);
        damage (r, *xml, 0);

        auto back = randomBank (seed + 1000); // not a default bank: the reader must reset it
        PatternStore::fromXml (*xml, *back);
        EXPECT_TRUE (isValid (*back)) << "seed " << seed;
    }
}

} // namespace
} // namespace nib
