/*
 * Makes typed names fit for files and reads and writes the text files behind presets and
 * favourites. Cleaning yields one path component that can also stand as one favourites line.
 * Writes go to a temporary file beside the target and replace it at the end, so a write that fails
 * midway leaves the old content.
 */
#include "plugin/PresetFiles.h"

namespace nib
{

namespace
{
    bool isControl (juce::juce_wchar c) noexcept { return c < 0x20 || c == 0x7F; }

    juce::String removeControlCharacters (const juce::String& s)
    {
        juce::String out;
        out.preallocateBytes (s.getNumBytesAsUTF8());
        for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isControl (*p))
                out += juce::String::charToString (*p);
        return out;
    }
}

juce::String cleanPresetName (const juce::String& typed)
{
    // Control characters would break the favourites file's one-key-per-line form.
    auto name = juce::File::createLegalFileName (removeControlCharacters (typed).trim()).trim();

    // Dots and blanks may alternate (". . x"): strip both until neither leads.
    for (;;)
    {
        auto stripped = name.trimStart();
        while (stripped.startsWithChar ('.'))
            stripped = stripped.substring (1);
        // Stops when a pass changes nothing; each other pass shortens the name. ". . x" becomes "
        // . x", then " x", then "x".
        if (stripped == name)
            break;
        name = stripped;
    }

    // The cut at 60 can leave a blank at the new end, hence the second trim.
    return name.substring (0, 60).trim();
}

juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name + kPresetExtension);
}

bool isStorableName (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isControl (*p))
            return false;
    return name == name.trim();
}

bool replaceFileSafely (const juce::File& target, const juce::String& text)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    const auto temp = folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension() + "-saving", ".tmp", false);
    juce::TemporaryFile tempFile (target, temp);

    {
        // The inner scope closes the stream before the move below, since Windows does not replace
        // a file with one that is still open.
        juce::FileOutputStream out (tempFile.getFile());
        if (! out.openedOk())
            return false;

        // The stream opens at the end of an existing file, so it is rewound and emptied first.
        out.setPosition (0);
        out.truncate();
        if (! out.writeText (text, false, false, nullptr))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return tempFile.overwriteTargetFileWithTemporary();
}

juce::StringArray readFavourites (const juce::File& file)
{
    juce::StringArray keys;

    if (! file.existsAsFile() || file.getSize() > kMaxFavouritesFileBytes)
        return keys;

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (auto& line : lines)
    {
        const auto key = line.trim();
        if (key.isNotEmpty() && ! keys.contains (key))
            keys.add (key);
    }

    return keys;
}

bool writeFavourites (const juce::File& file, const juce::StringArray& keys)
{
    // A key that would not read back as itself (a line break inside, blanks at its ends) is left
    // out rather than allowed to split or merge lines of the file.
    juce::String text;
    for (auto& key : keys)
        if (isStorableName (key))
            text << key << "\r\n";

    // An empty list is written as one blank line, which readFavourites skips, so it reads back as
    // no keys.
    if (text.isEmpty())
        text = "\r\n";

    return replaceFileSafely (file, text);
}

} // namespace nib
