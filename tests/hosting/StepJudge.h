#pragma once

// A host's transport as the host knows it, sample by sample, and the judge of a render of the state that
// mutes every odd sixteenth (oddStepsMutedBank) against it.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace hosting
{

// What the host's transport does from a rendered sample on.
struct TransportChange
{
    int at;
    double ppq, bpm;  // [quarter notes], [quarter notes a minute]
    bool playing;
};

// The sixteenth note playing at each of `length` samples (the quarter notes times four, floored), or -1
// while stopped.
std::vector<int> sixteenthsPlayed (const std::vector<TransportChange>& changes, int length, double rate);

// Every run of one sixteenth (or of the stop) longer than twice `edge`, judged away from its edges: odd
// sixteenths muted, the others the input. Returns the number of runs judged.
int expectOddSixteenthsMuted (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in,
                              const std::vector<int>& sixteenth, int edge);

} // namespace hosting
