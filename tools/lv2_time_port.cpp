// Adds the plug-in's own time input to the LV2 bundle's dsp.ttl, after the ports the framework's writer
// declares: an atom input that takes time:Position only. Hosts such as Ardour give a plug-in's MIDI
// input on an audio track no buffer, and so send the position nowhere else. The LV2 entry
// (src/plugin/Lv2Entry.cpp) reads it at the index nib::lv2::timePortIndex gives; the step fails the
// build when the framework's ports do not end just before it.
//
//   lv2_time_port path/to/dsp.ttl

#include "plugin/Lv2Time.h"

#include <cstdio>

namespace
{

int fail (const juce::String& message)
{
    std::fprintf (stderr, "lv2_time_port: %s\n", message.toRawUTF8());
    return 1;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: lv2_time_port path/to/dsp.ttl");
    const juce::File ttl (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    if (! ttl.existsAsFile())
        return fail ("no file " + ttl.getFullPathName());

    juce::StringArray lines;
    lines.addLines (ttl.loadFileAsString()); // keeps a last empty line for the final newline

    int inputs = 0, outputs = 0, lastIndex = -1, lastIndexLine = -1;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (line == "lv2:symbol \"time\" ;")
            return 0;  // already there
        if (line == "a lv2:InputPort , lv2:AudioPort ;")
            ++inputs;
        else if (line == "a lv2:OutputPort , lv2:AudioPort ;")
            ++outputs;
        else if (line.startsWith ("lv2:index "))
        {
            if (const int n = line.fromFirstOccurrenceOf ("lv2:index ", false, false).getIntValue(); n > lastIndex)
            {
                lastIndex = n;
                lastIndexLine = i;
            }
        }
    }

    const int index = nib::lv2::timePortIndex (inputs, outputs);
    if (lastIndex != index - 1)
        return fail ("the bundle's ports end at index " + juce::String (lastIndex) + ", not "
                     + juce::String (index - 1) + " as the LV2 entry expects ("
                     + juce::String (inputs) + " audio inputs, " + juce::String (outputs) + " outputs)");

    int close = lastIndexLine;
    while (close < lines.size() && lines[close] != "\t] ;")
        ++close;
    if (close == lines.size())
        return fail ("no end of the port list after port " + juce::String (lastIndex));

    lines.set (close, "\t] , [");
    juce::StringArray port { "\t\ta lv2:InputPort , atom:AtomPort ;",
                             "\t\tatom:bufferType atom:Sequence ;",
                             "\t\tatom:supports time:Position ;",
                             "\t\tlv2:index " + juce::String (index) + " ;",
                             "\t\tlv2:symbol \"time\" ;",
                             "\t\tlv2:name \"Time\" ;",
                             "\t\tlv2:portProperty lv2:connectionOptional ;",
                             "\t] ;" };
    for (int k = 0; k < port.size(); ++k)
        lines.insert (close + 1 + k, port[k]);

    if (! ttl.replaceWithText (lines.joinIntoString ("\n"), false, false, "\n"))
        return fail ("cannot write " + ttl.getFullPathName());
    return 0;
}
