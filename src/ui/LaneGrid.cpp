#include "ui/LaneGrid.h"

#include "model/Catalogue.h"
#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/Chip.h"
#include "ui/Draw.h"
#include "ui/GridLayout.h"
#include "ui/Look.h"

#include <cmath>

namespace nib::ui
{

//==============================================================================
namespace
{
    // The header of a lane row as it is drawn and clicked: x < 24 switches the lane, 24 to 86 is
    // the name (drag it to move the lane), 87 to 106 solo, from 107 the dice lock.
    constexpr HeaderColumn kLaneHeader { 1.0f, 4.0f, 11.0f, 9.0f, 26.0f, 66.0f, 88.0f, 109.0f, 17.0f, 13.0f };

    const char* const kHeaderTip = "Dot: lane on/off, S = solo, L = exclude from the dice. Drag the name: order in the signal path.";
    // Window managers on Linux desktops take alt-drag for themselves, so shift erases as well.
    const char* const kStepTip = "Drag paints a block, drag its edge to change the length, drag its middle to move it. "
                                 "Double-click deletes, right-click: chance, condition, join. Alt- or shift-drag erases.";

    juce::Colour brightened (juce::Colour c, float amount)
    {
        const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
        return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
    }
}

LaneGrid::LaneGrid (Ui& u) : ui (u)
{
    // The cached layer carries the background the content shows here, so the content need not be
    // painted under the grid at every step.
    setOpaque (true);
}

LaneGrid::~LaneGrid() = default;

const PaintPattern& LaneGrid::pattern (int index) const noexcept
{
    return ui.store().bank.paint[(size_t) juce::jlimit (0, kNumPatterns - 1, index)];
}

StepGrid LaneGrid::grid (const PaintPattern& p) const noexcept
{
    return { (float) getWidth(), (float) getHeight(), kNumLanes, blocks::columns (p) };
}

//==============================================================================
void LaneGrid::mouseMove (const juce::MouseEvent& e)
{
    setTooltip (StepGrid::inHeader (e.position.x) ? kHeaderTip : kStepTip);
}

void LaneGrid::mouseDown (const juce::MouseEvent& e)
{
    if (e.getNumberOfClicks() < 2)
        fresh = {};  // a new click, not the second of a double-click

    auto& store = ui.store();
    const int patternIndex = ui.shownIndex (1);
    const auto& p = pattern (patternIndex);
    const auto geo = grid (p);
    const int row = geo.rowAt (e.position.y);

    if (StepGrid::inHeader (e.position.x))
    {
        headerClick (row, e.getPosition(), e);
        return;
    }

    const int i = p.order[(size_t) row];
    const int c = geo.columnAt (e.position.x);
    const int L = blocks::laneLength (p, i);
    const auto& lane = p.lane[(size_t) i];
    ui.selLane = i;
    dragLane = i;
    dragStep = c;
    repaint();  // the header of the selected lane lights up

    if (c >= L)
    {
        ui.edited();
        return;
    }

    if (isPopupClick (e))
    {
        if (blocks::painted (lane, c))
        {
            ui.selBlock = blocks::firstStep (lane, c);
            blockMenu (i, ui.selBlock, c);
        }
        ui.edited();
        return;
    }

    store.beginEdit (PatternStore::paintKind, ui.pattern[1]);
    dragPattern = patternIndex;
    dragChanged = false;

    if (blocks::painted (lane, c))
    {
        blockStart = blocks::firstStep (lane, c);
        blockLen = blocks::length (lane, blockStart, L - blockStart);
        if (e.mods.isAltDown() || e.mods.isShiftDown())
        {
            const int s = blockStart, len = blockLen;
            store.changePaint (patternIndex, [i, s, len] (PaintPattern& pp) { blocks::erase (pp.lane[(size_t) i], s, len); });
            dragMode = DragMode::erase;
        }
        else
        {
            // Within min(0.4 step, 12 px) of the block's end the press resizes it.
            const float edge = geo.stepX (blockStart + blockLen) - std::min (0.4f * geo.stepWidth(), 12.0f);
            dragMode = e.position.x > edge ? DragMode::resize : DragMode::move;
        }
    }
    else
    {
        store.changePaint (patternIndex, [i, c] (PaintPattern& pp) { blocks::paintOne (pp.lane[(size_t) i], c); });
        dragMode = DragMode::paint;
        blockStart = c;
        blockLen = 1;
    }

    ui.selBlock = blockStart;
    ui.edited();
    repaint();
}

void LaneGrid::headerClick (int row, juce::Point<int> position, const juce::MouseEvent& e)
{
    auto& processor = *ui.processor;
    const int patternIndex = ui.shownIndex (1);
    const int i = pattern (patternIndex).order[(size_t) juce::jlimit (0, kNumLanes - 1, row)];
    const auto zone = kLaneHeader.zoneAt (position.x);

    ui.selLane = i;
    ui.selBlock = -1;

    if (zone == HeaderColumn::Zone::solo)
    {
        processor.paintSolo.exchange (processor.paintSolo.load() ^ (1 << i));
    }
    else if (zone == HeaderColumn::Zone::lock)
    {
        processor.store.editBank ("Lock", [i] (Bank& b) { b.paintLock ^= 1u << i; });
    }
    else if (zone == HeaderColumn::Zone::switchDot)
    {
        if (auto* param = processor.parameters.getParameter (laneId (i)))
            flipSwitch (*param);
    }
    else if (! isPopupClick (e))
    {
        dragMode = DragMode::laneName;
        nameFrom = nameTo = row;
        dragPattern = patternIndex;
    }

    ui.edited();
    repaint();
}

void LaneGrid::mouseDrag (const juce::MouseEvent& e)
{
    const auto& p = pattern (dragPattern);
    const auto geo = grid (p);

    if (dragMode == DragMode::laneName)
    {
        nameTo = geo.rowAt (e.position.y);
        repaint();
        return;
    }

    if (dragMode == DragMode::none)
        return;

    auto& store = ui.store();
    const int i = dragLane;
    const int m = geo.columnAt (e.position.x);
    const int L = blocks::laneLength (p, i);
    const auto& lane = p.lane[(size_t) i];
    const auto change = [&] (std::function<void (Lane&)> edit)
    {
        store.changePaint (dragPattern, [i, &edit] (PaintPattern& pp) { edit (pp.lane[(size_t) i]); });
        dragChanged = true;
    };

    if (dragMode == DragMode::erase)
    {
        if (blocks::painted (lane, m))
            change ([m] (Lane& l) { blocks::eraseAt (l, m); });
    }
    else if (dragMode == DragMode::move)
    {
        const int to = juce::jlimit (0, std::max (0, L - blockLen), blockStart + (m - dragStep));
        if (to != blockStart)
        {
            const int from = blockStart, len = blockLen;
            change ([from, to, len] (Lane& l) { blocks::move (l, from, to, len); });
            dragStep += to - blockStart;
            blockStart = to;
            ui.selBlock = to;
        }
    }
    else
    {
        const int len = m < blockStart ? 1 : std::min (L - blockStart, m - blockStart + 1);
        if (len != blockLen && len >= 1)
        {
            const int s = blockStart, from = blockLen;
            change ([s, from, len] (Lane& l) { blocks::resize (l, s, from, len); });
            blockLen = len;
        }
    }

    ui.edited();
    repaint();
}

void LaneGrid::mouseUp (const juce::MouseEvent&)
{
    auto& store = ui.store();

    if (dragMode == DragMode::laneName)
    {
        if (nameTo >= 0 && nameTo != nameFrom)
        {
            const int from = nameFrom, to = nameTo;
            store.beginEdit (PatternStore::paintKind, dragPattern);
            store.changePaint (dragPattern, [from, to] (PaintPattern& pp)
            {
                const auto moved = pp.order[(size_t) from];
                if (from < to)
                    std::copy (pp.order.begin() + from + 1, pp.order.begin() + to + 1, pp.order.begin() + from);
                else
                    std::copy_backward (pp.order.begin() + to, pp.order.begin() + from, pp.order.begin() + from + 1);
                pp.order[(size_t) to] = moved;
            });
            store.endEdit ("Lane order");
            ui.edited();
        }
        nameTo = -1;
        dragMode = DragMode::none;
        repaint();
        return;
    }

    if (dragMode == DragMode::none || dragMode == DragMode::laneName)
        return;

    const bool paintedOneStep = dragMode == DragMode::paint && ! dragChanged;
    dragMode = DragMode::none;
    store.endEdit ("Paint");
    if (paintedOneStep)
        fresh = { dragPattern, dragLane, blockStart, store.editCount.load() };
    ui.edited();
}

void LaneGrid::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (StepGrid::inHeader (e.position.x))
        return;

    auto& store = ui.store();
    const int patternIndex = ui.shownIndex (1);
    const auto& p = pattern (patternIndex);
    const auto geo = grid (p);
    const int i = p.order[(size_t) geo.rowAt (e.position.y)];
    const int c = geo.columnAt (e.position.x);

    // JUCE delivers the double-click after the second release: a step the first click of this
    // double-click painted was empty when it began, and stays painted as that click left it.
    const bool justPainted = fresh.pattern == patternIndex && fresh.lane == i && fresh.step == c
                             && fresh.editCount == store.editCount.load();
    fresh = {};
    if (justPainted)
        return;

    if (blocks::painted (p.lane[(size_t) i], c))
    {
        store.beginEdit (PatternStore::paintKind, ui.pattern[1]);
        store.changePaint (patternIndex, [i, c] (PaintPattern& pp) { blocks::eraseAt (pp.lane[(size_t) i], c); });
        store.endEdit ("Delete block");
    }

    ui.edited();
    ui.selBlock = -1;
    repaint();
}

//==============================================================================
uint32_t LaneGrid::lanesOn() const noexcept
{
    uint32_t mask = 0;
    for (int i = 0; i < kNumLanes; ++i)
        if (ui.processor->raw.lane[(size_t) i]->load() > 0.5f)
            mask |= 1u << i;
    return mask;
}

void LaneGrid::refresh()
{
    const int now[5] { ui.playingStep (1), (int) ui.paintMachine().activeMask.load(), ui.store().editCount.load(),
                       ui.processor->paintSolo.load(), ui.shownIndex (1) };
    std::copy (std::begin (now), std::end (now), std::begin (watched));

    // The lane steps are polled too: under a one-step pattern, lanes of their own length move while
    // the pattern's step stands.
    const auto view = capture();
    if (! askedValid || ! asked.sameLayout (view))
        repaint();
    else
        for (const auto& r : changedAreas (asked, view))
            repaint (r);
    asked = view;
    askedValid = true;
}

LaneGrid::Shown LaneGrid::capture() const
{
    const auto& p = ui.shownPaint();
    Shown v;
    v.width = getWidth();
    v.height = getHeight();
    v.columns = blocks::columns (p);
    v.pattern = ui.shownIndex (1);
    v.editCount = ui.store().editCount.load();
    v.solo = ui.processor->paintSolo.load();
    v.selLane = ui.selLane;
    v.selBlock = ui.selBlock;
    v.lock = ui.store().bank.paintLock;
    v.playing = ui.playingStep (1);
    v.active = ui.paintMachine().activeMask.load();
    v.on = lanesOn();
    for (int i = 0; i < kNumLanes; ++i)
        v.laneStep[(size_t) i] = ui.lanePlayingStep (i);
    return v;
}

juce::RectangleList<int> LaneGrid::changedAreas (const Shown& a, const Shown& b) const
{
    juce::RectangleList<int> areas;
    const auto& p = ui.shownPaint();
    const auto geo = grid (p);
    const float stepW = geo.stepWidth(), rowH = geo.rowHeight();

    // Whole pixels round what is drawn. Plates, blocks and the step marker lie within their
    // steps; the dot's outline reaches half a pixel beyond its box. The areas are few and may
    // share a pixel: merging them here would cost more than the repaint they save.
    const auto add = [&areas] (juce::Rectangle<float> r) { areas.addWithoutMerging (r.getSmallestIntegerContainer()); };

    if (a.playing != b.playing)
        for (const int s : { a.playing, b.playing })
            if (s >= 0)
                add ({ geo.stepX (s), 0.0f, stepW, 2.0f });

    // Per row, the steps whose marks moved.
    uint32_t changed[kNumLanes] {};
    const auto stepBits = [] (int first, int count) { return (uint32_t) (((1ull << count) - 1) << first); };

    for (int r = 0; r < kNumLanes; ++r)
    {
        const int i = p.order[(size_t) r];
        const auto& lane = p.lane[(size_t) i];
        const int L = blocks::laneLength (p, i);
        const bool onA = ((a.on >> i) & 1u) != 0, onB = ((b.on >> i) & 1u) != 0;
        const bool runA = ((a.active >> i) & 1u) != 0, runB = ((b.active >> i) & 1u) != 0;

        // A switch dims or lights the name and every block of the row.
        if (onA != onB)
        {
            add (rowArea (geo, r).toFloat());
            continue;
        }
        if (runA != runB)
            add (kLaneHeader.dot (kLaneHeader.centreY (geo.rowY (r), rowH)).expanded (1.0f));

        // The plate of the playing step, and the block over it when the lane runs.
        struct Mark
        {
            int plate = -1, first = -1, len = 0;
            bool operator== (const Mark&) const = default;
        };
        const auto mark = [&] (int step, bool running)
        {
            Mark m;
            if (step < 0 || step >= L)
                return m;
            m.plate = step;
            if (running && blocks::painted (lane, step))
            {
                m.first = blocks::firstStep (lane, step);
                m.len = blocks::length (lane, m.first, L - m.first);
            }
            return m;
        };
        const auto ma = mark (a.laneStep[(size_t) i], runA), mb = mark (b.laneStep[(size_t) i], runB);
        if (ma.plate != mb.plate)
            for (const int s : { ma.plate, mb.plate })
                if (s >= 0)
                    changed[r] |= stepBits (s, 1);
        if (ma.first != mb.first || ma.len != mb.len)
            for (const auto& m : { ma, mb })
                if (m.len > 0)
                    changed[r] |= stepBits (m.first, m.len);
    }

    StepGrid::forEachRun (changed, kNumLanes, [&] (int r0, int r1, int c0, int c1) { areas.addWithoutMerging (geo.area (r0, r1, c0, c1)); });

    areas.clipTo (getLocalBounds());
    return areas;
}

LaneGrid::LayerKey LaneGrid::layerKey (const PaintPattern& p, const StepGrid& geo, float scale) const
{
    return { getWidth(), getHeight(), geo.columns, beatGroup (p.rate), scale };
}

LaneGrid::RowKey LaneGrid::rowKey (const PaintPattern& p, int r) const
{
    const auto& processor = *ui.processor;
    const int i = p.order[(size_t) r];
    const auto& lane = p.lane[(size_t) i];
    const int solo = processor.paintSolo.load();

    RowKey k;
    k.lane = i;
    k.length = blocks::laneLength (p, i);
    k.own = lane.steps;
    k.selected = i == ui.selLane;
    k.selBlock = k.selected ? ui.selBlock : -1;
    k.on = processor.raw.lane[(size_t) i]->load() > 0.5f;
    k.audible = solo == 0 || ((solo >> i) & 1) != 0;
    k.solo = ((solo >> i) & 1) != 0;
    k.lock = ((processor.store.bank.paintLock >> i) & 1u) != 0;
    k.drop = dropLine (r);
    k.painted = lane.on;
    k.starts = lane.start;
    k.chance = lane.chance;
    k.cond = lane.cond;
    return k;
}

void LaneGrid::paint (juce::Graphics& g)
{
    const auto& p = ui.shownPaint();
    const auto geo = grid (p);
    const int playStep = ui.playingStep (1);

    // While the engine plays, the grid repaints at every step. Everything but the dots and the
    // playing marks (some 600 rounded shapes and the block texts) comes from an image in which a
    // row is drawn again only when it changed: an edit, the selection, a switch, a solo, a lock.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto key = layerKey (p, geo, scale);
    const auto imageBounds = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer().withZeroOrigin();
    const bool whole = ! (key == cachedKey) || layer.isNull() || layer.getBounds() != imageBounds;
    if (layer.isNull() || layer.getBounds() != imageBounds)
        layer = juce::Image (juce::Image::RGB, std::max (1, imageBounds.getWidth()), std::max (1, imageBounds.getHeight()), false);

    // A paint clipped to part of the grid (a menu or tooltip uncovering it, or the marks the refresh
    // asked for) shows only that part: rows it redrew beyond it are asked for whole.
    const auto clip = g.getClipBounds();

    for (int r = 0; r < kNumLanes; ++r)
    {
        const auto rk = rowKey (p, r);
        if (! whole && rk == cachedRows[(size_t) r])
            continue;
        cachedRows[(size_t) r] = rk;
        if (! clip.contains (rowArea (geo, r)))
            repaint (rowArea (geo, r));

        // The row's device pixels; its neighbours are drawn too, for what of them falls inside.
        const int top = (int) std::floor ((float) r * geo.rowHeight() * scale);
        const int bottom = (int) std::ceil ((float) (r + 1) * geo.rowHeight() * scale);
        juce::Graphics lg (layer);
        lg.reduceClipRegion (0, top, layer.getWidth(), bottom - top);
        lg.addTransform (juce::AffineTransform::scale (scale));
        lg.fillAll (col::background);
        for (int n = std::max (r - 1, 0); n <= std::min (r + 1, kNumLanes - 1); ++n)
            paintLayer (lg, p, geo, n);
    }
    cachedKey = key;

    g.setColour (juce::Colours::black);
    g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale));

    for (int r = 0; r < kNumLanes; ++r)
        if (clip.intersects (rowArea (geo, r)))
            paintLive (g, p, geo, r);

    if (playStep >= 0)
    {
        g.setColour (col::paint);
        g.fillRect (geo.stepX (playStep) + 2.0f, 0.0f, geo.stepWidth() - 4.0f, 2.0f);
    }
}

namespace
{
    juce::Rectangle<float> blockBox (const StepGrid& geo, int row, int first, int len)
    {
        return { geo.stepX (first) + 1.5f, geo.rowY (row) + 2.5f, std::max ((float) len * geo.stepWidth() - 3.0f, 0.0f),
                 std::max (geo.rowHeight() - 5.0f, 0.0f) };
    }

    // The selection outline and the chance and condition text, which lie over everything else of a block.
    void drawBlockMarks (juce::Graphics& g, const Lane& lane, int first, juce::Rectangle<float> box, bool selected)
    {
        if (selected)
        {
            g.setColour (col::text);
            g.drawRoundedRectangle (box, 3.5f, 1.5f);
        }

        const int chance = lane.chance[(size_t) first];
        const int cond = lane.cond[(size_t) first];
        juce::String info;
        if (chance < 100)
            info << chance << "%";
        if (cond != 0)
            info << (info.isEmpty() ? "" : " ") << conditionName (cond);
        if (info.isNotEmpty() && box.getWidth() > 26.0f)
        {
            g.setColour (col::background);
            g.setFont (font (8.0f, Weight::DemiBold));
            g.drawText (info, box.withTrimmedLeft (3.0f).withWidth (std::max (box.getWidth() - 6.0f, 0.0f)),
                        juce::Justification::centredLeft, false);
        }
    }
}

// Rows never overlap, and the layer holds a row's parts in the order they are drawn; paintLive adds
// the playing marks over them.
void LaneGrid::paintLayer (juce::Graphics& g, const PaintPattern& p, const StepGrid& geo, int r) const
{
    const auto& processor = *ui.processor;
    const int i = p.order[(size_t) r];
    const auto& lane = p.lane[(size_t) i];
    const auto colour = col::lane (i);
    const int solo = processor.paintSolo.load();
    const bool on = processor.raw.lane[(size_t) i]->load() > 0.5f;
    const bool audible = solo == 0 || ((solo >> i) & 1) != 0;
    const int L = blocks::laneLength (p, i);

    const float rowH = geo.rowHeight(), stepW = geo.stepWidth();
    const float rowY = geo.rowY (r);
    const float h2 = kLaneHeader.plateHeight (rowH);
    const float cy = kLaneHeader.centreY (rowY, rowH);

    // Header, but for the dot.
    g.setColour (i == ui.selLane ? brightened (col::cell, 0.06f) : col::cell);
    g.fillRoundedRectangle (kLaneHeader.plate (rowY, rowH), kLaneHeader.corner);
    g.setColour (colour);
    g.fillRoundedRectangle (kLaneHeader.bar (rowY, rowH), 1.5f);

    // Over the plate, or the plate would hide it.
    if (const int drop = dropLine (r); drop != 0)
    {
        g.setColour (col::text);
        g.fillRect (2.0f, drop < 0 ? rowY + 1.0f : rowY + rowH - 3.0f, 128.0f, 2.0f);
    }

    drawCaption (g, laneInfo (i).name, kLaneHeader.name (rowY, rowH), on && audible ? col::text : col::dim, 9.5f,
                 juce::Justification::centredLeft, 0.06f);
    // The own length stands against the solo tag: centred in the name's space, a two-digit number
    // would touch the longest names (SCRATCH ends at x 68.6).
    if (lane.steps != 0)
        drawCaption (g, juce::String ((int) lane.steps), { 67.0f, rowY + 1.0f, 18.0f, h2 }, colour, 9.0f,
                     juce::Justification::centredRight, 0.1f);
    drawTag (g, kLaneHeader.soloTag (cy), "S", ((solo >> i) & 1) != 0, col::macro);
    drawTag (g, kLaneHeader.lockTag (cy), "L", ((processor.store.bank.paintLock >> i) & 1u) != 0, col::label);

    // Step plates.
    const int group = beatGroup (p.rate);
    const float plateW = std::max (stepW - 2.0f, 0.0f), plateH = std::max (rowH - 3.0f, 0.0f);
    for (int c = 0; c < geo.columns; ++c)
    {
        g.setColour (c >= L ? col::panelDeep : (c / group) % 2 == 1 ? col::cellAlt : col::cell);
        g.fillRoundedRectangle (geo.stepX (c) + 1.0f, rowY + 1.5f, plateW, plateH, 2.5f);
    }

    // Blocks.
    const float brightness = on && audible ? 0.85f : 0.3f;
    for (int s = 0; s < L; ++s)
    {
        if (! blocks::startsBlock (lane, s))
            continue;

        const int len = blocks::length (lane, s, L - s);
        const auto box = blockBox (geo, r, s, len);
        const int chance = lane.chance[(size_t) s];
        const float factor = (chance < 100 ? 0.55f + 0.45f * (float) chance / 100.0f : 1.0f) * brightness;
        g.setColour (colour.withAlpha (alphaByte (factor)));
        g.fillRoundedRectangle (box, 3.5f);
        drawBlockMarks (g, lane, s, box, i == ui.selLane && s == ui.selBlock);
    }
}

int LaneGrid::dropLine (int r) const noexcept
{
    if (dragMode != DragMode::laneName || r != nameTo)
        return 0;
    // Dragged down, the lane lands below the row it points at: the rows in between move up.
    return nameTo > nameFrom ? 1 : -1;
}

juce::Rectangle<int> LaneGrid::rowArea (const StepGrid& geo, int r) const
{
    const int top = (int) std::floor (geo.rowY (r)), bottom = (int) std::ceil (geo.rowY (r + 1));
    return { 0, top, getWidth(), bottom - top };
}

void LaneGrid::paintLive (juce::Graphics& g, const PaintPattern& p, const StepGrid& geo, int r)
{
    auto& processor = *ui.processor;
    const int i = p.order[(size_t) r];
    const auto& lane = p.lane[(size_t) i];
    const bool on = processor.raw.lane[(size_t) i]->load() > 0.5f;
    const bool running = ((ui.paintMachine().activeMask.load() >> i) & 1u) != 0;
    const int L = blocks::laneLength (p, i);
    const int playing = ui.lanePlayingStep (i);

    const float rowH = geo.rowHeight(), stepW = geo.stepWidth();
    const float rowY = geo.rowY (r);
    const float cy = kLaneHeader.centreY (rowY, rowH);
    const auto colour = col::lane (i);

    drawDot (g, kLaneHeader.dot (cy), on,
             ! on ? col::dim : running ? colour : colour.withAlpha ((juce::uint8) 0x73));

    if (playing < 0 || playing >= L)
        return;

    // The playing step's plate lies under its block: only the margins around the block take the mark.
    const bool painted = blocks::painted (lane, playing);
    const int first = painted ? blocks::firstStep (lane, playing) : playing;
    const int len = painted ? blocks::length (lane, first, L - first) : 0;
    const auto box = blockBox (geo, r, first, len);
    {
        juce::Graphics::ScopedSaveState state (g);
        if (painted)
        {
            const int x0 = (int) std::ceil (box.getX()), y0 = (int) std::ceil (box.getY());
            g.excludeClipRegion ({ x0, y0, (int) std::floor (box.getRight()) - x0, (int) std::floor (box.getBottom()) - y0 });
        }
        g.setColour (col::text.withAlpha ((juce::uint8) 0x14));
        g.fillRoundedRectangle (geo.stepX (playing) + 1.0f, rowY + 1.5f, std::max (stepW - 2.0f, 0.0f),
                                std::max (rowH - 3.0f, 0.0f), 2.5f);
    }

    if (painted && running)
    {
        g.setColour (col::text.withAlpha ((juce::uint8) 0x47));
        g.fillRoundedRectangle (box, 3.5f);
        drawBlockMarks (g, lane, first, box, i == ui.selLane && first == ui.selBlock);
    }
}

} // namespace nib::ui
