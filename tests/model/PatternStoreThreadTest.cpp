#include "model/PatternStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nib
{
namespace
{

// Each edit stamps one number into fields at both ends of a pattern. A pattern that the audio or a
// host thread sees with two different stamps was copied while it was being written.
constexpr int kEdits = 3000;

// Stamps lie above 0.5, the step value of a default bank, so they rise from the very first block.
float stamp (int edit) { return 0.5f + 0.5f * static_cast<float> (edit + 1) / static_cast<float> (kEdits + 1); }

float& firstStamp (SlicePattern& p) { return p.cell[0][0].value[0]; }
float& lastStamp (SlicePattern& p) { return p.cell[5][31].value[0]; }
float& firstStamp (PaintPattern& p) { return p.lane[0].mod[0].v[0]; }
float& lastStamp (PaintPattern& p) { return p.lane[15].mod[1].v[31]; }

// Checks every pattern of a bank for torn copies and for stamps that go backwards.
struct StampChecker
{
    std::array<float, 32> seen {};
    int torn = 0;
    int backwards = 0;

    template <typename Pattern>
    void check (Pattern& p, size_t slot)
    {
        const float first = firstStamp (p);
        if (first != lastStamp (p))
            ++torn;
        if (first < seen[slot])
            ++backwards;
        seen[slot] = first;
    }

    void check (Bank& b)
    {
        for (size_t i = 0; i < 16; ++i)
        {
            check (b.slice[i], i);
            check (b.paint[i], 16 + i);
        }
    }
};

TEST (PatternStoreThreads, AudioThreadTakesWholePatternsWhileEditsAndCopiesRun)
{
    juce::UndoManager undo { 4000, 60 };
    auto store = std::make_unique<PatternStore> (undo);

    std::atomic<bool> editing { true };
    StampChecker audioCheck, hostCheck;
    auto engine = std::make_unique<Bank>();

    // The message thread's part: small edits of alternating machines and patterns, as drags make them.
    std::thread editor ([&]
    {
        for (int k = 0; k < kEdits; ++k)
        {
            const float s = stamp (k);
            if (k % 2 == 0)
                store->changeSlice (k % 16, [s] (SlicePattern& p) { firstStamp (p) = s; lastStamp (p) = s; });
            else
                store->changePaint (k % 16, [s] (PaintPattern& p) { firstStamp (p) = s; lastStamp (p) = s; });
        }
        editing = false;
    });

    // The audio thread's part: one try per block, never waiting.
    std::thread audio ([&]
    {
        while (editing)
        {
            store->takeChanges (*engine);
            audioCheck.check (*engine);
        }
    });

    // A host thread saving the state meanwhile.
    std::thread host ([&]
    {
        while (editing)
        {
            auto copy = store->copyBank();
            hostCheck.check (*copy);
        }
    });

    editor.join();
    audio.join();
    host.join();

    EXPECT_EQ (audioCheck.torn, 0);
    EXPECT_EQ (audioCheck.backwards, 0);
    EXPECT_EQ (hostCheck.torn, 0);
    EXPECT_EQ (hostCheck.backwards, 0);
    EXPECT_EQ (store->editCount.load(), 1 + kEdits);

    // Whatever was still flagged arrives with the next block.
    store->takeChanges (*engine);
    EXPECT_TRUE (*engine == store->bank);
}

} // namespace
} // namespace nib
