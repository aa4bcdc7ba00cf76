// What a restore and a preset load accept from outside: a crafted text is refused at once instead of
// stalling the session, while every state and preset we can write still reads back whole.

#include <gtest/gtest.h>

#include "kit/RandomBank.h"
#include "kit/StateBlock.h"
#include "model/Parameters.h"
#include "model/Validation.h"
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

    // The fullest bank: every cell, user step, lane and modulator set, every number at its longest text.
    std::unique_ptr<nib::Bank> fullestBank()
    {
        constexpr float longest = std::numeric_limits<float>::min();  // "1.17549435e-38"
        nib::Cell cell;
        cell.type = 1;
        cell.chance = 50;
        cell.cond = 11;
        cell.value.fill (longest);
        cell.modSource.fill (26);
        cell.modDepth.fill (-longest);

        auto b = std::make_unique<nib::Bank>();
        b->sliceLock = b->paintLock = 0xFFFFFFFFu;
        for (auto& track : b->user)
            track.fill (cell);
        for (auto& p : b->slice)
        {
            p.steps = 31;
            p.rate = 5;
            p.swing = longest;
            p.order = { 4, 3, 2, 1, 0 };
            for (auto& track : p.cell)
                track.fill (cell);
        }
        for (auto& p : b->paint)
        {
            p.steps = 31;
            p.rate = 5;
            p.swing = longest;
            for (size_t i = 0; i < p.order.size(); ++i)
                p.order[i] = (uint8_t) (15 - i);
            for (auto& lane : p.lane)
            {
                lane.on = lane.start = 0xFFFFFFFFu;
                lane.steps = 31;
                lane.chance.fill (50);
                lane.cond.fill (11);
                lane.value.fill (longest);
                for (auto& m : lane.mod)
                {
                    m.src = 18;
                    m.dst = 5;
                    m.rate = 7;
                    m.flags = 3;
                    m.depth = -longest;
                    m.v.fill (longest);
                }
            }
        }
        nib::sanitise (*b);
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

    // Loads the listed preset of that name; false when it does not load or is not listed.
    bool loadPreset (const juce::String& name)
    {
        auto& pm = p().presetManager;
        for (int i = 0; i < (int) pm.presets.size(); ++i)
            if (pm.presets[(size_t) i].name == name)
                return pm.load (i);
        ADD_FAILURE() << name << " not listed";
        return false;
    }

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
    const auto bank = fullestBank();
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
