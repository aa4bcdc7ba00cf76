#pragma once

#include "model/Steps.h"
#include "ui/GridLayout.h"
#include "ui/Ui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace nib::ui
{

// The SLICE step grid: six track rows with their headers; set, lengthen, change and delete cells.
// Files: SliceGrid.cpp (drawing and gestures), SliceCellMenu.cpp (a step's pop-up menu).
class SliceGrid : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit SliceGrid (Ui& ui);
    ~SliceGrid() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void headerClick (int row, juce::Point<int> position, const juce::MouseEvent&);
    void cellMenu (int track, int step);

    // Forgets the kept picture, so the next paint draws every step and header from nothing.
    void redrawAll();

    // The content's poll while the SLICE page is shown: repaints when anything of `watched` moved.
    void refresh();

    static constexpr int kHeaderWidth = StepGrid::kHeaderWidth;

    Ui& ui;

    enum class DragMode
    {
        none,
        length,                      // drags the cell's end
        value                        // drags value 0 up and down
    };
    DragMode dragMode = DragMode::none;
    int dragTrack = 0;
    int dragStep = 0;
    float dragStartValue = 0.0f;

    // What the grid last showed, as refresh compares it: playing step of the shown pattern (or
    // -1), SLICE activeMask, the store's editCount, sliceSolo, the shown pattern, the selected
    // track and step (the outline and the lit header), and the tracks switched on.
    int watched[8] { -2, 0, 0, 0, -1, -1, -1, -1 };

private:
    // Bit t set while track t is switched on (its host parameter above 0.5).
    int tracksOn() const;

    struct Place
    {
        int track = 0, column = 0;
    };

    StepGrid grid() const;           // six track rows, a column per step of the shown pattern
    Place placeAt (juce::Point<float>) const;
    bool trackOn (int track) const;
    void editPattern (int patternNumber, const juce::String& name, const std::function<void (SlicePattern&)>& fn);
    void trackMenuResult (int patternNumber, int track, int result);
    void cellMenuResult (int patternNumber, int track, int step, bool filled, int result);

    struct View;
    struct Cache;
    View capture() const;
    static juce::RectangleList<int> changedAreas (const View& before, const View& now);
    void paintView (juce::Graphics&, const View&, juce::Rectangle<float> area);
    void paintTrack (juce::Graphics&, const View&, int track, juce::Rectangle<float> area);
    static void paintHeader (juce::Graphics&, const View&, int track);

    float pressY = 0.0f;
    int dragPattern = 0;             // the pattern the gesture began on

    // The empty step the last single press filled (pattern, track, step): the double-click that
    // follows that press leaves the new cell alone, so one double-click is one undo step.
    int filledByPress[3] { -1, -1, -1 };

    juce::RangedAudioParameter* trackParam[kNumTracks] {};

    class TextLayouts;
    std::unique_ptr<TextLayouts> layouts;
    std::unique_ptr<Cache> cache;

    JUCE_DECLARE_NON_COPYABLE (SliceGrid)
};

} // namespace nib::ui
