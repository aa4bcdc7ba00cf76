/*
 * Checks how the processor's whole state is written into one binary block and read back: an
 * eight-byte header, XML text on one line and a closing zero byte. The tests save from one
 * processor, or build a block by hand, then restore it and compare parameters, bank, solos, preset
 * identity and page settings. A restore on the test's own thread takes effect at once, while one
 * on another thread holds some values in `pending` until housekeeping() runs. Damaged or foreign
 * blocks must leave the state as it was, whereas a valid but empty document resets it.
 */
#include <gtest/gtest.h>

#include "kit/StateBlock.h"
#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"

#include <thread>

using plugintest::ProcessorFixture;

namespace
{
    const auto rawBlock = kit::rawStateBlock;
    const auto blockOf = kit::stateBlock;

    // Goes through JUCE's own reader, so a block that parses here also has JUCE's standard binary
    // XML layout. The result is null when it does not, so check it before use.
    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& b)
    {
        return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    }
}

class PluginStateTest : public ::testing::Test, public ProcessorFixture
{
protected:
    // Runs on whichever thread calls it, and that decides whether the preset identity is applied
    // at once or parked.
    void restore (const juce::MemoryBlock& b) { p().setStateInformation (b.getData(), (int) b.getSize()); }
    void restore (const juce::String& text) { restore (blockOf (text)); }

    // Puts the processor into a state where everything the block carries differs from the defaults.
    void makeEverythingNonDefault()
    {
        setReal (nib::id::mix, 0.25f);
        setReal (nib::id::tempo, 97.0f);
        setReal (nib::id::inGain, -6.0f);
        setReal (nib::macroId (2), 0.75f);
        p().store.beginEdit (0, 4);
        p().store.changeSlice (4, [] (nib::SlicePattern& sp) { sp.steps = 7; sp.swing = 0.5f; });
        p().store.endEdit ("Edit");
        p().sliceSolo = 5;
        // Sets bits 0 and 15, both ends of the 0 to 65535 range that a restore clamps to, so a
        // value cut to fewer bits would show.
        p().paintSolo = 0x8001;
        p().programChange = false;
        p().macroCc[0] = 12;
        p().macroCc[3] = 119;
        p().uiScale = 1.25f;
        p().uiPage = 1;
        p().presetManager.markClean ("Mine", "User");
        setReal (nib::id::mix, 0.3f);  // modified after the clean reference
    }
};

TEST_F (PluginStateTest, BlockLayout)
{
    juce::MemoryBlock b;
    b.setSize (100000, true);  // the host's block is overwritten from its start
    p().getStateInformation (b);

    // Guards the unsigned subtractions below, which would wrap on a shorter block. The 9 is eight
    // header bytes plus the closing zero.
    ASSERT_GT (b.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (b.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // Also proves that the block was resized: had it kept its 100000 bytes, the right side would
    // be 99991 and not the text length.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (b.getSize() - 9));
    EXPECT_EQ (bytes[b.getSize() - 1], 0);

    const juce::String text = juce::String::fromUTF8 (bytes + 8, (int) b.getSize() - 9);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <FrayloomPro "));

    auto xml = xmlOf (b);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("version"), "0.1.2");
    EXPECT_EQ (xml->getStringAttribute ("macroCc"), "-1 -1 -1 -1");
    EXPECT_EQ (xml->getStringAttribute ("presetDirty"), "0");
    EXPECT_EQ (xml->getStringAttribute ("programChange"), "1");
    // One element per parameter, then the bank as the last child, which is why its index below
    // equals the parameter count.
    EXPECT_EQ (xml->getNumChildElements(), nib::kNumParameters + 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "inGain");
    EXPECT_EQ (xml->getChildElement (nib::kNumParameters)->getTagName(), "BANK");
}

TEST_F (PluginStateTest, RoundTripOnTheMessageThread)
{
    makeEverythingNonDefault();
    juce::MemoryBlock saved;
    p().getStateInformation (saved);

    ProcessorFixture other;
    other.p().setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FLOAT_EQ (other.real (nib::id::mix), 0.3f);
    EXPECT_FLOAT_EQ (other.real (nib::id::tempo), 97.0f);
    EXPECT_FLOAT_EQ (other.real (nib::id::inGain), -6.0f);
    EXPECT_FLOAT_EQ (other.real (nib::macroId (2)), 0.75f);
    EXPECT_TRUE (other.p().store.bank == p().store.bank);
    EXPECT_EQ (other.p().store.bank.slice[4].steps, 7);
    EXPECT_EQ (other.p().presetManager.getCurrentName(), "Mine");
    EXPECT_EQ (other.p().presetManager.getCurrentCategory(), "User");
    // The dirty flag has to survive: mix was 0.25 when the preset was marked clean and 0.3 when
    // saved.
    EXPECT_TRUE (other.p().presetManager.isDirty());
    EXPECT_FLOAT_EQ (other.p().uiScale.load(), 1.25f);
    EXPECT_EQ (other.p().uiPage.load(), 1);
    EXPECT_EQ (other.p().sliceSolo.load(), 5);
    EXPECT_EQ (other.p().paintSolo.load(), 0x8001);
    EXPECT_FALSE (other.p().programChange.load());
    EXPECT_EQ (other.p().macroCc[0].load(), 12);
    // Slots 1 and 2 were left alone, so the unset value -1 must keep its place between the
    // assigned slots.
    EXPECT_EQ (other.p().macroCc[1].load(), -1);
    EXPECT_EQ (other.p().macroCc[3].load(), 119);
    EXPECT_FALSE (other.p().undoManager.canUndo());

    // What was restored saves back byte for byte.
    juce::MemoryBlock again;
    other.p().getStateInformation (again);
    EXPECT_EQ (again, saved);
}

TEST_F (PluginStateTest, RestoreOnAHostThreadParksTheIdentity)
{
    ProcessorFixture source;
    source.setReal (nib::id::mix, 0.5f);
    // Marked clean after mix is set, so the parked identity must arrive without the dirty flag.
    source.p().presetManager.markClean ("Parked", "User");
    source.p().uiScale = 0.75f;
    source.p().uiPage = 1;
    source.p().sliceSolo = 3;
    juce::MemoryBlock saved;
    source.p().getStateInformation (saved);

    // Joining at once means that the checks below race with nothing, and the parked values stay
    // parked until this test calls housekeeping().
    std::thread host ([&] { restore (saved); });
    host.join();

    // At once: parameters, bank, solos.
    EXPECT_FLOAT_EQ (real (nib::id::mix), 0.5f);
    EXPECT_EQ (p().sliceSolo.load(), 3);
    // Parked: identity, scale, page.
    EXPECT_EQ (p().presetManager.getCurrentName(), "Init");
    EXPECT_FLOAT_EQ (p().uiScale.load(), 1.0f);
    EXPECT_TRUE (p().pending.ready.load());

    // A save in between already writes the parked values.
    juce::MemoryBlock between;
    p().getStateInformation (between);
    auto xml = xmlOf (between);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Parked");
    // 0.75 is exact in binary, so comparing for equality is sound even after the trip through
    // text.
    EXPECT_EQ (xml->getDoubleAttribute ("uiScale"), 0.75);
    EXPECT_EQ (xml->getIntAttribute ("uiPage"), 1);

    p().housekeeping();
    EXPECT_FALSE (p().pending.ready.load());
    EXPECT_EQ (p().presetManager.getCurrentName(), "Parked");
    EXPECT_EQ (p().presetManager.getCurrentCategory(), "User");
    EXPECT_FALSE (p().presetManager.isDirty());
    EXPECT_FLOAT_EQ (p().uiScale.load(), 0.75f);
    EXPECT_EQ (p().uiPage.load(), 1);
    EXPECT_FALSE (p().undoManager.canUndo());
}

TEST_F (PluginStateTest, EmptyDocumentResetsEverything)
{
    makeEverythingNonDefault();
    // With no attributes or children, each value checked below must fall back to its default
    // instead of keeping what was set above.
    restore ("<frayloompro/>");  // the root name is matched ignoring case

    for (auto* param : p().getParameters())
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->getValue(), r->getDefaultValue()) << r->getParameterID();
    }

    EXPECT_TRUE (p().store.bank == nib::Bank());
    EXPECT_EQ (p().presetManager.getCurrentName(), "Init");
    EXPECT_EQ (p().presetManager.getCurrentCategory(), "Start");
    EXPECT_FALSE (p().presetManager.isDirty());
    EXPECT_FLOAT_EQ (p().uiScale.load(), 1.0f);
    EXPECT_EQ (p().uiPage.load(), 0);
    EXPECT_EQ (p().sliceSolo.load(), 0);
    EXPECT_EQ (p().paintSolo.load(), 0);
    EXPECT_TRUE (p().programChange.load());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (p().macroCc[k].load(), -1);
}

TEST_F (PluginStateTest, AttributeReadingRules)
{
    struct Case { const char* attributes; float scale; int page, sliceSolo, paintSolo; int cc[4]; const char* name; };
    // Numbers are clamped: scale 5 gives 2.0 and 0.1 gives 0.5, page 7 gives 1, slice solo 100
    // gives 63, paint solo -4 gives 0 and 70000 gives 65535. "2abc" reads as 2, then clamps to
    // page 1. Scale 1e300 does not fit a float, so the earlier scale stays. In the controller
    // list, "5 200" gives 5 and 119 with -1 for the missing slots; in the last case -7 becomes -1,
    // 120 becomes 119 and the fifth token is dropped.
    const Case cases[] = {
        { R"(uiScale="5" uiPage="7" sliceSolo="100" paintSolo="-4" macroCc="5 200")", 2.0f, 1, 63, 0, { 5, 119, -1, -1 }, "Init" },
        { R"(uiScale="0.1" uiPage="-3" macroCc="" presetName="")", 0.5f, 0, 0, 0, { -1, -1, -1, -1 }, "" },
        { R"(uiScale="1e300" uiPage="2abc" paintSolo="70000" macroCc="-7 0 119 120 3")", 1.5f, 1, 0, 65535, { -1, 0, 119, 119 }, "Init" },
    };

    for (auto& c : cases)
    {
        // Lies between the limits 0.5 and 2.0 and differs from the default 1.0, so a kept scale
        // cannot be mistaken for a clamped or reset one.
        p().uiScale = 1.5f;
        restore (juce::String ("<FrayloomPro ") + c.attributes + "/>");
        EXPECT_FLOAT_EQ (p().uiScale.load(), c.scale) << c.attributes;
        EXPECT_EQ (p().uiPage.load(), c.page) << c.attributes;
        EXPECT_EQ (p().sliceSolo.load(), c.sliceSolo) << c.attributes;
        EXPECT_EQ (p().paintSolo.load(), c.paintSolo) << c.attributes;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (p().macroCc[k].load(), c.cc[k]) << c.attributes << " token " << k;
        EXPECT_EQ (p().presetManager.getCurrentName(), c.name) << c.attributes;
    }
}

TEST_F (PluginStateTest, ParameterValuesFromVElements)
{
    // Tag names match in either case, so the lower-case element supplies 0.6, and the "nan" after
    // it is skipped. Attribute names and ids must match exactly: each 0.9 fails by its attribute's
    // case, its id's case, a trailing space or its tag.
    restore (R"(<FrayloomPro>
                  <V id="mix" v="0.2"/><v id="mix" v="0.6"/><V id="mix" v="nan"/>
                  <V ID="mix" v="0.9"/><V id="MIX" v="0.9"/><V id="mix " v="0.9"/><W id="mix" v="0.9"/>
                  <V id="tempo" v="1000"/>
                  <V id="outGain"/>
                  <V id="noSuchParameter" v="3"/>
                </FrayloomPro>)");
    EXPECT_FLOAT_EQ (real (nib::id::mix), 0.6f);        // the last finite one of exactly its id wins
    EXPECT_FLOAT_EQ (real (nib::id::tempo), 240.0f);     // clamped into the range
    EXPECT_NEAR (real (nib::id::outGain), 0.0f, 1e-6f);  // missing "v" reads as 0
}

TEST_F (PluginStateTest, RefusedBlocksChangeNothing)
{
    // Both values differ from those in the blocks below, and 9 also from the default 0, so neither
    // a partial restore nor a reset can pass unnoticed.
    setReal (nib::id::mix, 0.4f);
    p().sliceSolo = 9;

    const juce::String good = "<FrayloomPro sliceSolo=\"1\"><V id=\"mix\" v=\"1\"/></FrayloomPro>";
    auto wrongMagic = blockOf (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = blockOf (good);
    // Word 1, at byte 4, is the text length.
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;
    auto negative = blockOf (good);
    // As a signed 32-bit number this length is negative.
    static_cast<juce::uint32*> (negative.getData())[1] = 0x80000000u;
    // A complete header with no text after it.
    juce::MemoryBlock eight (blockOf (good).getData(), 8);

    // The DOCTYPE block has a valid root and is refused all the same. In the last one, byte 0xC3
    // opens a two-byte character but a quote follows; 34 is the text's length in bytes.
    const juce::MemoryBlock refused[] = {
        wrongMagic, zeroLength, negative, eight,
        blockOf ("<OtherPlugin sliceSolo=\"1\"/>"),
        blockOf ("<FrayloomPro sliceSolo=\"1\""),                               // unparsable
        blockOf ("<!DOCTYPE a [<!ENTITY e \"x\">]><FrayloomPro sliceSolo=\"1\"/>"),
        rawBlock ("<FrayloomPro sliceSolo=\"1\" a=\"\xc3\"/>", 34),  // truncated UTF-8 sequence
    };

    for (size_t i = 0; i < std::size (refused); ++i)
    {
        SCOPED_TRACE (i);
        restore (refused[i]);
        EXPECT_FLOAT_EQ (real (nib::id::mix), 0.4f);
        EXPECT_EQ (p().sliceSolo.load(), 9);
    }
}

TEST_F (PluginStateTest, LengthLargerThanTheBlockReadsWhatIsThere)
{
    auto b = blockOf ("<FrayloomPro sliceSolo=\"2\"/>");
    // The stated length far exceeds the bytes handed over, so the reader must stop at the real end
    // and still accept the document.
    static_cast<juce::uint32*> (b.getData())[1] = 100000;
    restore (b);
    EXPECT_EQ (p().sliceSolo.load(), 2);
}
