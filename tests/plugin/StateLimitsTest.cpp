// What a restore and a preset load accept from outside: a crafted text is refused at once instead of
// stalling the session, while every state and preset we can write still reads back whole.

#include <gtest/gtest.h>

#include "kit/RandomBank.h"
#include "kit/StateBlock.h"
#include "model/Parameters.h"
#include "model/Validation.h"
#include "plugin/FullestState.h"
#include "plugin/PluginTestKit.h"
#include "plugin/PresetFiles.h"
#include "plugin/SafeXml.h"

#include <functional>
#include <limits>

using plugintest::ProcessorFixture;

namespace
{
    const auto blockOf = kit::stateBlock;

    juce::String repeated (int n, const std::function<juce::String (int)>& piece)
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < n; ++i)
            out << piece (i);
        return out.toUTF8();
    }

    juce::String manyValues (int n) { return juce::String::repeatedString ("<V id=\"mix\" v=\"0.1\"/>", n); }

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
        // Many small pieces, each of which took a restore a second or more.
        "<FrayloomPro sliceSolo=\"1\"" + repeated (200000, [] (int i) { return " a" + juce::String (i) + "=\"1\""; }) + "/>",
        "<FrayloomPro sliceSolo=\"1\">" + manyValues (200000) + "</FrayloomPro>",
        "<FrayloomPro sliceSolo=\"1\">" + manyValues (8388608 / 22 - 2) + "</FrayloomPro>",
        "<FrayloomPro sliceSolo=\"1\">" + repeated (200000, [] (int i) { return "<e" + juce::String (i) + "/>"; }) + "</FrayloomPro>",
        "<FrayloomPro sliceSolo=\"1\"><BANK><S i=\"0\">"
            + repeated (200000, [] (int i) { return "<C t=\"0\" s=\"" + juce::String (i % 32) + "\" k=\"1\"/>"; })
            + "</S></BANK></FrayloomPro>",
        "<FrayloomPro sliceSolo=\"1\">" + juce::String::repeatedString ("x", 8000000) + "</FrayloomPro>",
        // JUCE's parser never returns from this one.
        "<FrayloomPro sliceSolo=\"1\">x<?p?>y</FrayloomPro>",
    };
    for (size_t i = 0; i < std::size (crafted); ++i)
    {
        SCOPED_TRACE (i);
        restore (blockOf (crafted[i]));
        expectUnchanged();
    }
}

// A state at each limit restores; one element or attribute more and it is refused whole.
TEST_F (StateLimits, StatesAtTheLimitsRestore)
{
    // Root, then n - 2 "V" and a last one that sets mix: n elements.
    const auto elements = [] (int n)
    {
        return "<FrayloomPro sliceSolo=\"3\">" + manyValues (n - 2) + "<V id=\"mix\" v=\"0.7\"/></FrayloomPro>";
    };
    // sliceSolo, n - 3 others on "V" elements without an id (no element holds a name twice) and the
    // last "V"'s two: n attributes.
    const auto attributes = [] (int n)
    {
        const auto some = [] (int k) { return repeated (k, [] (int i) { return " x" + juce::String (i) + "=\"\""; }); };
        return "<FrayloomPro sliceSolo=\"3\">" + juce::String::repeatedString ("<V" + some (32) + "/>", (n - 3) / 32)
               + "<V" + some ((n - 3) % 32) + " id=\"mix\" v=\"0.7\"/></FrayloomPro>";
    };
    const auto names = [] (int n)
    {
        // FrayloomPro, sliceSolo, V, id and v, and n - 5 more.
        return "<FrayloomPro sliceSolo=\"3\"" + repeated (n - 5, [] (int i) { return " x" + juce::String (i) + "=\"\""; })
               + "><V id=\"mix\" v=\"0.7\"/></FrayloomPro>";
    };

    struct Case { const char* what; std::function<juce::String (int)> make; int limit; };
    const Case cases[] = {
        { "elements", elements, nib::kMaxXmlElements },
        { "attributes", attributes, nib::kMaxXmlAttributes },
        { "names", names, nib::kMaxXmlNames },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (blockOf (c.make (c.limit + 1)));
        expectUnchanged();

        restore (blockOf (c.make (c.limit)));
        EXPECT_FLOAT_EQ (real (nib::id::mix), 0.7f);
        EXPECT_EQ (p().sliceSolo.load(), 3);
        SetUp();
    }
}

// The largest state and preset file we can write, well below the limits, read back whole.
TEST_F (StateLimits, TheFullestStateReadsBackWhole)
{
    const auto bank = plugintest::fullestBank();
    const auto longest = juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), nib::kMaxPresetNameLength);
    p().store.replaceBank (*bank, false);
    p().presetManager.markClean (longest, longest);

    juce::MemoryBlock saved, again;
    p().getStateInformation (saved);
    p().store.replaceBank (nib::Bank(), false);
    p().presetManager.markClean ("Other", "User");
    restore (saved);
    p().getStateInformation (again);

    EXPECT_TRUE (p().store.bank == *bank);
    EXPECT_EQ (p().presetManager.getCurrentName(), longest);
    EXPECT_EQ (p().presetManager.getCurrentCategory(), longest);
    EXPECT_TRUE (again == saved);

    // As a preset file: many indented lines.
    ASSERT_TRUE (p().presetManager.saveUserPreset ("Fullest"));
    p().store.replaceBank (nib::Bank(), false);
    EXPECT_TRUE (loadPreset ("Fullest"));
    EXPECT_TRUE (p().store.bank == *bank);
}

// The fullest state and preset file we write leave a quarter of every limit free for the format to grow.
TEST_F (StateLimits, TheFullestStateLeavesRoomBelowTheLimits)
{
    // Counted from the text as written: the writer escapes every quote and "<" inside a value.
    struct Counts { int elements = 0, attributes = 0; size_t valueBytes = 0, markupBytes = 0; };
    const auto countsOf = [] (const juce::MemoryBlock& text)
    {
        Counts c;
        const auto* s = static_cast<const char*> (text.getData());
        const auto n = text.getSize();
        for (size_t i = 0; i < n; ++i)
        {
            if (s[i] == '<' && i + 1 < n && s[i + 1] != '/' && s[i + 1] != '?')
                ++c.elements;
            if (s[i] == '"')
            {
                const auto close = (size_t) (std::find (s + i + 1, s + n, '"') - s);
                ++c.attributes;
                c.valueBytes += close - i - 1;
                i = close;
            }
        }
        c.markupBytes = n - c.valueBytes - 2 * (size_t) c.attributes;
        return c;
    };

    const auto bank = plugintest::fullestBank();
    const auto longest = juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), nib::kMaxPresetNameLength);
    p().store.replaceBank (*bank, false);
    p().presetManager.markClean (longest, longest);
    juce::MemoryBlock state;
    p().getStateInformation (state);
    ASSERT_TRUE (p().presetManager.saveUserPreset ("Fullest"));
    juce::MemoryBlock file;
    ASSERT_TRUE (folder.presets.getChildFile ("Fullest.fypreset").loadFileAsData (file));

    for (const auto& text : { juce::MemoryBlock (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9), file })
    {
        const auto c = countsOf (text);
        EXPECT_LE (c.elements * 5 / 4, nib::kMaxXmlElements);
        EXPECT_LE (c.attributes * 5 / 4, nib::kMaxXmlAttributes);
        EXPECT_LE (c.valueBytes * 5 / 4, nib::kMaxXmlValuesBytes);
        EXPECT_LE (c.markupBytes * 5 / 4, nib::kMaxXmlMarkupBytes);
    }
}

TEST_F (StateLimits, CraftedPresetFileDoesNotLoad)
{
    folder.presets.createDirectory();
    folder.presets.getChildFile ("Crafted.fypreset")
        .replaceWithText ("<FrayloomPreset><V id=\"" + sevenMegabytesOfReferences() + "\" v=\"1\"/></FrayloomPreset>");
    p().presetManager.rescan();
    EXPECT_FALSE (loadPreset ("Crafted"));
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

    restore (blockOf ("<FrayloomPro presetName=\"" + juce::String::repeatedString ("b", 300) + "\" presetCategory=\""
                      + juce::String::repeatedString ("c", 300) + "\"/>"));
    EXPECT_EQ (p().presetManager.getCurrentName(), juce::String::repeatedString ("b", nib::kMaxPresetNameLength));
    EXPECT_EQ (p().presetManager.getCurrentCategory(), juce::String::repeatedString ("c", nib::kMaxPresetNameLength));
}

// Preset files pass through the same limits.
TEST_F (StateLimits, PresetFilesShareTheLimits)
{
    const auto text = [] (int elements)
    {
        return "<FrayloomPreset>" + manyValues (elements - 2) + "<V id=\"mix\" v=\"0.7\"/></FrayloomPreset>";
    };
    folder.presets.createDirectory();
    folder.presets.getChildFile ("Beyond.fypreset").replaceWithText (text (nib::kMaxXmlElements + 1));
    folder.presets.getChildFile ("Spinning.fypreset").replaceWithText ("<FrayloomPreset>x<?p?>y</FrayloomPreset>");
    folder.presets.getChildFile ("At.fypreset").replaceWithText (text (nib::kMaxXmlElements));

    p().presetManager.rescan();
    EXPECT_FALSE (loadPreset ("Beyond"));
    EXPECT_FALSE (loadPreset ("Spinning"));
    expectUnchanged();
    EXPECT_TRUE (loadPreset ("At"));
    EXPECT_FLOAT_EQ (real (nib::id::mix), 0.7f);
}
