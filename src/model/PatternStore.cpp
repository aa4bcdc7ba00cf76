#include "model/PatternStore.h"

#include "model/Validation.h"

#include <algorithm>

namespace nib
{

namespace
{
constexpr int clampIndex (int index) noexcept { return std::clamp (index, 0, 15); }
} // namespace

//==============================================================================
// The undo step of one edit gesture: one pattern before and after. Both copies were validated when
// they were recorded, so performing and undoing only copy and publish.
class PatternStore::PatternAction final : public juce::UndoableAction
{
public:
    PatternAction (PatternStore& s, int i, const SlicePattern& before, const SlicePattern& after)
        : store (&s), kind (sliceKind), index (i), sliceBefore (before), sliceAfter (after) {}

    PatternAction (PatternStore& s, int i, const PaintPattern& before, const PaintPattern& after)
        : store (&s), kind (paintKind), index (i), paintBefore (before), paintAfter (after) {}

    bool perform() override { return put (true); }
    bool undo() override { return put (false); }
    int getSizeInUnits() override { return 10; }

private:
    bool put (bool after)
    {
        const juce::ScopedLock sl (store->lock);

        if (kind == sliceKind)
        {
            store->working.slice[index] = after ? sliceAfter : sliceBefore;
            store->publishSlice (index);
        }
        else
        {
            store->working.paint[index] = after ? paintAfter : paintBefore;
            store->publishPaint (index);
        }
        return true;
    }

    PatternStore* store;
    int32_t kind;
    int32_t index;
    // The pair of the other machine keeps its plain defaults and is never read.
    SlicePattern sliceBefore, sliceAfter;
    PaintPattern paintBefore, paintAfter;
};

//==============================================================================
// The undo step of a whole-bank change (preset load, user steps, dice locks).
class PatternStore::BankAction final : public juce::UndoableAction
{
public:
    BankAction (PatternStore& s, std::unique_ptr<Bank> b, std::unique_ptr<Bank> a)
        : store (&s), before (std::move (b)), after (std::move (a)) {}

    ~BankAction() override
    {
        after.reset();
        before.reset();
    }

    bool perform() override { store->putBank (*after); return true; }
    bool undo() override { store->putBank (*before); return true; }
    int getSizeInUnits() override { return 200; }

private:
    PatternStore* store;
    std::unique_ptr<Bank> before;
    std::unique_ptr<Bank> after;
};

//==============================================================================
PatternStore::PatternStore (juce::UndoManager& undoManagerToUse) : PatternStore (&undoManagerToUse) {}

PatternStore::PatternStore (juce::UndoManager* undoManagerToUse) : undoManager (undoManagerToUse)
{
    // Without an undo manager edits still work; they only leave no history.
    jassert (undoManager != nullptr);
}

PatternStore::~PatternStore() = default;

//==============================================================================
void PatternStore::beginEdit (int kind, int index)
{
    // The lock keeps the snapshot whole against a state restore on a host thread.
    const juce::ScopedLock sl (lock);

    if (editKind >= 0)
        closeGesture ("Edit");

    editKind = std::clamp (kind, sliceKind, paintKind);
    editIndex = clampIndex (index);

    if (editKind == sliceKind)
        sliceSnapshot = working.slice[editIndex];
    else
        paintSnapshot = working.paint[editIndex];
}

void PatternStore::endEdit (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    if (editKind >= 0)
        closeGesture (name);
}

void PatternStore::closeGesture (const juce::String& name)
{
    const int kind = editKind;
    const int index = editIndex;
    editKind = -1;

    std::unique_ptr<juce::UndoableAction> action;

    if (kind == sliceKind)
    {
        if (sliceSnapshot == working.slice[index])
            return;
        action = std::make_unique<PatternAction> (*this, index, sliceSnapshot, working.slice[index]);
    }
    else
    {
        if (paintSnapshot == working.paint[index])
            return;
        action = std::make_unique<PatternAction> (*this, index, paintSnapshot, working.paint[index]);
    }

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (name);

    perform (std::move (action));
}

void PatternStore::changeSlice (int index, const std::function<void (SlicePattern&)>& edit)
{
    const juce::ScopedLock sl (lock);

    const int i = editKind == sliceKind ? editIndex : clampIndex (index);
    edit (working.slice[i]);
    sanitise (working.slice[i]);
    publishSlice (i);
}

void PatternStore::changePaint (int index, const std::function<void (PaintPattern&)>& edit)
{
    const juce::ScopedLock sl (lock);

    const int i = editKind == paintKind ? editIndex : clampIndex (index);
    edit (working.paint[i]);
    sanitise (working.paint[i]);
    publishPaint (i);
}

void PatternStore::editBank (const juce::String& name, const std::function<void (Bank&)>& edit)
{
    // The lock is held from the copy through publication: a state restored from a host thread
    // meanwhile must not be overwritten by an edit made on the bank it replaced.
    const juce::ScopedLock sl (lock);

    auto edited = std::make_unique<Bank> (working);
    edit (*edited);
    sanitise (*edited);

    if (undoManager != nullptr)
        undoManager->beginNewTransaction (name);

    perform (std::make_unique<BankAction> (*this, std::make_unique<Bank> (working), std::move (edited)));
}

void PatternStore::replaceBank (const Bank& source, bool undoable)
{
    auto validated = std::make_unique<Bank> (source);
    sanitise (*validated);

    const juce::ScopedLock sl (lock);

    // A newer bank wins over one restored off the thread and not yet adopted.
    restored.reset();

    // A gesture still open on the old bank is abandoned: its release must never record a step
    // that puts a pattern of the old bank into the new one. (A caller that wants the gesture kept
    // as a step of its own closes it before opening its transaction.)
    editKind = -1;

    if (undoable)
        perform (std::make_unique<BankAction> (*this, std::make_unique<Bank> (working), std::move (validated)));
    else
        putBank (*validated);
}

void PatternStore::restoreBankOffThread (const Bank& source)
{
    auto validated = std::make_unique<Bank> (source);
    sanitise (*validated);

    const juce::ScopedLock sl (lock);
    publishShadow (*validated);
    restored = std::move (validated);
}

bool PatternStore::adoptRestoredBank()
{
    const juce::ScopedLock sl (lock);
    if (restored == nullptr)
        return false;

    editKind = -1;
    working = *restored;
    restored.reset();
    publishAll();
    return true;
}

std::unique_ptr<Bank> PatternStore::copyBank() const
{
    const juce::ScopedLock sl (lock);
    return std::make_unique<Bank> (restored != nullptr ? *restored : working);
}

//==============================================================================
void PatternStore::takeChanges (Bank& target) noexcept
{
    if (sliceDirty.load() == 0 && paintDirty.load() == 0)
        return;

    // One compare-and-exchange: a publisher holding the lock means "next block".
    if (! shadowLock.tryEnter())
        return;

    const uint32_t s = sliceDirty.exchange (0);
    const uint32_t p = paintDirty.exchange (0);

    for (int i = 0; i < 16; ++i)
    {
        if ((s >> i) & 1u)
            target.slice[i] = shadow.slice[i];
        if ((p >> i) & 1u)
            target.paint[i] = shadow.paint[i];
    }

    shadowLock.exit();
}

//==============================================================================
void PatternStore::putBank (const Bank& source)
{
    const juce::ScopedLock sl (lock);
    working = source;
    publishAll();
}

void PatternStore::publishSlice (int index)
{
    {
        const juce::SpinLock::ScopedLockType sl (shadowLock);
        shadow.slice[index] = working.slice[index];
    }
    sliceDirty.fetch_or (1u << index);
    editCounter.fetch_add (1);
}

void PatternStore::publishPaint (int index)
{
    {
        const juce::SpinLock::ScopedLockType sl (shadowLock);
        shadow.paint[index] = working.paint[index];
    }
    paintDirty.fetch_or (1u << index);
    editCounter.fetch_add (1);
}

void PatternStore::publishShadow (const Bank& source)
{
    {
        const juce::SpinLock::ScopedLockType sl (shadowLock);
        shadow.slice = source.slice;
        shadow.paint = source.paint;
    }
    sliceDirty.fetch_or (0xFFFFu);
    paintDirty.fetch_or (0xFFFFu);
    editCounter.fetch_add (32);
}

void PatternStore::publishAll()
{
    for (int i = 0; i < 16; ++i)
    {
        publishSlice (i);
        publishPaint (i);
    }
}

void PatternStore::perform (std::unique_ptr<juce::UndoableAction> action)
{
    if (undoManager != nullptr)
        undoManager->perform (action.release());
    else
        action->perform();
}

} // namespace nib
