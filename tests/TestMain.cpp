#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "BareDisplay.h"

int main (int argc, char** argv)
{
    nib::tools::createWindowManagerAtoms();
    nib::tools::ignoreXErrorsAsAHostDoes();
    // JUCE's timers and the undo manager's change messages need an initialised message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    // The processor flushes denormals on the audio thread; tests that call DSP directly do the same.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
