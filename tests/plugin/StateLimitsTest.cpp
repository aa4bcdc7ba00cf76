// What a restore and a preset load accept from outside: a crafted text is refused at once instead of
// stalling the session, while every state and preset we can write still reads back whole.

#include <gtest/gtest.h>

#include "kit/RandomBank.h"
#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"
#include "plugin/PresetFiles.h"

using plugintest::ProcessorFixture;

namespace
{
    // The framework's binary form of an XML text: magic, length, text, zero.
    juce::MemoryBlock blockOf (const juce::String& text)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return b;
    }

    // About seven megabytes of character references: JUCE 7's parser copies its whole string for each,
    // which took 19 s for this one before any limit.
    const juce::String& sevenMegabytesOfReferences()
    {
        static const auto text = juce::String::repeatedString ("&#65;", 1400000);
        return text;
    }
}

class StateLimits : public ::testing::Test, public ProcessorFixture
{
protected:
    void restore (const juce::MemoryBlock& b) { p().setStateInformation (b.getData(), (int) b.getSize()); }

    void expectUnchanged()
    {
        EXPECT_FLOAT_EQ (real (nib::id::mix), 0.4f);
        EXPECT_EQ (p().sliceSolo.load(), 9);
        EXPECT_EQ (p().presetManager.getCurrentName(), "Mine");
    }

    void SetUp() override
    {
        setReal (nib::id::mix, 0.4f);
        p().sliceSolo = 9;
        p().presetManager.markClean ("Mine", "User");
    }
};

TEST_F (StateLimits, CraftedStatesAreRefusedWhole)
{
    const auto& refs = sevenMegabytesOfReferences();
    const auto longName = juce::String::repeatedString ("A", 7000000);
    const juce::String crafted[] = {
        "<FrayloomPro sliceSolo=\"1\" presetName=\"" + refs + "\"><V id=\"mix\" v=\"1\"/></FrayloomPro>",
        "<FrayloomPro sliceSolo=\"1\"><V id=\"" + refs + "\" v=\"1\"/></FrayloomPro>",
        "<FrayloomPro sliceSolo=\"1\"><BANK format=\"" + refs + "\"/></FrayloomPro>",
        "<FrayloomPro sliceSolo=\"1\">" + refs + "</FrayloomPro>",
        // Plain characters: a name no preset can have, far beyond anything we write.
        "<FrayloomPro sliceSolo=\"1\" presetName=\"" + longName + "\"/>",
        // Well formed, but larger than a preset file may be.
        "<FrayloomPro sliceSolo=\"1\">" + juce::String::repeatedString (" ", 8388608) + "</FrayloomPro>",
    };
    for (size_t i = 0; i < std::size (crafted); ++i)
    {
        SCOPED_TRACE (i);
        restore (blockOf (crafted[i]));
        expectUnchanged();
    }
}

TEST_F (StateLimits, CraftedPresetFileDoesNotLoad)
{
    folder.presets.createDirectory();
    folder.presets.getChildFile ("Crafted.fypreset")
        .replaceWithText ("<FrayloomPreset><V id=\"" + sevenMegabytesOfReferences() + "\" v=\"1\"/></FrayloomPreset>");
    auto& pm = p().presetManager;
    pm.rescan();
    int index = -1;
    for (int i = 0; i < (int) pm.presets.size(); ++i)
        if (pm.presets[(size_t) i].name == "Crafted")
            index = i;
    ASSERT_GE (index, 0);
    EXPECT_FALSE (pm.load (index));
    expectUnchanged();
}

// The limits sit far above what a real state holds: the longest name a preset file can carry, every
// character escaped, with a large random bank, reads back to the very same state; a longer name is cut
// to that length.
TEST_F (StateLimits, RealStatesStillReadBackWhole)
{
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), nib::kMaxPresetNameLength);
    p().store.replaceBank (*kit::randomBank (7), false);
    p().presetManager.markClean (name, "User");

    juce::MemoryBlock saved, again;
    p().getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 100000u);
    p().store.replaceBank (nib::Bank(), false);
    p().presetManager.markClean ("Other", "User");
    restore (saved);
    p().getStateInformation (again);
    EXPECT_EQ (p().presetManager.getCurrentName(), name);
    EXPECT_TRUE (again == saved);

    restore (blockOf ("<FrayloomPro presetName=\"" + juce::String::repeatedString ("b", 300) + "\"/>"));
    EXPECT_EQ (p().presetManager.getCurrentName(), juce::String::repeatedString ("b", nib::kMaxPresetNameLength));
}
