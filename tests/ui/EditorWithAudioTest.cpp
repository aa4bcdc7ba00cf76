#include "ui/UiKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The editor opened, used (both pages edited) and closed while an audio thread plays a preset: the two
// threads meet only in atomics, the store's spin lock and the display fields. CI runs this under
// AddressSanitizer and ThreadSanitizer; they must report nothing.
TEST (EditorWithAudio, OpenUseAndCloseWhileAudioPlays)
{
    uitest::EditorFixture f;
    uitest::MenuCapture menus;
    auto& p = f.p();
    p.prepareToPlay (48000.0, 256);

    struct PlayHead : juce::AudioPlayHead
    {
        std::atomic<double> ppq { 0.0 };
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq.load());
            info.setIsPlaying (true);
            return info;
        }
    } playHead;
    p.setPlayHead (&playHead);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        nib::Rng rng (5);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.3f * (float) rng.bipolar());
            p.processBlock (buffer, midi);
            playHead.ppq = playHead.ppq.load() + 256.0 / 24000.0;
            ++blocks;
        }
    });

    auto& pm = p.presetManager;
    for (int round = 0; round < 6; ++round)
    {
        auto& editor = f.open();
        uitest::Mouse mouse (editor);
        auto& c = f.content();
        pm.load ((round * 7) % (int) pm.presets.size());
        c.refresh();

        // A point at a fraction of a panel's width and height, in the editor's coordinates.
        const auto at = [&] (const juce::Component& panel, float fx, float fy)
        {
            return editor.getLocalPoint (&panel, juce::Point<float> (fx * (float) panel.getWidth(), fy * (float) panel.getHeight()));
        };

        const auto knob = mouse.centreOf (c.macroKnobs[round % 4]);
        mouse.dragFromTo (knob, knob - juce::Point<float> (0, 30));

        // Pattern edits on both pages: they reach the engine through the store's lock while it plays.
        mouse.click (at (c.sliceBar, 0.02f + 0.022f * (float) (round % 3), 0.5f));   // a pattern chip
        const auto editsBefore = p.store.editCount.load();
        const float row = 0.1f + 0.15f * (float) (round % 6);
        mouse.dragFromTo (at (c.sliceGrid, 0.2f, row), at (c.sliceGrid, 0.5f, row));
        mouse.waitBetweenGestures();
        mouse.doubleClick (at (c.sliceGrid, 0.7f, row));
        c.refresh();
        EXPECT_NE (p.store.editCount.load(), editsBefore) << "round " << round;
        mouse.click ({ 900.0f, 80.0f });   // PAINT tab
        c.refresh();
        const float lane = 0.05f + 0.06f * (float) round;
        mouse.dragFromTo (at (c.laneGrid, 0.1f, lane), at (c.laneGrid, 0.6f, lane));
        c.refresh();
        mouse.click ({ 300.0f, 80.0f });   // SLICE tab
        c.refresh();
        c.undoChip.onClick();
        c.redoChip.onClick();
        c.sizeChip.onClick();
        menus.choose (round % 2 == 0 ? 100 : 75);
        for (int i = 0; i < 10; ++i)
        {
            c.refresh();
            (void) uitest::snapshot (editor);
        }
        f.close();
    }

    running = false;
    audio.join();
    p.setPlayHead (nullptr);
    EXPECT_GT (blocks.load(), 10);
}
