/*
 * Checks the free functions behind preset storage without a processor: name cleaning, the
 * storable-name test, file replacement and the favourites list. Cases that touch the disk work in
 * a scratch folder that goes away with the test's scope, so they share no state. The favourites
 * cases fix both directions of one format: the reader accepts several line endings, while the
 * writer ends its lines with CR LF.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "plugin/PresetFiles.h"

namespace
{
    struct TempFolder
    {
        // The process id keeps test runs going on at once apart. This line only picks a free name;
        // the constructor makes the folder.
        juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("frayloom-presetfiles-" + juce::String ((int) getpid()), "", false);
        TempFolder() { dir.createDirectory(); }
        ~TempFolder() { dir.deleteRecursively(); }
    };
}

TEST (PresetFiles, CleanPresetName)
{
    struct Case { juce::String typed, expected; };
    // The 58-letter row shows that trimming must also follow the cut: the first 60 characters end
    // in two spaces, yet the expected name has none.
    const Case cases[] = {
        { "  My:Beat?  ", "MyBeat" },
        { "..hidden", "hidden" },
        { " . . ", "" },
        { ". .x", "x" },
        { "\"#@,;:<>*^|?\\/", "" },
        { "../../etc/passwd", "etcpasswd" },
        { "Line\r\nBreak\tTab", "LineBreakTab" },
        { juce::String::repeatedString ("a", 70), juce::String::repeatedString ("a", 60) },
        { juce::String::repeatedString ("b", 58) + "     more letters", juce::String::repeatedString ("b", 58) },
        { juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x98\x85"), juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x98\x85") },
    };
    for (auto& c : cases)
        EXPECT_EQ (nib::cleanPresetName (c.typed), c.expected) << c.typed;
}

TEST (PresetFiles, StorableNames)
{
    EXPECT_TRUE (nib::isStorableName ("Beat 2"));
    EXPECT_FALSE (nib::isStorableName (" Beat"));
    EXPECT_FALSE (nib::isStorableName ("Beat "));
    EXPECT_FALSE (nib::isStorableName ("Be\nat"));
}

TEST (PresetFiles, ReplaceFileSafelyWritesAndLeavesNoTemporary)
{
    TempFolder t;
    // "Sub" does not exist yet, so the first replacement has to create the parent folder too.
    auto target = t.dir.getChildFile ("Sub/My Beat.fypreset");

    ASSERT_TRUE (nib::replaceFileSafely (target, "first"));
    ASSERT_TRUE (nib::replaceFileSafely (target, "second"));
    EXPECT_EQ (target.loadFileAsString(), "second");

    auto all = target.getParentDirectory().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*");
    // Listed without the ignore flag, so a temporary left behind as a hidden file would raise this
    // count to 2.
    auto hidden = target.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ (all.size(), 1);
    EXPECT_EQ (hidden.size(), 1);
}

TEST (PresetFiles, ReplaceFileSafelyReportsFailure)
{
    TempFolder t;
    auto blocker = t.dir.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    EXPECT_FALSE (nib::replaceFileSafely (blocker.getChildFile ("x.fypreset"), "text"));
}

TEST (PresetFiles, FavouritesReadRules)
{
    TempFolder t;
    auto file = t.dir.getChildFile ("Favourites.txt");
    // A lone CR ends a line here. Five lines give two entries: the ends are trimmed, the repeat is
    // dropped and the two blank lines are skipped.
    file.replaceWithText ("  User/A  \rUser/A\r\r   \rDrums/Fill Service\r");
    EXPECT_EQ (nib::readFavourites (file), juce::StringArray ({ "User/A", "Drums/Fill Service" }));

    // Duplicates are matched by exact case, and the first occurrence keeps its place.
    file.replaceWithText ("User/a\r\nUser/A\nUser/a\n");
    EXPECT_EQ (nib::readFavourites (file), juce::StringArray ({ "User/a", "User/A" }));

    file.replaceWithText (juce::String::repeatedString ("x", 262144));
    EXPECT_TRUE (nib::readFavourites (file).isEmpty());

    EXPECT_TRUE (nib::readFavourites (t.dir.getChildFile ("missing.txt")).isEmpty());
    EXPECT_TRUE (nib::readFavourites (t.dir).isEmpty());
}

TEST (PresetFiles, FavouritesWriteFormat)
{
    TempFolder t;
    auto file = t.dir.getChildFile ("Favourites.txt");

    ASSERT_TRUE (nib::writeFavourites (file, { "User/A", "Drums/Fill Service" }));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), "User/A\r\nDrums/Fill Service\r\n");

    // The reader splits at line breaks and trims the ends, so the second and third entries could
    // not come back unchanged; the writer leaves them out.
    ASSERT_TRUE (nib::writeFavourites (file, { "User/A", "User/Two\nLines", "User/Edge ", "Drums/Fill Service" }));
    bytes.reset();
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), "User/A\r\nDrums/Fill Service\r\n");

    ASSERT_TRUE (nib::writeFavourites (file, {}));
    EXPECT_EQ (file.getSize(), 2);
    bytes.reset();
    file.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), "\r\n");
}
