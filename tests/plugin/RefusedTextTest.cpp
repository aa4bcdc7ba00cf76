// A saved state or preset file that is not well-formed XML is refused whole: the instance it was
// handed to keeps its parameters, bank, preset, modified mark and undo history.

#include <gtest/gtest.h>

#include "kit/StateBlock.h"
#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"

using plugintest::ProcessorFixture;

namespace
{
    // One change to a real text: the first `from` becomes `to`; an empty `from` appends `to`, and
    // "^" as `from` puts `to` in front.
    struct Edit
    {
        const char* what;
        juce::String from, to;
    };

    juce::String applyEdit (const juce::String& text, const Edit& e)
    {
        if (e.from.isEmpty())
            return text + e.to;
        if (e.from == "^")
            return e.to + text;
        return text.replaceFirstOccurrenceOf (e.from, e.to);
    }

    const Edit kMalformed[] = {
        { "unquoted value in the bank", "<S i=\"3\"", "<S i=3" },
        { "unquoted parameter value", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=1.0" },
        { "bare ampersand ending a value", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0 &\"" },
        { "bare ampersand ending the preset name", "presetName=\"Gate Keeper\"", "presetName=\"Gate Keeper &\"" },
        { "reference without its semicolon", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0&amp\"" },
        { "unknown entity", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0&nbsp;\"" },
        { "entity in the wrong case", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0&AMP;\"" },
        { "reference to character 0", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0&#0;\"" },
        { "reference to a surrogate", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0&#xD800;\"" },
        { "reference past U+10FFFF", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0&#1114112;\"" },
        { "reference without digits", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0&#;\"" },
        { "'<' inside a value", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1<0\"" },
        { "raw control character in a value", "id=\"mix\" v=\"1.0\"", "id=\"mix\" v=\"1.0\x01\"" },
        { "attributes without space between them", "id=\"mix\" v=\"1.0\"", "id=\"mix\"v=\"1.0\"" },
        { "mismatched end tag", "</S>", "</Q>" },
        { "end tag in another case", "</BANK>", "</bank>" },
        { "attribute twice in one element", "<S i=\"2\"", "<S i=\"2\" i=\"5\"" },
        { "element after the root", "", "<V id=\"mix\" v=\"0.1\"/>" },
        { "text after the root", "", "x" },
        { "DOCTYPE", "?>", "?><!DOCTYPE r>" },
        { "\"--\" inside a comment", "", "<!-- a -- b -->" },
        { "unterminated comment", "", "<!-- a" },
        { "declaration not at the start", "^", "\n" },
        { "declared encoding other than UTF-8", "encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"" },
    };
}

class RefusedText : public ::testing::Test, public ProcessorFixture
{
protected:
    juce::MemoryBlock save()
    {
        juce::MemoryBlock b;
        p().getStateInformation (b);
        return b;
    }

    static juce::String textOf (const juce::MemoryBlock& b)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (b.getData()) + 8, (int) b.getSize() - 9);
    }

    // The text a real factory state holds: "Gate Keeper" with its defaults. (A second processor
    // fixture would take the scratch preset folder away from this one.)
    juce::String gateKeeperState()
    {
        if (! loadPreset ("Gate Keeper"))
            return {};
        return textOf (save());
    }

    // This instance holds another state: "Micro Chop" at tempo 140 and -6 dB out, mix 0.3, with an
    // edit on top of the load in its undo history.
    void holdAnotherState()
    {
        ASSERT_TRUE (loadPreset ("Micro Chop"));
        setReal (nib::id::tempo, 140.0f);
        setReal (nib::id::outGain, -6.0f);
        setReal (nib::id::mix, 0.3f);
        p().sliceSolo = 5;
        p().store.beginEdit (0, 1);
        p().store.changeSlice (1, [] (nib::SlicePattern& sp) { sp.steps = 9; });
        p().store.endEdit ("Edit");
        ASSERT_TRUE (p().undoManager.canUndo());
    }

    struct Snapshot
    {
        juce::MemoryBlock state;
        juce::StringArray undo;
        int edits;
    };

    Snapshot snapshot() { return { save(), p().undoManager.getUndoDescriptions(), p().store.editCount.load() }; }

    void expectUnchanged (const Snapshot& before)
    {
        const auto after = snapshot();
        EXPECT_TRUE (after.state == before.state);
        EXPECT_EQ (after.undo, before.undo);
        EXPECT_EQ (after.edits, before.edits);
        EXPECT_FLOAT_EQ (real (nib::id::tempo), 140.0f);
        EXPECT_EQ (p().presetManager.getCurrentName(), "Micro Chop");
    }
};

TEST_F (RefusedText, MalformedStatesChangeNothing)
{
    const auto source = gateKeeperState();

    // The text as written restores to the very same state.
    {
        const auto block = kit::stateBlock (source);
        p().setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p().presetManager.getCurrentName(), "Gate Keeper");
        EXPECT_EQ (textOf (save()), source);
    }

    holdAnotherState();
    const auto before = snapshot();
    for (auto& e : kMalformed)
    {
        SCOPED_TRACE (e.what);
        const auto text = applyEdit (source, e);
        ASSERT_NE (text, source);
        const auto block = kit::stateBlock (text);
        p().setStateInformation (block.getData(), (int) block.getSize());
        expectUnchanged (before);
    }
}

TEST_F (RefusedText, MalformedPresetFilesChangeNothing)
{
    // A user preset file as the plug-in writes it, holding "Gate Keeper".
    ASSERT_TRUE (loadPreset ("Gate Keeper"));
    ASSERT_TRUE (p().presetManager.saveUserPreset ("Keeper"));
    const auto bytes = folder.presets.getChildFile ("Keeper.fypreset").loadFileAsString();
    const auto keeperBank = p().store.bank;

    int written = 0;
    for (auto& e : kMalformed)
    {
        const auto text = applyEdit (bytes, e);
        if (text != bytes)
            folder.presets.getChildFile ("Broken " + juce::String (written++) + ".fypreset")
                .replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    ASSERT_GE (written, (int) std::size (kMalformed) - 1);  // the preset name lives in states only
    p().presetManager.rescan();

    holdAnotherState();
    // A gesture still open is no undo step of its own until it closes; a refused load leaves it open.
    p().store.beginEdit (0, 2);
    p().store.changeSlice (2, [] (nib::SlicePattern& sp) { sp.steps = 5; });

    const auto before = snapshot();
    for (int i = 0; i < written; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FALSE (loadPreset ("Broken " + juce::String (i)));
        expectUnchanged (before);
    }

    // The file as written loads.
    EXPECT_TRUE (loadPreset ("Keeper"));
    EXPECT_TRUE (p().store.bank == keeperBank);
}

// Text editors put a byte order mark in front of what they save.
TEST_F (RefusedText, ByteOrderMarkIsTaken)
{
    const auto bom = juce::String::fromUTF8 ("\xEF\xBB\xBF");
    const auto source = gateKeeperState();
    holdAnotherState();

    const auto withMark = bom + source;
    const auto block = kit::rawStateBlock (withMark.toRawUTF8(), withMark.getNumBytesAsUTF8());
    p().setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p().presetManager.getCurrentName(), "Gate Keeper");
    EXPECT_FLOAT_EQ (real (nib::id::tempo), 125.0f);
    const auto gateKeeperBank = p().store.bank;

    ASSERT_TRUE (p().presetManager.saveUserPreset ("Keeper"));
    const auto file = folder.presets.getChildFile ("Keeper.fypreset");
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    juce::MemoryBlock marked (bom.toRawUTF8(), 3);
    marked.append (data.getData(), data.getSize());
    ASSERT_TRUE (file.replaceWithData (marked.getData(), marked.getSize()));

    holdAnotherState();
    EXPECT_TRUE (loadPreset ("Keeper"));
    EXPECT_TRUE (p().store.bank == gateKeeperBank);
    EXPECT_FLOAT_EQ (real (nib::id::outGain), 0.0f);
}

// Whatever the plug-in writes passes: every factory preset as a state and as a preset file, and a
// preset name of every kind of character JUCE's writer escapes (control characters and non-characters
// included, which it writes as references).
TEST_F (RefusedText, EverythingWeWriteIsTaken)
{
    const auto presets = p().presetManager.presets;
    for (const auto& entry : presets)
    {
        if (entry.factoryIndex < 0)
            continue;
        SCOPED_TRACE (entry.name);
        ASSERT_TRUE (loadPreset (entry.name));
        const auto saved = save();
        const auto bank = p().store.bank;
        ASSERT_TRUE (p().presetManager.saveUserPreset ("Written"));

        ASSERT_TRUE (loadPreset ("Init"));
        p().setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (save() == saved);

        ASSERT_TRUE (loadPreset ("Init"));
        EXPECT_TRUE (loadPreset ("Written"));
        EXPECT_TRUE (p().store.bank == bank);
    }

    const auto name = juce::String::fromUTF8 ("q\"a&l<g>'\x01\t\n\x7f \xc3\xa9 \xf0\x9f\x98\x80 \xef\xbf\xbe \xef\xbf\xbf");
    p().presetManager.markClean (name, name);
    const auto saved = save();
    ASSERT_TRUE (loadPreset ("Init"));
    p().setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (p().presetManager.getCurrentName(), name);
    EXPECT_TRUE (save() == saved);
}
