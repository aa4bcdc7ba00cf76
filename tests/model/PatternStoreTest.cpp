/*
 * Checks how PatternStore edits its bank, records undo steps and hands changed patterns to the
 * audio side. An edit goes into the working bank, is validated, raises editCount and sets a dirty
 * bit for its pattern; takeChanges then copies the flagged patterns into the engine's bank and
 * clears the bits. Changes between beginEdit and endEdit become one undo step, while editBank and
 * replaceBank act on all 32 patterns at once. Many tests call takeChanges first, because a new
 * store starts with every pattern flagged. The last tests cover a lock held by a publisher and a
 * restore that arrives during an edit.
 */
#include "model/PatternStore.h"
#include "model/Validation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nib
{

// Reaches the store's hand-over state the way a publisher on another thread would.
class PatternStoreProbe
{
public:
    static juce::SpinLock& spinLock (PatternStore& s) { return s.shadowLock; }
    // Bit i stands for pattern i, so 1u << 3 means that only pattern 3 waits, and 0xFFFF means all
    // 16. Reading the mask here does not clear it.
    static uint32_t sliceDirty (const PatternStore& s) { return s.sliceDirty.load(); }
    static uint32_t paintDirty (const PatternStore& s) { return s.paintDirty.load(); }
};

namespace
{

// A bank whose every pattern differs from anything the store holds, so a copy is visible.
std::unique_ptr<Bank> markedBank()
{
    // The default swing is 0, and 0.75 passes validation unchanged, so a marked pattern can be
    // told from a default one before and after it goes through the store.
    auto b = std::make_unique<Bank>();
    for (auto& p : b->slice)
        p.swing = 0.75f;
    for (auto& p : b->paint)
        p.swing = 0.75f;
    return b;
}

// GoogleTest builds a new fixture for each test. The undo manager is declared before the store,
// which is constructed with it, and so is also destroyed after it.
struct PatternStoreTest : ::testing::Test
{
    // Up to 4000 units are kept, but at least 60 steps. A whole-bank step costs 200 units, so 20
    // of them reach the unit limit and the second number keeps more alive.
    juce::UndoManager undo { 4000, 60 };
    std::unique_ptr<PatternStore> store = std::make_unique<PatternStore> (undo);

    int count() const { return store->editCount.load(); }
    int undoSteps() const { return undo.getUndoDescriptions().size(); }

    // Goes through the store's own edit calls, so it is validated and counted, and an open gesture
    // of the same kind can redirect it to another index.
    void setSwing (int kind, int index, float swing)
    {
        if (kind == PatternStore::sliceKind)
            store->changeSlice (index, [swing] (SlicePattern& p) { p.swing = swing; });
        else
            store->changePaint (index, [swing] (PaintPattern& p) { p.swing = swing; });
    }
};

//==============================================================================
TEST_F (PatternStoreTest, StartsWithTheDefaultBankAndEveryPatternFlagged)
{
    // Counting starts at 1 rather than 0, which is why the totals below are written as 1 + n.
    EXPECT_EQ (count(), 1);
    EXPECT_TRUE (store->bank == Bank());
    EXPECT_EQ (PatternStoreProbe::sliceDirty (*store), 0xFFFFu);
    EXPECT_EQ (PatternStoreProbe::paintDirty (*store), 0xFFFFu);
    EXPECT_FALSE (undo.canUndo());

    // The first block takes all 32 patterns; the next takes nothing.
    auto engine = markedBank();
    // The target is marked beforehand, so it can equal a default bank only if every pattern was
    // really copied.
    store->takeChanges (*engine);
    EXPECT_TRUE (*engine == Bank());

    auto untouched = markedBank();
    store->takeChanges (*untouched);
    EXPECT_TRUE (*untouched == *markedBank());
}

TEST_F (PatternStoreTest, DragIsOneUndoStepAndUndoRedoPublish)
{
    auto engine = std::make_unique<Bank>();
    // Clears the flags of the new store; otherwise the exact dirty masks checked after the undo
    // would still show all patterns.
    store->takeChanges (*engine);

    store->beginEdit (PatternStore::sliceKind, 3);
    for (float swing : { 0.1f, 0.2f, 0.3f })
        setSwing (PatternStore::sliceKind, 3, swing);
    // Each change in the drag is published at once, so the audio side can follow it before the
    // release.
    EXPECT_EQ (count(), 1 + 3);
    EXPECT_FALSE (undo.canUndo()); // nothing recorded until the release

    store->endEdit ("Swing");
    // Closing a changed gesture publishes once more: 1 + 3 + 1 = 5. The undo makes it 6 and the
    // redo 7.
    EXPECT_EQ (count(), 1 + 3 + 1);
    ASSERT_EQ (undoSteps(), 1);
    EXPECT_EQ (undo.getUndoDescription(), "Swing");
    // A single-pattern step is charged 10 units, against 200 for a whole-bank step, so many more
    // of them fit into the history.
    EXPECT_EQ (undo.getNumberOfUnitsTakenUpByStoredCommands(), 10);

    store->takeChanges (*engine);
    EXPECT_EQ (engine->slice[3].swing, 0.3f);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (store->bank.slice[3].swing, 0.0f);
    EXPECT_TRUE (store->bank == Bank());
    EXPECT_EQ (count(), 1 + 3 + 1 + 1);
    // Undo flags just the pattern it restored, not the whole bank.
    EXPECT_EQ (PatternStoreProbe::sliceDirty (*store), 1u << 3);
    EXPECT_EQ (PatternStoreProbe::paintDirty (*store), 0u);
    store->takeChanges (*engine);
    EXPECT_EQ (engine->slice[3].swing, 0.0f);

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (store->bank.slice[3].swing, 0.3f);
    EXPECT_EQ (count(), 1 + 3 + 1 + 2);
    store->takeChanges (*engine);
    EXPECT_EQ (engine->slice[3].swing, 0.3f);
}

TEST_F (PatternStoreTest, GestureThatEndsWhereItBeganMakesNoStep)
{
    // An empty list is a gesture without changes; the other lists end at 0, the swing they began
    // with.
    struct Case { const char* what; int kind; std::vector<float> swings; };
    const Case cases[] = {
        { "slice untouched", PatternStore::sliceKind, {} },
        { "slice there and back", PatternStore::sliceKind, { 0.4f, 0.0f } },
        { "paint untouched", PatternStore::paintKind, {} },
        { "paint there and back", PatternStore::paintKind, { 0.6f, 0.2f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        store->beginEdit (c.kind, 5);
        for (float s : c.swings)
            setSwing (c.kind, 5, s);

        // Taken after the changes, which are themselves counted, so only the effect of endEdit is
        // measured.
        const int before = count();
        store->endEdit ("Nothing");
        EXPECT_EQ (count(), before);
        EXPECT_FALSE (undo.canUndo());
    }
}

TEST_F (PatternStoreTest, BeginWhileOpenRecordsTheOpenGestureAsEdit)
{
    store->beginEdit (PatternStore::sliceKind, 1);
    setSwing (PatternStore::sliceKind, 1, 0.5f);

    // Opening a second gesture closes the first one, which gets the generic name because no
    // endEdit supplied a better one.
    store->beginEdit (PatternStore::paintKind, 2);
    ASSERT_EQ (undoSteps(), 1);
    EXPECT_EQ (undo.getUndoDescription(), "Edit");

    setSwing (PatternStore::paintKind, 2, 0.25f);
    store->endEdit ("Paint");
    ASSERT_EQ (undoSteps(), 2);
    EXPECT_EQ (undo.getUndoDescription(), "Paint");

    // An unchanged open gesture leaves no "Edit" behind.
    store->beginEdit (PatternStore::sliceKind, 0);
    // The gesture on slice 0 is closed here without a change, so the step count stays at 2.
    store->beginEdit (PatternStore::sliceKind, 1);
    store->endEdit ("x");
    EXPECT_EQ (undoSteps(), 2);

    // Steps come back in reverse order: the paint change is undone first and the slice change must
    // survive it.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (store->bank.paint[2].swing, 0.0f);
    EXPECT_EQ (store->bank.slice[1].swing, 0.5f);
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (store->bank == Bank());
}

TEST_F (PatternStoreTest, ChangesGoToTheOpenGesturesPatternOrToTheClampedIndex)
{
    // An openKind of -1 means no gesture is open, and edited is the pattern that should receive
    // the change. With slice 3 open, a change addressed to slice 7 lands in 3; with nothing open,
    // 99 is clamped to 15.
    struct Case { const char* what; int openKind; int openIndex; int kind; int index; int edited; };
    const Case cases[] = {
        { "slice gesture wins over the index", PatternStore::sliceKind, 3, PatternStore::sliceKind, 7, 3 },
        { "other machine uses the index", PatternStore::sliceKind, 3, PatternStore::paintKind, 7, 7 },
        { "paint gesture wins over the index", PatternStore::paintKind, 9, PatternStore::paintKind, 2, 9 },
        { "no gesture, below 0", -1, 0, PatternStore::sliceKind, -5, 0 },
        { "no gesture, above 15", -1, 0, PatternStore::sliceKind, 99, 15 },
        { "no gesture, paint above 15", -1, 0, PatternStore::paintKind, 16, 15 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Resets the bank so that the previous row's swing is not mistaken for this row's result.
        store->replaceBank (Bank(), false);

        if (c.openKind >= 0)
            store->beginEdit (c.openKind, c.openIndex);

        setSwing (c.kind, c.index, 0.5f);

        // All 16 patterns are checked, so a change that also reached the requested index would be
        // noticed.
        for (int i = 0; i < 16; ++i)
        {
            const float swing = c.kind == PatternStore::sliceKind ? store->bank.slice[(size_t) i].swing
                                                                  : store->bank.paint[(size_t) i].swing;
            EXPECT_EQ (swing, i == c.edited ? 0.5f : 0.0f) << "pattern " << i;
        }

        // Closes the gesture before the next row; in the rows without one, it is called with
        // nothing open.
        store->endEdit ("Case");
    }
}

TEST_F (PatternStoreTest, EditsAreValidatedBeforePublication)
{
    store->changeSlice (0, [] (SlicePattern& p)
    {
        p.steps = 99;
        p.swing = std::numeric_limits<float>::quiet_NaN();
        p.cell[0][0].type = kTie; // a tie at step 0 has nothing to continue
    });
    // Out-of-range values are not all treated alike: 33 lane steps become 0, whereas 99 slice
    // steps are limited to 32.
    store->changePaint (0, [] (PaintPattern& p) { p.lane[0].steps = 33; p.order[0] = 7; });

    EXPECT_EQ (store->bank.slice[0].steps, 32);
    EXPECT_EQ (store->bank.slice[0].swing, 0.0f);
    EXPECT_EQ (store->bank.slice[0].cell[0][0].type, 0);
    EXPECT_EQ (store->bank.paint[0].lane[0].steps, 0);
    EXPECT_EQ (store->bank.paint[0].order[0], 0);

    auto engine = std::make_unique<Bank>();
    // The engine must receive the corrected values, so validation has to come before the copy is
    // handed over.
    store->takeChanges (*engine);
    EXPECT_TRUE (engine->slice[0] == store->bank.slice[0]);
    EXPECT_TRUE (engine->paint[0] == store->bank.paint[0]);
}

TEST_F (PatternStoreTest, EditBankIsAlwaysOneNamedStep)
{
    // Unlike a gesture, a bank edit is not compared with its starting point: even an empty one
    // adds a step and publishes 16 + 16 = 32 patterns.
    store->editBank ("Nothing", [] (Bank&) {});
    EXPECT_EQ (count(), 1 + 32);
    ASSERT_EQ (undoSteps(), 1);
    EXPECT_EQ (undo.getUndoDescription(), "Nothing");
    EXPECT_EQ (undo.getNumberOfUnitsTakenUpByStoredCommands(), 200);

    store->editBank ("Store User 2", [] (Bank& b)
    {
        b.user[4][1].type = 3;
        b.user[0][0].type = kTie; // a user step is never a tie
        b.sliceLock = 0xFFFFFFFFu;
    });
    EXPECT_EQ (count(), 1 + 64);
    EXPECT_EQ (undoSteps(), 2);
    EXPECT_EQ (store->bank.user[4][1].type, 3);
    EXPECT_EQ (store->bank.user[0][0].type, 0);
    EXPECT_EQ (store->bank.sliceLock, 0xFFFFFFFFu);

    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (store->bank == Bank());
    // The undo publishes the whole bank too, so two edits and one undo give 1 + 3 * 32 = 97.
    EXPECT_EQ (count(), 1 + 96);
}

TEST_F (PatternStoreTest, ReplaceBankWithoutUndoPublishesAllAndKeepsTheHistory)
{
    store->beginEdit (PatternStore::sliceKind, 0);
    setSwing (PatternStore::sliceKind, 0, 0.5f);
    store->endEdit ("Swing");

    auto engine = std::make_unique<Bank>();
    // Empties the masks so that the full masks checked later can only come from replaceBank.
    store->takeChanges (*engine);
    ASSERT_EQ (PatternStoreProbe::sliceDirty (*store), 0u);

    auto source = markedBank();
    // 40 is above the limit of 32, so validation has something to correct, and the correction must
    // appear in the store's bank but not in the source.
    source->slice[4].steps = 40;
    const auto sourceBefore = *source;
    const int before = count();

    store->replaceBank (*source, false);

    EXPECT_EQ (count(), before + 32);
    EXPECT_EQ (PatternStoreProbe::sliceDirty (*store), 0xFFFFu);
    EXPECT_EQ (PatternStoreProbe::paintDirty (*store), 0xFFFFu);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undo.getUndoDescription(), "Swing");
    EXPECT_TRUE (*source == sourceBefore) << "the source is never modified";
    EXPECT_EQ (store->bank.slice[4].steps, 32) << "the bank is validated";
    EXPECT_EQ (store->bank.paint[9].swing, 0.75f);

    store->takeChanges (*engine);
    EXPECT_TRUE (*engine == store->bank);
}

TEST_F (PatternStoreTest, ReplaceBankWithUndoJoinsTheCallersTransaction)
{
    auto preset = markedBank();
    const int before = count();

    // The caller opens and names the transaction. replaceBank adds its action to it, so a preset
    // load can share one step with other undoable changes.
    undo.beginNewTransaction ("Load Dusty Tape");
    store->replaceBank (*preset, true);

    EXPECT_EQ (count(), before + 32);
    ASSERT_EQ (undoSteps(), 1);
    EXPECT_EQ (undo.getUndoDescription(), "Load Dusty Tape");
    EXPECT_TRUE (store->bank == *preset);

    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (store->bank == Bank());
    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (store->bank == *preset);
}

TEST_F (PatternStoreTest, ReplacingTheBankAbandonsAnOpenGesture)
{
    for (bool undoable : { false, true })
    {
        store->replaceBank (Bank(), false);
        // Without this, steps from one pass would be counted in the next.
        undo.clearUndoHistory();

        store->beginEdit (PatternStore::sliceKind, 3);
        // This change is in the bank but not yet in the history when the replacement arrives.
        setSwing (PatternStore::sliceKind, 3, 0.25f);

        auto replacement = markedBank();
        undo.beginNewTransaction ("Load");
        store->replaceBank (*replacement, undoable);

        // The release of the drag records nothing: no step may hold the old bank's pattern.
        setSwing (PatternStore::sliceKind, 3, 0.5f);
        store->endEdit ("Swing");
        // The one step in the undoable pass is the load itself. In the other pass the named
        // transaction stays empty and does not count.
        EXPECT_EQ (undoSteps(), undoable ? 1 : 0) << undoable;
        EXPECT_EQ (store->bank.slice[3].swing, 0.5f);

        if (undoable)
        {
            ASSERT_TRUE (undo.undo());
            // The load's step holds the bank as it was at that moment, unfinished drag included,
            // so undo gives 0.25 and not the default 0.
            EXPECT_EQ (store->bank.slice[3].swing, 0.25f) << "the load's undo brings back the bank it replaced";
        }
    }
}

TEST_F (PatternStoreTest, UndoingToACleanStateDoesNotBringTheCounterBack)
{
    const int clean = count();
    store->beginEdit (PatternStore::paintKind, 0);
    setSwing (PatternStore::paintKind, 0, 0.5f);
    store->endEdit ("Swing");
    ASSERT_TRUE (undo.undo());

    EXPECT_TRUE (store->bank == Bank());
    // The counter keeps rising: change, release and undo take it from 1 to 4, although the bank
    // equals its first state. An equal count therefore means nothing was published in between, but
    // a different count does not prove different content.
    EXPECT_NE (count(), clean);
}

TEST_F (PatternStoreTest, CopyBankIsAnIndependentCopy)
{
    setSwing (PatternStore::sliceKind, 2, 0.5f);
    auto copy = store->copyBank();
    ASSERT_NE (copy, nullptr);
    EXPECT_TRUE (*copy == store->bank);

    // Writing to the copy must not reach the store, so a caller can keep or alter it while editing
    // goes on.
    copy->slice[2].swing = 0.0f;
    EXPECT_EQ (store->bank.slice[2].swing, 0.5f);
}

//==============================================================================
TEST_F (PatternStoreTest, TakeChangesWithNothingPublishedCopiesNothing)
{
    auto engine = std::make_unique<Bank>();
    store->takeChanges (*engine);

    auto marked = markedBank();
    store->takeChanges (*marked);
    EXPECT_TRUE (*marked == *markedBank());
}

TEST_F (PatternStoreTest, TakeChangesNeverWaitsForAPublisher)
{
    auto engine = std::make_unique<Bank>();
    store->takeChanges (*engine);

    setSwing (PatternStore::sliceKind, 6, 0.5f);
    setSwing (PatternStore::paintKind, 1, 0.25f);

    {
        // A publisher on another thread holds the spin lock: the block takes nothing and clears nothing.
        const juce::SpinLock::ScopedLockType held (PatternStoreProbe::spinLock (*store));
        // JUCE's SpinLock is not re-entrant, so a takeChanges that waited for the lock would spin
        // forever here; it may only try it.
        store->takeChanges (*engine);
        EXPECT_EQ (engine->slice[6].swing, 0.0f);
        EXPECT_EQ (engine->paint[1].swing, 0.0f);
        // The bits have to stay set after a failed try, or these two changes would never reach the
        // engine.
        EXPECT_EQ (PatternStoreProbe::sliceDirty (*store), 1u << 6);
        EXPECT_EQ (PatternStoreProbe::paintDirty (*store), 1u << 1);
    }

    // A later block takes exactly the flagged patterns.
    engine->slice[0].swing = 0.9f;
    store->takeChanges (*engine);
    EXPECT_EQ (engine->slice[6].swing, 0.5f);
    EXPECT_EQ (engine->paint[1].swing, 0.25f);
    EXPECT_EQ (engine->slice[0].swing, 0.9f);
    EXPECT_EQ (PatternStoreProbe::sliceDirty (*store), 0u);
    EXPECT_EQ (PatternStoreProbe::paintDirty (*store), 0u);
}

//==============================================================================
// A state restored on a host thread while an edit of the whole bank is being made must win: the edit
// was made on the bank that the restore replaced.
TEST_F (PatternStoreTest, RestoreDuringEditBankIsNotOverwritten)
{
    auto restored = markedBank();
    std::atomic<bool> restoring { false };
    // Declared outside the edit because the thread is started inside it and joined after it.
    std::thread host;

    store->editBank ("Lock Tracks", [&] (Bank& b)
    {
        b.sliceLock = 0x3Fu;
        host = std::thread ([&]
        {
            restoring = true;
            store->replaceBank (*restored, false);
        });

        // Waits until the other thread is running, so the restore is requested while the edit is
        // still open.
        while (! restoring)
            std::this_thread::yield();
        // The flag is set just before replaceBank is called, so the pause gives that call time to
        // begin.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    });

    // Joining inside the edit could block forever if replaceBank has to wait for editBank to
    // finish.
    host.join();
    // Comparing the whole bank also shows that the 0x3F lock mask set by the edit did not survive
    // the restore.
    EXPECT_TRUE (store->bank == *restored);
}

} // namespace
} // namespace nib
