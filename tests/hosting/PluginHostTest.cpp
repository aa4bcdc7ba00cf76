#include <gtest/gtest.h>

#include "hosting/HostFixture.h"

using hosting::plugins;

class EachFormat : public ::testing::TestWithParam<const char*>
{
protected:
    const juce::PluginDescription& desc() const
    {
        return juce::String (GetParam()) == "VST3" ? plugins().vst3 : plugins().lv2;
    }
};

TEST_P (EachFormat, HostSeesThePlugin)
{
    ASSERT_TRUE (desc().name.isNotEmpty()) << "plug-in not found";
    EXPECT_EQ (desc().name, "Frayloom Pro");

    auto p = plugins().create (desc());
    ASSERT_NE (p, nullptr) << plugins().error;

    EXPECT_EQ (p->getName(), "Frayloom Pro");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_EQ (p->getLatencySamples(), 0);
    // JUCE's VST3 client lists programs only when there are several; LV2 lists the one program.
    if (juce::String (GetParam()) == "LV2")
    {
        EXPECT_EQ (p->getNumPrograms(), 1);
        EXPECT_EQ (p->getProgramName (0), "Default");
    }
    else
    {
        EXPECT_LE (p->getNumPrograms(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, EachFormat, ::testing::Values ("VST3", "LV2"));
