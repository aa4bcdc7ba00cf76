/*
 * Gives twenty-five preset builders an empty body, so that code naming them links and a call
 * leaves the preset it is handed unchanged. The parameter has no name because nothing reads it. No
 * toolkit function is called here, so none of these can throw for an unknown name.
 */
#include "factory/Builders.h"
namespace nib::factory {
void buildVowelChoir (FactoryPreset&) {}
void buildOctaveElevator (FactoryPreset&) {}
void buildResonantGuests (FactoryPreset&) {}
void buildPhaseGarden (FactoryPreset&) {}
void buildBackwardsGlance (FactoryPreset&) {}
void buildTalkingSteps (FactoryPreset&) {}
void buildEightBarLift (FactoryPreset&) {}
void buildLastBarPanic (FactoryPreset&) {}
void buildPullThePlug (FactoryPreset&) {}
void buildWashedAway (FactoryPreset&) {}
void buildWornCassette (FactoryPreset&) {}
void buildBitStaircase (FactoryPreset&) {}
void buildKitchenRadio (FactoryPreset&) {}
void buildBuzzCuts (FactoryPreset&) {}
void buildGrainWeather (FactoryPreset&) {}
void buildScratchPad (FactoryPreset&) {}
void buildRingCircus (FactoryPreset&) {}
void buildMicroChop (FactoryPreset&) {}
void buildEverythingAtOnce (FactoryPreset&) {}
void buildPolymeterParty (FactoryPreset&) {}
void buildGrainClouds (FactoryPreset&) {}
void buildEchoThrows (FactoryPreset&) {}
void buildFrozenLake (FactoryPreset&) {}
void buildSidewaysHall (FactoryPreset&) {}
void buildPrismRain (FactoryPreset&) {}
}
