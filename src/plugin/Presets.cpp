/*
 * Lists factory and user presets, loads and saves them, and tells whether the current sound still
 * matches its preset. rescan builds the list that load, step and isFavourite index into, so it has
 * to run first, and an index holds until the next rescan. A successful load or save ends in
 * markClean, which records the normalised parameter values and the store's edit count for isDirty
 * to compare with. The current name, category and clean reference are guarded by lock; the list
 * and the favourites are not.
 */
#include "plugin/Presets.h"

#include "factory/FactoryBank.h"
#include "model/BankXml.h"
#include "model/Parameters.h"
#include "model/PatternStore.h"
#include "plugin/PresetFiles.h"
#include "plugin/SafeXml.h"

#include <algorithm>
#include <cmath>

namespace nib
{

namespace
{
    constexpr const char* kPresetVersion = "0.1.2";

    bool isNamed (const juce::XmlElement& e, const char* name)
    {
        return e.getTagName().equalsIgnoreCase (name);
    }

    bool sameFloat (float a, float b) noexcept
    {
        return a == b;  // a NaN on either side counts as different
    }
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& p, PatternStore& s, juce::UndoManager& u)
    : parameters (p), store (s), undoManager (u)
{
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::getUserFolder()
{
    // getChildFile returns an absolute path unchanged, so the one call below serves absolute and
    // relative settings alike.
    const auto env = juce::SystemStats::getEnvironmentVariable ("NIB_PRESET_DIR", {});
    if (env.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (env);

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("FrayloomPro")
        .getChildFile ("Presets");
}

// Lies beside the preset folder, not in it: by default in Documents/FrayloomPro, one level above
// Presets.
juce::File PresetManager::getFavouritesFile()
{
    return getUserFolder().getParentDirectory().getChildFile (kFavouritesFileName);
}

// Instance parameters are left out, so a preset neither stores nor changes them. The result
// follows the processor's parameter order, which isDirty relies on when it compares values by
// index.
std::vector<juce::RangedAudioParameter*> PresetManager::presetParameters() const
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! isInstanceParameter (ranged->getParameterID()))
                result.push_back (ranged);
    return result;
}

void PresetManager::rescan()
{
    presets.clear();

    const auto& factory = getFactoryPresets();
    for (size_t j = 0; j < factory.size(); ++j)
        presets.push_back ({ factory[j].name, factory[j].category, (int) j, {} });

    std::vector<PresetInfo> user;
    const auto folder = getUserFolder();
    if (folder.isDirectory())
    {
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kPresetExtension))
            user.push_back ({ f.getFileNameWithoutExtension(), "User", -1, f });

        // Natural order without regard to case puts "Bass 2" ahead of "Bass 10".
        std::sort (user.begin(), user.end(), [] (const PresetInfo& a, const PresetInfo& b)
                   { return a.name.compareNatural (b.name, false) < 0; });
    }
    presets.insert (presets.end(), user.begin(), user.end());

    favourites = readFavourites (getFavouritesFile());
}

// Call this once parameters and bank are in place, as their present state becomes the reference.
// The values are gathered before the lock is taken, which keeps the locked part short. It also
// clears the forced flag, so a caller that wants the flag set must do so afterwards.
void PresetManager::markClean (const juce::String& name, const juce::String& category)
{
    auto values = presetValues();
    const juce::ScopedLock sl (lock);
    currentName = name;
    currentCategory = category;
    cleanValues = std::move (values);
    cleanRevision = store.editCount.load();
    forcedDirty = false;
}

std::vector<float> PresetManager::presetValues() const
{
    std::vector<float> values;
    for (auto* p : presetParameters())
        values.push_back (p->getValue());
    return values;
}

bool PresetManager::isFavourite (int index) const
{
    if (index < 0 || index >= (int) presets.size())
        return false;
    return favourites.contains (keyOf (presets[(size_t) index]));
}

// The category is part of the key, so a factory preset and a user preset of the same name are
// separate favourites.
juce::String PresetManager::keyOf (const PresetInfo& entry)
{
    return entry.category + "/" + entry.name;
}

// All checks that can fail come before the undo manager, bank or parameters are touched, so a
// false result leaves the current sound as it was. From there both branches keep one order: close
// the edit, open a transaction, replace the bank, set the parameters, mark clean.
bool PresetManager::load (int index)
{
    if (index < 0 || index >= (int) presets.size())
        return false;

    // A copy, so name and file stay valid even if the list is rebuilt during the load.
    const auto entry = presets[(size_t) index];

    if (entry.factoryIndex >= 0)
    {
        const auto& factory = getFactoryPresets();
        if (entry.factoryIndex >= (int) factory.size())
            return false;

        // A drag still under way is kept as its own step before the load opens its transaction; a
        // load that fails leaves it open.
        store.endEdit ("Edit");
        undoManager.beginNewTransaction ("Load " + entry.name);
        store.replaceBank (factory[(size_t) entry.factoryIndex].bank, true);
        // With no values given, the preset parameters go to their defaults; a factory row brings
        // just its bank.
        applyParameters ({});
        markClean (entry.name, entry.category);
        return true;
    }

    if (! entry.file.existsAsFile() || entry.file.getSize() > kMaxPresetFileBytes)
        return false;

    const auto xml = parseXmlFileSafely (entry.file, kMaxPresetFileBytes);
    if (xml == nullptr || ! isNamed (*xml, "FrayloomPreset"))
        return false;

    // Collected as found, in real units; applyParameters drops unknown ids and non-finite numbers.
    std::vector<std::pair<juce::String, float>> values;
    for (auto* child : xml->getChildIterator())
        if (isNamed (*child, "V"))
            values.emplace_back (child->getStringAttribute ("id"), (float) child->getDoubleAttribute ("v", 0.0));

    // A file without a bank element loads a default-constructed bank, not the one in use.
    auto bank = std::make_unique<Bank>();
    if (auto* bankXml = findBankElement (*xml))
        PatternStore::fromXml (*bankXml, *bank);

    const auto name = entry.file.getFileNameWithoutExtension();
    store.endEdit ("Edit");
    undoManager.beginNewTransaction ("Load " + name);
    store.replaceBank (*bank, true);
    applyParameters (values);
    markClean (name, "User");
    return true;
}

// Starts each parameter from its default, so one that values does not mention is reset rather than
// kept. The last finite pair for an id wins: 0.2, 0.7 and then a NaN gives 0.7, limited to the
// range.
void PresetManager::applyParameters (const std::vector<std::pair<juce::String, float>>& values)
{
    for (auto* p : presetParameters())
    {
        const auto paramId = p->getParameterID();
        float target = p->getDefaultValue();

        for (const auto& [pairId, real] : values)
        {
            if (pairId != paramId || ! std::isfinite (real))
                continue;
            const auto& range = p->getNormalisableRange();
            target = p->convertTo0to1 (juce::jlimit (range.start, range.end, real));
        }

        // Skipping equal values spares the host a change message for parameters that do not move.
        if (! sameFloat (p->getValue(), target))
            p->setValueNotifyingHost (target);
    }
}

// Cheap tests come first, then the value comparison. Before the first markClean the reference is
// empty, so the sizes differ and the answer is true if there are preset parameters.
bool PresetManager::isDirty() const
{
    const auto values = presetValues();
    const juce::ScopedLock sl (lock);

    if (forcedDirty || store.editCount.load() != cleanRevision || values.size() != cleanValues.size())
        return true;

    for (size_t i = 0; i < values.size(); ++i)
        if (! sameFloat (values[i], cleanValues[i]))
            return true;

    return false;
}

void PresetManager::step (int delta)
{
    if (presets.empty())
        return;

    const auto name = getCurrentName();
    const auto category = getCurrentCategory();

    // Stays 0 when the current preset is not listed, so stepping then starts from the first entry.
    // The last match counts here, while currentIndex takes the first.
    int cur = 0;
    for (int i = 0; i < (int) presets.size(); ++i)
        if (presets[(size_t) i].name == name && presets[(size_t) i].category == category)
            cur = i;

    const int n = (int) presets.size();
    // The remainder of a negative number is negative in C++, hence the added n: with five presets,
    // stepping -1 from 0 gives -1, then 4.
    load ((((cur + delta) % n) + n) % n);
}

int PresetManager::currentIndex() const
{
    const auto name = getCurrentName();
    const auto category = getCurrentCategory();
    for (int i = 0; i < (int) presets.size(); ++i)
        if (presets[(size_t) i].name == name && presets[(size_t) i].category == category)
            return i;
    return -1;
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("FrayloomPreset");
    root->setAttribute ("version", kPresetVersion);

    for (auto* p : presetParameters())
    {
        auto* v = root->createNewChildElement ("V");
        v->setAttribute ("id", p->getParameterID());
        v->setAttribute ("v", (double) p->convertFrom0to1 (p->getValue()));
    }

    if (auto bank = store.copyBank())
        if (auto bankXml = PatternStore::toXml (*bank))
            root->addChildElement (bankXml.release());

    return root;
}

bool PresetManager::saveUserPreset (const juce::String& typedName)
{
    const auto name = cleanPresetName (typedName);
    if (name.isEmpty())
        return false;

    const auto folder = getUserFolder();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    const auto xml = createPresetXml();
    if (! replaceFileSafely (presetFileIn (folder, name), xml->toString()))
        return false;

    // The rescan comes before markClean so that the new file is listed by the time it is current,
    // and currentIndex can find it.
    rescan();
    markClean (name, "User");
    return true;
}

bool PresetManager::toggleFavourite()
{
    const int index = currentIndex();
    if (index < 0)
        return false;

    const auto key = keyOf (presets[(size_t) index]);
    if (favourites.contains (key))
        favourites.removeString (key);
    else
        favourites.add (key);

    return writeFavourites (getFavouritesFile(), favourites);
}

// Returns a copy made under the lock, since markClean may replace the string while a host thread
// is saving.
juce::String PresetManager::getCurrentName() const
{
    const juce::ScopedLock sl (lock);
    return currentName;
}

juce::String PresetManager::getCurrentCategory() const
{
    const juce::ScopedLock sl (lock);
    return currentCategory;
}

// While set, isDirty answers true whatever the values are. A restored session needs this, because
// its reference is taken from the already modified sound.
void PresetManager::setForcedDirty (bool dirty)
{
    const juce::ScopedLock sl (lock);
    forcedDirty = dirty;
}

} // namespace nib
