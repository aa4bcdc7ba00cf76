#include "model/PatternStore.h"

#include <gtest/gtest.h>

namespace nib
{

// A state restored on a host thread reaches the audio thread at once but the working bank, which the
// editor reads without a lock, only on the message thread.
TEST (PatternStoreRestore, OffThreadRestoreIsParkedForTheMessageThread)
{
    juce::UndoManager undo { 4000, 60 };
    auto store = std::make_unique<PatternStore> (undo);
    auto engine = std::make_unique<Bank>();
    store->takeChanges (*engine);

    auto restored = std::make_unique<Bank>();
    restored->slice[3].steps = 7;
    restored->paint[9].rate = 2;
    const int count = store->editCount.load();
    store->restoreBankOffThread (*restored);

    EXPECT_EQ (store->bank.slice[3].steps, 16) << "the working bank waits for the message thread";
    EXPECT_EQ (store->copyBank()->slice[3].steps, 7) << "a save in between writes the restored bank";
    EXPECT_GT (store->editCount.load(), count);

    store->takeChanges (*engine);
    EXPECT_EQ (engine->slice[3].steps, 7) << "the audio thread plays it at once";
    EXPECT_EQ (engine->paint[9].rate, 2);

    EXPECT_TRUE (store->adoptRestoredBank());
    EXPECT_EQ (store->bank.slice[3].steps, 7);
    EXPECT_EQ (store->bank.paint[9].rate, 2);
    EXPECT_FALSE (store->adoptRestoredBank()) << "adopted once";
}

TEST (PatternStoreRestore, ANewerBankWinsOverAParkedOne)
{
    juce::UndoManager undo { 4000, 60 };
    auto store = std::make_unique<PatternStore> (undo);

    auto parked = std::make_unique<Bank>();
    parked->slice[0].steps = 5;
    store->restoreBankOffThread (*parked);

    // A later restore on the message thread (or a preset load) replaces the bank: the parked one is
    // dropped, never adopted over it.
    auto newer = std::make_unique<Bank>();
    newer->slice[0].steps = 9;
    store->replaceBank (*newer, false);
    EXPECT_FALSE (store->adoptRestoredBank());
    EXPECT_EQ (store->bank.slice[0].steps, 9);
    EXPECT_EQ (store->copyBank()->slice[0].steps, 9);

    // Two off-thread restores: the second is the one adopted.
    store->restoreBankOffThread (*parked);
    store->restoreBankOffThread (*newer);
    EXPECT_TRUE (store->adoptRestoredBank());
    EXPECT_EQ (store->bank.slice[0].steps, 9);
}

TEST (PatternStoreRestore, AdoptingAbandonsAnOpenGesture)
{
    juce::UndoManager undo { 4000, 60 };
    auto store = std::make_unique<PatternStore> (undo);

    store->beginEdit (0, 2);
    store->changeSlice (2, [] (SlicePattern& p) { p.steps = 3; });
    store->restoreBankOffThread (Bank());
    store->adoptRestoredBank();
    store->endEdit ("Edit step");
    EXPECT_FALSE (undo.canUndo()) << "the release of a gesture on the old bank records nothing";
    EXPECT_EQ (store->bank.slice[2].steps, 16);
}

} // namespace nib
