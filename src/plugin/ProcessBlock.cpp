/*
 * Runs one audio block: takes in what other threads have left, feeds the engine and records output
 * peaks. Bank changes, the parameter snapshot, pattern requests and MIDI are collected before the
 * engine runs, so the settings handed to it are fixed for the block. Stereo goes to the engine in
 * place; a mono block runs in pieces against a scratch copy, and the two results are averaged.
 * Values from other threads arrive through atomics, and requests are taken by exchange.
 */
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace nib
{

namespace
{
    // Rounds instead of truncating: a choice held as 2.9999 reads as 3, where a plain cast would
    // give 2.
    int choiceIndex (const std::atomic<float>* p) noexcept
    {
        return (int) std::nearbyint (p->load (std::memory_order_relaxed));  // halves to even
    }

    bool isOn (const std::atomic<float>* p) noexcept
    {
        return p->load (std::memory_order_relaxed) > 0.5f;
    }

    float value (const std::atomic<float>* p) noexcept
    {
        return p->load (std::memory_order_relaxed);
    }

    // A NaN candidate fails the comparison and leaves the peak alone.
    void raisePeak (std::atomic<float>& peak, float candidate) noexcept
    {
        if (candidate > peak.load (std::memory_order_relaxed))
            peak.store (candidate, std::memory_order_relaxed);
    }

    // The larger of the negated minimum and the maximum: samples between -0.8 and 0.5 give 0.8.
    float absPeak (const float* x, int n) noexcept
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
        return std::max (-range.getStart(), range.getEnd());
    }
}

// Each field is accepted on its own, and one that is missing or out of bounds keeps the default of
// Transport. The flags tell a real host value from that default. A NaN tempo fails both
// comparisons and is left out.
Transport transportFrom (const juce::Optional<juce::AudioPlayHead::PositionInfo>& pos)
{
    Transport t;
    if (! pos.hasValue())
        return t;

    if (const auto bpm = pos->getBpm(); bpm.hasValue() && *bpm > 1.0 && *bpm < 2000.0)
    {
        t.bpm = *bpm;
        t.hasBpm = true;
    }

    if (const auto ppq = pos->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq) && std::abs (*ppq) < 1.0e9)
    {
        t.ppq = *ppq;
        t.hasPpq = true;
    }

    // Counted in quarter notes: 6/8 gives 3.0 and 7/8 gives 3.5. The 4.0 keeps the division from
    // being done in integers.
    if (const auto sig = pos->getTimeSignature(); sig.hasValue() && sig->numerator > 0 && sig->denominator > 0)
        t.beatsPerBar = sig->numerator * 4.0 / sig->denominator;

    t.playing = pos->getIsPlaying();
    return t;
}

// Reads each atomic once per block, so a change made meanwhile waits for the next block. Relaxed
// order is enough because each value stands alone and does not announce another.
void Processor::readSnapshot()
{
    auto& s = snapshot;
    s.inGain = value (raw.inGain);
    s.outGain = value (raw.outGain);
    s.mix = value (raw.mix);
    s.tempo = value (raw.tempo);
    s.routing = choiceIndex (raw.routing);
    s.switchQuant = choiceIndex (raw.switchQuant);
    s.run = choiceIndex (raw.run);
    s.midiMode = choiceIndex (raw.midiMode);
    s.mixMode = choiceIndex (raw.mixMode);
    s.sliceSolo = sliceSolo.load (std::memory_order_relaxed);
    s.paintSolo = paintSolo.load (std::memory_order_relaxed);
    s.safety = isOn (raw.safety);
    s.sliceOn = isOn (raw.sliceOn);
    s.freeze = isOn (raw.freeze);
    s.sliceMix = value (raw.sliceMix);
    s.slicePattern = choiceIndex (raw.slicePattern);
    for (size_t t = 0; t < raw.sliceTrack.size(); ++t)
        s.sliceTrack[t] = isOn (raw.sliceTrack[t]);
    s.paintOn = isOn (raw.paintOn);
    s.paintMix = value (raw.paintMix);
    s.paintPattern = choiceIndex (raw.paintPattern);
    for (size_t i = 0; i < raw.lane.size(); ++i)
        s.lane[i] = isOn (raw.lane[i]);
    for (size_t k = 0; k < raw.macro.size(); ++k)
        s.macro[k] = value (raw.macro[k]);
}

// Turns the block's messages into events in buffer order and sets aside program changes and macro
// moves. The buffer is emptied at the end, so the input is not passed on as MIDI output.
void Processor::takeMidi (juce::MidiBuffer& midi, int numSamples)
{
    events.clear();

    for (const auto meta : midi)
    {
        const int size = meta.numBytes;
        if (size != 2 && size != 3)
            continue;

        // Caps the list, so push_back cannot grow it past kMaxEvents on the audio thread.
        if ((int) events.size() >= kMaxEvents)
            continue;

        const auto* bytes = meta.data;
        const uint8_t status = bytes[0];
        if (status < 0x80 || status > 0xEF)
            continue;

        const uint8_t data1 = bytes[1] & 0x7F;
        const uint8_t data2 = size == 3 ? (uint8_t) (bytes[2] & 0x7F) : (uint8_t) 0;

        // Program changes are not sent to the engine, even when the switch is off. Of several in
        // one block the last one stays in pendingProgram.
        if ((status & 0xF0) == 0xC0)
        {
            if (programChange.load (std::memory_order_relaxed))
                pendingProgram.exchange (data1);
            continue;
        }

        // Controllers 120 to 127 are channel mode messages and so cannot be learned or drive a
        // macro.
        if ((status & 0xF0) == 0xB0 && size == 3 && data1 <= 119)
        {
            // The first controller to arrive ends the learning. It is stored before the loop
            // below, so the same message already moves its macro.
            if (const int learn = learnMacro.load (std::memory_order_relaxed); learn >= 0 && learn < 4)
            {
                macroCc[learn].exchange (data1);
                learnMacro.exchange (-1);
            }

            for (int k = 0; k < 4; ++k)
                if (macroCc[k].load (std::memory_order_relaxed) == data1)
                    pendingMacro[k].exchange ((float) data2 / 127.0f);
        }

        MidiEvent e;
        // Keeps the offset inside the block: 600 in a block of 512 becomes 511. processBlock has
        // already turned away empty blocks, so the upper limit is not negative.
        e.offset = juce::jlimit (0, numSamples - 1, meta.samplePosition);
        e.status = status;
        e.data1 = data1;
        e.data2 = data2;
        events.push_back (e);
    }

    midi.clear();
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    auto* inBus = getBus (true, 0);
    auto* outBus = getBus (false, 0);
    const int inCh = inBus != nullptr ? inBus->getNumberOfChannels() : 0;
    const int outCh = outBus != nullptr ? outBus->getNumberOfChannels() : 0;
    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (n == 0 || numChannels == 0 || inCh == 0 || outCh == 0)
    {
        midi.clear();
        return;
    }

    for (int ch = std::max (inCh, outCh); ch < numChannels; ++ch)
        buffer.clear (ch, 0, n);

    auto* head = getPlayHead();
    const Transport transport = transportFrom (head != nullptr ? head->getPosition()
                                                               : juce::Optional<juce::AudioPlayHead::PositionInfo>());

    store.takeChanges (engine->bank);

    readSnapshot();
    engine->setParams (snapshot);

    // exchange reads and clears a request in one step, so one posted at that moment is kept for
    // the next block instead of being wiped.
    for (int machine = 0; machine < 2; ++machine)
        if (const int request = patternRequest[machine].exchange (-1); request >= 0)
            engine->requestPattern (machine, std::min (request, 15));

    takeMidi (midi, n);

    float* left = buffer.getWritePointer (0);

    if (numChannels >= 2 && outCh >= 2)
    {
        float* right = buffer.getWritePointer (1);
        // With a mono input the second channel carries no input signal, so it starts as a copy of
        // the first.
        if (inCh == 1)
            juce::FloatVectorOperations::copy (right, left, n);

        engine->process (left, right, n, events.data(), (int) events.size(), transport);
    }
    else if (! monoScratch.empty())
    {
        // Mono: the engine runs on the one channel and a scratch copy, in pieces of the scratch size.
        const int m = (int) monoScratch.size();
        // The host's tempo wins over the parameter. At 120 BPM and 48000 Hz a sample is 120 /
        // 2880000 beats, so a piece starting at sample 512 has its position moved on by about
        // 0.0213.
        const double tempo = transport.hasBpm ? transport.bpm : (double) snapshot.tempo;
        const double beatsPerSample = tempo / (getSampleRate() * 60.0);
        size_t firstEvent = 0;

        for (int s = 0; s < n; s += m)
        {
            const int len = std::min (m, n - s);
            float* scratch = monoScratch.data();
            juce::FloatVectorOperations::copy (scratch, left + s, len);

            // Takes the events that fall before the end of this piece, which relies on their being
            // in time order. Offsets become relative to the piece: 600 in a piece starting at 512
            // turns into 88, and is put back after the call.
            size_t endEvent = firstEvent;
            while (endEvent < events.size() && events[endEvent].offset < s + len)
                events[endEvent++].offset -= s;

            auto piece = transport;
            piece.ppq += s * beatsPerSample;

            const int count = (int) (endEvent - firstEvent);
            engine->process (left + s, scratch, len, count > 0 ? events.data() + firstEvent : events.data(), count, piece);

            for (size_t e = firstEvent; e < endEvent; ++e)
                events[e].offset += s;
            firstEvent = endEvent;

            // The output is the mean of both engine channels: 0.6 and 0.2 give 0.4. Both started
            // as the same signal, so a sound the engine leaves alone keeps its level.
            juce::FloatVectorOperations::add (left + s, scratch, len);
            juce::FloatVectorOperations::multiply (left + s, 0.5f, len);
        }
    }
    else
    {
        // A block before prepareToPlay has no scratch to work with: silence rather than a stall.
        buffer.clear();
        return;
    }

    raisePeak (outPeak[0], absPeak (buffer.getReadPointer (0), n));
    // With a single output channel both peaks take the same signal.
    raisePeak (outPeak[1], absPeak (buffer.getReadPointer (outCh >= 2 && numChannels >= 2 ? 1 : 0), n));
}

} // namespace nib
