#pragma once

#include <juce_core/juce_core.h>

namespace nib
{

constexpr const char* kPresetExtension = ".fypreset";
constexpr const char* kFavouritesFileName = "Favourites.txt";
constexpr juce::int64 kMaxPresetFileBytes = 8388608;     // 8 MiB; a saved state is held to the same size
constexpr juce::int64 kMaxFavouritesFileBytes = 262143;  // one byte under 256 KiB
// No preset can have a longer name: a file name is at most 255 bytes, and a saved name 60 characters.
constexpr int kMaxPresetNameLength = 255;

// Turns the text a user typed into a preset name that is also a safe file name inside the preset
// folder: no path separators or reserved characters, no control characters, no leading dots, no
// edge blanks, at most 60 characters. An empty result means the name cannot be saved.
juce::String cleanPresetName (const juce::String& typed);

// The preset file of a cleaned name inside folder. The name is one path component taken as it is: a
// leading "~" names no home folder, as File::getChildFile would read it.
juce::File presetFileIn (const juce::File& folder, const juce::String& name);

// True when a name can stand as one line of the favourites file and read back unchanged:
// no control characters and no blanks at either end.
bool isStorableName (const juce::String& name);

// Writes text to target through a hidden temporary file in the same folder, moved over the target
// only after a complete, flushed write. The temporary name never carries the target's extension,
// so a leftover is never listed as a preset. Returns false, leaving the target as it was, on failure.
bool replaceFileSafely (const juce::File& target, const juce::String& text);

// The favourites file: one key (category, "/", name) per line, CR LF after every line. Keys that
// could not stand as one line are not written.
juce::StringArray readFavourites (const juce::File& file);
bool writeFavourites (const juce::File& file, const juce::StringArray& keys);

} // namespace nib
