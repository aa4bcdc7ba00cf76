/*
 * Builds the host parameter layout and the conversions between parameter values and the text shown
 * or typed for them. Small helpers each add one kind of parameter and pair its range with a
 * matching writer and reader; createParameterLayout calls them in the order the host will see.
 * Texts are written and read without the host's locale. Nothing here keeps state between calls.
 */
#include "model/Parameters.h"
#include "model/Catalogue.h"
#include "model/Records.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace nib
{

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    using TextFn = std::function<juce::String (float)>;
    using ReadFn = std::function<float (const juce::String&)>;

    // Number texts go through the classic locale whatever the host's locale is.
    juce::String withDecimals (double v, int decimals)
    {
        // 64 characters hold the numbers shown here; should a value not fit, to_chars reports an
        // error and the JUCE conversion takes over.
        char buf[64];
        auto res = std::to_chars (buf, buf + sizeof (buf), v, std::chars_format::fixed, decimals);
        if (res.ec != std::errc())
            return juce::String (v, decimals);
        // to_chars writes no terminating zero, so the length has to be passed.
        return juce::String (buf, (size_t) (res.ptr - buf));
    }

    juce::String decibelText (float v)
    {
        // 0.05 is half of the last digit shown. Anything nearer to zero would round to 0.0, so it
        // is shown as a plain "0.0 dB": -0.04 gives neither "-0.0" nor a plus sign, while 0.05
        // gives "+0.1 dB".
        const bool plus = v >= 0.05f;
        const double shown = std::abs (v) < 0.05f ? 0.0 : (double) v;
        return (plus ? "+" : "") + withDecimals (shown, 1) + " dB";
    }

    juce::String percentText (float v)  { return withDecimals (100.0 * (double) v, 0) + " %"; }
    juce::String tempoText (float v)    { return withDecimals ((double) v, 1) + " BPM"; }

    // Keeps the characters of a plain decimal number and reads one from the start. A comma counts as the
    // decimal point, so "1,5" typed in a comma-decimal locale reads 1.5 rather than 15.
    float readNumber (const juce::String& text)
    {
        // Units and spaces fall away here: "+3,5 dB" leaves "+3.5".
        std::string kept;
        for (auto c : text)
        {
            if (c == ',')
                c = '.';
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')
                kept.push_back ((char) c);
        }

        // The sign is taken off by hand because from_chars does not accept a leading plus.
        size_t pos = 0;
        bool negative = false;
        if (pos < kept.size() && (kept[pos] == '-' || kept[pos] == '+'))
            negative = kept[pos++] == '-';

        // Finds the end of the first number: digits, at most one point, more digits. What follows
        // is ignored, so "1.2.3" reads 1.2 and "5-7" reads 5.
        const size_t begin = pos;
        bool digits = false;
        while (pos < kept.size() && kept[pos] >= '0' && kept[pos] <= '9') { ++pos; digits = true; }
        if (pos < kept.size() && kept[pos] == '.')
        {
            ++pos;
            while (pos < kept.size() && kept[pos] >= '0' && kept[pos] <= '9') { ++pos; digits = true; }
        }
        // Empty text, a lone sign or a lone point reads as 0, while ".5" and "5." are accepted.
        if (! digits)
            return 0.0f;

        double value = 0.0;
        auto res = std::from_chars (kept.data() + begin, kept.data() + pos, value, std::chars_format::fixed);
        if (res.ec == std::errc::result_out_of_range)
            value = std::numeric_limits<float>::max();
        else if (res.ec != std::errc())
            return 0.0f;

        // Caps the value before the cast, because a double beyond the range of float has no
        // defined conversion. The sign is put back afterwards, so the cap holds in both
        // directions.
        value = std::min (value, (double) std::numeric_limits<float>::max());
        return (float) (negative ? -value : value);
    }

    // The inverse of percentText: "50 %" reads 50 and becomes 0.5.
    float readPercent (const juce::String& text) { return readNumber (text) * 0.01f; }

    // An empty read function selects readNumber, which suits parameters whose text shows the
    // stored value itself. If the text is scaled, as with percent, the caller must pass a reader
    // that undoes the scaling.
    void addFloat (Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range,
                   float def, TextFn text, ReadFn read)
    {
        if (! read)
            read = readNumber;
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([text = std::move (text)] (float v, int) { return text (v); })
                              .withValueFromStringFunction (std::move (read));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, kVersionHint }, name, range, def, attributes));
    }

    void addDb (Layout& layout, const juce::String& id, const juce::String& name)
    {
        addFloat (layout, id, name, { -24.0f, 24.0f }, 0.0f, decibelText, {});
    }

    void addPercent (Layout& layout, const juce::String& id, const juce::String& name, float def)
    {
        // The stored value runs from 0 to 1 and only its text is in percent, so the writer and
        // reader must be kept as a pair.
        addFloat (layout, id, name, { 0.0f, 1.0f }, def, percentText, readPercent);
    }

    void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool def)
    {
        auto attributes = juce::AudioParameterBoolAttributes()
                              .withStringFromValueFunction ([] (bool on, int) { return juce::String (on ? "On" : "Off"); });
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, kVersionHint }, name, def, attributes));
    }

    // The default is a 0-based index into choices, not a value or a name.
    void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices, int def)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, kVersionHint }, name, choices, def));
    }

    juce::StringArray patternNames()
    {
        // Names count from 1 while the choice index counts from 0, so index 0 shows as "1".
        juce::StringArray names;
        for (int i = 1; i <= kNumPatterns; ++i)
            names.add (juce::String (i));
        return names;
    }
}

// The IDs count from 1, the arguments from 0. Saved states find parameters by these strings, so a
// changed prefix or offset would cut existing states off from their parameters.
juce::String sliceTrackId (int track) { return "sliceTrack" + juce::String (track + 1); }
juce::String laneId (int lane)        { return "lane" + juce::String (lane + 1); }
juce::String macroId (int macro)      { return "macro" + juce::String (macro + 1); }

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;

    // The order of the calls from here on is the order of the parameters in the host. A new one
    // belongs at the very end; inserted earlier, it would shift all that follow.
    addDb (layout, id::inGain, "Input");
    addDb (layout, id::outGain, "Output");
    addPercent (layout, id::mix, "Mix", 1.0f);
    // The state holds a choice as its index, so reordering the names would change what saved
    // states mean.
    addChoice (layout, id::routing, "Routing", { "Slice > Paint", "Paint > Slice", "Parallel" }, 0);
    addBool (layout, id::safety, "Safety", true);
    addChoice (layout, id::run, "Run", { "Host", "Always" }, 0);
    addFloat (layout, id::tempo, "Internal Tempo", { 40.0f, 240.0f }, 125.0f, tempoText, {});
    // Index 2 makes "Beat" the default; in the next line index 1 makes "Latch" the default.
    addChoice (layout, id::switchQuant, "Pattern Switch", { "Now", "Step", "Beat", "Bar" }, 2);
    addChoice (layout, id::midiMode, "MIDI", { "Off", "Latch", "Hold" }, 1);

    addBool (layout, id::sliceOn, "Slice On", true);
    addPercent (layout, id::sliceMix, "Slice Mix", 1.0f);
    addChoice (layout, id::slicePattern, "Slice Pattern", patternNames(), 0);
    addBool (layout, id::freeze, "Slice Freeze", false);
    for (int t = 0; t < kNumTracks; ++t)
        addBool (layout, sliceTrackId (t), juce::String ("Slice ") + sliceTrackName (t), true);

    addBool (layout, id::paintOn, "Paint On", true);
    addPercent (layout, id::paintMix, "Paint Mix", 1.0f);
    addChoice (layout, id::paintPattern, "Paint Pattern", patternNames(), 0);
    // The ID comes from the index and only the visible name from the catalogue, so renaming a lane
    // there leaves saved states readable.
    for (int i = 0; i < kNumLanes; ++i)
        addBool (layout, laneId (i), juce::String ("Paint ") + laneInfo (i).name, true);

    for (int m = 0; m < 4; ++m)
        addPercent (layout, macroId (m), "Macro " + juce::String (m + 1), 0.0f);

    // Added last although its ID stands sixth: hosts keep parameters by position.
    addChoice (layout, id::mixMode, "Mix Mode", { "Linear", "Equal Power" }, 0);

    // With six tracks and sixteen lanes the sum is 9 + 4 + 6 + 3 + 16 + 4 + 1 = 43, which
    // kNumParameters must match.
    return layout;
}

bool isInstanceParameter (const juce::String& parameterId)
{
    // Compares IDs, not display names, so the pattern switch matches as "switch". Any other
    // string, known or not, gives false.
    return parameterId == id::run || parameterId == id::tempo || parameterId == id::switchQuant
        || parameterId == id::midiMode || parameterId == id::safety || parameterId == id::freeze;
}

} // namespace nib
