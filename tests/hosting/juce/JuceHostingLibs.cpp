// The LV2 support libraries (lilv, serd, sord, sratom, zix) that JUCE's LV2 hosting reads bundles with.
#include <juce_audio_processors/juce_audio_processors_lv2_libs.cpp>
