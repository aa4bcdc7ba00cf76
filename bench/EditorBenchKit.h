#pragma once

// What the editor benchmarks share: JUCE's GUI set up once on the benchmark thread (run them under
// xvfb-run), a processor with its editor, and a way to make every polled field change.

#include "BareDisplay.h"
#include "plugin/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace benchkit
{

// The GUI stays up until the process ends: tearing JUCE down among other static destructors is not
// worth the risk in a benchmark.
inline void ensureGui()
{
    static auto* gui = []
    {
        nib::tools::createWindowManagerAtoms();
        return new juce::ScopedJuceInitialiser_GUI();
    }();
    juce::ignoreUnused (gui);
}

// Moves everything the editor's refresh polls: playing steps, active tracks and lanes, live values,
// step peaks, the replay position, the output peaks and every master parameter.
inline void moveEverything (nib::Processor& p, int tick)
{
    auto& slice = p.engine->slice;
    auto& paint = p.engine->paint;
    slice.playStep.store (tick % 16);
    paint.playStep.store ((tick + 5) % 16);
    slice.activeMask.store ((tick & 1) != 0 ? 0x3fu : 0x15u);
    paint.activeMask.store ((tick & 1) != 0 ? 0xffffu : 0x5555u);
    slice.loopPos.store ((float) (tick % 64) * 0.25f);
    for (int t = 0; t < 6; ++t)
        for (int k = 0; k < 6; ++k)
            slice.liveValues[t][k].store ((float) ((tick + t + k) % 10) * 0.1f);
    for (int i = 0; i < 16; ++i)
    {
        paint.laneStep[i].store ((tick + i) % 16);
        for (int k = 0; k < 6; ++k)
            paint.liveValues[i][k].store ((float) ((tick + i + k) % 10) * 0.1f);
    }
    for (int s = 0; s < 32; ++s)
        for (int b = 0; b < 8; ++b)
            slice.stepPeaks[s][b].store ((float) ((tick + s + b) % 7) / 7.0f);
    p.outPeak[0].store (0.5f + 0.01f * (float) (tick % 40));
    p.outPeak[1].store (0.4f + 0.01f * (float) (tick % 50));

    const float v = (float) (tick % 100) / 100.0f;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (ranged->getParameterID().startsWith ("macro") || ranged->getParameterID().endsWith ("Gain")
                || ranged->getParameterID().containsIgnoreCase ("mix"))
                ranged->setValueNotifyingHost (v);
}

} // namespace benchkit
