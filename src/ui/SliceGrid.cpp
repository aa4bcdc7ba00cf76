#include "ui/SliceGrid.h"

#include "model/Catalogue.h"
#include "model/Dice.h"
#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/Chip.h"
#include "ui/Draw.h"
#include "ui/GridLayout.h"
#include "ui/Look.h"

#include <cmath>
#include <map>
#include <tuple>

namespace nib::ui
{

//==============================================================================
namespace
{
    // The header of a track row as it is drawn and clicked: x < 26 switches the track, 26 to 84
    // is the name, 85 to 105 solo, from 106 the dice lock.
    constexpr HeaderColumn kTrackHeader { 2.0f, 5.0f, 12.0f, 10.0f, 28.0f, 60.0f, 86.0f, 108.0f, 18.0f, 14.0f };

    // Item ids of a track header's menu.
    constexpr int kHeaderDice = 1;      // + strength 0..2
    constexpr int kHeaderClear = 10;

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

//==============================================================================
// The cell texts laid out once at the origin and drawn moved into place. A busy grid draws a few
// hundred texts per paint, more than the framework's own layout cache keeps (and its key holds the
// position too), so without this every paint would lay out every text again.
class SliceGrid::TextLayouts
{
public:
    // A name or tag fitted into a box of w x h, centred left on one line, squeezed to 70 % at most.
    void drawFitted (juce::Graphics& g, const juce::String& text, float size, juce::Rectangle<int> box)
    {
        if (text.isEmpty() || box.isEmpty() || ! g.clipRegionIntersects (box))
            return;
        auto& layout = find ({ 0, size, box.getWidth(), box.getHeight(), text }, [&] (juce::GlyphArrangement& a)
        {
            a.addFittedText (font (size, Weight::Bold), text, 0.0f, 0.0f, (float) box.getWidth(), (float) box.getHeight(),
                             juce::Justification::centredLeft, 1, 0.7f);
        });
        layout.draw (g, juce::AffineTransform::translation ((float) box.getX(), (float) box.getY()));
    }

    // The chance and condition text at the top right of a box, cut without an ellipsis.
    void drawInfo (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box)
    {
        if (text.isEmpty() || ! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
            return;
        // Widths and heights in 1/64 pixel: the boxes of one pattern come in a handful of sizes.
        auto& layout = find ({ 1, 8.0f, juce::roundToInt (box.getWidth() * 64.0f), juce::roundToInt (box.getHeight() * 64.0f), text },
                             [&] (juce::GlyphArrangement& a)
        {
            a.addCurtailedLineOfText (font (8.0f, Weight::DemiBold), text, 0.0f, 0.0f, box.getWidth(), false);
            a.justifyGlyphs (0, a.getNumGlyphs(), 0.0f, 0.0f, box.getWidth(), box.getHeight(), juce::Justification::topRight);
        });
        layout.draw (g, juce::AffineTransform::translation (box.getX(), box.getY()));
    }

private:
    using Key = std::tuple<int, float, int, int, juce::String>;  // kind, font size, width, height, text

    template <typename Build>
    const juce::GlyphArrangement& find (const Key& key, Build&& build)
    {
        auto it = layouts.find (key);
        if (it == layouts.end())
        {
            // Old patterns' layouts are dropped now and then; a busy grid holds a few hundred.
            if (layouts.size() >= 2048)
                layouts.clear();
            it = layouts.emplace (key, juce::GlyphArrangement()).first;
            build (it->second);
        }
        return it->second;
    }

    std::map<Key, juce::GlyphArrangement> layouts;
};

SliceGrid::SliceGrid (Ui& u) : ui (u), layouts (std::make_unique<TextLayouts>()), cache (std::make_unique<Cache>())
{
    // The grid lies on the editor's plain ground and draws that ground itself, so the window copies
    // its kept picture instead of blending it over the content below.
    setOpaque (true);
    for (int t = 0; t < kNumTracks; ++t)
        trackParam[t] = ui.processor->parameters.getParameter (sliceTrackId (t));
}

SliceGrid::~SliceGrid() = default;

StepGrid SliceGrid::grid() const
{
    return { (float) getWidth(), (float) getHeight(), kNumTracks, juce::jlimit (1, kMaxSteps, (int) ui.shownSlice().steps) };
}

SliceGrid::Place SliceGrid::placeAt (juce::Point<float> p) const
{
    const auto g = grid();
    return { g.rowAt (p.y), g.columnAt (p.x) };
}

bool SliceGrid::trackOn (int track) const
{
    auto* param = trackParam[track];
    return param == nullptr || param->getValue() > 0.5f;
}

int SliceGrid::tracksOn() const
{
    int mask = 0;
    for (int t = 0; t < kNumTracks; ++t)
        if (trackOn (t))
            mask |= 1 << t;
    return mask;
}

void SliceGrid::editPattern (int patternNumber, const juce::String& name, const std::function<void (SlicePattern&)>& fn)
{
    auto& store = ui.store();
    store.beginEdit (PatternStore::sliceKind, patternNumber);
    store.changeSlice (patternNumber, fn);
    store.endEdit (name);
}

//==============================================================================
void SliceGrid::mouseMove (const juce::MouseEvent& e)
{
    setTooltip (! StepGrid::inHeader (e.position.x)
                    ? "Click sets a step (drag = longer); on a step: up/down = main value. Double-click deletes, right-click: presets, chance, condition."
                    : "Click the dot to switch the track, S = solo, L = exclude from the dice.");
}

void SliceGrid::mouseDown (const juce::MouseEvent& e)
{
    if (StepGrid::inHeader (e.position.x))
    {
        headerClick (placeAt (e.position).track, e.getPosition(), e);
        return;
    }

    const auto [track, column] = placeAt (e.position);
    const auto& p = ui.shownSlice();
    const int n = ui.shownIndex (0);
    const bool occupied = steps::occupied (p, track, column);
    const int head = steps::headOf (p, track, column);
    ui.selTrack = track;

    if (isPopupClick (e))
    {
        ui.selStep = occupied ? head : column;
        cellMenu (track, ui.selStep);
        ui.edited();
        return;
    }

    // The second press of a double-click belongs to the double-click: it neither sets nor drags.
    if (e.getNumberOfClicks() > 1)
        return;

    filledByPress[0] = -1;

    if (e.mods.isAltDown() && occupied)
    {
        editPattern (n, "Delete step", [track, head] (SlicePattern& s) { steps::erase (s, track, head); });
        ui.edited();
        return;
    }

    auto& store = ui.store();
    store.beginEdit (PatternStore::sliceKind, n);
    dragPattern = n;
    dragTrack = track;
    pressY = e.position.y;

    if (occupied)
    {
        const auto& cell = p.cell[(size_t) track][(size_t) head];
        const int len = steps::lengthOf (p, track, head);
        // The right 35 % of the cell's last step drags its end.
        const auto g = grid();
        dragStep = head;
        ui.selStep = head;
        dragMode = e.position.x > g.stepX (head + len) - 0.35f * g.stepWidth() ? DragMode::length : DragMode::value;
        dragStartValue = cell.value[0];
        ui.lastCell[track] = cell;
    }
    else
    {
        const Cell cell = ui.lastCell[track];
        store.changeSlice (n, [track, column, cell] (SlicePattern& s) { s.cell[(size_t) track][(size_t) column] = cell; });
        dragStep = column;
        ui.selStep = column;
        dragMode = DragMode::length;
        filledByPress[0] = n;
        filledByPress[1] = track;
        filledByPress[2] = column;
    }

    ui.edited();
    repaint();
}

void SliceGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == DragMode::none)
        return;

    // The gesture stays on the pattern it began on, whatever is shown meanwhile.
    const auto& p = ui.store().bank.slice[(size_t) dragPattern];
    const auto& cell = p.cell[(size_t) dragTrack][(size_t) dragStep];
    const int t = dragTrack, h = dragStep;
    std::function<void (SlicePattern&)> change;

    if (dragMode == DragMode::length)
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

    ui.store().changeSlice (dragPattern, change);
    ui.edited();
    repaint();
}

void SliceGrid::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == DragMode::none)
        return;

    dragMode = DragMode::none;
    ui.store().endEdit ("Edit step");
    const auto& cell = ui.store().bank.slice[(size_t) dragPattern].cell[(size_t) dragTrack][(size_t) dragStep];
    if (steps::isCell (cell))
        ui.lastCell[dragTrack] = cell;
    ui.edited();
}

void SliceGrid::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (StepGrid::inHeader (e.position.x) || isPopupClick (e))
        return;

    const auto [track, column] = placeAt (e.position);
    const int n = ui.shownIndex (0);
    const int head = steps::headOf (ui.shownSlice(), track, column);
    const bool filledByThisClick = filledByPress[0] == n && filledByPress[1] == track && filledByPress[2] == head;
    filledByPress[0] = -1;

    // A double-click on an empty step keeps the cell its first press set, as a single click would.
    if (! steps::isCell (ui.shownSlice().cell[(size_t) track][(size_t) head]) || filledByThisClick)
        return;

    editPattern (n, "Delete step", [track, head] (SlicePattern& s) { steps::erase (s, track, head); });
    ui.edited();
}

//==============================================================================
void SliceGrid::headerClick (int row, juce::Point<int> position, const juce::MouseEvent& e)
{
    const int track = juce::jlimit (0, kNumTracks - 1, row);
    auto& processor = *ui.processor;
    const auto zone = kTrackHeader.zoneAt (position.x);

    if (zone == HeaderColumn::Zone::solo)
    {
        processor.sliceSolo.exchange (processor.sliceSolo.load() ^ (1 << track));
    }
    else if (zone == HeaderColumn::Zone::lock)
    {
        processor.store.editBank ("Lock", [track] (Bank& b) { b.sliceLock ^= (1u << track); });
    }
    else if (zone == HeaderColumn::Zone::switchDot)
    {
        if (auto* param = trackParam[track])
            flipSwitch (*param);
    }
    else if (isPopupClick (e))
    {
        juce::PopupMenu menu;
        menu.addItem (kHeaderDice + 0, "Dice Gentle");
        menu.addItem (kHeaderDice + 1, "Dice Medium");
        menu.addItem (kHeaderDice + 2, "Dice Wild");
        menu.addItem (kHeaderClear, "Clear track");
        const int n = ui.shownIndex (0);
        showMenuAtMouse (std::move (menu), *this, [this, n, track] (int r) { trackMenuResult (n, track, r); });
    }

    ui.selTrack = track;
    ui.edited();
    repaint();
}

void SliceGrid::trackMenuResult (int patternNumber, int track, int result)
{
    if (result != kHeaderClear && (result < kHeaderDice || result > kHeaderDice + 2))
        return;

    const auto bank = ui.store().copyBank();
    if (result == kHeaderClear)
    {
        editPattern (patternNumber, "Clear track", [track] (SlicePattern& s) { s.cell[(size_t) track].fill (Cell {}); });
    }
    else
    {
        auto& rng = ui.rng;
        editPattern (patternNumber, "Dice track",
                     [track, result, &rng, &bank] (SlicePattern& s) { randomiseTrack (s, track, result - kHeaderDice, rng, *bank); });
    }
    ui.edited();
}

//==============================================================================
// Everything the grid draws, taken at the start of a paint.
struct SliceGrid::View
{
    int width = 0, height = 0;
    int steps = 1, group = 4;            // plates are grouped by beats, threes for triplet rates
    int playing = -1;                    // step of the shown pattern being played
    int selTrack = -1, selStep = -1;
    juce::uint32 active = 0, locks = 0;
    int solo = 0;
    bool on[kNumTracks] {};
    std::array<std::array<Cell, kMaxSteps>, kNumTracks> cells;

    bool audible (int t) const noexcept { return solo == 0 || (solo & (1 << t)) != 0; }
    bool running (int t) const noexcept { return (active & (1u << t)) != 0; }
    StepGrid grid() const noexcept { return { (float) width, (float) height, kNumTracks, steps }; }

    // Steps [head, head + length) of the outline on track t, or {0, 0} for none.
    std::pair<int, int> outline (int t) const noexcept
    {
        if (t != selTrack || selStep < 0 || selStep >= steps)
            return { 0, 0 };
        const int i = steps::headOf (cells[(size_t) t], selStep);
        return { i, cells[(size_t) t][(size_t) i].type != 0 ? lengthAt (t, i) : 1 };
    }

    int lengthAt (int t, int head) const noexcept { return steps::lengthOf (cells[(size_t) t], steps, head); }
};

// The grid as last drawn, in device pixels, with what it showed. A paint redraws only the steps
// and headers whose content changed: while a pattern plays, that is the two columns the playhead
// left and entered, instead of every cell and text of the grid.
struct SliceGrid::Cache
{
    juce::Image image;
    float scale = 0.0f;
    bool valid = false;
    View shown;
    bool askedValid = false;
    View asked;                          // what the refresh last asked to be drawn
};

SliceGrid::View SliceGrid::capture() const
{
    View v;
    const auto& p = ui.shownSlice();
    v.width = getWidth();
    v.height = getHeight();
    v.steps = juce::jlimit (1, kMaxSteps, (int) p.steps);
    v.group = beatGroup (p.rate);
    v.playing = ui.playingStep (0);
    v.selTrack = ui.selTrack;
    v.selStep = ui.selStep;
    v.active = ui.sliceMachine().activeMask.load();
    v.locks = ui.store().bank.sliceLock;
    v.solo = ui.processor->sliceSolo.load();
    for (int t = 0; t < kNumTracks; ++t)
        v.on[t] = trackOn (t);
    v.cells = p.cell;
    return v;
}

void SliceGrid::refresh()
{
    const int now[8] { ui.playingStep (0), (int) ui.sliceMachine().activeMask.load(), ui.store().editCount.load(),
                       ui.processor->sliceSolo.load(), ui.shownIndex (0), ui.selTrack, ui.selStep, tracksOn() };
    if (! std::equal (std::begin (now), std::end (now), std::begin (watched)))
    {
        std::copy (std::begin (now), std::end (now), std::begin (watched));
        // Only what moved since the last refresh is asked for: while a pattern plays, the two
        // columns the playhead left and entered.
        auto& c = *cache;
        const auto view = capture();
        if (c.askedValid)
            for (const auto& r : changedAreas (c.asked, view))
                repaint (r);
        else
            repaint();
        c.asked = view;
        c.askedValid = true;
    }
}

juce::RectangleList<int> SliceGrid::changedAreas (const View& a, const View& b)
{
    juce::RectangleList<int> areas;
    if (a.width != b.width || a.height != b.height || a.steps != b.steps || a.group != b.group)
    {
        areas.add (0, 0, b.width, b.height);
        return areas;
    }

    const int n = b.steps;
    const auto grid = b.grid();
    uint32_t changed[kNumTracks] {};
    const auto stepBits = [] (int from, int count) { return count <= 0 ? 0u : (juce::uint32) (((juce::uint64) 1 << count) - 1) << from; };

    for (int t = 0; t < kNumTracks; ++t)
    {
        const bool headerMoved = a.on[t] != b.on[t] || a.audible (t) != b.audible (t) || a.running (t) != b.running (t)
                              || ((a.solo ^ b.solo) & (1 << t)) != 0 || ((a.locks ^ b.locks) & (1u << t)) != 0
                              || (a.selTrack == t) != (b.selTrack == t);
        // Switch, solo and activity change every cell's brightness.
        const bool rowMoved = a.on[t] != b.on[t] || a.audible (t) != b.audible (t) || a.running (t) != b.running (t);

        juce::uint32 cols = rowMoved ? stepBits (0, n) : 0u;
        for (int i = 0; i < n; ++i)
            if (a.cells[(size_t) t][(size_t) i] != b.cells[(size_t) t][(size_t) i])
                cols |= 1u << i;
        if (a.playing != b.playing)
            for (const int p : { a.playing, b.playing })
                if (p >= 0 && p < n)
                    cols |= 1u << p;
        if (const auto oa = a.outline (t), ob = b.outline (t); oa != ob)
            cols |= stepBits (oa.first, oa.second) | stepBits (ob.first, ob.second);

        // A cell is drawn whole: a change anywhere on it (or on what it was) redraws all its steps.
        for (bool grown = true; grown;)
        {
            grown = false;
            for (const auto* v : { &a, &b })
                for (int j = 0; j < n; ++j)
                    if (steps::isCell (v->cells[(size_t) t][(size_t) j]))
                    {
                        const auto span = stepBits (j, v->lengthAt (t, j));
                        if ((cols & span) != 0 && (cols & span) != span)
                        {
                            cols |= span;
                            grown = true;
                        }
                    }
        }

        if (headerMoved)
        {
            const auto row = grid.area (t, t + 1, 0, 0, 1);
            areas.add ({ 0, row.getY(), SliceGrid::kHeaderWidth, row.getHeight() });
        }
        changed[t] = cols;
    }

    // A pixel to spare round each area.
    StepGrid::forEachRun (changed, kNumTracks, [&] (int t0, int t1, int i0, int i1) { areas.add (grid.area (t0, t1, i0, i1, 1)); });

    areas.clipTo (juce::Rectangle<int> (0, 0, b.width, b.height));
    return areas;
}

void SliceGrid::redrawAll()
{
    cache->valid = false;
    repaint();
}

void SliceGrid::paint (juce::Graphics& g)
{
    const auto view = capture();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (view.width <= 0 || view.height <= 0 || ! (scale > 0.0f))
        return;

    auto& c = *cache;
    const int iw = juce::roundToInt (std::ceil ((float) view.width * scale));
    const int ih = juce::roundToInt (std::ceil ((float) view.height * scale));
    if (! c.valid || c.scale != scale || c.image.getWidth() != iw || c.image.getHeight() != ih)
    {
        c.image = juce::Image (juce::Image::RGB, iw, ih, false);
        c.scale = scale;
        c.valid = false;
    }

    juce::RectangleList<int> areas;
    if (c.valid)
        areas = changedAreas (c.shown, view);
    else
        areas.add (0, 0, view.width, view.height);

    if (! areas.isEmpty())
    {
        // Whole device pixels are cleared to the editor's ground and redrawn, so nothing of the old
        // picture blends in.
        // Each area is drawn on its own, with only the shapes that reach into it.
        juce::Graphics ig (c.image);
        for (const auto& r : areas)
        {
            const auto device = r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer()
                                    .getIntersection (c.image.getBounds());
            c.image.clear (device, col::background);
            juce::Graphics::ScopedSaveState state (ig);
            ig.reduceClipRegion (device);
            ig.addTransform (juce::AffineTransform::scale (scale));
            paintView (ig, view, r.toFloat().expanded (1.0f));
        }
    }
    c.shown = view;
    c.valid = true;

    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (c.image, juce::AffineTransform::scale (1.0f / scale));

    // A paint clipped to part of the grid (a menu or tooltip uncovering it) shows only that part of
    // what it redrew; the rest is asked for, so the window catches up with the kept picture.
    if (const auto clip = g.getClipBounds(); ! clip.contains (getLocalBounds()))
        for (const auto& r : areas)
            if (! clip.contains (r))
                repaint (r);
}

void SliceGrid::paintView (juce::Graphics& g, const View& v, juce::Rectangle<float> area)
{
    const auto grid = v.grid();
    const float rowH = grid.rowHeight();
    for (int t = 0; t < kNumTracks; ++t)
        if (area.intersects (juce::Rectangle<float> (0.0f, grid.rowY (t), (float) v.width, rowH)))
            paintTrack (g, v, t, area);

    if (v.playing >= 0)
    {
        g.setColour (col::slice);
        g.fillRect (grid.stepX (v.playing) + 2.0f, 0.0f, grid.stepWidth() - 4.0f, 2.0f);
    }
}

void SliceGrid::paintTrack (juce::Graphics& g, const View& v, int t, juce::Rectangle<float> area)
{
    const int n = v.steps;
    const auto grid = v.grid();
    const float rowH = grid.rowHeight(), stepW = grid.stepWidth();
    const float rowY = grid.rowY (t);
    const float plateH = std::max (rowH - 4.0f, 0.0f);
    const auto colour = col::track (t);
    const int playing = v.playing;

    // Steps [first, last] reach into the area.
    const int first = juce::jlimit (0, n, (int) std::floor ((area.getX() - (float) StepGrid::kHeaderWidth) / stepW) - 1);
    const int last = juce::jlimit (-1, n - 1, (int) std::ceil ((area.getRight() - (float) StepGrid::kHeaderWidth) / stepW));

    if (StepGrid::inHeader (area.getX()))
        paintHeader (g, v, t);

    // Step plates, one path per colour.
    const int group = v.group;
    juce::Path plates[2];
    for (int i = first; i <= last; ++i)
        plates[(i / group) % 2].addRoundedRectangle (grid.stepX (i) + 1.0f, rowY + 1.0f, std::max (stepW - 2.0f, 0.0f),
                                                     std::max (rowH - 2.0f, 0.0f), 3.0f);
    g.setColour (col::cell);
    g.fillPath (plates[0]);
    g.setColour (col::cellAlt);
    g.fillPath (plates[1]);
    const auto playTint = col::text.withAlpha ((juce::uint8) 0x12);
    if (playing >= first && playing <= last)
    {
        g.setColour (playTint);
        g.fillRoundedRectangle (grid.stepX (playing) + 1.0f, rowY + 1.0f, std::max (stepW - 2.0f, 0.0f),
                                std::max (rowH - 2.0f, 0.0f), 3.0f);
    }

    // Cells. A one-step cell lies wholly on its plate, so it is filled once with the colour that
    // its translucent layers give over that plate: the same pixels at a fraction of the cost.
    const auto& cells = v.cells[(size_t) t];
    const bool on = v.on[t];
    const bool running = v.running (t);
    const float brightness = on && v.audible (t) ? 0.85f : 0.3f;
    const auto liveTint = col::text.withAlpha ((juce::uint8) 0x40);
    juce::Path marks;
    for (int j = 0; j <= last; ++j)
    {
        const auto& cell = cells[(size_t) j];
        if (! steps::isCell (cell))
            continue;

        const int len = v.lengthAt (t, j);
        if (j + len <= first)
            continue;
        const float x = grid.stepX (j) + 1.5f, y = rowY + 3.0f;
        const float w = std::max (std::max ((float) len * stepW, 0.0f) - 3.0f, 0.0f);
        const float h = std::max (rowH - 6.0f, 0.0f);
        const bool live = running && j <= playing && playing < j + len;
        const float a = (cell.chance < 100 ? 0.55f + 0.45f * (float) cell.chance / 100.0f : 1.0f) * brightness * (live ? 1.0f : 0.8f);
        const auto fill = colour.withAlpha (alphaByte (a));
        if (len == 1)
        {
            auto ground = (j / group) % 2 == 1 ? col::cellAlt : col::cell;
            if (j == playing)
                ground = ground.overlaidWith (playTint);
            const auto over = ground.overlaidWith (fill);
            g.setColour (live ? over.overlaidWith (liveTint) : over);
            g.fillRoundedRectangle (x, y, w, h, 4.0f);
        }
        else
        {
            g.setColour (fill);
            g.fillRoundedRectangle (x, y, w, h, 4.0f);
            if (live)
            {
                g.setColour (liveTint);
                g.fillRoundedRectangle (x, y, w, h, 4.0f);
            }
        }

        g.setColour (col::background.withAlpha ((juce::uint8) 0x73));
        g.fillRect (x + 3.0f, y + h - 4.0f, cell.value[0] * (w - 6.0f), 2.0f);

        const auto& info = cellInfo (t, cell.type);
        const bool wide = w > 46.0f;
        g.setColour (col::background);
        layouts->drawFitted (g, wide ? info.name : info.tag, wide ? 10.0f : 8.5f,
                             { juce::roundToInt (x + 3.0f), juce::roundToInt (y + 2.0f), juce::roundToInt (std::max (w - 6.0f, 0.0f)),
                               juce::roundToInt (std::max (h - 4.0f, 0.0f)) });

        if (w > 30.0f)
            layouts->drawInfo (g, infoText (cell), { x + 3.0f, y + 2.0f, std::max (w - 6.0f, 0.0f), std::max (h - 4.0f, 0.0f) });

        if (hasModulation (cell))
            marks.addEllipse (x + w - 6.0f, y + h - 9.0f, 3.5f, 3.5f);
    }
    g.setColour (col::background);
    g.fillPath (marks);

    // Selection.
    if (const auto [head, len] = v.outline (t); len > 0)
    {
        g.setColour (col::text);
        g.drawRoundedRectangle (grid.stepX (head) + 1.0f, rowY + 2.0f,
                                std::max (std::max ((float) len * stepW, 0.0f) - 2.0f, 0.0f), plateH, 4.0f, 1.5f);
    }
}

void SliceGrid::paintHeader (juce::Graphics& g, const View& v, int t)
{
    const auto grid = v.grid();
    const float rowH = grid.rowHeight();
    const float rowY = grid.rowY (t);
    const auto colour = col::track (t);

    g.setColour (t == v.selTrack ? col::cell.brighter (0.05f) : col::cell);
    g.fillRoundedRectangle (kTrackHeader.plate (rowY, rowH), kTrackHeader.corner);
    g.setColour (colour);
    g.fillRoundedRectangle (kTrackHeader.bar (rowY, rowH), 1.5f);

    const bool on = v.on[t];
    const bool audible = v.audible (t);
    const bool running = v.running (t);
    const float cy = kTrackHeader.centreY (rowY, rowH);
    drawDot (g, kTrackHeader.dot (cy), on, on ? (running ? colour : colour.withAlpha ((juce::uint8) 0x73)) : col::dim);
    drawCaption (g, sliceTrackName (t), kTrackHeader.name (rowY, rowH), on && audible ? col::text : col::dim, 10.5f,
                 juce::Justification::centredLeft, 0.1f);
    drawTag (g, kTrackHeader.soloTag (cy), "S", (v.solo & (1 << t)) != 0, col::macro);
    drawTag (g, kTrackHeader.lockTag (cy), "L", (v.locks & (1u << t)) != 0, col::label);
}

} // namespace nib::ui
