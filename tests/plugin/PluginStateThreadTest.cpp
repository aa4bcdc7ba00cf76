#include "plugin/PluginTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host restores states on its own thread while the editor reads the bank on the message thread and
// the housekeeping timer adopts what was restored. Run under ThreadSanitizer this must report nothing;
// in any build the last restore must end up in the working bank.
TEST (PluginStateThreads, EditorReadsWhileAHostThreadRestores)
{
    plugintest::ProcessorFixture f;
    auto& p = f.p();

    std::vector<juce::MemoryBlock> states (4);
    for (int i = 0; i < 4; ++i)
    {
        p.store.replaceBank ([i] { nib::Bank b; b.slice[0].steps = 4 + i; b.paint[5].steps = 20 + i; return b; }(), false);
        p.getStateInformation (states[(size_t) i]);
    }

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int k = 0; k < 200; ++k)
        {
            const auto& s = states[(size_t) (k % 4)];
            p.setStateInformation (s.getData(), (int) s.getSize());
        }
        done = true;
    });

    // Editor-style reads: plain reads of the working bank, as a grid paints.
    long sum = 0;
    while (! done.load())
    {
        for (const auto& pattern : p.store.bank.slice)
            sum += pattern.steps + pattern.cell[5][31].type;
        for (const auto& pattern : p.store.bank.paint)
            sum += pattern.steps + (int) pattern.lane[15].on;
        p.housekeeping();
    }
    host.join();
    p.housekeeping();

    EXPECT_GT (sum, 0);
    EXPECT_EQ (p.store.bank.slice[0].steps, 4 + 199 % 4);
    EXPECT_EQ (p.store.bank.paint[5].steps, 20 + 199 % 4);
    EXPECT_TRUE (p.presetManager.isDirty()) << "the states were saved with the modified mark";
}
