#include "factory/Builders.h"
namespace nib::factory {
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
