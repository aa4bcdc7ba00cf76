#pragma once

// The builders of the factory presets, one per preset; each writes its content into a default bank.

#include "factory/FactoryBank.h"

#include <vector>

namespace nib::factory
{

// Builds the whole list afresh (getFactoryPresets keeps the one built on its first call).
std::vector<FactoryPreset> buildFactoryList();

void buildFirstSteps (FactoryPreset&);
void buildFillService (FactoryPreset&);
void buildSwappedBreak (FactoryPreset&);
void buildHalfTimeWaiter (FactoryPreset&);
void buildGateKeeper (FactoryPreset&);
void buildSnareLadder (FactoryPreset&);
void buildTripletTrip (FactoryPreset&);
void buildDiceGroove (FactoryPreset&);
void buildVowelChoir (FactoryPreset&);
void buildOctaveElevator (FactoryPreset&);
void buildResonantGuests (FactoryPreset&);
void buildPhaseGarden (FactoryPreset&);
void buildBackwardsGlance (FactoryPreset&);
void buildTalkingSteps (FactoryPreset&);
void buildEightBarLift (FactoryPreset&);
void buildLastBarPanic (FactoryPreset&);
void buildPullThePlug (FactoryPreset&);
void buildWashedAway (FactoryPreset&);
void buildWornCassette (FactoryPreset&);
void buildBitStaircase (FactoryPreset&);
void buildKitchenRadio (FactoryPreset&);
void buildBuzzCuts (FactoryPreset&);
void buildGrainWeather (FactoryPreset&);
void buildScratchPad (FactoryPreset&);
void buildRingCircus (FactoryPreset&);
void buildMicroChop (FactoryPreset&);
void buildEverythingAtOnce (FactoryPreset&);
void buildPolymeterParty (FactoryPreset&);
void buildGrainClouds (FactoryPreset&);
void buildEchoThrows (FactoryPreset&);
void buildFrozenLake (FactoryPreset&);
void buildSidewaysHall (FactoryPreset&);
void buildPrismRain (FactoryPreset&);

} // namespace nib::factory
