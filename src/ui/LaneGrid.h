#pragma once

#include "model/Blocks.h"
#include "ui/GridLayout.h"
#include "ui/Ui.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nib::ui
{

// The PAINT lane grid: sixteen lanes in the pattern's lane order; paint, erase, move, resize blocks.
class LaneGrid : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit LaneGrid (Ui& ui);
    ~LaneGrid() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void headerClick (int row, juce::Point<int> position, const juce::MouseEvent&);
    void blockMenu (int lane, int first, int clicked);

    // The content's poll while the PAINT page is shown. An edit, a solo, another pattern or another
    // selection repaints the grid; while it plays, only the marks that moved are asked for: the
    // playing plates each lane left and entered, running blocks that lit or went dark, the dots, the
    // step marker along the top, and the row of a lane the host switched.
    void refresh();

    Ui& ui;

    enum class DragMode
    {
        none,
        paint,                       // a new block grows from the pressed step
        erase,                       // every block the mouse passes is erased
        resize,                      // the block's end follows the mouse
        move,                        // the block follows the mouse
        laneName                     // a lane is dragged to another row
    };
    DragMode dragMode = DragMode::none;
    int dragLane = 0;
    int dragStep = 0;
    int blockStart = 0;
    int blockLen = 1;
    int nameFrom = 0;
    int nameTo = -1;

    // What the grid last showed, as refresh compares it: PAINT playing step of the shown pattern
    // (or -1), PAINT activeMask, the store's editCount, paintSolo, and the shown pattern.
    int watched[5] { -2, 0, 0, 0, -1 };

    static constexpr float kHeaderWidth = (float) StepGrid::kHeaderWidth;

private:

    // A click that painted a fresh one-step block; its double-click keeps the block.
    struct FreshPaint
    {
        int pattern = -1, lane = -1, step = -1, editCount = 0;
    };

    const PaintPattern& pattern (int index) const noexcept;

    // What the grid shows, as the refresh last asked for it: what only an edit or the selection
    // changes, and the live marks that move while the engine plays.
    struct Shown
    {
        int width = -1, height = -1, columns = 0, pattern = -1, editCount = 0, solo = 0, selLane = -1, selBlock = -1;
        uint32_t lock = 0;
        int playing = -1;
        uint32_t active = 0, on = 0;
        std::array<int, kNumLanes> laneStep {};

        bool sameLayout (const Shown& o) const noexcept
        {
            return width == o.width && height == o.height && columns == o.columns && pattern == o.pattern && editCount == o.editCount
                && solo == o.solo && selLane == o.selLane && selBlock == o.selBlock && lock == o.lock;
        }
    };
    Shown capture() const;
    // The areas whose live marks differ between two captures of the same layout.
    juce::RectangleList<int> changedAreas (const Shown& a, const Shown& b) const;

    // Sixteen lane rows, as many columns as the longest lane of the pattern.
    StepGrid grid (const PaintPattern&) const noexcept;
    uint32_t lanesOn() const noexcept;
    void applyBlockMenu (int patternIndex, int lane, int first, int clicked, int id);
    // What the cached layer shows: the whole layer is drawn again when the size or the columns
    // change, a row when its own key changes.
    struct LayerKey
    {
        int width = -1, height = -1, columns = 0, group = 0;
        float scale = 0.0f;
        bool operator== (const LayerKey&) const = default;
    };

    struct RowKey
    {
        int lane = -1, length = 0, own = 0, selBlock = -1;
        bool selected = false, on = false, audible = false, solo = false, lock = false;
        int drop = 0;
        uint32_t painted = 0, starts = 0;
        std::array<uint8_t, kMaxSteps> chance {}, cond {};
        bool operator== (const RowKey&) const = default;
    };

    LayerKey layerKey (const PaintPattern&, const StepGrid&, float scale) const;
    RowKey rowKey (const PaintPattern&, int row) const;

    // The lane headers (all but their dots), the step plates and the blocks: what changes only with
    // an edit, the selection, a switch, a solo or a lock. Cached at the device's pixel scale.
    void paintLayer (juce::Graphics&, const PaintPattern&, const StepGrid&, int row) const;

    // What moves while the engine plays: the dots, the playing step's plate, the running block.
    void paintLive (juce::Graphics&, const PaintPattern&, const StepGrid&, int row);

    // Where a lane-name drag shows its drop line on row r: -1 along the row's top, 1 along its
    // bottom, 0 none.
    int dropLine (int row) const noexcept;

    // The pixels of a row, in the grid's coordinates.
    juce::Rectangle<int> rowArea (const StepGrid&, int row) const;

    int dragPattern = 0;             // pattern the gesture edits
    bool dragChanged = false;        // a drag of the gesture changed the lane
    FreshPaint fresh;
    Shown asked;
    bool askedValid = false;
    juce::Image layer;
    LayerKey cachedKey;
    std::array<RowKey, kNumLanes> cachedRows {};

    JUCE_DECLARE_NON_COPYABLE (LaneGrid)
};

} // namespace nib::ui
