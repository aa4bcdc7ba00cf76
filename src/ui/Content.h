#pragma once

#include "ui/CellInspector.h"
#include "ui/Chip.h"
#include "ui/DragField.h"
#include "ui/Knob.h"
#include "ui/LaneGrid.h"
#include "ui/LaneInspector.h"
#include "ui/Meter.h"
#include "ui/PatternBar.h"
#include "ui/SliceGrid.h"
#include "ui/Strips.h"
#include "ui/Ui.h"

#include <memory>

namespace nib
{
class Processor;
}

namespace nib::ui
{

// The editor's one component, always laid out at 1280 x 800 (the editor scales it): header with
// the preset bar, undo and redo, the page tabs, both pattern pages and the master section.
// Files: Content.cpp (construction, layout, drawing), ContentRefresh.cpp (the 33 ms poll),
// HeaderControls.cpp (tabs, macro learn, undo, size, program changes, tempo), PresetBar.cpp.
class Content : public juce::Component
{
public:
    explicit Content (Processor& processor);
    ~Content() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    // Polls the processor, the store and the engine; repaints only what changed.
    void refresh();

    void setPage (int newPage);
    void showMacroMenu (int macro);
    void showSizeMenu();

    // Preset bar.
    void showPresetMenu();
    void savePreset();
    juce::String presetText() const;
    bool currentIsFavourite() const;
    void toggleFavourite();

    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;

    // A page tab as drawn and clicked: SLICE (machine 0) on the left, PAINT on the right.
    static juce::Rectangle<int> tabArea (int machine) { return { machine == 0 ? 12 : 644, 58, 624, 46 }; }

    // The tab band that holds both tabs' step dots and PATTERN captions.
    static juce::Rectangle<int> tabBand() { return tabArea (0).getUnion (tabArea (1)); }

    static constexpr int kHeaderBand = 52;   // [px] the title, the preset bar, undo and redo at the top
    static constexpr int kMasterBand = 96;   // [px] the master section at the bottom

    Ui ui;
    Processor& processor;

    Chip presetChip, prevChip, nextChip, favChip, saveChip, undoChip, redoChip, mixModeChip, routingChip,
         sizeChip, sliceOnChip, paintOnChip;
    Knob sliceMixKnob, paintMixKnob;
    PatternBar sliceBar, paintBar;
    StageOrder stageOrder;
    WaveStrip waveStrip;
    SliceGrid sliceGrid;
    CellInspector cellInspector;
    LaneGrid laneGrid;
    LaneInspector laneInspector;
    Knob inputKnob, outputKnob, mixKnob;
    Knob macroKnobs[4];
    Chip runChip, switchQuantChip, midiModeChip, safetyChip, progFavChip;
    DragField tempoField;
    Meter meter;
    int page = 0;                    // 0 SLICE, 1 PAINT
    int shownPattern[2] { -1, -1 };  // engine pattern last mirrored into ui.pattern
    int shownStep[2] { -2, -2 };     // engine playing step last seen per machine
    int bandPattern[2] { -2, -2 };   // playing pattern and its step count the tab band was last
    int bandSteps[2] { -1, -1 };     // asked to show, per machine
    std::unique_ptr<juce::AlertWindow> saveDialog;
    int saveDialogSerial = 0;        // which dialog an answer belongs to

private:
    void configureHeader();
    void configureMaster();
    void applyPageVisibility();
    void paintTab (juce::Graphics&, int machine, bool selected);

    // What a tab's step dots and PATTERN caption show: the machine's playing pattern (0..15), its
    // step count and the playing step. The refresh repaints the band when any of it moves.
    struct TabShows
    {
        int pattern, steps, step;
    };
    TabShows tabShows (int machine) const;
    void refreshSlicePage();
    void refreshPaintPage();
    void refreshMeter();
    void finishSave (int serial, int result);

    JUCE_DECLARE_NON_COPYABLE (Content)
};

} // namespace nib::ui
