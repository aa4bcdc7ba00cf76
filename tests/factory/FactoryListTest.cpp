#include "FactoryTestKit.h"

#include "factory/Builders.h"
#include "model/Validation.h"

#include <memory>

using namespace factorytest;

TEST (FactoryList, RowsInBrowserOrder)
{
    const auto& list = nib::getFactoryPresets();
    ASSERT_EQ (list.size(), 34u);
    EXPECT_EQ (list[0].category, "Start");
    EXPECT_EQ (list[0].name, "Init");
    EXPECT_EQ (list[1].category, "Start");
    EXPECT_EQ (list[1].name, "First Steps");
    EXPECT_EQ (list[27].name, "Everything At Once");
    EXPECT_EQ (list[33].category, "Space");
    EXPECT_EQ (list[33].name, "Prism Rain");

    // Seven categories in one run each, in this order and with these counts.
    const std::pair<const char*, int> categories[] = { { "Start", 2 }, { "Drums", 7 }, { "Melodic", 6 }, { "Build", 4 },
                                                       { "Lo-Fi", 3 }, { "Glitch", 8 }, { "Space", 4 } };
    size_t row = 0;
    for (const auto& [category, count] : categories)
        for (int i = 0; i < count; ++i, ++row)
            EXPECT_EQ (list[row].category, category) << "row " << row;
    EXPECT_EQ (row, 34u);

    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            EXPECT_NE (list[i].name, list[j].name);
}

TEST (FactoryList, BuiltOnceAndShared)
{
    const auto* first = &nib::getFactoryPresets();
    EXPECT_EQ (first, &nib::getFactoryPresets());
    EXPECT_EQ (&first->front().bank, &nib::getFactoryPresets().front().bank);
}

TEST (FactoryList, InitIsTheDefaultBankByteForByte)
{
    // Equality compares every field, floats by their bits; padding bytes carry nothing and are not compared.
    EXPECT_EQ (bankOf (0), defaultBank());
}

TEST (FactoryList, EveryBankIsValidAsBuilt)
{
    // The list holds the banks after validation; a second pass must find nothing to repair, and a build
    // without that pass must give the same banks (the builders write only valid content).
    const auto fresh = nib::factory::buildFactoryList();
    ASSERT_EQ (fresh.size(), 34u);
    auto copy = std::make_unique<nib::Bank>();
    for (size_t row = 0; row < fresh.size(); ++row)
    {
        *copy = fresh[row].bank;
        nib::sanitise (*copy);
        EXPECT_EQ (*copy, fresh[row].bank) << fresh[row].name;
    }
}

TEST (FactoryList, BuildersWriteNothingButTheirPatterns)
{
    for (int row = 0; row < 34; ++row)
    {
        const auto& bank = bankOf (row);
        for (int i = 8; i < 16; ++i)
        {
            EXPECT_EQ (bank.slice[(size_t) i], defaultBank().slice[(size_t) i]) << preset (row).name << " SLICE " << i + 1;
            EXPECT_EQ (bank.paint[(size_t) i], defaultBank().paint[(size_t) i]) << preset (row).name << " PAINT " << i + 1;
        }
        EXPECT_EQ (bank.user, defaultBank().user) << preset (row).name;
        EXPECT_EQ (bank.sliceLock, 0u);
        EXPECT_EQ (bank.paintLock, 0u);
    }
}

TEST (FactoryList, SameBanksOnEveryBuild)
{
    const auto again = nib::factory::buildFactoryList();
    const auto& list = nib::getFactoryPresets();
    ASSERT_EQ (again.size(), list.size());
    for (size_t row = 0; row < list.size(); ++row)
        EXPECT_EQ (again[row].bank, list[row].bank) << list[row].name;
}

namespace
{
    // A worker thread with the 512 KB stack of a secondary thread on macOS: less than two banks.
    struct SmallStackBuild : juce::Thread
    {
        SmallStackBuild() : juce::Thread ("factory build", 512 * 1024) {}
        void run() override { built = nib::factory::buildFactoryList(); }
        std::vector<nib::FactoryPreset> built;
    };
}

TEST (FactoryList, BuildsOnASmallThreadStack)
{
    SmallStackBuild thread;
    ASSERT_TRUE (thread.startThread());
    ASSERT_TRUE (thread.waitForThreadToExit (20000));
    ASSERT_EQ (thread.built.size(), 34u);
    EXPECT_EQ (thread.built[33].bank, nib::getFactoryPresets()[33].bank);
}
