// Rewrites the scale points of the LV2 bundle's dsp.ttl as plain parameter values. The framework's
// LV2 writer gives each label the normalised value (0 .. 1) while it declares the plain range and the
// plug-in reads plain values from the host, so a host that chose "Parallel" (Routing, 0 .. 2) would send
// 1, which means "Paint > Slice". Run after the framework has written the bundle; it checks that every
// label is the plug-in's own text for its new value and fails the build otherwise.
//
//   lv2_scale_points path/to/dsp.ttl

#include "model/ParameterHost.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace
{

int fail (const juce::String& message)
{
    std::fprintf (stderr, "lv2_scale_points: %s\n", message.toRawUTF8());
    return 1;
}

// The text between the first and the last double quote of a line such as `rdfs:label "Parallel" ;`.
juce::String quoted (const juce::String& line)
{
    return line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
}

juce::String plainText (float v)
{
    if (v == std::round (v))
        return juce::String ((long long) std::llround (v));
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", (double) v);
    return text;
}

struct ScalePoint
{
    juce::String label;
    int valueLine = -1;
};

// Puts the plain values into one parameter's scale points; an error text when a label is not the
// plug-in's own text for the value it gets.
std::optional<juce::String> fixParameter (juce::StringArray& lines, const juce::RangedAudioParameter& param,
                                          const std::vector<ScalePoint>& points)
{
    const int maxIndex = (int) points.size() - 1;
    const auto& range = param.getNormalisableRange();
    for (int i = 0; i <= maxIndex; ++i)
    {
        // The framework lists the points at these normalised values, each labelled with its text.
        const float normalised = (float) i / (float) maxIndex;
        const float plain = param.convertFrom0to1 (normalised);
        const auto& point = points[(size_t) i];
        if (point.valueLine < 0)
            return "scale point \"" + point.label + "\" of " + param.getParameterID() + " has no value";
        if (plain < range.start || plain > range.end)
            return param.getParameterID() + ": " + plainText (plain) + " lies outside its range";
        const auto text = param.getText (param.convertTo0to1 (plain), 1024);
        if (text != point.label)
            return param.getParameterID() + ": the value " + plainText (plain) + " reads \"" + text + "\", not \""
                 + point.label + "\"";
        lines.set (point.valueLine, "\t\trdf:value " + plainText (plain) + " ;");
    }
    return std::nullopt;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: lv2_scale_points path/to/dsp.ttl");
    const juce::File ttl (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! ttl.existsAsFile())
        return fail ("no file " + ttl.getFullPathName());

    const juce::ScopedJuceInitialiser_GUI juce;
    nib::ParameterHost host;

    juce::StringArray lines;
    lines.addLines (ttl.loadFileAsString()); // keeps a last empty line for the final newline

    const juce::RangedAudioParameter* param = nullptr;
    std::vector<ScalePoint> points;
    int fixed = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (line.startsWith ("plug:") && i + 1 < lines.size() && lines[i + 1].trim() == "a lv2:Parameter ;")
        {
            const auto id = juce::URL::removeEscapeChars (line.substring (5).trim());
            param = host.state.getParameter (id);
            if (param == nullptr)
                return fail ("the bundle declares a parameter \"" + id + "\" the plug-in does not have");
            points.clear();
            continue;
        }
        if (param == nullptr)
            continue;

        const auto trimmed = line.trim();
        if (trimmed.startsWith ("rdfs:label") && line.startsWith ("\t\t"))
            points.push_back ({ quoted (line), -1 });
        else if (trimmed.startsWith ("rdf:value") && ! points.empty())
            points.back().valueLine = i;

        if (trimmed.endsWith (" ."))
        {
            if (points.size() >= 2)
            {
                if (auto error = fixParameter (lines, *param, points))
                    return fail (*error);
                ++fixed;
            }
            param = nullptr;
        }
    }
    if (fixed == 0)
        return fail ("no scale points found in " + ttl.getFullPathName());

    if (! ttl.replaceWithText (lines.joinIntoString ("\n"), false, false, "\n"))
        return fail ("cannot write " + ttl.getFullPathName());
    return 0;
}
