// Preset names that a file system or JUCE's path rules could read as something other than one file in
// the preset folder.

#include <gtest/gtest.h>

#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"
#include "plugin/PresetFiles.h"

using plugintest::ProcessorFixture;

class PresetNameEdges : public ::testing::Test, public ProcessorFixture
{
};

// A leading "~" is an ordinary character of a name: not the home folder, not another user's.
TEST_F (PresetNameEdges, TildeNamesSaveIntoTheFolderListOnceAndLoadBack)
{
    auto& pm = p().presetManager;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    struct Case
    {
        const char* typed;
        const char* name;
    };
    const Case cases[] = { { "~evil", "~evil" }, { "~", "~" }, { "~root", "~root" }, { "~/notes", "~notes" } };
    float mix = 0.2f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        setReal (nib::id::mix, mix);
        ASSERT_TRUE (pm.saveUserPreset (c.typed));

        const auto files = folder.presets.findChildFiles (juce::File::findFiles, false, "*.fypreset");
        bool saved = false;
        for (const auto& f : files)
            saved = saved || f.getFileName() == juce::String (c.name) + ".fypreset";
        EXPECT_TRUE (saved);
        EXPECT_TRUE (cwd.findChildFiles (juce::File::findFiles, false, "~*").isEmpty());

        int listed = 0, index = -1;
        for (int i = 0; i < (int) pm.presets.size(); ++i)
            if (pm.presets[(size_t) i].name == c.name && pm.presets[(size_t) i].category == "User")
            {
                ++listed;
                index = i;
            }
        EXPECT_EQ (listed, 1);

        setReal (nib::id::mix, 0.9f);
        ASSERT_TRUE (pm.load (index));
        EXPECT_FLOAT_EQ (real (nib::id::mix), mix);
        EXPECT_EQ (pm.getCurrentName(), c.name);
        mix += 0.1f;
    }
}
