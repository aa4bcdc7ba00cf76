#include "ui/SliceGrid.h"

#include "model/Catalogue.h"
#include "model/Dice.h"
#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/Look.h"

#include <cmath>

namespace nib::ui
{

//==============================================================================
namespace steps
{
    namespace
    {
        auto& cellsOf (const SlicePattern& p, int track) noexcept { return p.cell[(size_t) juce::jlimit (0, kNumTracks - 1, track)]; }
        auto& cellsOf (SlicePattern& p, int track) noexcept { return p.cell[(size_t) juce::jlimit (0, kNumTracks - 1, track)]; }
        int stepsOf (const SlicePattern& p) noexcept { return juce::jlimit (0, kMaxSteps, (int) p.steps); }
    }

    int headOf (const SlicePattern& p, int track, int step) noexcept
    {
        const auto& cells = cellsOf (p, track);
        int s = juce::jlimit (0, kMaxSteps - 1, step);
        while (s > 0 && cells[(size_t) s].type == kTie)
            --s;
        return s;
    }

    int lengthOf (const SlicePattern& p, int track, int head) noexcept
    {
        const auto& cells = cellsOf (p, track);
        const int n = stepsOf (p);
        int len = 1;
        for (int i = head + 1; i < n && cells[(size_t) i].type == kTie; ++i)
            ++len;
        return len;
    }

    bool occupied (const SlicePattern& p, int track, int step) noexcept
    {
        const auto& cells = cellsOf (p, track);
        return cells[(size_t) juce::jlimit (0, kMaxSteps - 1, step)].type != 0 && cells[(size_t) headOf (p, track, step)].type != 0;
    }

    const Cell* headCell (const SlicePattern& p, int track, int step) noexcept
    {
        if (step < 0 || step >= stepsOf (p))
            return nullptr;
        const auto& c = cellsOf (p, track)[(size_t) headOf (p, track, step)];
        return isCell (c) ? &c : nullptr;
    }

    Cell freshTie() noexcept
    {
        Cell c;
        c.type = kTie;
        return c;
    }

    void setLength (SlicePattern& p, int track, int head, int length) noexcept
    {
        auto& cells = cellsOf (p, track);
        const int n = stepsOf (p);
        int i = head + 1;
        for (; i < n && i < head + length; ++i)
            cells[(size_t) i] = freshTie();
        for (; i < n && cells[(size_t) i].type == kTie; ++i)
            cells[(size_t) i] = Cell {};
    }

    void erase (SlicePattern& p, int track, int head) noexcept
    {
        const int n = lengthOf (p, track, head);
        auto& cells = cellsOf (p, track);
        for (int i = head; i < head + n && i < kMaxSteps; ++i)
            cells[(size_t) i] = Cell {};
    }

    void place (SlicePattern& p, int track, int head, const Cell& cell, bool freshTies) noexcept
    {
        auto& cells = cellsOf (p, track);
        head = juce::jlimit (0, kMaxSteps - 1, head);
        if (freshTies && isCell (cells[(size_t) head]))
        {
            const int n = lengthOf (p, track, head);
            for (int i = head + 1; i < head + n; ++i)
                cells[(size_t) i] = freshTie();
        }
        cells[(size_t) head] = cell;
    }
}

//==============================================================================
namespace
{
    constexpr float kHeader = (float) SliceGrid::kHeaderWidth;

    juce::uint8 alphaByte (float a) noexcept
    {
        return a <= 0.0f ? 0 : a >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (a * 255.0f);
    }

    juce::String infoText (const Cell& c)
    {
        juce::String info;
        if (c.chance <= 99)
            info << (int) c.chance << "%";
        if (c.cond != 0)
        {
            if (info.isNotEmpty())
                info << " ";
            info << conditionName (c.cond);
        }
        return info;
    }

    bool hasModulation (const Cell& c) noexcept
    {
        for (int k = 0; k < kNumValues; ++k)
            if (c.modSource[(size_t) k] != 0 && c.modDepth[(size_t) k] != 0.0f)
                return true;
        return false;
    }
}

SliceGrid::SliceGrid (Ui* u) : ui (u)
{
    for (int t = 0; t < kNumTracks; ++t)
        trackParam[t] = ui->processor->parameters.getParameter (sliceTrackId (t));
}

SliceGrid::~SliceGrid() = default;

int SliceGrid::shownPattern() const
{
    return juce::jlimit (0, kNumPatterns - 1, ui->pattern[0]);
}

const SlicePattern& SliceGrid::pattern() const
{
    return ui->processor->store.bank.slice[(size_t) shownPattern()];
}

float SliceGrid::stepWidth() const
{
    return ((float) getWidth() - kHeader) / (float) std::max (1, (int) pattern().steps);
}

float SliceGrid::rowHeight() const
{
    return (float) getHeight() / (float) kNumTracks;
}

SliceGrid::Place SliceGrid::placeAt (juce::Point<float> p) const
{
    const float rowH = rowHeight(), stepW = stepWidth();
    const int track = juce::jlimit (0, kNumTracks - 1, rowH > 0.0f ? (int) (p.y / rowH) : 0);
    const int column = juce::jlimit (0, std::max (1, (int) pattern().steps) - 1,
                                     stepW > 0.0f ? (int) ((p.x - kHeader) / stepW) : 0);
    return { track, column };
}

bool SliceGrid::trackOn (int track) const
{
    auto* param = trackParam[track];
    return param == nullptr || param->getValue() > 0.5f;
}

void SliceGrid::editPattern (int patternNumber, const juce::String& name, const std::function<void (SlicePattern&)>& fn)
{
    auto& store = ui->processor->store;
    store.beginEdit (PatternStore::sliceKind, patternNumber);
    store.changeSlice (patternNumber, fn);
    store.endEdit (name);
}

//==============================================================================
void SliceGrid::mouseMove (const juce::MouseEvent& e)
{
    setTooltip (e.position.x >= kHeader
                    ? "Click sets a step (drag = longer); on a step: up/down = main value. Double-click deletes, right-click: presets, chance, condition."
                    : "Click the dot to switch the track, S = solo, L = exclude from the dice.");
}

void SliceGrid::mouseDown (const juce::MouseEvent& e)
{
    if (e.position.x < kHeader)
    {
        headerClick (placeAt (e.position).track, e.getPosition(), e);
        return;
    }

    const auto [track, column] = placeAt (e.position);
    const auto& p = pattern();
    const int n = shownPattern();
    const bool occupied = steps::occupied (p, track, column);
    const int head = steps::headOf (p, track, column);
    ui->selTrack = track;

    if (isPopupClick (e))
    {
        ui->selStep = occupied ? head : column;
        cellMenu (track, ui->selStep);
        ui->edited();
        return;
    }

    // The second press of a double-click belongs to the double-click: it neither sets nor drags.
    if (e.getNumberOfClicks() > 1)
        return;

    filledByPress[0] = -1;

    if (e.mods.isAltDown() && occupied)
    {
        editPattern (n, "Delete step", [track, head] (SlicePattern& s) { steps::erase (s, track, head); });
        ui->edited();
        return;
    }

    auto& store = ui->processor->store;
    store.beginEdit (PatternStore::sliceKind, n);
    dragTrack = track;
    pressY = e.position.y;

    if (occupied)
    {
        const auto& cell = p.cell[(size_t) track][(size_t) head];
        const int len = steps::lengthOf (p, track, head);
        const float stepW = stepWidth();
        dragStep = head;
        ui->selStep = head;
        dragMode = e.position.x > kHeader + (float) (head + len) * stepW - 0.35f * stepW ? 1 : 2;
        dragStartValue = cell.value[0];
        ui->lastCell[track] = cell;
    }
    else
    {
        const Cell cell = ui->lastCell[track];
        store.changeSlice (n, [track, column, cell] (SlicePattern& s) { s.cell[(size_t) track][(size_t) column] = cell; });
        dragStep = column;
        ui->selStep = column;
        dragMode = 1;
        filledByPress[0] = n;
        filledByPress[1] = track;
        filledByPress[2] = column;
    }

    ui->edited();
    repaint();
}

void SliceGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0)
        return;

    const auto& p = pattern();
    const auto& cell = p.cell[(size_t) dragTrack][(size_t) dragStep];
    const int t = dragTrack, h = dragStep;
    std::function<void (SlicePattern&)> change;

    if (dragMode == 1)
    {
        const int length = std::max (placeAt (e.position).column - h, 0) + 1;
        if (length != steps::lengthOf (p, t, h))
            change = [t, h, length] (SlicePattern& s) { steps::setLength (s, t, h, length); };
    }
    else
    {
        const float dy = (float) juce::roundToInt (e.position.y - pressY);
        const float k = e.mods.isShiftDown() ? 0.001f : 0.005f;
        const float v = juce::jlimit (0.0f, 1.0f, dragStartValue - dy * k);
        if (v != cell.value[0])
            change = [t, h, v] (SlicePattern& s) { s.cell[(size_t) t][(size_t) h].value[0] = v; };
    }

    // A move that changes nothing publishes nothing.
    if (change == nullptr)
        return;

    ui->processor->store.changeSlice (shownPattern(), change);
    ui->edited();
    repaint();
}

void SliceGrid::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == 0)
        return;

    dragMode = 0;
    ui->processor->store.endEdit ("Edit step");
    const auto& cell = pattern().cell[(size_t) dragTrack][(size_t) dragStep];
    if (steps::isCell (cell))
        ui->lastCell[dragTrack] = cell;
    ui->edited();
}

void SliceGrid::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.position.x < kHeader || isPopupClick (e))
        return;

    const auto [track, column] = placeAt (e.position);
    const int n = shownPattern();
    const int head = steps::headOf (pattern(), track, column);
    const bool filledByThisClick = filledByPress[0] == n && filledByPress[1] == track && filledByPress[2] == head;
    filledByPress[0] = -1;

    // A double-click on an empty step keeps the cell its first press set, as a single click would.
    if (! steps::isCell (pattern().cell[(size_t) track][(size_t) head]) || filledByThisClick)
        return;

    editPattern (n, "Delete step", [track, head] (SlicePattern& s) { steps::erase (s, track, head); });
    ui->edited();
}

//==============================================================================
void SliceGrid::headerClick (int row, juce::Point<int> position, const juce::MouseEvent& e)
{
    const int track = juce::jlimit (0, kNumTracks - 1, row);
    const int x = position.x;
    auto& processor = *ui->processor;

    if (x > 84 && x < 106)
    {
        processor.sliceSolo.exchange (processor.sliceSolo.load() ^ (1 << track));
    }
    else if (x >= 106)
    {
        processor.store.editBank ("Lock", [track] (Bank& b) { b.sliceLock ^= (1u << track); });
    }
    else if (x < 26)
    {
        if (auto* param = trackParam[track])
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.0f : 1.0f);
            param->endChangeGesture();
        }
    }
    else if (isPopupClick (e))
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Dice Gentle");
        menu.addItem (2, "Dice Medium");
        menu.addItem (3, "Dice Wild");
        menu.addItem (10, "Clear track");
        const int n = shownPattern();
        showMenuAtMouse (std::move (menu), *this, [this, n, track] (int r) { trackMenuResult (n, track, r); });
    }

    ui->selTrack = track;
    ui->edited();
    repaint();
}

void SliceGrid::trackMenuResult (int patternNumber, int track, int result)
{
    if (result != 10 && (result < 1 || result > 3))
        return;

    const auto bank = ui->processor->store.copyBank();
    if (result == 10)
    {
        editPattern (patternNumber, "Clear track", [track] (SlicePattern& s) { s.cell[(size_t) track].fill (Cell {}); });
    }
    else
    {
        auto& rng = ui->rng;
        editPattern (patternNumber, "Dice track",
                     [track, result, &rng, &bank] (SlicePattern& s) { randomiseTrack (s, track, result - 1, rng, *bank); });
    }
    ui->edited();
}

//==============================================================================
void SliceGrid::paint (juce::Graphics& g)
{
    const auto& slice = ui->processor->engine->slice;
    const int playing = slice.playPattern.load() == ui->pattern[0] ? slice.playStep.load() : -1;
    const auto active = slice.activeMask.load();
    const int solo = ui->processor->sliceSolo.load();
    const auto locks = ui->processor->store.bank.sliceLock;

    for (int t = 0; t < kNumTracks; ++t)
        paintTrack (g, t, playing, active, solo, locks);

    if (playing >= 0)
    {
        const float stepW = stepWidth();
        g.setColour (col::slice);
        g.fillRect (kHeader + (float) playing * stepW + 2.0f, 0.0f, stepW - 4.0f, 2.0f);
    }
}

void SliceGrid::paintTrack (juce::Graphics& g, int t, int playing, juce::uint32 active, int solo, juce::uint32 locks)
{
    const auto& p = pattern();
    const int n = juce::jlimit (1, kMaxSteps, (int) p.steps);
    const float rowH = rowHeight(), stepW = stepWidth();
    const float rowY = (float) t * rowH;
    const float plateH = std::max (rowH - 4.0f, 0.0f);
    const auto colour = col::track (t);

    // Header.
    g.setColour (t == ui->selTrack ? col::cell.brighter (0.05f) : col::cell);
    g.fillRoundedRectangle (2.0f, rowY + 2.0f, 128.0f, plateH, 5.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (2.0f, rowY + 2.0f, 3.0f, plateH, 1.5f);

    const bool on = trackOn (t);
    const bool audible = solo == 0 || (solo & (1 << t)) != 0;
    const bool running = (active & (1u << t)) != 0;
    const float cy = rowY + 2.0f + plateH / 2.0f;
    drawDot (g, { 12.0f, cy - 5.0f, 10.0f, 10.0f }, on,
             on ? (running ? colour : colour.withAlpha ((juce::uint8) 0x73)) : col::dim);
    drawCaption (g, sliceTrackName (t), { 28.0f, rowY + 2.0f, 60.0f, plateH }, on && audible ? col::text : col::dim,
                 10.5f, juce::Justification::centredLeft, 0.1f);
    drawTag (g, { 86.0f, cy - 7.0f, 18.0f, 14.0f }, "S", (solo & (1 << t)) != 0, col::macro);
    drawTag (g, { 108.0f, cy - 7.0f, 18.0f, 14.0f }, "L", (locks & (1u << t)) != 0, col::label);

    // Step plates, grouped by beats (threes for the triplet rates).
    const int group = (p.rate == 1 || p.rate == 3 || p.rate == 5) ? 3 : 4;
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> plate (kHeader + (float) i * stepW + 1.0f, rowY + 1.0f, std::max (stepW - 2.0f, 0.0f),
                                            std::max (rowH - 2.0f, 0.0f));
        g.setColour ((i / group) % 2 == 1 ? col::cellAlt : col::cell);
        g.fillRoundedRectangle (plate, 3.0f);
        if (i == playing)
        {
            g.setColour (col::text.withAlpha ((juce::uint8) 0x12));
            g.fillRoundedRectangle (plate, 3.0f);
        }
    }

    // Cells.
    const auto& cells = p.cell[(size_t) t];
    const float brightness = on && audible ? 0.85f : 0.3f;
    for (int j = 0; j < n; ++j)
    {
        const auto& cell = cells[(size_t) j];
        if (! steps::isCell (cell))
            continue;

        const int len = steps::lengthOf (p, t, j);
        const float x = kHeader + (float) j * stepW + 1.5f, y = rowY + 3.0f;
        const float w = std::max (std::max ((float) len * stepW, 0.0f) - 3.0f, 0.0f);
        const float h = std::max (rowH - 6.0f, 0.0f);
        const bool live = running && j <= playing && playing < j + len;

        const float a = (cell.chance < 100 ? 0.55f + 0.45f * (float) cell.chance / 100.0f : 1.0f) * brightness * (live ? 1.0f : 0.8f);
        g.setColour (colour.withAlpha (alphaByte (a)));
        g.fillRoundedRectangle (x, y, w, h, 4.0f);
        if (live)
        {
            g.setColour (col::text.withAlpha ((juce::uint8) 0x40));
            g.fillRoundedRectangle (x, y, w, h, 4.0f);
        }

        g.setColour (col::background.withAlpha ((juce::uint8) 0x73));
        g.fillRect (x + 3.0f, y + h - 4.0f, cell.value[0] * (w - 6.0f), 2.0f);

        const auto& info = cellInfo (t, cell.type);
        const bool wide = w > 46.0f;
        g.setColour (col::background);
        g.setFont (font (wide ? 10.0f : 8.5f, Weight::Bold));
        g.drawFittedText (wide ? info.name : info.tag,
                          juce::Rectangle<int> (juce::roundToInt (x + 3.0f), juce::roundToInt (y + 2.0f),
                                                juce::roundToInt (std::max (w - 6.0f, 0.0f)), juce::roundToInt (std::max (h - 4.0f, 0.0f))),
                          juce::Justification::centredLeft, 1, 0.7f);

        const auto text = infoText (cell);
        if (text.isNotEmpty() && w > 30.0f)
        {
            g.setFont (font (8.0f, Weight::DemiBold));
            g.drawText (text, juce::Rectangle<float> (x + 3.0f, y + 2.0f, std::max (w - 6.0f, 0.0f), std::max (h - 4.0f, 0.0f)),
                        juce::Justification::topRight, false);
        }

        if (hasModulation (cell))
            g.fillEllipse (x + w - 6.0f, y + h - 9.0f, 3.5f, 3.5f);
    }

    // Selection.
    if (t == ui->selTrack && ui->selStep >= 0 && ui->selStep < n)
    {
        const int i = steps::headOf (p, t, ui->selStep);
        const int len = cells[(size_t) i].type != 0 ? steps::lengthOf (p, t, i) : 1;
        g.setColour (col::text);
        g.drawRoundedRectangle (kHeader + (float) i * stepW + 1.0f, rowY + 2.0f,
                                std::max (std::max ((float) len * stepW, 0.0f) - 2.0f, 0.0f), plateH, 4.0f, 1.5f);
    }
}

} // namespace nib::ui
