// Factory patterns as a listener meets them on a held chord: no click above 3 times the local envelope
// and no burst above 12 kHz more than 20 dB over its surroundings, except at an edge the playing cell or
// lane is meant to have (a gate, a stop, held samples, a crackle...). `soundcheck scan` listens to every
// pattern of every preset; this test holds a set that covers loop moves, filters, gates, chance and
// conditions, grains, echoes and reverbs, small enough for every build.

#include "factory/FactoryBank.h"
#include "kit/ClickScan.h"
#include "kit/Parallel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

TEST (FactoryClickScan, CoveringPresetsPlayEveryPatternWithoutClicks)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A listening test: the sanitizer builds run the same engine code in the engine tests, and would take
    // a minute over this one.
    GTEST_SKIP();
#endif
    const std::vector<std::string> names { "First Steps", "Gate Keeper", "Dice Groove", "Eight Bar Lift",
                                           "Washed Away", "Grain Weather", "Echo Throws" };
    struct Work
    {
        const nib::FactoryPreset* preset;
        int pattern;
        std::vector<kit::ScanFinding> findings;
    };
    std::vector<Work> work;
    for (const auto& p : nib::getFactoryPresets())
        if (std::find (names.begin(), names.end(), p.name.toStdString()) != names.end())
            for (int k = 0; k < nib::kNumPatterns; ++k)
                if (kit::holdsContent (p.bank, k))
                    work.push_back ({ &p, k, {} });
    ASSERT_GE (work.size(), names.size() * 8);  // each fills patterns 1 to 8

    kit::forEachParallel ((int) work.size(), kit::defaultJobs(), [&] (int i)
    {
        work[(size_t) i].findings = kit::scanPattern (work[(size_t) i].preset->bank, work[(size_t) i].pattern);
    });
    juce::StringArray found;
    for (const auto& w : work)
        for (const auto& f : w.findings)
            if (f.hardEdge.empty())
                found.add (w.preset->name + " pattern " + juce::String (f.pattern) + ": " + (f.click ? "click " : "burst ")
                           + juce::String (f.measure, 1) + (f.click ? "x" : " dB") + " at " + juce::String (f.seconds, 3)
                           + " s, SLICE step " + juce::String (f.sliceStep, 2) + ", PAINT step " + juce::String (f.paintStep, 2)
                           + " (" + f.playing + ")");
    const int total = found.size();
    found.removeRange (20, total);
    EXPECT_EQ (total, 0) << "the first of them:\n" << found.joinIntoString ("\n");
}
