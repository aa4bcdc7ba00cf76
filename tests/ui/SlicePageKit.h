#pragma once

// The SLICE page under test: the editor open on it, patterns written by hand without undo steps,
// tracks written and read as short row texts, and points of the grid by track and step.

#include "model/Catalogue.h"
#include "model/Library.h"
#include "ui/UiKit.h"

#include <functional>
#include <string>

namespace slicekit
{

// A cell of a track's type at its catalogue defaults.
inline nib::Cell cellOf (int track, int type, int chance = 100, int cond = 0)
{
    nib::Cell c;
    c.type = (uint8_t) type;
    c.chance = (uint8_t) chance;
    c.cond = (uint8_t) cond;
    const auto& info = nib::cellInfo (track, type);
    for (size_t k = 0; k < 6; ++k)
        if (info.param[k].fmt != nib::Fmt::None)
            c.value[k] = info.param[k].def;
    return c;
}

struct SlicePage : uitest::EditorFixture
{
    SlicePage()
    {
        open();
        content().setPage (0);
        content().refresh();
    }

    nib::ui::Content& c() { return content(); }
    nib::ui::SliceGrid& grid() { return content().sliceGrid; }
    nib::ui::CellInspector& inspector() { return content().cellInspector; }
    nib::PatternStore& store() { return p().store; }
    const nib::SlicePattern& pattern (int n = 0) { return store().bank.slice[(size_t) n]; }
    const nib::Cell& cell (int track, int step, int n = 0) { return pattern (n).cell[(size_t) track][(size_t) step]; }

    // Changes a pattern as a restore would: no undo step, and the history starts empty.
    void set (int n, const std::function<void (nib::SlicePattern&)>& fn)
    {
        store().changeSlice (n, fn);
        p().undoManager.clearUndoHistory();
        content().refresh();
    }

    // Writes a track from a row text, one character per step from step 0: '.' empty, '-' a tie,
    // '1'..'9' and 'a'..'g' a cell of type 1..16 at its defaults. Steps after the text are emptied.
    void row (int n, int track, const std::string& text)
    {
        set (n, [&] (nib::SlicePattern& p)
        {
            for (int s = 0; s < 32; ++s)
            {
                const char ch = s < (int) text.size() ? text[(size_t) s] : '.';
                auto& c = p.cell[(size_t) track][(size_t) s];
                c = ch == '.' ? nib::Cell {} : ch == '-' ? tie() : cellOf (track, typeOf (ch));
            }
        });
    }

    // The track as a row text over the pattern's steps (cells by type, whatever their values).
    std::string row (int track, int n = 0)
    {
        std::string text;
        for (int s = 0; s < pattern (n).steps; ++s)
        {
            const int type = cell (track, s, n).type;
            text += type == 0 ? '.' : type == 255 ? '-' : charOf (type);
        }
        return text;
    }

    juce::StringArray undoNames() { return p().undoManager.getUndoDescriptions(); }

    // A point of the grid: track row, step column, and where inside the step (fractions 0..1).
    juce::Point<float> at (int track, int step, float fx = 0.5f, float fy = 0.5f)
    {
        const float stepW = ((float) grid().getWidth() - 132.0f) / (float) pattern (c().ui.pattern[0]).steps;
        const float rowH = (float) grid().getHeight() / 6.0f;
        return { 132.0f + ((float) step + fx) * stepW, ((float) track + fy) * rowH };
    }

    static nib::Cell tie()
    {
        nib::Cell c;
        c.type = 255;
        return c;
    }

    static int typeOf (char ch) { return ch <= '9' ? ch - '0' : ch - 'a' + 10; }
    static char charOf (int type) { return type < 10 ? (char) ('0' + type) : (char) ('a' + type - 10); }

    // A row text with every 'x' standing for a cell of `type`.
    static std::string with (std::string text, int type)
    {
        for (auto& ch : text)
            if (ch == 'x')
                ch = charOf (type);
        return text;
    }
};

} // namespace slicekit
