// Restoring the plug-in state as a host does when it opens a session: a real state with the largest
// bank, and crafted texts up to the size a restore accepts, which it refuses or restores at once
// instead of stalling the session.

#include <benchmark/benchmark.h>

#include "factory/FactoryBank.h"
#include "kit/StateBlock.h"
#include "plugin/FullestState.h"
#include "plugin/PluginProcessor.h"
#include "plugin/PresetFiles.h"
#include "plugin/SafeXml.h"

#include <functional>
#include <memory>

namespace
{

// A state whose preset name is `name`, written by JUCE's own XML writer as a saved state is.
juce::MemoryBlock stateNamed (const juce::String& name)
{
    juce::XmlElement root ("FrayloomPro");
    root.setAttribute ("presetName", name);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

void restoreLoop (benchmark::State& state, const juce::MemoryBlock& block)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<nib::Processor>();
    for (auto _ : state)
        processor->setStateInformation (block.getData(), (int) block.getSize());
    state.counters["MB"] = (double) block.getSize() / 1e6;
}

void BM_StateRestoreBusiestFactoryPreset (benchmark::State& state)
{
    juce::MemoryBlock block;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        auto processor = std::make_unique<nib::Processor>();
        for (int i = 0; i < (int) processor->presetManager.presets.size(); ++i)
            if (processor->presetManager.presets[(size_t) i].name == "Everything At Once")
                processor->presetManager.load (i);
        processor->getStateInformation (block);
    }
    restoreLoop (state, block);
}
BENCHMARK (BM_StateRestoreBusiestFactoryPreset)->Unit (benchmark::kMillisecond);

// The fullest state the plug-in writes: every cell, user step, lane and modulator of the bank set, every
// number at its longest, the longest preset name and category.
void BM_StateRestoreFullest (benchmark::State& state)
{
    juce::MemoryBlock block;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        auto processor = std::make_unique<nib::Processor>();
        const auto longest = juce::String::repeatedString (juce::String::fromUTF8 ("\xf0\x9f\x98\x80"), nib::kMaxPresetNameLength);
        processor->store.replaceBank (*plugintest::fullestBank(), false);
        processor->presetManager.markClean (longest, longest);
        processor->getStateInformation (block);
    }
    restoreLoop (state, block);
}
BENCHMARK (BM_StateRestoreFullest)->Unit (benchmark::kMillisecond);

// A preset name of a million accented letters, each written as a character reference: JUCE 7's
// parser took 28 s on it before a restore refused such texts.
void BM_StateRestoreCraftedReferences (benchmark::State& state)
{
    restoreLoop (state, stateNamed (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 1000000)));
}
BENCHMARK (BM_StateRestoreCraftedReferences)->Unit (benchmark::kMillisecond);

// The same length of plain characters: no preset has such a name.
void BM_StateRestoreCraftedName (benchmark::State& state)
{
    restoreLoop (state, stateNamed (juce::String::repeatedString ("A", 7000000)));
}
BENCHMARK (BM_StateRestoreCraftedName)->Unit (benchmark::kMillisecond);

//==============================================================================
// Crafted texts of many small pieces, each within the text size a restore accepts: those that took
// a second or more before the counts were limited, and the worst that the limits still let through.
// Names are made fresh for every restore: JUCE keeps the element and attribute names it pools, so a
// second restore of the same text would find its names pooled and hide the first restore's cost.


// Restores a new text from make (salt) per iteration, timing only the restore. Each text's root
// gains sliceSolo="1", so that "restored" tells the share of restores that took the text.
template <typename Make>
void restoreFresh (benchmark::State& state, Make&& make)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<nib::Processor>();
    double bytes = 0, restored = 0;
    int salt = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto block = kit::stateBlock (make (salt++).replaceFirstOccurrenceOf ("<FrayloomPro", "<FrayloomPro sliceSolo=\"1\""));
        bytes = (double) block.getSize();
        processor->sliceSolo = 0;
        state.ResumeTiming();
        processor->setStateInformation (block.getData(), (int) block.getSize());
        restored += processor->sliceSolo.load() == 1 ? 1 : 0;
    }
    state.counters["MB"] = bytes / 1e6;
    state.counters["restored"] = restored / (double) state.iterations();
}

juce::String repeated (int n, const std::function<juce::String (int)>& piece)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < n; ++i)
        out << piece (i);
    return out.toUTF8();
}

juce::String freshName (int salt, int i) { return "a" + juce::String (salt) + "x" + juce::String (i); }

// Distinct attribute names on the root: 200,000, and as many as may pass (with the root's own name
// and sliceSolo).
void BM_StateCraftedRootAttributes (benchmark::State& state)
{
    restoreFresh (state, [&] (int salt)
    {
        return "<FrayloomPro "
               + repeated ((int) state.range (0), [salt] (int i) { return freshName (salt, i) + "=\"1\" "; }) + "/>";
    });
}
BENCHMARK (BM_StateCraftedRootAttributes)->Arg (200000)->Arg (nib::kMaxXmlNames - 2)->Iterations (20)->Unit (benchmark::kMillisecond);

// Distinct element names.
void BM_StateCraftedElementNames (benchmark::State& state)
{
    restoreFresh (state, [&] (int salt)
    {
        return "<FrayloomPro>" + repeated ((int) state.range (0), [salt] (int i) { return "<" + freshName (salt, i) + "/>"; })
               + "</FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedElementNames)->Arg (200000)->Unit (benchmark::kMillisecond);

// Parameter values: 200,000 elements, as many as 8 MiB holds, and as many as may pass.
void BM_StateCraftedValues (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        return "<FrayloomPro>" + repeated ((int) state.range (0), [] (int) { return juce::String ("<V id=\"mix\" v=\"1\"/>"); })
               + "</FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedValues)->Arg (200000)->Arg (440000)->Arg (nib::kMaxXmlElements - 1)->Unit (benchmark::kMillisecond);

// Cells with seven attributes each for the bank reader: as many as 8 MiB holds, and as many as may pass.
void BM_StateCraftedCells (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        return "<FrayloomPro><BANK><S i=\"0\">"
               + repeated ((int) state.range (0), [] (int i)
                 {
                     return "<C t=\"" + juce::String (i % 6) + "\" s=\"" + juce::String (i % 32)
                            + "\" k=\"1\" p=\"0.5 0.5\" chance=\"50\" cond=\"2\" mod=\"1:1\"/>";
                 })
               + "</S></BANK></FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedCells)->Arg (110000)->Arg (nib::kMaxXmlElements - 3)->Unit (benchmark::kMillisecond);

// As many attributes as may pass, all of one name, on the root that the state reader looks through:
// refused at the second.
void BM_StateCraftedRepeatedAttributes (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        return "<FrayloomPro " + juce::String::repeatedString ("a=\"1\" ", nib::kMaxXmlAttributes - 1) + "/>";
    });
}
BENCHMARK (BM_StateCraftedRepeatedAttributes)->Unit (benchmark::kMillisecond);

// As many values as long as a value may be as all values together may hold.
constexpr int kLongValues = (int) (nib::kMaxXmlValuesBytes / nib::kMaxXmlValueBytes) - 1;

// Long values that the bank and state readers split into tokens, each as long as a value may be.
void BM_StateCraftedLongValues (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        const auto value = juce::String::repeatedString ("1 ", (int) nib::kMaxXmlValueBytes / 2 - 1);
        return "<FrayloomPro macroCc=\"" + value + "\"><BANK><S i=\"0\" order=\"" + value + "\">"
               + repeated (kLongValues / 2 - 1, [&value] (int) { return "<C t=\"0\" s=\"0\" k=\"1\" p=\"" + value + "\" mod=\"" + value + "\"/>"; })
               + "</S></BANK></FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedLongValues)->Unit (benchmark::kMillisecond);

// Text between tags: 8 MB, and as much as may pass; 8 MB of white space, which the parser skips.
void BM_StateCraftedText (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        return "<FrayloomPro>" + juce::String::repeatedString ("x", (int) state.range (0)) + "</FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedText)->Arg (8000000)->Arg ((int) nib::kMaxXmlTextBytes)->Unit (benchmark::kMillisecond);

// As many character references as may pass, each after as much plain text as a value may hold:
// JUCE copies the value for each reference.
void BM_StateCraftedReferencesInLongValue (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        constexpr int values = kLongValues, perValue = nib::kMaxXmlReferences / values;
        const auto plain = juce::String::repeatedString ("x", (int) nib::kMaxXmlValueBytes - 5 * perValue);
        return "<FrayloomPro>"
               + repeated (values, [&plain] (int)
                 {
                     return "<V id=\"x\" v=\"" + plain + juce::String::repeatedString ("&#65;", perValue) + "\"/>";
                 })
               + "</FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedReferencesInLongValue)->Unit (benchmark::kMillisecond);

// The worst state the checks let through, every limit reached at once: as many elements as may pass,
// cells that the bank reader reads, with as many attributes as may pass (those beyond seven a cell under
// fresh names as long as a name may be, as many names as may pass), long values with every reference
// that may pass up to the value limit, text between tags up to its limit, and white space up to the
// markup limit.
juce::String worstAccepted (int salt)
{
    constexpr int cells = nib::kMaxXmlElements - 4;  // the root, BANK, S and one text besides
    constexpr int freshNames = nib::kMaxXmlNames - 13;  // FrayloomPro, sliceSolo, BANK, S, i, C and its seven
    constexpr int extra = nib::kMaxXmlAttributes - 2 - 7 * cells;  // sliceSolo and i besides
    static_assert (extra >= 0 && extra <= cells);

    const juce::String shortValue ("0.5 0.5");
    const auto cell = [&] (int i, const juce::String& p)
    {
        juce::String e;
        e << "<C t=\"" << (i % 6) << "\" s=\"" << (i % 32) << "\" k=\"1\" p=\"" << p << "\" chance=\"50\" cond=\"2\" mod=\"1:1\"";
        if (i < extra)
            e << " " << juce::String::repeatedString ("n", (int) nib::kMaxXmlNameBytes - 12)
              << juce::String (salt).paddedLeft ('0', 6) << juce::String (i % freshNames).paddedLeft ('0', 6) << "=\"\"";
        return e + "/>";
    };

    // With short values only the cells hold this much; each long value adds the rest up to a value's limit.
    size_t values = 2;  // sliceSolo's and i's
    for (int i = 0; i < cells; ++i)
        values += (size_t) (juce::String (i % 6).length() + juce::String (i % 32).length() + 1 + shortValue.length() + 2 + 1 + 3);
    const int longValues = (int) ((nib::kMaxXmlValuesBytes - values) / (nib::kMaxXmlValueBytes - (size_t) shortValue.length()));
    values += (size_t) longValues * (nib::kMaxXmlValueBytes - (size_t) shortValue.length());
    const int perValue = nib::kMaxXmlReferences / longValues;
    const auto longValue = juce::String::repeatedString ("x", (int) nib::kMaxXmlValueBytes - 5 * perValue)
                           + juce::String::repeatedString ("&#65;", perValue);

    juce::MemoryOutputStream body;
    for (int i = 0; i < cells; ++i)
        body << cell (i, i < longValues ? longValue : shortValue);

    const juce::String head ("<FrayloomPro><BANK>"), open ("<S i=\"0\">"), tail ("</S></BANK></FrayloomPro>");
    const auto text = juce::String::repeatedString ("t", (int) nib::kMaxXmlTextBytes);
    const auto all = (size_t) (head.length() + open.length() + tail.length() + text.length()) + body.getDataSize()
                     + 14;  // sliceSolo="1"
    // What is neither value nor text is markup: white space fills it up to the limit.
    const auto markup = all - values - 2 * (size_t) nib::kMaxXmlAttributes - nib::kMaxXmlTextBytes;
    return head + juce::String::repeatedString (" ", (int) (nib::kMaxXmlMarkupBytes - markup)) + open + text + body.toString() + tail;
}

void BM_StateWorstAccepted (benchmark::State& state)
{
    restoreFresh (state, worstAccepted);
}
BENCHMARK (BM_StateWorstAccepted)->Unit (benchmark::kMillisecond);

// White space and comments, which the parser steps through: 8 MB, and as much as may pass.
void BM_StateCraftedWhiteSpace (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        return "<FrayloomPro>" + juce::String::repeatedString (" ", (int) state.range (0)) + "<V id=\"mix\" v=\"1\"/></FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedWhiteSpace)->Arg (8000000)->Arg ((int) nib::kMaxXmlMarkupBytes - 100)->Unit (benchmark::kMillisecond);

void BM_StateCraftedComment (benchmark::State& state)
{
    restoreFresh (state, [&] (int)
    {
        return "<FrayloomPro><!--" + juce::String::repeatedString ("x", 8000000) + "--></FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedComment)->Unit (benchmark::kMillisecond);

// Attribute names as long and as alike as may pass, as many as the markup limit lets through, which
// JUCE compares in full as it looks each one up in its pool.
void BM_StateCraftedLongNames (benchmark::State& state)
{
    restoreFresh (state, [&] (int salt)
    {
        const auto prefix = juce::String::repeatedString ("n", (int) nib::kMaxXmlNameBytes - 12) + juce::String (salt).paddedLeft ('0', 6);
        constexpr int perElement = 7;
        const int elements = (int) nib::kMaxXmlMarkupBytes / (perElement * ((int) nib::kMaxXmlNameBytes + 4) + 8);
        return "<FrayloomPro>"
               + repeated (elements, [&] (int i)
                 {
                     juce::String e ("<e");
                     for (int a = 0; a < perElement; ++a)
                         e << " " << prefix << juce::String ((i * perElement + a) % (nib::kMaxXmlNames - 3)).paddedLeft ('0', 6) << "=\"\"";
                     return e + "/>";
                 })
               + "</FrayloomPro>";
    });
}
BENCHMARK (BM_StateCraftedLongNames)->Unit (benchmark::kMillisecond);

} // namespace
