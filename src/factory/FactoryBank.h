#pragma once

#include "model/Records.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace nib
{

// One built-in preset: a complete bank under a category and a name.
struct FactoryPreset
{
    juce::String category;
    juce::String name;
    Bank bank;
};

// The 34 factory presets in browser order, built and validated on the first call and kept until the
// process ends. Later calls return the same list at once; it is never changed, so any thread may read it.
const std::vector<FactoryPreset>& getFactoryPresets();

} // namespace nib
