/*
 * Drives a real processor and its preset manager through files on disk: the tests write or save
 * presets in a scratch folder, load them by row, then compare the bank, parameters, undo history
 * and modified mark. The list is a snapshot, so a file written by a test shows up only after
 * rescan(), and factory rows come before user rows. Program changes and macro values are parked on
 * the processor and take effect when the test calls housekeeping(), so no test has to wait for a
 * timer.
 */
#include <gtest/gtest.h>

#include "factory/FactoryBank.h"
#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"
#include "plugin/PresetFiles.h"

using plugintest::ProcessorFixture;

// The fixture base declares the folder before the processor, so NIB_PRESET_DIR already points at
// the scratch folder when the processor is built, and the processor is gone before the folder is
// deleted.
class PresetManagerTest : public ::testing::Test, public ProcessorFixture
{
protected:
    nib::PresetManager& pm() { return p().presetManager; }
    int numFactory() { return (int) nib::getFactoryPresets().size(); }

    // Touches the disk only: call rescan() before looking the preset up. The folder is created
    // here because the fixture makes just its parent.
    juce::File writeUserFile (const juce::String& name, const juce::String& text)
    {
        folder.presets.createDirectory();
        auto f = folder.presets.getChildFile (name + ".fypreset");
        f.replaceWithText (text);
        return f;
    }

    // Returns the first row of that name. Factory rows come first, so a user file that shares a
    // factory name would not be found. The result for a missing name, -1, is an index that load()
    // refuses.
    int indexOf (const juce::String& name)
    {
        for (int i = 0; i < (int) pm().presets.size(); ++i)
            if (pm().presets[(size_t) i].name == name)
                return i;
        return -1;
    }
};

TEST_F (PresetManagerTest, FactoryRowsWithoutAUserFolder)
{
    ASSERT_EQ ((int) pm().presets.size(), numFactory());
    for (int i = 0; i < numFactory(); ++i)
    {
        EXPECT_EQ (pm().presets[(size_t) i].factoryIndex, i);
        EXPECT_EQ (pm().presets[(size_t) i].name, nib::getFactoryPresets()[(size_t) i].name);
    }
    EXPECT_EQ (pm().presets[0].name, "Init");
    EXPECT_EQ (pm().presets[0].category, "Start");
    EXPECT_FALSE (pm().isFavourite (0));
    EXPECT_FALSE (pm().isFavourite (-1));
    EXPECT_FALSE (pm().isFavourite (numFactory()));
}

TEST_F (PresetManagerTest, UserFilesSortNaturallyAfterTheFactoryRows)
{
    // Written out of order, and with mixed case, on purpose. A plain character comparison would
    // put "Beat 10" before "beat 2", both because capitals sort first and because '1' is less than
    // '2'.
    writeUserFile ("Beat 10", "<FrayloomPreset/>");
    writeUserFile ("beat 2", "<FrayloomPreset/>");
    writeUserFile ("Alpha", "<FrayloomPreset/>");
    // Neither another extension nor a subfolder may become a row; the count below allows for three
    // files only.
    folder.presets.getChildFile ("notes.txt").replaceWithText ("not a preset");
    folder.presets.getChildFile ("Sub").createDirectory();
    pm().rescan();

    ASSERT_EQ ((int) pm().presets.size(), numFactory() + 3);
    const char* expected[] = { "Alpha", "beat 2", "Beat 10" };
    for (int k = 0; k < 3; ++k)
    {
        const auto& e = pm().presets[(size_t) (numFactory() + k)];
        EXPECT_EQ (e.name, expected[k]);
        EXPECT_EQ (e.category, "User");
        EXPECT_EQ (e.factoryIndex, -1);
    }
}

TEST_F (PresetManagerTest, RelativePresetFolderResolvesAgainstTheWorkingDirectory)
{
    // Replaces the fixture's value for the rest of this test. The scratch folder's destructor puts
    // the earlier environment back, so later tests are not affected.
    setenv ("NIB_PRESET_DIR", "some/relative/Presets", 1);
    EXPECT_EQ (nib::PresetManager::getUserFolder(),
               juce::File::getCurrentWorkingDirectory().getChildFile ("some/relative/Presets"));
    // The favourites file lies beside the preset folder, not in it, so it is never among the files
    // scanned for presets.
    EXPECT_EQ (nib::PresetManager::getFavouritesFile(),
               juce::File::getCurrentWorkingDirectory().getChildFile ("some/relative/Favourites.txt"));
}

TEST_F (PresetManagerTest, FactoryLoadIsOneUndoStepOfTheBankOnly)
{
    ASSERT_GT (numFactory(), 1);
    const auto before = p().store.bank;
    // Moved off its default so that the load has something to reset; otherwise the check for 1.0
    // below would pass without it.
    setReal (nib::id::mix, 0.25f);

    ASSERT_TRUE (pm().load (1));
    const auto& row = nib::getFactoryPresets()[1];
    EXPECT_TRUE (p().store.bank == row.bank);
    EXPECT_EQ (pm().getCurrentName(), row.name);
    EXPECT_EQ (pm().getCurrentCategory(), row.category);
    EXPECT_FALSE (pm().isDirty());
    EXPECT_FLOAT_EQ (real (nib::id::mix), 1.0f);  // back to its default
    EXPECT_EQ (p().undoManager.getUndoDescription(), "Load " + row.name);

    ASSERT_TRUE (p().undoManager.undo());
    EXPECT_TRUE (p().store.bank == before);
    EXPECT_FLOAT_EQ (real (nib::id::mix), 1.0f);  // parameters are not part of the undo history
    EXPECT_TRUE (pm().isDirty());                 // the edit counter moved
}

TEST_F (PresetManagerTest, LoadOutOfRangeChangesNothing)
{
    // An unchanged edit count shows that a refused load did not touch the bank even briefly, which
    // comparing banks alone could miss.
    const auto revision = p().store.editCount.load();
    EXPECT_FALSE (pm().load (-1));
    EXPECT_FALSE (pm().load ((int) pm().presets.size()));
    EXPECT_EQ (p().store.editCount.load(), revision);
    EXPECT_EQ (pm().getCurrentName(), "Init");
}

TEST_F (PresetManagerTest, ModifiedMarkFollowsPresetParametersOnly)
{
    ASSERT_TRUE (pm().load (0));
    EXPECT_FALSE (pm().isDirty());
    setReal (nib::id::tempo, 90.0f);  // per-instance
    EXPECT_FALSE (pm().isDirty());
    setReal (nib::id::mix, 0.5f);
    EXPECT_TRUE (pm().isDirty());
    // Putting the value back clears the mark, so for parameters it comes from comparing with the
    // clean state, not from remembering that something moved.
    setReal (nib::id::mix, 1.0f);
    EXPECT_FALSE (pm().isDirty());
    p().store.changeSlice (0, [] (nib::SlicePattern& sp) { sp.steps = 5; });
    EXPECT_TRUE (pm().isDirty());
}

TEST_F (PresetManagerTest, StepWrapsAround)
{
    const int n = (int) pm().presets.size();
    ASSERT_TRUE (pm().load (n - 1));
    pm().step (1);
    EXPECT_EQ (pm().getCurrentName(), pm().presets[0].name);
    pm().step (-1);
    EXPECT_EQ (pm().getCurrentName(), pm().presets[(size_t) n - 1].name);

    if (n > 5)
    {
        // C++ keeps the sign of a remainder, so the expected index adds n before the second
        // remainder. With n = 10, (2 - 5) % 10 is -3, and -3 + 10 gives row 7.
        ASSERT_TRUE (pm().load (2));
        pm().step (-5);
        EXPECT_EQ (pm().getCurrentName(), pm().presets[(size_t) (((2 - 5) % n) + n) % n].name);
    }

    // An unlisted current preset counts as entry 0.
    pm().markClean ("Gone", "User");
    pm().step (-1);
    EXPECT_EQ (pm().getCurrentName(), pm().presets[(size_t) n - 1].name);
}

TEST_F (PresetManagerTest, UserPresetFileRules)
{
    setReal (nib::id::tempo, 100.0f);
    // The lower-case root, the version number, the unknown id and the bank's format number must
    // not stop the load. For mix, 0.2 is replaced by 0.7, and "inf" is passed over rather than
    // clearing what came before.
    writeUserFile ("Mine", R"(<?xml version="1.0"?>
        <frayloompreset version="9">
          <V id="tempo" v="200"/>
          <V id="mix" v="0.2"/><V id="mix" v="0.7"/><V id="mix" v="inf"/>
          <V id="nothing" v="1"/>
          <V id="sliceMix" v="-5"/>
          <bank format="3"/>
        </frayloompreset>)");
    pm().rescan();

    ASSERT_TRUE (pm().load (indexOf ("Mine")));
    EXPECT_FLOAT_EQ (real (nib::id::tempo), 100.0f);   // per-instance: untouched
    EXPECT_FLOAT_EQ (real (nib::id::mix), 0.7f);       // the last finite value wins
    EXPECT_FLOAT_EQ (real (nib::id::sliceMix), 0.0f);  // clamped
    EXPECT_EQ (pm().getCurrentName(), "Mine");
    EXPECT_EQ (pm().getCurrentCategory(), "User");
    EXPECT_EQ (p().undoManager.getUndoDescription(), "Load Mine");
    EXPECT_FALSE (pm().isDirty());
}

TEST_F (PresetManagerTest, BrokenUserFilesDoNotLoad)
{
    writeUserFile ("Wrong Root", "<SomethingElse/>");
    writeUserFile ("Not Xml", "hello");
    auto big = writeUserFile ("Too Big", "<FrayloomPreset/>");
    {
        // The stream opens an existing file at its end, hence the rewind and truncate. The
        // enclosing block closes it, so that the whole content is on disk before the list is read.
        juce::FileOutputStream out (big);
        out.setPosition (0);
        out.truncate();
        // The root element is 17 characters long, so the file comes to 8388609 bytes, one more
        // than 8 MiB. It ends in a valid root, which leaves the size as the reason for refusing
        // it.
        out.writeRepeatedByte (' ', 8388609 - 17);
        out.writeText ("<FrayloomPreset/>", false, false, nullptr);
    }
    auto vanished = writeUserFile ("Vanished", "<FrayloomPreset/>");
    pm().rescan();
    // Deleted after the scan, so the row is still listed and load() itself has to notice that the
    // file is gone.
    vanished.deleteFile();

    for (auto* name : { "Wrong Root", "Not Xml", "Too Big", "Vanished" })
    {
        const int i = indexOf (name);
        ASSERT_GE (i, 0) << name;
        EXPECT_FALSE (pm().load (i)) << name;
        EXPECT_EQ (pm().getCurrentName(), "Init") << name;
    }
    // Four failed loads must leave no undo step, not even an empty one.
    EXPECT_FALSE (p().undoManager.canUndo());
}

TEST_F (PresetManagerTest, SaveCleansTheNameAndMakesThePresetCurrent)
{
    setReal (nib::id::mix, 0.4f);
    setReal (nib::id::tempo, 88.0f);
    ASSERT_TRUE (pm().saveUserPreset ("  My:Beat?  "));
    EXPECT_TRUE (folder.presets.getChildFile ("MyBeat.fypreset").existsAsFile());
    EXPECT_EQ (pm().getCurrentName(), "MyBeat");
    EXPECT_EQ (pm().getCurrentCategory(), "User");
    EXPECT_FALSE (pm().isDirty());

    auto xml = juce::parseXML (folder.presets.getChildFile ("MyBeat.fypreset"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "FrayloomPreset");
    EXPECT_EQ (xml->getStringAttribute ("version"), "0.1.2");
    // The 37 are the saved parameter values and the 1 is the bank. Saving one parameter more or
    // less changes this count, so update it together with the parameter set.
    EXPECT_EQ (xml->getNumChildElements(), 37 + 1);
    for (auto* v : xml->getChildWithTagNameIterator ("V"))
        EXPECT_FALSE (nib::isInstanceParameter (v->getStringAttribute ("id")));

    // Saving again under the same name replaces the file; the list shows it once.
    ASSERT_TRUE (pm().saveUserPreset ("MyBeat"));
    int count = 0;
    for (auto& e : pm().presets)
        count += e.name == "MyBeat" ? 1 : 0;
    EXPECT_EQ (count, 1);

    // Both names clean to an empty string, which has no file to go to, so the save is refused.
    EXPECT_FALSE (pm().saveUserPreset (" . . "));
    EXPECT_FALSE (pm().saveUserPreset ("?*"));
}

TEST_F (PresetManagerTest, SavedPresetLoadsBack)
{
    setReal (nib::id::paintMix, 0.35f);
    p().store.changePaint (3, [] (nib::PaintPattern& pp) { pp.steps = 12; });
    const auto bank = p().store.bank;
    ASSERT_TRUE (pm().saveUserPreset ("Round Trip"));

    // Loading another preset in between moves both the bank and paintMix away from the saved
    // values; without it the checks below would pass even if the file held nothing.
    ASSERT_TRUE (pm().load (0));
    EXPECT_FALSE (p().store.bank == bank);
    ASSERT_TRUE (pm().load (indexOf ("Round Trip")));
    EXPECT_TRUE (p().store.bank == bank);
    EXPECT_FLOAT_EQ (real (nib::id::paintMix), 0.35f);
}

TEST_F (PresetManagerTest, FavouritesAndProgramChanges)
{
    ASSERT_GE (numFactory(), 1);
    writeUserFile ("A", "<FrayloomPreset><V id=\"mix\" v=\"0.1\"/></FrayloomPreset>");
    writeUserFile ("B", "<FrayloomPreset><V id=\"mix\" v=\"0.2\"/></FrayloomPreset>");
    pm().rescan();

    ASSERT_TRUE (pm().load (indexOf ("A")));
    // The toggle acts on the current preset, so a load has to come first. Entries are
    // "category/name" in the order they were added, and that order gives the program numbers.
    ASSERT_TRUE (pm().toggleFavourite());
    ASSERT_TRUE (pm().load (indexOf ("B")));
    ASSERT_TRUE (pm().toggleFavourite());
    EXPECT_EQ (pm().favourites, juce::StringArray ({ "User/A", "User/B" }));
    EXPECT_TRUE (pm().isFavourite (indexOf ("A")));

    auto favFile = folder.root.getChildFile ("Favourites.txt");
    EXPECT_EQ (favFile.loadFileAsString(), "User/A\r\nUser/B\r\n");

    // Program change 0 loads A, 1 loads B, 2 nothing; of two within one tick only the last counts.
    p().pendingProgram = 0;
    // Stands in for the timer: takes the parked number and loads the favourite at that position.
    // The number counts favourites, not rows of the preset list.
    p().housekeeping();
    EXPECT_EQ (pm().getCurrentName(), "A");
    p().pendingProgram = 2;
    p().housekeeping();
    EXPECT_EQ (pm().getCurrentName(), "A");
    p().pendingProgram = 3;
    p().pendingProgram = 1;
    p().housekeeping();
    EXPECT_EQ (pm().getCurrentName(), "B");

    // A favourite whose file is gone selects nothing.
    folder.presets.getChildFile ("A.fypreset").deleteFile();
    pm().rescan();
    p().pendingProgram = 0;
    p().housekeeping();
    EXPECT_EQ (pm().getCurrentName(), "B");

    // Removing the last favourites leaves CR LF only.
    pm().favourites.clear();
    pm().favourites.add ("User/B");
    // B is still current and is listed, so this toggle removes it. It also writes the file, which
    // the direct edits of the list above do not.
    ASSERT_TRUE (pm().toggleFavourite());
    EXPECT_EQ (favFile.getSize(), 2);
}

TEST_F (PresetManagerTest, LearnedMacroReachesTheHostThroughTheTimer)
{
    // Counts gesture starts and ends. A host groups a parameter change by its gesture, so a
    // learned value has to arrive inside one matched pair.
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    } listener;

    auto& macro = param (nib::macroId (1));
    macro.addListener (&listener);
    p().pendingMacro[1] = 1.0f;
    p().housekeeping();
    EXPECT_FLOAT_EQ (macro.getValue(), 1.0f);
    EXPECT_EQ (listener.begins, 1);
    EXPECT_EQ (listener.ends, 1);
    // -1 means nothing is parked. Putting it back makes housekeeping send a value once instead of
    // on every tick.
    EXPECT_EQ (p().pendingMacro[1].load(), -1.0f);

    // Zero is a real value that must be delivered, which is why the empty mark is negative.
    p().pendingMacro[1] = 0.0f;
    p().housekeeping();
    EXPECT_FLOAT_EQ (macro.getValue(), 0.0f);
    // The listener is local and dies before the processor, so it must be taken off here.
    macro.removeListener (&listener);
}

TEST_F (PresetManagerTest, LoadClosesAnOpenGestureFirst)
{
    // A drag is under way on SLICE pattern 2 when a preset loads.
    p().store.beginEdit (0, 2);
    p().store.changeSlice (2, [] (nib::SlicePattern& sp) { sp.steps = 3; });
    // Taken after the drag's change and before the load: undoing the load must lead here, not to
    // the bank from before the drag.
    auto afterDrag = p().store.bank;
    ASSERT_TRUE (pm().load (1));
    const auto loaded = p().store.bank;

    // The drag's release records nothing: no step may put the old bank's pattern back.
    p().store.endEdit ("Value");
    EXPECT_EQ (p().undoManager.getUndoDescription(), "Load " + pm().presets[1].name);
    EXPECT_TRUE (p().store.bank == loaded);

    ASSERT_TRUE (p().undoManager.undo());  // the load
    EXPECT_TRUE (p().store.bank == afterDrag);
    ASSERT_TRUE (p().undoManager.undo());  // the drag, closed as its own step
    EXPECT_TRUE (p().store.bank == nib::Bank());
}
