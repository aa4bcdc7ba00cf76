/*
 * Scans the built VST3 and LV2 bundles and keeps one description of each, from which create makes
 * a new instance per call. A plug-in that isn't found leaves its description default, with an
 * empty name that tests can check.
 */
#include "hosting/HostFixture.h"

namespace hosting
{

LoadedPlugins::LoadedPlugins()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* f : formats.getFormats())
    {
        if (f->getName() == "VST3")
        {
            // The binary sits in <bundle>.vst3/Contents/<arch>/.
            const auto bundle = juce::File (FRAYLOOM_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
            f->findAllTypesForFile (found, bundle.getFullPathName());
            if (! found.isEmpty())
                vst3 = *found.getFirst();
        }
        else if (f->getName() == "LV2")
        {
            // JUCE's LV2 host looks in the standard folders only; search the build's bundle folder too.
            const auto folder = juce::File (FRAYLOOM_LV2_BUNDLE).getParentDirectory();
            for (auto& uri : f->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false))
            {
                // The array owns its descriptions and clearing deletes them, so a match is copied
                // into lv2 by value.
                found.clear();
                f->findAllTypesForFile (found, uri);
                for (auto* d : found)
                    if (d->name == "Frayloom Pro")
                        lv2 = *d;
            }
        }
        found.clear();
    }
}

std::unique_ptr<juce::AudioPluginInstance> LoadedPlugins::create (const juce::PluginDescription& d, double rate, int block)
{
    // On failure this returns null with the reason in error, which the next call may overwrite.
    return formats.createPluginInstance (d, rate, block, error);
}

LoadedPlugins& plugins()
{
    // Constructed on the first call, so the scan runs once per process.
    static LoadedPlugins p;
    return p;
}

} // namespace hosting

