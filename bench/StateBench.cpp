// Restoring the plug-in state as a host does when it opens a session: a real state with the largest
// bank, and crafted texts of about 7 MB that a restore refuses at once instead of stalling the session.

#include <benchmark/benchmark.h>

#include "factory/FactoryBank.h"
#include "plugin/PluginProcessor.h"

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

} // namespace
