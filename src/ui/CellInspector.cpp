/*
 * Shows and edits the selected step of the SLICE pattern. Callbacks of the knobs and chips look
 * the head cell up anew through headCell() and write through edit(), which changes the pattern in
 * the store. Menus answer later, when the selection may have moved, so each records a Target when
 * it opens and acts on that place. refresh() is the poll: it compares the selection and the
 * store's edit count with what was last shown and calls rebuild() when they differ. paint() copies
 * a kept picture that lies behind the controls.
 */
#include "ui/CellInspector.h"

#include "model/Catalogue.h"
#include "model/Library.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/Inspectors.h"
#include "ui/Menus.h"
#include "ui/SliceGrid.h"

#include <cmath>

namespace nib::ui
{

namespace
{
    // Source 0 is no modulation. showSourceMenu() lists the sources after kCurvesLast, 20 to 26,
    // directly in the main menu.
    constexpr int kCurvesFirst = 1, kCurvesLast = 19;  // sources of the "Curves" sub-menu
}

CellInspector::CellInspector (Ui& u) : ui (u)
{
    // The panel lies on the editor's plain ground and draws that ground in its corners itself.
    setOpaque (true);

    for (int k = 0; k < kNumValues; ++k)
    {
        const auto slot = (size_t) k;

        auto& value = valueKnob[k];
        // The cell is fetched inside the callback, since a pointer kept from here would go stale
        // when the selection or the pattern changes.
        value.getValue = [this, slot] { const auto* c = headCell(); return c != nullptr ? c->value[slot] : 0.0f; };
        value.setValue = [this, slot] (float v) { edit ("Value", [slot, v] (Cell& c) { c.value[slot] = v; }); };
        // liveValues holds one value per track and slot, not per step. Without the test the knob
        // would show the movement of whichever cell of the track is playing.
        value.getMod = [this, slot]
        {
            return selectedCellPlays() ? ui.sliceMachine().liveValues[juce::jlimit (0, kNumTracks - 1, ui.selTrack)][slot].load()
                                       : -1.0f;
        };
        bindValueGesture (value, ui, PatternStore::sliceKind, dragging);

        auto& amount = amountKnob[k];
        setUpDepthKnob (amount, "AMOUNT");
        // The knob runs from 0 to 1, the stored depth from -1 to 1: depth 0.5 reads as (0.5 + 1) /
        // 2 = 0.75, and 0.75 is written back as 2 * 0.75 - 1 = 0.5. The middle is depth 0.
        amount.getValue = [this, slot] { const auto* c = headCell(); return c != nullptr ? (c->modDepth[slot] + 1.0f) / 2.0f : 0.5f; };
        amount.setValue = [this, slot] (float v) { edit ("Mod amount", [slot, v] (Cell& c) { c.modDepth[slot] = 2.0f * v - 1.0f; }); };
        bindValueGesture (amount, ui, PatternStore::sliceKind, dragging);

        auto& source = sourceChip[k];
        source.dropDown = true;
        source.fontSize = 9.5f;
        source.getText = [this, slot] { const auto* c = headCell(); return juce::String (cellModName (c != nullptr ? c->modSource[slot] : 0)); };
        source.isOn = [this, slot] { const auto* c = headCell(); return c != nullptr && c->modSource[slot] != 0; };
        source.onClick = [this, k] { showSourceMenu (k); };
        source.setTooltip ("Modulation of this value: a curve over the length of the step, random, envelope follower or macro.");
    }

    setUpChanceKnob (chanceKnob, "How likely this step is to sound in a pass.");
    chanceKnob.getValue = [this] { const auto* c = headCell(); return c != nullptr ? (float) c->chance / 100.0f : 1.0f; };
    chanceKnob.setValue = [this] (float v) { edit ("Chance", [chance = chanceOf (v)] (Cell& c) { c.chance = chance; }); };
    bindValueGesture (chanceKnob, ui, PatternStore::sliceKind, dragging);

    conditionChip.dropDown = true;
    conditionChip.colour = col::macro;
    conditionChip.getText = [this] { const auto* c = headCell(); return "IF " + juce::String (conditionName (c != nullptr ? c->cond : 0)); };
    conditionChip.isOn = [this] { const auto* c = headCell(); return c != nullptr && c->cond != 0; };
    conditionChip.onClick = [this] { showConditionMenu(); };
    conditionChip.setTooltip ("In which passes the step sounds: 1:2 = every first of two, First = only the first pass.");

    presetsChip.text = "PRESETS";
    presetsChip.dropDown = true;
    presetsChip.onClick = [this] { showPresetsMenu(); };

    userChip.text = "USER";
    userChip.dropDown = true;
    userChip.onClick = [this] { showUserMenu(); };
    userChip.setTooltip ("Four steps of your own per track: store and set them again. They are saved with the preset.");

    for (int k = 0; k < kNumValues; ++k)
    {
        addAndMakeVisible (valueKnob[k]);
        addAndMakeVisible (amountKnob[k]);
        addAndMakeVisible (sourceChip[k]);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &chanceKnob, &conditionChip, &presetsChip, &userChip })
        addAndMakeVisible (c);

    rebuild();
}

CellInspector::~CellInspector() = default;

//==============================================================================
const Cell* CellInspector::headCell() const
{
    return steps::headCell (ui.shownSlice(), ui.selTrack, ui.selStep);
}

bool CellInspector::showsAmount (int k) const
{
    const auto* c = headCell();
    const auto slot = (size_t) juce::jlimit (0, kNumValues - 1, k);
    return c != nullptr && c->modSource[slot] != 0 && cellInfo (ui.selTrack, c->type).param[slot].fmt != Fmt::None;
}

bool CellInspector::selectedCellPlays() const
{
    const int step = ui.playingStep (0);
    const int t = juce::jlimit (0, kNumTracks - 1, ui.selTrack);
    if (step < 0 || (ui.sliceMachine().activeMask.load() & (1u << t)) == 0)
        return false;
    const auto& p = ui.shownSlice();
    // Comparing heads makes a tied cell count as one: with a head at step 4 tied over 5 and 6,
    // selecting 6 while 5 plays compares 4 with 4.
    return steps::headOf (p, t, step) == steps::headOf (p, t, ui.selStep);
}

//==============================================================================
void CellInspector::rebuild()
{
    const auto* c = headCell();
    const int t = juce::jlimit (0, kNumTracks - 1, ui.selTrack);
    // An empty step takes the record of type 0, so info always refers to something and `has`
    // decides what is shown.
    const auto& info = cellInfo (t, c != nullptr ? c->type : 0);
    const auto trackColour = col::track (t);

    for (int k = 0; k < kNumValues; ++k)
    {
        const auto& slot = info.param[(size_t) k];
        const bool has = c != nullptr && slot.fmt != Fmt::None;

        auto& value = valueKnob[k];
        setUpValueKnob (value, k, slot, trackColour, has);
        value.setVisible (true);
        value.repaint();

        sourceChip[k].setVisible (has);
        amountKnob[k].colour = trackColour;
        amountKnob[k].setVisible (showsAmount (k));
    }

    chanceKnob.setVisible (c != nullptr);
    conditionChip.setVisible (c != nullptr);

    // refresh() compares against these. shownType must follow the same rule as there, 0 for no
    // cell, or each poll would rebuild.
    shownTrack = ui.selTrack;
    shownStep = ui.selStep;
    shownType = c != nullptr ? c->type : 0;
    repaint();
}

void CellInspector::refresh()
{
    const auto* head = headCell();
    const int type = head != nullptr ? head->type : 0;
    const int editCount = ui.store().editCount.load();
    const int shown = ui.shownIndex (0);
    // The type counts as part of the selection, so a cell replaced by another type rebuilds the
    // panel even during a knob gesture, when the edit count is ignored.
    const bool selectionMoved = ui.selTrack != shownTrack || ui.selStep != shownStep || type != shownType || shown != shownPattern;
    // A knob gesture's own edits do not rebuild the panel under it; its end runs the hook, which does.
    if (selectionMoved || (editCount != shownEditCount && ! dragging))
    {
        // Stored only together with a rebuild: edits made during a gesture leave the old count
        // standing, so the first poll after it still sees a difference.
        shownEditCount = editCount;
        shownPattern = shown;
        rebuild();
    }

    for (int k = 0; k < kNumValues; ++k)
    {
        valueKnob[k].refresh();
        amountKnob[k].refresh();
        sourceChip[k].refresh();

        if (type != 0)
        {
            const bool show = showsAmount (k);
            if (amountKnob[k].isVisible() != show)
                amountKnob[k].setVisible (show);
        }
    }

    chanceKnob.refresh();
    conditionChip.refresh();
}

void CellInspector::resized()
{
    const int W = std::max (getWidth() - 20, 0), H = std::max (getHeight() - 16, 0);
    const int L = std::min (W, 190);

    juce::Rectangle<int> column (10, 8, L, H);
    column.removeFromTop (30);
    auto chips = column.removeFromTop (std::min (H - 30, 22));
    presetsChip.setBounds (chips.removeFromLeft (std::min (L, 92)));
    chips.removeFromLeft (6);
    userChip.setBounds (chips);
    column.removeFromTop (8);

    // For a panel 176 high, H is 160 and y2 is 8 + 30 + 22 + 8 = 68.
    const int y2 = column.getY();
    const int chanceW = std::min (L, 70);
    chanceKnob.setBounds (10, y2, chanceW, 78);
    const int c = std::min (column.getHeight(), 22);
    conditionChip.setBounds (10 + chanceW + 8, y2 + 28 + c, std::max (L - chanceW - 8, 0), c);

    const int x0 = 10 + L + 12;
    const int R = std::max (W - L - 12, 0);
    // Columns are whole pixels wide, and the remainder stays free at the right: R = 700 gives q =
    // 116 and leaves 4.
    const int q = R / 6;
    const int kh = std::min (H, 80);
    // H = 160 gives kh = 80, chipH = 20, boxY = 110 and boxH = 54. A lower panel takes height from
    // the box first, then from the chip, and last from the knob.
    const int chipH = std::max (std::min (H - kh, 20), 0);
    const int boxY = 8 + kh + chipH + 2;
    const int boxH = std::max (std::min (H - kh - chipH - 2, 54), 0);
    for (int k = 0; k < kNumValues; ++k)
    {
        const int x = x0 + k * q;
        const int wk = std::max (std::min (q, R - k * q), 0);
        const int kw = std::max (wk - 8, 0);
        valueKnob[k].setBounds (x + 4, 8, kw, kh);
        sourceChip[k].setBounds (x + 8, 8 + kh, std::max (wk - 16, 0), chipH);
        // AMOUNT is centred under its value knob at a fixed size; a smaller box shifts it but does
        // not shrink it.
        amountKnob[k].setBounds (x + 4 + (kw - 64) / 2, boxY + (boxH - 54) / 2, 64, 54);
    }
}

void CellInspector::paint (juce::Graphics& g)
{
    // The panel, caption and hint change only with the selection; they are drawn once into a kept
    // picture, and the knobs' frequent repaints while a cell plays copy from it.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int t = juce::jlimit (0, kNumTracks - 1, ui.selTrack);
    const auto* c = headCell();
    // These fields are the key of the kept picture. Anything more that paintPanel() is made to
    // show must join them, or the old picture stays. The pattern is not among them, because two
    // patterns with the same type at this step give the same picture.
    const Picture now { getWidth(), getHeight(), scale, t, ui.selStep, c != nullptr ? (int) c->type : 0, {} };
    // The negated test also refuses a scale that is not a number.
    if (now.width <= 0 || now.height <= 0 || ! (scale > 0.0f))
        return;

    if (picture.image.isNull() || ! (now == picture))
    {
        picture = now;
        // One image pixel per physical pixel, rounded up so that no edge is cut off: a width of
        // 901 at scale 1.5 needs 1351.5 and gets 1352.
        picture.image = juce::Image (juce::Image::RGB, juce::roundToInt (std::ceil ((float) now.width * scale)),
                                     juce::roundToInt (std::ceil ((float) now.height * scale)), false);
        // The image is created without clearing, and the rounded panel leaves its corners open, so
        // the ground must be filled first.
        picture.image.clear (picture.image.getBounds(), col::background);
        juce::Graphics ig (picture.image);
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintPanel (ig);
    }

    // The picture already has physical resolution and the two scales cancel out, so finer
    // resampling would add cost but no detail.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture.image, juce::AffineTransform::scale (1.0f / scale));
}

void CellInspector::paintPanel (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    drawPanel (g, { 0.0f, 0.0f, w, h }, 8.0f);

    const int t = juce::jlimit (0, kNumTracks - 1, ui.selTrack);
    const auto colour = col::track (t);
    g.setColour (colour);
    g.fillRoundedRectangle (10.0f, 12.0f, 4.0f, 18.0f, 2.0f);

    // The separator is given as UTF-8 bytes and needs CharPointer_UTF8, as juce::String's plain
    // char constructor expects ASCII.
    drawCaption (g, juce::String (sliceTrackName (t)) + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  STEP ")) + juce::String (ui.selStep + 1),
                 { 20.0f, 8.0f, 190.0f, 26.0f }, col::text, 11.0f, juce::Justification::centredLeft, 0.1f);

    if (const auto* c = headCell())
    {
        drawCaption (g, juce::String (cellInfo (t, c->type).name).toUpperCase(), { 20.0f, 8.0f, 180.0f, 26.0f }, colour, 11.0f,
                     juce::Justification::centredRight, 0.1f);
    }
    else
    {
        // Filled as outlines: the panel's picture draws it once per selection, and its forty-odd glyphs
        // in a size used nowhere else would only crowd the renderer's glyph cache, which every
        // editor window shares.
        const juce::Rectangle<float> area (224.0f, 8.0f, std::max (w - 234.0f, 0.0f), std::max (h - 16.0f, 0.0f));
        juce::GlyphArrangement hint;
        hint.addCurtailedLineOfText (font (12.0f, Weight::Medium, 0.0f),
                                     "Empty step. Click in the grid to set the last used module; PRESETS picks another one.", 0.0f,
                                     0.0f, area.getWidth(), true);
        hint.justifyGlyphs (0, hint.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                            juce::Justification::centredLeft);
        juce::Path outlines;
        hint.createPath (outlines);
        g.setColour (col::label);
        g.fillPath (outlines);
    }
}

//==============================================================================
void CellInspector::edit (const juce::String& name, const std::function<void (Cell&)>& fn)
{
    // Track and step are copied, but the head is looked up inside the change, in the pattern being
    // changed. If there is no cell, fn is not called, so a knob cannot turn an empty step into a
    // cell.
    const int t = ui.selTrack, s = ui.selStep;
    const auto change = [t, s, fn] (SlicePattern& p)
    {
        auto& c = p.cell[(size_t) juce::jlimit (0, kNumTracks - 1, t)][(size_t) steps::headOf (p, t, s)];
        if (steps::isCell (c))
            fn (c);
    };
    editInGesture (ui, PatternStore::sliceKind, dragging, name, [&] { ui.store().changeSlice (ui.pattern[0], change); });
    repaint();
}

CellInspector::Target CellInspector::here() const
{
    // The indexes are limited once here, which is why holdsCell(), editAt() and placeAt() use them
    // on arrays without checks of their own.
    return { juce::jlimit (0, kNumPatterns - 1, ui.pattern[0]), juce::jlimit (0, kNumTracks - 1, ui.selTrack),
             juce::jlimit (0, kMaxSteps - 1, ui.selStep), headCell() != nullptr };
}

bool CellInspector::holdsCell (const Target& target) const
{
    return steps::headCell (ui.store().bank.slice[(size_t) target.pattern], target.track, target.step) != nullptr;
}

// The counterpart of edit() for menu answers: it brackets its single change with its own
// beginEdit() and endEdit() instead of joining a knob gesture.
void CellInspector::editAt (const Target& target, const juce::String& name, const std::function<void (Cell&)>& fn)
{
    auto& store = ui.store();
    store.beginEdit (PatternStore::sliceKind, target.pattern);
    store.changeSlice (target.pattern, [target, fn] (SlicePattern& p)
    {
        auto& c = p.cell[(size_t) target.track][(size_t) steps::headOf (p, target.track, target.step)];
        if (steps::isCell (c))
            fn (c);
    });
    store.endEdit (name);
    repaint();
}

void CellInspector::placeAt (const Target& target, const juce::String& name, const Cell& cell, bool freshTies)
{
    // Kept per track as the last used cell, the one that the hint on an empty step refers to.
    ui.lastCell[target.track] = cell;
    auto& store = ui.store();
    store.beginEdit (PatternStore::sliceKind, target.pattern);
    store.changeSlice (target.pattern, [target, cell, freshTies] (SlicePattern& p)
    {
        // The cell goes to the head, so a choice made on a tied step replaces the cell it belongs
        // to.
        steps::place (p, target.track, steps::headOf (p, target.track, target.step), cell, freshTies);
    });
    store.endEdit (name);
}

//==============================================================================
void CellInspector::showSourceMenu (int slot)
{
    const auto target = here();
    const auto* c = headCell();
    const int current = c != nullptr ? c->modSource[(size_t) slot] : -1;

    juce::PopupMenu menu, curves;
    // Ids are the source plus 1, because JUCE reports 0 for a menu closed without a choice: source
    // 19 has id 20, source 26 has id 27.
    menu.addItem (1, cellModName (0), true, current == 0);
    for (int s = kCurvesFirst; s <= kCurvesLast; ++s)
        curves.addItem (s + 1, cellModName (s), true, current == s);
    menu.addSubMenu ("Curves", curves);
    for (int s = kCurvesLast + 1; s <= 26; ++s)
        menu.addItem (s + 1, cellModName (s), true, current == s);

    showMenu (std::move (menu), sourceChip[slot], [this, target, slot] (int id)
    {
        // Looked up again, as the cell may have gone, or become a type without a parameter in this
        // slot, while the menu was open.
        const auto* c = steps::headCell (ui.store().bank.slice[(size_t) target.pattern], target.track, target.step);
        if (id < 1 || id > 27 || c == nullptr || cellInfo (target.track, c->type).param[(size_t) slot].fmt == Fmt::None)
            return;
        editAt (target, "Mod source", [slot = (size_t) slot, id] (Cell& cell)
        {
            cell.modSource[slot] = (uint8_t) (id - 1);
            // A source newly chosen at depth 0 would have no effect, so it starts at 0.5, which
            // AMOUNT shows as 0.75. A depth set earlier is kept, also when id 1 removes the
            // source.
            if (id >= 2 && cell.modDepth[slot] == 0.0f)
                cell.modDepth[slot] = 0.5f;
        });
        ui.edited();
    });
}

void CellInspector::showConditionMenu()
{
    const auto target = here();
    const auto* c = headCell();

    showMenu (conditionMenu (1, c != nullptr ? c->cond : -1), conditionChip, [this, target] (int id)
    {
        // A condition needs a cell to belong to, so the answer is dropped if the place is empty by
        // now. Id 3 stores condition 2.
        if (id < 1 || id > kNumConditions || ! holdsCell (target))
            return;
        editAt (target, "Condition", [id] (Cell& cell) { cell.cond = (uint8_t) (id - 1); });
        ui.edited();
    });
}

void CellInspector::showPresetsMenu()
{
    const auto target = here();
    const auto& presets = cellPresets (target.track);

    showMenu (presetMenu (target.track, 1, (int) presets.size()), presetsChip, [this, target] (int id)
    {
        const auto& list = cellPresets (target.track);
        // A preset may also go on an empty step, so the test is for change: a step filled or
        // emptied since the menu opened drops the answer.
        if (id < 1 || id > (int) list.size() || holdsCell (target) != target.hadCell)
            return;
        placeAt (target, "Preset", list[(size_t) (id - 1)].cell, true);
        ui.edited();
    });
}

void CellInspector::showUserMenu()
{
    const auto target = here();
    const auto bank = ui.store().copyBank();

    juce::PopupMenu place, store;
    for (int j = 0; j < kNumUserSteps; ++j)
    {
        // Placing uses ids from 1, storing ids from 11; the ranges stay apart only while
        // kNumUserSteps is at most 10.
        place.addItem (j + 1, userStepText (*bank, target.track, j), bank->user[(size_t) target.track][(size_t) j].type != 0);
        store.addItem (j + 11, "User " + juce::String (j + 1), target.hadCell);
    }
    juce::PopupMenu menu;
    menu.addSubMenu ("Place user step", place);
    menu.addSubMenu ("Store this step as", store);

    showMenu (std::move (menu), userChip, [this, target] (int id)
    {
        if (id >= 1 && id <= kNumUserSteps)
        {
            // Read from a fresh copy, since the user step may have been stored anew after the menu
            // was built.
            const Cell cell = ui.store().copyBank()->user[(size_t) target.track][(size_t) (id - 1)];
            if (! steps::isCell (cell) || holdsCell (target) != target.hadCell)
                return;
            placeAt (target, "User step", cell, false);
            ui.edited();
        }
        else if (id >= 11 && id < 11 + kNumUserSteps)
        {
            const auto& p = ui.store().bank.slice[(size_t) target.pattern];
            if (const auto* c = steps::headCell (p, target.track, target.step); c != nullptr && target.hadCell)
            {
                // Copied first, because c points into the bank that the edit changes.
                const Cell cell = *c;
                ui.store().editBank ("Store user step", [target, slot = (size_t) (id - 11), cell] (Bank& b)
                {
                    b.user[(size_t) target.track][slot] = cell;
                });
            }
            ui.edited();
        }
    });
}

} // namespace nib::ui
