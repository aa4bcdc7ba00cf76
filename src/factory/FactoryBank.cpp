/*
 * Turns a static table of categories, names and builder functions into the list of built-in
 * presets. buildFactoryList walks the table in order, lets each builder fill a freshly constructed
 * preset, passes the bank through sanitise and moves the result into the list. getFactoryPresets
 * runs that once and hands out a reference to the kept list, so callers share one copy.
 */
#include "factory/FactoryBank.h"
#include "factory/Builders.h"

#include "model/Validation.h"

#include <memory>

namespace nib
{
namespace
{
    // One table row. The strings are literals and the builder is a plain function pointer, so a
    // row owns nothing.
    struct FactoryEntry
    {
        const char* category;
        const char* name;
        void (*builder) (FactoryPreset&);
    };

    // Writes nothing, which leaves the bank as FactoryPreset constructs it.
    void buildInit (FactoryPreset&) {}

    using namespace factory;

    // Row order becomes list order, so moving a row moves the preset for whoever reads the list by
    // index.
    const FactoryEntry entries[] = {
        { "Start", "Init", buildInit },
        { "Start", "First Steps", buildFirstSteps },
        { "Drums", "Fill Service", buildFillService },
        { "Drums", "Swapped Break", buildSwappedBreak },
        { "Drums", "Half Time Waiter", buildHalfTimeWaiter },
        { "Drums", "Gate Keeper", buildGateKeeper },
        { "Drums", "Snare Ladder", buildSnareLadder },
        { "Drums", "Triplet Trip", buildTripletTrip },
        { "Drums", "Dice Groove", buildDiceGroove },
        { "Melodic", "Vowel Choir", buildVowelChoir },
        { "Melodic", "Octave Elevator", buildOctaveElevator },
        { "Melodic", "Resonant Guests", buildResonantGuests },
        { "Melodic", "Phase Garden", buildPhaseGarden },
        { "Melodic", "Backwards Glance", buildBackwardsGlance },
        { "Melodic", "Talking Steps", buildTalkingSteps },
        { "Build", "Eight Bar Lift", buildEightBarLift },
        { "Build", "Last Bar Panic", buildLastBarPanic },
        { "Build", "Pull The Plug", buildPullThePlug },
        { "Build", "Washed Away", buildWashedAway },
        { "Lo-Fi", "Worn Cassette", buildWornCassette },
        { "Lo-Fi", "Bit Staircase", buildBitStaircase },
        { "Lo-Fi", "Kitchen Radio", buildKitchenRadio },
        { "Glitch", "Buzz Cuts", buildBuzzCuts },
        { "Glitch", "Grain Weather", buildGrainWeather },
        { "Glitch", "Scratch Pad", buildScratchPad },
        { "Glitch", "Ring Circus", buildRingCircus },
        { "Glitch", "Micro Chop", buildMicroChop },
        { "Glitch", "Everything At Once", buildEverythingAtOnce },
        { "Glitch", "Polymeter Party", buildPolymeterParty },
        { "Glitch", "Grain Clouds", buildGrainClouds },
        { "Space", "Echo Throws", buildEchoThrows },
        { "Space", "Frozen Lake", buildFrozenLake },
        { "Space", "Sideways Hall", buildSidewaysHall },
        { "Space", "Prism Rain", buildPrismRain },
    };
} // namespace

std::vector<FactoryPreset> factory::buildFactoryList()
{
    std::vector<FactoryPreset> list;
    for (const auto& entry : entries)
    {
        // A bank is far too large for a worker thread's stack: every preset is built on the heap.
        auto preset = std::make_unique<FactoryPreset>();
        preset->category = entry.category;
        preset->name = entry.name;
        entry.builder (*preset);
        // Has to follow the builder, so that it sees the finished content and not the default
        // bank.
        sanitise (preset->bank);
        // The preset is moved out to avoid copying the large bank; the emptied heap object is
        // freed at the end of the pass.
        list.push_back (std::move (*preset));
    }
    return list;
}

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // Built once under the thread-safe initialisation of statics; a throw leaves it unbuilt for a retry.
    static const std::vector<FactoryPreset> list = factory::buildFactoryList();
    return list;
}

} // namespace nib
