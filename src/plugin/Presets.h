#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

namespace nib
{

class PatternStore;

// One entry of the preset list.
struct PresetInfo
{
    juce::String name;
    juce::String category;     // factory category, or "User"
    int factoryIndex = -1;     // row of the factory list, -1 for a user file
    juce::File file;           // empty for factory rows
};

// The preset browser's model: factory rows then user files, the favourites, the current preset and
// the clean reference behind the modified mark. Belongs to the message thread, except that a state
// save on a host thread may call isDirty and the current-name getters.
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& parameters, PatternStore& store, juce::UndoManager& undoManager);
    ~PresetManager();

    // The folder named by NIB_PRESET_DIR (relative paths resolve against the working directory),
    // else Documents/FrayloomPro/Presets. Not created here.
    static juce::File getUserFolder();
    static juce::File getFavouritesFile();

    void rescan();
    void markClean (const juce::String& name, const juce::String& category);
    std::vector<float> presetValues() const;
    bool isFavourite (int index) const;
    static juce::String keyOf (const PresetInfo& entry);
    bool load (int index);
    void applyParameters (const std::vector<std::pair<juce::String, float>>& values);
    bool isDirty() const;
    void step (int delta);

    // Writes the current parameters and bank as a user preset under the cleaned name, then makes it
    // current. False when the name cleans to nothing or the file cannot be written.
    bool saveUserPreset (const juce::String& typedName);

    // Adds or removes the current preset's key and rewrites the favourites file. False when the
    // current preset is not listed or the file could not be written (the list keeps the change).
    bool toggleFavourite();

    juce::String getCurrentName() const;
    juce::String getCurrentCategory() const;
    void setForcedDirty (bool dirty);

    // The document a preset file holds: "FrayloomPreset", its version, the 37 preset parameters and the bank.
    std::unique_ptr<juce::XmlElement> createPresetXml() const;

    juce::AudioProcessorValueTreeState& parameters;
    PatternStore& store;
    juce::UndoManager& undoManager;

    std::vector<PresetInfo> presets;
    juce::StringArray favourites;

    juce::CriticalSection lock;
    juce::String currentName { "Init" };
    juce::String currentCategory { "Start" };
    std::vector<float> cleanValues;
    int cleanRevision = 0;
    bool forcedDirty = false;

private:
    std::vector<juce::RangedAudioParameter*> presetParameters() const;
    int currentIndex() const;  // the first entry that matches the current preset, or -1

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

} // namespace nib
