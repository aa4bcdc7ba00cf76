/*
 * Turns a list of transport changes into the sixteenth expected at each sample, then checks
 * rendered audio against it with GoogleTest expectations. The per-sample numbers from
 * sixteenthsPlayed are cut by expectOddSixteenthsMuted into runs of equal value, and each run that
 * is long enough is judged on every output channel.
 */
#include "hosting/StepJudge.h"

#include "hosting/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hosting
{

// Changes must be in strictly ascending order of sample: at most one is taken per sample, and one
// already passed would hold up those after it.
std::vector<int> sixteenthsPlayed (const std::vector<TransportChange>& changes, int length, double rate)
{
    std::vector<int> sixteenth ((size_t) std::max (0, length));
    if (changes.empty())
        return std::vector<int> (sixteenth.size(), -1);
    size_t next = 0;
    TransportChange now = changes[0];
    for (int i = 0; i < length; ++i)
    {
        if (next < changes.size() && changes[next].at == i)
            now = changes[next++];
        const double ppq = now.ppq + (now.playing ? (i - now.at) * now.bpm / (60.0 * rate) : 0.0);
        // The small offset keeps a boundary that rounds to just under a whole number in its own
        // sixteenth. At 48000 Hz and 120 bpm from 0, sample 5999 gives 0 and 6000 gives 1.
        sixteenth[(size_t) i] = now.playing ? (int) std::floor (ppq * 4.0 + 1e-9) : -1;
    }
    return sixteenth;
}

int expectOddSixteenthsMuted (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in,
                              const std::vector<int>& sixteenth, int edge)
{
    const int length = (int) sixteenth.size();
    int runs = 0;
    for (int from = 0; from < length;)
    {
        int to = from;
        while (to < length && sixteenth[(size_t) to] == sixteenth[(size_t) from])
            ++to;
        const int step = sixteenth[(size_t) from];
        if (to - from > 2 * edge)
        {
            ++runs;
            for (int c = 0; c < out.getNumChannels(); ++c)
            {
                SCOPED_TRACE (testing::Message() << "samples " << from << " to " << to << ", sixteenth " << step
                                                 << ", channel " << c);
                // Muted means under a thousandth of the input's level. The comparison is strict,
                // so the input must not be silent here.
                if (step >= 0 && step % 2 == 1)
                    EXPECT_LT (rms (out, c, from + edge, to - edge), 1e-3 * rms (in, c, from + edge, to - edge))
                        << "not muted";
                else
                    EXPECT_LT (maxDifference (out, in, c, from + edge, to - edge), 1e-4f) << "not the input";
            }
        }
        from = to;
    }
    return runs;
}

} // namespace hosting
