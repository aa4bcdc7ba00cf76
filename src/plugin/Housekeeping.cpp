#include "plugin/PluginProcessor.h"

namespace nib
{

// Runs on the message thread every 50 ms: finishes a state restore parked by a host thread (bank and
// identity), loads the favourite chosen by a MIDI program change and hands learned controller values
// to the host.
void Processor::timerCallback()
{
    housekeeping();
}

void Processor::housekeeping()
{
    // Before the identity: the clean reference of the modified mark is taken after the bank is in.
    store.adoptRestoredBank();

    if (pending.ready.load())
    {
        juce::String name, category;
        bool dirty;
        float scale;
        int page;
        {
            const juce::ScopedLock sl (uiLock);
            name = pending.presetName;
            category = pending.presetCategory;
            dirty = pending.presetDirty;
            scale = pending.uiScale;
            page = pending.uiPage;
            pending.ready = false;
        }
        applyRestoredIdentity (name, category, dirty, scale, page);
    }

    if (const int program = pendingProgram.exchange (-1);
        program >= 0 && program < presetManager.favourites.size())
    {
        const auto& key = presetManager.favourites[program];
        for (int i = 0; i < (int) presetManager.presets.size(); ++i)
        {
            if (PresetManager::keyOf (presetManager.presets[(size_t) i]) == key)
            {
                presetManager.load (i);
                break;
            }
        }
    }

    for (int k = 0; k < 4; ++k)
    {
        const float v = pendingMacro[k].exchange (-1.0f);
        if (v >= 0.0f && macroParam[(size_t) k] != nullptr)
        {
            auto* p = macroParam[(size_t) k];
            p->beginChangeGesture();
            p->setValueNotifyingHost (v);
            p->endChangeGesture();
        }
    }
}

} // namespace nib
