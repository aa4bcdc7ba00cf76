/*
 * Pins what a host and saved states see of the parameters of nib::ParameterHost: order, ids,
 * names, types, ranges, defaults and the text shown or typed for a value. A table of expected rows
 * is compared by position with the host's own list. The other tests go by id through param, and
 * textOf and readOf build on it to turn real values into text and text back into real values. Each
 * test that needs parameters constructs its own Host, so no value carries over from one test to
 * the next. The last test changes the process-wide locale and has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include "model/ParameterHost.h"

#include <clocale>
#include <locale>

namespace
{
    using Host = nib::ParameterHost;

    // Db, Percent and Tempo all mean a float parameter and differ only in their range; Switch
    // means a bool parameter and Choice an indexed list.
    enum Kind { Db, Percent, Tempo, Switch, Choice };

    struct Row
    {
        const char* id;
        const char* name;
        Kind kind;
        // Example: the "switch" row holds 2, which is "Beat" in the list Now, Step, Beat, Bar.
        float def;  // real value, or choice index, or 0/1 for a switch
    };

    // Row order is part of the test: row i is compared with the host's parameter i, so a new
    // parameter needs its row at the same position.
    const Row kRows[] = {
        { "inGain", "Input", Db, 0 },
        { "outGain", "Output", Db, 0 },
        { "mix", "Mix", Percent, 1 },
        { "routing", "Routing", Choice, 0 },
        { "safety", "Safety", Switch, 1 },
        { "run", "Run", Choice, 0 },
        { "tempo", "Internal Tempo", Tempo, 125 },
        { "switch", "Pattern Switch", Choice, 2 },
        { "midi", "MIDI", Choice, 1 },
        { "sliceOn", "Slice On", Switch, 1 },
        { "sliceMix", "Slice Mix", Percent, 1 },
        { "slicePattern", "Slice Pattern", Choice, 0 },
        { "freeze", "Slice Freeze", Switch, 0 },
        { "sliceTrack1", "Slice ORDER", Switch, 1 },
        { "sliceTrack2", "Slice LOOP", Switch, 1 },
        { "sliceTrack3", "Slice SHAPE", Switch, 1 },
        { "sliceTrack4", "Slice FILTER", Switch, 1 },
        { "sliceTrack5", "Slice FX A", Switch, 1 },
        { "sliceTrack6", "Slice FX B", Switch, 1 },
        { "paintOn", "Paint On", Switch, 1 },
        { "paintMix", "Paint Mix", Percent, 1 },
        { "paintPattern", "Paint Pattern", Choice, 0 },
        { "lane1", "Paint STUTTER", Switch, 1 },
        { "lane2", "Paint REVERSE", Switch, 1 },
        { "lane3", "Paint STRETCH", Switch, 1 },
        { "lane4", "Paint SCRATCH", Switch, 1 },
        { "lane5", "Paint TAPE", Switch, 1 },
        { "lane6", "Paint PITCH", Switch, 1 },
        { "lane7", "Paint LEVEL", Switch, 1 },
        { "lane8", "Paint FILTER", Switch, 1 },
        { "lane9", "Paint CRUSH", Switch, 1 },
        { "lane10", "Paint DRIVE", Switch, 1 },
        { "lane11", "Paint SWIRL", Switch, 1 },
        { "lane12", "Paint RING", Switch, 1 },
        { "lane13", "Paint RESO", Switch, 1 },
        { "lane14", "Paint PRISM", Switch, 1 },
        { "lane15", "Paint ECHO", Switch, 1 },
        { "lane16", "Paint SPACE", Switch, 1 },
        { "macro1", "Macro 1", Percent, 0 },
        { "macro2", "Macro 2", Percent, 0 },
        { "macro3", "Macro 3", Percent, 0 },
        { "macro4", "Macro 4", Percent, 0 },
        { "mixMode", "Mix Mode", Choice, 0 },
    };

    // The id must belong to the host, because the pointer is dereferenced right after an assertion
    // that is active only in debug builds.
    juce::RangedAudioParameter& param (Host& host, const juce::String& id)
    {
        auto* p = host.state.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    // getText expects a normalised value, so the real one is converted first: -3 dB in the range
    // -24 to 24 becomes 21 / 48 = 0.4375.
    juce::String textOf (Host& host, const juce::String& id, float real)
    {
        auto& p = param (host, id);
        return p.getText (p.convertTo0to1 (real), 0);
    }

    // Works the other way round: getValueForText gives a normalised value, which is scaled back.
    // "128 BPM" gives (128 - 40) / 200 = 0.44 and returns as 128.
    float readOf (Host& host, const juce::String& id, const juce::String& text)
    {
        auto& p = param (host, id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
}

TEST (Parameters, HostOrderIdsNamesKindsAndDefaults)
{
    Host host;
    const auto& params = host.getParameters();
    // Fatal on a mismatch, since the loop below indexes kRows by the host's parameter count.
    ASSERT_EQ (params.size(), (int) std::size (kRows));
    ASSERT_EQ (params.size(), nib::kNumParameters);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = kRows[i];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (row.id));
        EXPECT_EQ (p->getName (100), juce::String (row.name));
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        // The unit is already in the value text, as in "+6.0 dB", so a host that appends the label
        // would otherwise show it twice.
        EXPECT_EQ (p->getLabel(), juce::String());

        const auto& range = p->getNormalisableRange();
        // The default is stored normalised: a tempo of 125 is kept as 85 / 200 = 0.425 and
        // converted back here, hence the tolerance in the comparison.
        const float def = range.convertFrom0to1 (p->getDefaultValue());
        switch (row.kind)
        {
            case Db:
            case Percent:
            case Tempo:
            {
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                const float lo = row.kind == Db ? -24.0f : row.kind == Tempo ? 40.0f : 0.0f;
                const float hi = row.kind == Db ? 24.0f : row.kind == Tempo ? 240.0f : 1.0f;
                EXPECT_EQ (range.start, lo);
                EXPECT_EQ (range.end, hi);
                // An interval of 0 means no snapping and a skew of 1 means a linear range, so
                // rounding happens in the text and not in the value.
                EXPECT_EQ (range.interval, 0.0f);
                EXPECT_EQ (range.skew, 1.0f);
                EXPECT_NEAR (def, row.def, 1e-5f);
                break;
            }
            case Switch:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                // For a bool the normalised value is itself 0 or 1, so it needs no conversion.
                EXPECT_EQ (p->getDefaultValue(), row.def);
                break;
            case Choice:
                ASSERT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr);
                // Reads the current index, which equals the default only because the host is new
                // and nothing has set it.
                EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p)->getIndex(), (int) row.def);
                break;
        }
    }
}

TEST (Parameters, ChoiceTexts)
{
    Host host;
    // Casting to a reference throws if the id is not a choice parameter, so a wrong type fails the
    // test rather than giving an empty list.
    const auto choices = [&] (const juce::String& id) { return dynamic_cast<juce::AudioParameterChoice&> (param (host, id)).choices; };
    EXPECT_EQ (choices (nib::id::routing), juce::StringArray ({ "Slice > Paint", "Paint > Slice", "Parallel" }));
    EXPECT_EQ (choices (nib::id::run), juce::StringArray ({ "Host", "Always" }));
    EXPECT_EQ (choices (nib::id::switchQuant), juce::StringArray ({ "Now", "Step", "Beat", "Bar" }));
    EXPECT_EQ (choices (nib::id::midiMode), juce::StringArray ({ "Off", "Latch", "Hold" }));
    EXPECT_EQ (choices (nib::id::mixMode), juce::StringArray ({ "Linear", "Equal Power" }));

    for (const auto& id : { nib::id::slicePattern, nib::id::paintPattern })
    {
        const auto names = choices (id);
        ASSERT_EQ (names.size(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (names[i], juce::String (i + 1));
        // Pattern names count from 1 and indices from 0, so index 15 reads "16".
        EXPECT_EQ (textOf (host, id, 15.0f), "16");
        EXPECT_EQ (textOf (host, id, 0.0f), "1");
    }
}

TEST (Parameters, FixedIdTexts)
{
    // These two constants are named differently from the text they hold; the text is what
    // identifies the parameter.
    EXPECT_EQ (nib::id::switchQuant, "switch");
    EXPECT_EQ (nib::id::midiMode, "midi");
    // Paired by position with the texts below, so both lists must be extended together.
    const juce::String same[] = { nib::id::inGain, nib::id::outGain, nib::id::mix, nib::id::routing, nib::id::safety,
                                  nib::id::mixMode, nib::id::run, nib::id::tempo, nib::id::sliceOn, nib::id::sliceMix,
                                  nib::id::slicePattern, nib::id::freeze, nib::id::paintOn, nib::id::paintMix, nib::id::paintPattern };
    const char* texts[] = { "inGain", "outGain", "mix", "routing", "safety", "mixMode", "run", "tempo", "sliceOn", "sliceMix",
                            "slicePattern", "freeze", "paintOn", "paintMix", "paintPattern" };
    for (size_t i = 0; i < std::size (same); ++i)
        EXPECT_EQ (same[i], texts[i]);

    // The helpers take an index from 0 and build an id that counts from 1.
    EXPECT_EQ (nib::sliceTrackId (0), "sliceTrack1");
    EXPECT_EQ (nib::laneId (15), "lane16");
    EXPECT_EQ (nib::macroId (3), "macro4");
}

TEST (Parameters, InstanceParameters)
{
    for (const char* id : { "run", "tempo", "switch", "midi", "safety", "freeze" })
        EXPECT_TRUE (nib::isInstanceParameter (id)) << id;
    // Matching is exact: a capital letter, a trailing space or the name of the constant instead of
    // its text is enough to be rejected.
    for (const char* id : { "Tempo", "switchQuant", "midiMode", "mix", "inGain", "", "freeze ", "lane1", "mixMode" })
        EXPECT_FALSE (nib::isInstanceParameter (id)) << id;
}

TEST (Parameters, ValueTexts)
{
    Host host;
    struct Case { float v; const char* text; };
    // The sign is chosen after rounding to one decimal: 0.04 and -0.04 both read "0.0 dB" without
    // a sign, while 0.06 becomes "+0.1 dB".
    const Case db[] = { { 6.0f, "+6.0 dB" }, { -3.0f, "-3.0 dB" }, { 0.04f, "0.0 dB" }, { -0.04f, "0.0 dB" },
                        { 0.06f, "+0.1 dB" }, { -0.06f, "-0.1 dB" }, { 0.0f, "0.0 dB" }, { 24.0f, "+24.0 dB" }, { -24.0f, "-24.0 dB" } };
    for (const auto& c : db)
    {
        EXPECT_EQ (textOf (host, nib::id::inGain, c.v), c.text) << c.v;
        EXPECT_EQ (textOf (host, nib::id::outGain, c.v), c.text) << c.v;
    }

    // Halves round to the even number: 12.5 gives 12 and 37.5 gives 38. Both inputs are exact in
    // binary, so these are true ties.
    const Case percent[] = { { 1.0f, "100 %" }, { 0.125f, "12 %" }, { 0.375f, "38 %" }, { 0.0f, "0 %" }, { 0.5f, "50 %" } };
    for (const auto& c : percent)
    {
        EXPECT_EQ (textOf (host, nib::id::mix, c.v), c.text) << c.v;
        EXPECT_EQ (textOf (host, nib::macroId (2), c.v), c.text) << c.v;
    }

    EXPECT_EQ (textOf (host, nib::id::tempo, 125.0f), "125.0 BPM");
    EXPECT_EQ (textOf (host, nib::id::tempo, 40.0f), "40.0 BPM");
    EXPECT_EQ (textOf (host, nib::id::safety, 1.0f), "On");
    EXPECT_EQ (textOf (host, nib::id::freeze, 0.0f), "Off");
    EXPECT_EQ (textOf (host, nib::laneId (4), 1.0f), "On");
}

TEST (Parameters, TextReading)
{
    Host host;
    EXPECT_NEAR (readOf (host, nib::id::inGain, "+3 dB"), 3.0f, 1e-5f);
    // Numbers outside the range end at its nearest limit, here -24.
    EXPECT_NEAR (readOf (host, nib::id::inGain, "-40"), -24.0f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::inGain, "1,5"), 1.5f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::inGain, "-6.5 dB"), -6.5f, 1e-5f);
    // Text without a number reads as 0, and in "1.2.3" below the second point ends the number.
    EXPECT_NEAR (readOf (host, nib::id::inGain, "gain"), 0.0f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::inGain, "1.2.3"), 1.2f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::inGain, ".5"), 0.5f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::inGain, "99999999999999999999999999999999999999999999999"), 24.0f, 1e-5f);

    EXPECT_NEAR (readOf (host, nib::id::mix, "150"), 1.0f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::mix, "50 %"), 0.5f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::mix, "50"), 0.5f, 1e-5f);
    // A typed number is always a percentage, even below 1: "0.5" is half a percent, or 0.005, and
    // not one half.
    EXPECT_NEAR (readOf (host, nib::id::mix, "0.5"), 0.005f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::mix, "12,5 %"), 0.125f, 1e-5f);

    EXPECT_NEAR (readOf (host, nib::id::tempo, "128 BPM"), 128.0f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::tempo, "97,5"), 97.5f, 1e-5f);
    EXPECT_NEAR (readOf (host, nib::id::tempo, "5000"), 240.0f, 1e-5f);

    // The typed text is the pattern's name, so "7" selects index 6.
    EXPECT_NEAR (readOf (host, nib::id::slicePattern, "7"), 6.0f, 1e-5f);
}

TEST (Parameters, TextsIgnoreTheProcessLocale)
{
    struct CommaDecimal : std::numpunct<char>
    {
        // Makes C++ streams that use the global locale write 3.5 as "3,5".
        char do_decimal_point() const override { return ','; }
    };

    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string oldC = std::setlocale (LC_ALL, nullptr);
    // The new locale owns the facet and deletes it. A locale with an added facet has no name, so
    // the C locale is set separately below.
    const auto oldCpp = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    // Installed locales differ between systems, so the first name accepted is used. If none is,
    // only the C++ half of the test runs with a comma.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" })
        if (std::setlocale (LC_ALL, name) != nullptr)
            break;

    {
        // The inner scope creates and destroys the host while the comma locales are active.
        Host host;
        EXPECT_EQ (textOf (host, nib::id::inGain, -3.5f), "-3.5 dB");
        EXPECT_EQ (textOf (host, nib::id::tempo, 120.5f), "120.5 BPM");
        EXPECT_NEAR (readOf (host, nib::id::inGain, "2.5"), 2.5f, 1e-5f);
        EXPECT_NEAR (readOf (host, nib::id::inGain, "2,5"), 2.5f, 1e-5f);
    }

    // Both locales belong to the whole process, so leaving them changed would affect tests that
    // run later.
    std::setlocale (LC_ALL, oldC.c_str());
    std::locale::global (oldCpp);
}
