/*
 * Saves the plug-in's session as a binary block for the host and restores it. Saving builds an XML
 * tree of preset identity, solo and MIDI settings, one "V" child per ranged parameter and the
 * pattern bank. Restoring checks header and root before changing anything, then applies
 * parameters, bank and settings, and the preset identity last, because that step records what is
 * then in place as the clean reference. Off the message thread the identity is parked in pending
 * under uiLock, and a save made before it is picked up writes the parked values.
 */
#include "plugin/PluginProcessor.h"

#include "model/BankXml.h"
#include "plugin/PresetFiles.h"
#include "plugin/SafeXml.h"

#include <cmath>
#include <vector>

namespace nib
{

namespace
{
    constexpr juce::uint32 kStateMagic = 0x21324356;  // "VC2!"

    bool isNamed (const juce::XmlElement& e, const char* name)
    {
        // Case-insensitive without XmlElement::hasTagName, which asserts on a case difference.
        return e.getTagName().equalsIgnoreCase (name);
    }

    // The position of a number is its macro's index, so an unassigned macro still needs its -1:
    // {1, -1, 74, 11} becomes "1 -1 74 11". setStateInformation splits the text at the same
    // blanks.
    juce::String joinMacroCc (const std::atomic<int> (&cc)[4])
    {
        juce::StringArray parts;
        for (auto& c : cc)
            parts.add (juce::String (c.load()));
        return parts.joinIntoString (" ");
    }
}

//==============================================================================
void Processor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("FrayloomPro");
    root.setAttribute ("version", kStateVersion);

    {
        // A restore on another thread fills the pending fields under this lock, so a save sees
        // either all of them or none.
        const juce::ScopedLock sl (uiLock);

        // A parked restore has not reached presetManager yet. Reading the live values here would
        // pair the restored parameters with the previous preset's name.
        if (pending.ready.load())
        {
            root.setAttribute ("presetName", pending.presetName);
            root.setAttribute ("presetCategory", pending.presetCategory);
            root.setAttribute ("presetDirty", pending.presetDirty ? "1" : "0");
            root.setAttribute ("uiScale", (double) pending.uiScale);
            root.setAttribute ("uiPage", pending.uiPage);
        }
        else
        {
            root.setAttribute ("presetName", presetManager.getCurrentName());
            root.setAttribute ("presetCategory", presetManager.getCurrentCategory());
            root.setAttribute ("presetDirty", presetManager.isDirty() ? "1" : "0");
            root.setAttribute ("uiScale", (double) uiScale.load());
            root.setAttribute ("uiPage", uiPage.load());
        }
    }

    root.setAttribute ("sliceSolo", sliceSolo.load());
    root.setAttribute ("paintSolo", paintSolo.load());
    root.setAttribute ("programChange", programChange.load() ? "1" : "0");
    root.setAttribute ("macroCc", joinMacroCc (macroCc));

    for (auto* p : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto* v = root.createNewChildElement ("V");
            v->setAttribute ("id", ranged->getParameterID());
            // Stored in real units rather than as the normalised 0 to 1 value, so the number keeps
            // its meaning if a range is changed; the restore clamps and normalises it again.
            v->setAttribute ("v", (double) ranged->convertFrom0to1 (ranged->getValue()));
        }
    }

    // release hands the element to root, which deletes its children.
    if (auto bank = store.copyBank())
        if (auto bankXml = PatternStore::toXml (*bank))
            root.addChildElement (bankXml.release());

    destData.reset();
    // Puts the magic number and the text length, four bytes each, ahead of the text: the header
    // setStateInformation checks.
    copyXmlToBinary (root, destData);
}

//==============================================================================
void Processor::setStateInformation (const void* data, int sizeInBytes)
{
    // The header takes eight bytes, so nine is the least that can hold any text. This return and
    // the ones up to the root check come before any change, so a refused block leaves the current
    // state in force.
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagic)
        return;

    // Read as signed, so a length of 0x80000000 or more turns negative and is refused. A length
    // beyond the block is cut to what is there: 5000 in a block of 1008 bytes reads 1000.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return;

    // Held to the size of a preset file: a session never waits on a text far beyond any real state.
    const auto textBytes = std::min (length, sizeInBytes - 8);
    if (textBytes > kMaxPresetFileBytes)
        return;

    const auto xml = parseXmlSafely (bytes + 8, (size_t) textBytes);
    if (xml == nullptr || ! isNamed (*xml, "FrayloomPro"))
        return;

    // Parameters: each from its default, replaced by the last "V" of its id with a finite value. One
    // pass over the children, so a state of many "V" costs one lookup each.
    {
        // ranged and targets run in parallel and indexOf gives the shared index. The host is
        // notified after all children are read, so a repeated id still causes one change per
        // parameter.
        std::vector<juce::RangedAudioParameter*> ranged;
        std::vector<float> targets;
        juce::HashMap<juce::String, size_t> indexOf;
        for (auto* p : getParameters())
        {
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                indexOf.set (r->getParameterID(), ranged.size());
                ranged.push_back (r);
                targets.push_back (r->getDefaultValue());
            }
        }

        for (auto* v : xml->getChildIterator())
        {
            if (! isNamed (*v, "V"))
                continue;

            const auto& id = v->getStringAttribute ("id");
            // The lookup of an absent key would yield index 0, and an unknown id would then
            // overwrite the first parameter.
            if (! indexOf.contains (id))
                continue;

            const double real = v->getDoubleAttribute ("v", 0.0);
            if (std::isfinite (real))
            {
                const auto i = indexOf[id];
                const auto& range = ranged[i]->getNormalisableRange();
                // Clamped as a double before narrowing, so 1e300 in a range of 0 to 1 ends at 1
                // instead of overflowing the float.
                targets[i] = ranged[i]->convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, real));
            }
        }

        for (size_t i = 0; i < ranged.size(); ++i)
            ranged[i]->setValueNotifyingHost (targets[i]);
    }

    // Asks without creating a message manager, which must not come into being on some host thread.
    // If there is none, the restore takes the parked path.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = mm != nullptr && mm->isThisTheMessageThread();

    // Bank: a state without one restores the default bank. Off the message thread the editor may be
    // reading the working bank right now, so the bank is parked for the timer (the audio thread
    // plays it at once either way).
    {
        auto bank = std::make_unique<Bank>();
        if (auto* bankXml = findBankElement (*xml))
            PatternStore::fromXml (*bankXml, *bank);
        if (onMessageThread)
            store.replaceBank (*bank, false);
        else
            store.restoreBankOffThread (*bank);
    }

    // No preset has a longer name or category; a longer one is cut rather than carried everywhere.
    const auto name = xml->getStringAttribute ("presetName", "Init").substring (0, kMaxPresetNameLength);
    const auto category = xml->getStringAttribute ("presetCategory", "Start").substring (0, kMaxPresetNameLength);
    const bool dirty = xml->getBoolAttribute ("presetDirty", false);

    float scale = 1.0f;
    // A missing scale gives 1.0, a non-finite one keeps the scale in use, and others are limited,
    // so 3.0 becomes 2.0.
    if (xml->hasAttribute ("uiScale"))
    {
        const auto s = (float) xml->getDoubleAttribute ("uiScale");
        scale = std::isfinite (s) ? juce::jlimit (0.5f, 2.0f, s) : uiScale.load();
    }

    const int page = xml->getIntAttribute ("uiPage", 0) > 0 ? 1 : 0;

    sliceSolo.exchange (juce::jlimit (0, 63, xml->getIntAttribute ("sliceSolo", 0)));
    paintSolo.exchange (juce::jlimit (0, 65535, xml->getIntAttribute ("paintSolo", 0)));
    programChange.exchange (xml->getBoolAttribute ("programChange", true));

    {
        juce::StringArray tokens;
        tokens.addTokens (xml->getStringAttribute ("macroCc"), " ", "");
        // Runs over all four macros however many tokens there are: "74 200" gives 74, 119, -1, -1.
        // A -1 matches no controller in takeMidi, whose numbers start at 0.
        for (int k = 0; k < 4; ++k)
        {
            int cc = -1;
            if (k < tokens.size())
            {
                const int n = tokens[k].getIntValue();
                cc = n < 0 ? -1 : std::min (n, 119);
            }
            macroCc[k].exchange (cc);
        }
    }

    const juce::ScopedLock sl (uiLock);

    if (onMessageThread)
    {
        // Drops an identity parked by an earlier restore, which would otherwise be applied over
        // this newer one.
        pending.ready = false;
        // Gives uiLock up for the call below, which takes the preset manager's own lock, and takes
        // it back at the end of the scope.
        const juce::ScopedUnlock unlock (uiLock);
        applyRestoredIdentity (name, category, dirty, scale, page);
    }
    else
    {
        pending.presetName = name;
        pending.presetCategory = category;
        pending.presetDirty = dirty;
        pending.uiScale = scale;
        pending.uiPage = page;
        pending.ready = true;
    }
}

// The order matters: markClean resets the forced flag, so setForcedDirty has to follow or a saved
// modified mark would be lost. markClean also records the present parameter values and edit count,
// so parameters and bank must already be restored. The undo steps belong to the replaced state and
// are dropped.
void Processor::applyRestoredIdentity (const juce::String& name, const juce::String& category, bool dirty,
                                       float scale, int page)
{
    uiScale.exchange (scale);
    uiPage.exchange (page);
    undoManager.clearUndoHistory();
    presetManager.markClean (name, category);
    presetManager.setForcedDirty (dirty);
}

} // namespace nib
