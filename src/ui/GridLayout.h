#pragma once

#include <juce_graphics/juce_graphics.h>

#include <bit>
#include <cmath>
#include <cstdint>

// The layout the SLICE grid and the PAINT lane grid share: their painting and their mouse handling
// both place and find things through it.

namespace nib::ui
{

// Step plates alternate in groups of a beat: three steps at the triplet rates ("1/4T", "1/8T",
// "1/16T"), else four.
constexpr int beatGroup (int rate) noexcept
{
    return rate == 1 || rate == 3 || rate == 5 ? 3 : 4;
}

// Rows down the height; a header column at the left, then `columns` steps across the rest.
struct StepGrid
{
    static constexpr int kHeaderWidth = 132;

    float width = 0.0f, height = 0.0f;
    int rows = 1, columns = 1;

    float rowHeight() const noexcept { return height / (float) rows; }
    float stepWidth() const noexcept { return (width - (float) kHeaderWidth) / (float) columns; }
    float rowY (int row) const noexcept { return (float) row * rowHeight(); }
    float stepX (int column) const noexcept { return (float) kHeaderWidth + (float) column * stepWidth(); }

    static bool inHeader (float x) noexcept { return x < (float) kHeaderWidth; }

    // Row and column under a point, held within the grid (a point in the header gives column 0).
    int rowAt (float y) const noexcept
    {
        const float rowH = rowHeight();
        return rowH > 0.0f ? juce::jlimit (0, rows - 1, (int) (y / rowH)) : 0;
    }

    int columnAt (float x) const noexcept
    {
        const float stepW = stepWidth();
        return stepW > 0.0f ? juce::jlimit (0, columns - 1, (int) ((x - (float) kHeaderWidth) / stepW)) : 0;
    }

    // Rows [row0, row1) over steps [column0, column1) in whole pixels, `margin` more on every side.
    juce::Rectangle<int> area (int row0, int row1, int column0, int column1, int margin = 0) const noexcept
    {
        const int x0 = (int) std::floor (stepX (column0)) - margin, y0 = (int) std::floor (rowY (row0)) - margin;
        const int x1 = (int) std::ceil (stepX (column1)) + margin, y1 = (int) std::ceil (rowY (row1)) + margin;
        return { x0, y0, x1 - x0, y1 - y0 };
    }

    // Calls fn (row0, row1, column0, column1) for every run of set bits in the rows' step masks.
    // Rows that follow one another with the same mask share their runs: a playhead moving through
    // every row is one tall area per step, not one per row, and the window's next paint has that
    // many fewer rectangles to clip to.
    template <typename Fn>
    static void forEachRun (const uint32_t* rowMasks, int numRows, Fn&& fn)
    {
        for (int r = 0; r < numRows;)
        {
            const uint32_t mask = rowMasks[r];
            int end = r + 1;
            while (end < numRows && rowMasks[end] == mask)
                ++end;
            for (uint32_t m = mask; m != 0;)
            {
                const int first = std::countr_zero (m);
                const int count = std::countr_one (m >> first);
                fn (r, end, first, first + count);
                m &= ~(uint32_t) ((1ull << (first + count)) - 1);
            }
            r = end;
        }
    }
};

// The header of a grid row: a plate with a coloured bar, the switch dot, the name and the S (solo)
// and L (dice lock) tags. A press hits a zone that begins 2 pixels left of what it shows, so the
// gap before an element belongs to it.
struct HeaderColumn
{
    float inset;                     // plate inset from the row's top and bottom
    float corner;                    // of the plate
    float dotX, dotSize;
    float nameX, nameWidth;
    float soloX, lockX, tagWidth, tagHeight;

    enum class Zone
    {
        switchDot,
        name,
        solo,
        lock
    };

    Zone zoneAt (int x) const noexcept
    {
        const float at = (float) x;
        if (at < nameX - 2.0f)
            return Zone::switchDot;
        if (at <= soloX - 2.0f)
            return Zone::name;
        if (at < lockX - 2.0f)
            return Zone::solo;
        return Zone::lock;
    }

    float plateHeight (float rowH) const noexcept { return std::max (rowH - 2.0f * inset, 0.0f); }
    float centreY (float rowY, float rowH) const noexcept { return rowY + inset + plateHeight (rowH) / 2.0f; }

    juce::Rectangle<float> plate (float rowY, float rowH) const noexcept { return { 2.0f, rowY + inset, 128.0f, plateHeight (rowH) }; }
    juce::Rectangle<float> bar (float rowY, float rowH) const noexcept { return { 2.0f, rowY + inset, 3.0f, plateHeight (rowH) }; }
    juce::Rectangle<float> dot (float cy) const noexcept { return { dotX, cy - dotSize / 2.0f, dotSize, dotSize }; }
    juce::Rectangle<float> name (float rowY, float rowH) const noexcept { return { nameX, rowY + inset, nameWidth, plateHeight (rowH) }; }
    juce::Rectangle<float> soloTag (float cy) const noexcept { return { soloX, cy - tagHeight / 2.0f, tagWidth, tagHeight }; }
    juce::Rectangle<float> lockTag (float cy) const noexcept { return { lockX, cy - tagHeight / 2.0f, tagWidth, tagHeight }; }
};

} // namespace nib::ui
