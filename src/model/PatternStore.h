#pragma once

#include "model/Records.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace nib
{

// Owner of the working bank that the editor shows and edits.
//
// Every edit gesture becomes at most one step in the processor's undo manager, and every changed
// pattern is published into a shadow bank under a spin lock. The audio thread takes the published
// patterns at the start of a block with a single try of that spin lock, so it never waits.
//
// Threads: the message thread edits, undoes and reads `bank` without a lock and is the only thread
// that writes it; host threads may copy (`copyBank`) and restore (`restoreBankOffThread`) at any time;
// the audio thread only calls `takeChanges`. Every write of the working bank holds `lock`, and every publication enters the
// spin lock while `lock` is held; the spin lock is never held while `lock` is taken.
//
// A store holds two whole banks (several hundred kilobytes): keep it on the heap or inside a heap
// object, not on a thread's stack.
class PatternStore
{
public:
    static constexpr int sliceKind = 0;
    static constexpr int paintKind = 1;

    // The undo manager is not owned and must outlive the store.
    explicit PatternStore (juce::UndoManager& undoManagerToUse);
    explicit PatternStore (juce::UndoManager* undoManagerToUse);
    ~PatternStore();

    PatternStore (const PatternStore&) = delete;
    PatternStore& operator= (const PatternStore&) = delete;

    //==============================================================================
    // Edit gestures (message thread). A drag: beginEdit on the press, changeSlice/changePaint for
    // each move, endEdit with the step's name on the release. A one-shot edit does all three at once.

    // Opens a gesture on one pattern (kind 0 SLICE, 1 PAINT; index clamped to 0..15) and takes its
    // snapshot. A gesture that is still open is first closed as endEdit ("Edit").
    void beginEdit (int kind, int index);

    // Closes the gesture; records one undo step named `name` when the pattern differs from the snapshot.
    void endEdit (const juce::String& name);

    // Runs `edit` on a pattern of the working bank, validates and publishes it. With a gesture of the
    // same machine open, the gesture's pattern is edited whatever index is passed.
    void changeSlice (int index, const std::function<void (SlicePattern&)>& edit);
    void changePaint (int index, const std::function<void (PaintPattern&)>& edit);

    // One undo step, in a new transaction named `name`, that runs `edit` on a copy of the whole bank
    // (user steps and dice locks included). Always recorded, even when nothing changed.
    void editBank (const juce::String& name, const std::function<void (Bank&)>& edit);

    // Takes a validated copy of `source` as the working bank. Undoable (message thread): one step that
    // joins the transaction the caller opened. Not undoable (any non-audio thread, e.g. a state
    // restore): the bank is replaced in place and the undo history is left alone. Either way an open
    // gesture is abandoned, so its release records nothing.
    void replaceBank (const Bank& source, bool undoable);

    // A state restored on a thread other than the message thread. The audio thread gets the bank at
    // once; the working bank, which the editor reads without a lock, takes it only when the message
    // thread calls adoptRestoredBank. Until then copyBank returns the restored bank, so a state saved
    // in between holds what was restored.
    void restoreBankOffThread (const Bank& source);

    // Message thread: puts a bank restored off the thread into the working bank (abandoning an open
    // gesture). False when there was none.
    bool adoptRestoredBank();

    // A heap copy of the whole working bank (or of a restored bank not yet adopted), taken under the
    // lock. Never on the audio thread.
    std::unique_ptr<Bank> copyBank() const;

    //==============================================================================
    // Audio thread, once per block: copies the published patterns into `target` (the engine's bank).
    // Never blocks and never allocates; when a publisher holds the spin lock nothing is taken and the
    // changes wait for a later block.
    void takeChanges (Bank& target) noexcept;

    //==============================================================================
    // The bank's saved form (see BankXml.cpp). Both touch only their arguments and take no lock.

    // A new element "BANK" holding only what differs from the default bank.
    static std::unique_ptr<juce::XmlElement> toXml (const Bank& bank);

    // Resets `bank` to the defaults, reads the element leniently and validates the result. The
    // element's own name is not looked at.
    static void fromXml (const juce::XmlElement& element, Bank& bank);

private:
    class PatternAction;
    class BankAction;
    friend class PatternAction;
    friend class BankAction;
    friend class PatternStoreProbe; // tests: holds the spin lock as a publisher would

    void closeGesture (const juce::String& name);
    void putBank (const Bank& source);
    void publishSlice (int index);
    void publishPaint (int index);
    void publishAll();
    void publishShadow (const Bank& source);
    void perform (std::unique_ptr<juce::UndoableAction> action);

    juce::UndoManager* undoManager;
    juce::CriticalSection lock;
    Bank working;
    juce::SpinLock shadowLock;
    Bank shadow;
    std::atomic<uint32_t> sliceDirty { 0xFFFFu };
    std::atomic<uint32_t> paintDirty { 0xFFFFu };
    std::atomic<int32_t> editCounter { 1 };
    int editKind = -1;
    int editIndex = 0;
    SlicePattern sliceSnapshot;
    PaintPattern paintSnapshot;
    std::unique_ptr<Bank> restored;            // restored off the message thread, not yet adopted; under `lock`

public:
    // Read directly, without a lock, on the message thread: the working bank (grids, inspectors,
    // menus) and the publication counter, which moves by one per published pattern and is only ever
    // compared for inequality (editor refresh, the preset's modified mark).
    const Bank& bank = working;
    const std::atomic<int32_t>& editCount = editCounter;
};

} // namespace nib
