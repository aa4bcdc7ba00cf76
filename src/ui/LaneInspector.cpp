/*
 * Shows and edits the lane picked by ui.selLane: its value knobs, its own length, the selected
 * block's chance and condition, and its modulators with their drawn step values. The callbacks of
 * the controls read the lane afresh and write through the PatternStore. Knobs and flag chips go
 * through editLane, menu results through editLaneAt, and strokes in a well through paintBars,
 * bracketed by beginEdit on press and endEdit on release. refresh has to be called repeatedly: it
 * compares the selection, the edit count and the playing step with what was last shown, and
 * rebuilds or repaints accordingly.
 */
#include "ui/LaneInspector.h"

#include "model/Catalogue.h"
#include "model/Library.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/LaneGrid.h"
#include "ui/Menus.h"

#include <cmath>

namespace nib::ui
{

namespace
{
    // The depth column is 2 pixels wider than the 60 pixel depth knob, which leaves a small gap
    // before the well.
    constexpr int kLeftColumn = 190, kGap = 12, kKnobColumn = 74, kDepthColumn = 62;

    // Children and wells at a panel size; the fixed size 1256 x 176 gives the figures in the comments.
    struct Layout
    {
        // The array sizes are fixed here, while resized and paint index them up to kNumValues and
        // kNumLaneMods. Those constants must not exceed 6 and 2 unless these arrays grow with
        // them.
        juce::Rectangle<int> presets, length, chance, condition, value[6], source[2], target[2], rate[2], retrig[2],
                             abs[2], depth[2];
        juce::Rectangle<float> well[2];

        // Carves the panel from left to right: lane column, value knobs, then two modulator rows
        // sharing the rest. Sizes are clamped so that a very small panel yields empty rectangles
        // rather than negative ones. resized, paint and well() all build their rectangles here, so
        // drawing, hit testing and child bounds agree.
        Layout (int width, int height)
        {
            auto area = juce::Rectangle<int> (10, 8, std::max (width - 20, 0), std::max (height - 16, 0));
            const int H = area.getHeight();

            auto left = area.removeFromLeft (kLeftColumn);
            left.removeFromTop (30);
            presets = left.removeFromTop (22).withWidth (std::min (92, left.getWidth()));      // (10, 38, 92, 22)
            left.removeFromTop (6);
            length = left.removeFromTop (22).withWidth (std::min (150, left.getWidth()));      // (10, 66, 150, 22)
            left.removeFromTop (8);
            // removeFromLeft acts on the temporary made by withHeight, so left keeps its full
            // width and the next line can trim the knob's 70 pixels plus a gap of 8 from it.
            chance = left.withHeight (std::min (72, left.getHeight())).removeFromLeft (70);     // (10, 96, 70, 72)
            auto beside = left.withTrimmedLeft (std::min (78, left.getWidth()));
            condition = beside.withTrimmedTop (std::min (26 + 22, beside.getHeight())).withHeight (22);  // (88, 144, 112, 22)

            area.removeFromLeft (kGap);
            for (auto& k : value)
                k = area.removeFromLeft (kKnobColumn).withTrimmedTop (18).withHeight (82);   // (212 + 74 k, 26, 74, 82)
            area.removeFromLeft (kGap);

            // g is the height of one modulator row and c that of its chips. At H = 160, g is 80
            // and c is 22; at H = 20, g is 10 and the chips shrink to 4.
            const int g = H / 2, c = std::min (std::max (g - 6, 0), 22);
            const int wellTop = std::min (std::max (g - 6, 0), 24);
            // The well takes what the chips leave of the row: 80 - 6 - 24 = 50 at full size. In a
            // low panel wellTop uses up the whole height and this becomes 0, which paintBars
            // checks for.
            const int wellH = std::max (g - 6, 0) - wellTop;
            for (int r = 0; r < 2; ++r)
            {
                auto chips = juce::Rectangle<int> (area.getX(), area.getY() + 3 + r * g, area.getWidth(), c);
                source[r] = chips.removeFromLeft (104);                                       // (668, 11 + 80 r, 104, 22)
                chips.removeFromLeft (4);
                target[r] = chips.removeFromLeft (96);
                chips.removeFromLeft (4);
                rate[r] = chips.removeFromLeft (66);
                chips.removeFromLeft (4);
                retrig[r] = chips.removeFromLeft (52);
                chips.removeFromLeft (4);
                abs[r] = chips.removeFromLeft (38);
                depth[r] = { area.getX(), area.getY() + r * g + c + 5, std::min (60, area.getWidth()),
                             std::max (g - c - 8, 0) };                                       // (668, 35 + 80 r, 60, 50)

                // Each row starts from a copy, because area has to stay whole for the second row.
                auto rest = area;
                rest.removeFromLeft (kDepthColumn);
                well[r] = juce::Rectangle<int> (rest.getX(), area.getY() + 3 + r * g + wellTop, rest.getWidth(), wellH)
                              .toFloat();                                                     // (730, 35 + 80 r, 516, 50)
            }
        }
    };

    // Ids in the presets menu, where the presets themselves take 1 up to their count. A lane must
    // therefore have fewer than 100 presets, or a preset would be taken for a copy or a paste.
    constexpr int kCopyLane = 100, kPasteLane = 101;

    const char* const kWellTip = "Draw the step values. Alt- or shift-drag sets them to the centre (0.5).";
}

//==============================================================================
LaneInspector::LaneInspector (Ui& u) : ui (u)
{
    // An opaque component must cover all of its bounds itself; paint does so with the panel image,
    // which includes the background behind the rounded corners.
    setOpaque (true);
    bindKnobs();
    bindChips();

    for (auto& k : valueKnob)
        addAndMakeVisible (k);
    for (int m = 0; m < 2; ++m)
        for (auto* c : std::initializer_list<juce::Component*> { &depthKnob[m], &sourceChip[m], &targetChip[m], &rateChip[m],
                                                                 &retrigChip[m], &absChip[m] })
            addAndMakeVisible (c);
    for (auto* c : std::initializer_list<juce::Component*> { &chanceKnob, &presetsChip, &lengthChip, &conditionChip })
        addAndMakeVisible (c);

    // Gives the knobs their lane-dependent setup before the first paint, and sets shownLane so
    // that the first refresh does not repeat the work.
    rebuild();
}

LaneInspector::~LaneInspector() = default;

const Lane& LaneInspector::lane() const noexcept
{
    // The clamp keeps the array access in range even if the selection holds no valid lane; the
    // lane nearest to it is then read.
    return ui.shownPaint().lane[(size_t) juce::jlimit (0, kNumLanes - 1, ui.selLane)];
}

const LaneMod& LaneInspector::mod (int m) const noexcept
{
    return lane().mod[(size_t) juce::jlimit (0, kNumLaneMods - 1, m)];
}

int LaneInspector::laneLength() const noexcept
{
    return blocks::laneLength (ui.shownPaint(), ui.selLane);
}

// True for the two sources that play the drawn step values. Only then does a well show bars, offer
// its tooltip, accept a stroke and need repainting as the playing step moves.
bool LaneInspector::drawsSteps (int m) const noexcept
{
    const int src = mod (m).src;
    return src == 1 || src == 2;
}

juce::Rectangle<float> LaneInspector::well (int row) const noexcept
{
    // Worked out from the current size on each call, so there is no stored rectangle to go stale
    // after a resize.
    return Layout (getWidth(), getHeight()).well[row == 0 ? 0 : 1];
}

//==============================================================================
void LaneInspector::bindKnobs()
{
    for (int k = 0; k < kNumValues; ++k)
    {
        auto& knob = valueKnob[k];
        bindValueGesture (knob, ui, PatternStore::paintKind, dragging);
        // The callbacks capture the index but look up the lane on every call, so the same binding
        // serves whichever lane is selected later.
        knob.getValue = [this, k] { return lane().value[(size_t) k]; };
        knob.setValue = [this, k] (float v) { editLane ("Value", [k, v] (Lane& l) { l.value[(size_t) k] = v; }); };
        knob.getMod = [this, k]
        {
            const auto& paint = ui.paintMachine();
            const int i = juce::jlimit (0, kNumLanes - 1, ui.selLane);
            // The live value counts only while the lane's bit in activeMask is set; otherwise -1
            // is returned, which lies outside the knob's range of 0 to 1.
            return ((paint.activeMask.load() >> i) & 1u) != 0 ? paint.liveValues[i][k].load() : -1.0f;
        };
    }

    for (int m = 0; m < kNumLaneMods; ++m)
    {
        auto& knob = depthKnob[m];
        setUpDepthKnob (knob, "DEPTH");
        bindValueGesture (knob, ui, PatternStore::paintKind, dragging);
        // Depth runs from -1 to 1 and the knob from 0 to 1, so no modulation sits at the knob's
        // centre. A knob at 0.75 stores 2 * 0.75 - 1 = 0.5, and reading it gives (0.5 + 1) / 2 =
        // 0.75 again. The two formulas must stay inverse.
        knob.getValue = [this, m] { return (mod (m).depth + 1.0f) / 2.0f; };
        knob.setValue = [this, m] (float v) { editLane ("Mod depth", [m, v] (Lane& l) { l.mod[(size_t) m].depth = 2.0f * v - 1.0f; }); };
    }

    setUpChanceKnob (chanceKnob, "How likely the selected block is to sound in a pass.");
    bindValueGesture (chanceKnob, ui, PatternStore::paintKind, dragging);
    chanceKnob.getValue = [this]
    {
        const int b = ui.selBlock;
        // Chance is stored as a percentage at the block's first step, so 40 reads as 0.4. Without
        // a selected block the knob rests at 1, and the setter below ignores changes.
        return b >= 0 && b < kMaxSteps ? (float) lane().chance[(size_t) b] / 100.0f : 1.0f;
    };
    chanceKnob.setValue = [this] (float v)
    {
        const int b = ui.selBlock;
        if (b < 0 || b >= kMaxSteps)
            return;
        editLane ("Chance", [b, chance = chanceOf (v)] (Lane& l) { l.chance[(size_t) b] = chance; });
    };
}

void LaneInspector::bindChips()
{
    presetsChip.text = "PRESETS";
    presetsChip.dropDown = true;
    presetsChip.onClick = [this] { showPresetsMenu(); };

    lengthChip.colour = col::macro;
    lengthChip.dropDown = true;
    lengthChip.getText = [this]
    {
        const int own = lane().steps;
        // A stored length of 0 means that the lane follows the pattern; any other value is its own
        // number of steps.
        return own == 0 ? juce::String ("LENGTH = PATTERN") : "LENGTH " + juce::String (own);
    };
    lengthChip.isOn = [this] { return lane().steps != 0; };
    lengthChip.onClick = [this] { showLengthMenu(); };
    lengthChip.setTooltip ("Own length of this lane: it runs against the pattern (polymetre).");

    for (int m = 0; m < kNumLaneMods; ++m)
    {
        auto& source = sourceChip[m];
        source.fontSize = 10.0f;
        source.dropDown = true;
        source.getText = [this, m] { return juce::String (laneModName (mod (m).src)); };
        source.isOn = [this, m] { return mod (m).src != 0; };
        source.onClick = [this, m] { showSourceMenu (m); };
        source.setTooltip ("Source: step values (hard or smooth), LFO, pulse train, random, envelope follower, "
                           "a ramp over the block, or a macro.");

        auto& target = targetChip[m];
        target.fontSize = 10.0f;
        target.dropDown = true;
        target.getText = [this, m]
        {
            // The parameter names belong to the selected lane, so the same dst can read
            // differently after a lane change. An index past the last parameter shows the last
            // one's name.
            return "> " + juce::String (laneInfo (ui.selLane).param[(size_t) juce::jlimit (0, kNumValues - 1, (int) mod (m).dst)].name);
        };
        target.onClick = [this, m] { showTargetMenu (m); };

        auto& rate = rateChip[m];
        rate.fontSize = 10.0f;
        rate.dropDown = true;
        // The rate menu offers 0 to 7, so a larger stored number is shown as 7.
        rate.getText = [this, m] { return juce::String (modRateName (std::min ((int) mod (m).rate, 7))); };
        rate.onClick = [this, m] { showRateMenu (m); };
        rate.setTooltip ("Length of one LFO cycle.");

        // Binds one chip to one bit of the modulator's flags. The inner lambdas keep undoName as a
        // bare pointer, so callers must pass a string that outlives the chip, such as a literal.
        const auto flagChip = [this, m] (Chip& chip, const char* text, uint8_t flag, const char* undoName, const char* tip)
        {
            chip.text = text;
            chip.fontSize = 9.0f;
            chip.isOn = [this, m, flag] { return (mod (m).flags & flag) != 0; };
            chip.onClick = [this, m, flag, undoName]
            {
                // XOR flips this one bit and leaves the other flags as they are, so a second click
                // undoes the first.
                editLane (undoName, [m, flag] (Lane& l) { l.mod[(size_t) m].flags ^= flag; });
                ui.edited();
            };
            chip.setTooltip (tip);
        };
        flagChip (retrigChip[m], "RETRIG", LaneMod::retrigger, "Retrigger", "LFO and random restart with every block.");
        flagChip (absChip[m], "ABS", LaneMod::absolute, "Absolute",
                  "The source is the value itself (instead of an offset around the control).");
    }

    conditionChip.colour = col::macro;
    conditionChip.dropDown = true;
    conditionChip.getText = [this]
    {
        const int b = ui.selBlock;
        const int c = b >= 0 && b < kMaxSteps ? lane().cond[(size_t) b] : 0;
        // A stored condition above 11 is shown as condition 0, the same as when no block is
        // selected.
        return "IF " + juce::String (conditionName (c > 11 ? 0 : c));
    };
    conditionChip.isOn = [this]
    {
        const int b = ui.selBlock;
        return b >= 0 && b < kMaxSteps && lane().cond[(size_t) b] != 0;
    };
    conditionChip.onClick = [this] { showConditionMenu(); };
}

//==============================================================================
void LaneInspector::rebuild()
{
    // Sets up what depends on the lane but not on its contents: parameter names, formats and
    // colours. Values need no copying, since the knobs fetch them through the callbacks from
    // bindKnobs.
    const int i = juce::jlimit (0, kNumLanes - 1, ui.selLane);
    const auto& info = laneInfo (i);
    const auto colour = col::lane (i);

    for (int k = 0; k < kNumValues; ++k)
    {
        const auto& slot = info.param[(size_t) k];
        auto& knob = valueKnob[k];
        // A parameter slot without a format is unused by this lane; the last argument tells the
        // knob so, and showTargetMenu leaves the same slots out.
        setUpValueKnob (knob, k, slot, colour, slot.fmt != Fmt::None);
        knob.repaint();
    }

    for (auto& k : depthKnob)
        k.colour = colour;

    // Keeps the selection as it is, not clamped, because refresh compares it with the raw
    // ui.selLane. A clamped copy would never match an out-of-range selection, and every refresh
    // would rebuild.
    shownLane = ui.selLane;
    repaint();
}

void LaneInspector::editLane (const juce::String& name, const std::function<void (Lane&)>& edit)
{
    const int l = juce::jlimit (0, kNumLanes - 1, ui.selLane);
    // Holds edit by reference, so it has to run before editLane returns and must not be stored for
    // later.
    const auto apply = [l, &edit] (PaintPattern& p) { edit (p.lane[(size_t) l]); };
    // Passes on the same dragging flag that the knobs were bound with in bindKnobs, so a change
    // can be told apart as part of a running knob gesture or as an edit on its own.
    editInGesture (ui, PatternStore::paintKind, dragging, name, [&] { ui.store().changePaint (ui.pattern[1], apply); });
    repaint();
}

void LaneInspector::editLaneAt (int pattern, int laneIndex, const juce::String& name, const std::function<void (Lane&)>& edit)
{
    // Unlike editLane, this takes its target from the caller and opens and closes an edit of its
    // own, because a menu result arrives outside any knob gesture. laneIndex is used without a
    // clamp, so it must be a valid lane.
    auto& store = ui.store();
    store.beginEdit (PatternStore::paintKind, pattern);
    store.changePaint (pattern, [laneIndex, &edit] (PaintPattern& p) { edit (p.lane[(size_t) laneIndex]); });
    store.endEdit (name);
    repaint();
}

//==============================================================================
// Every menu captures the pattern and lane (and block) it was opened on; its result edits those.

void LaneInspector::showSourceMenu (int m)
{
    juce::PopupMenu menu;
    const int current = mod (m).src;
    for (int s = 0; s <= 18; ++s)
        menu.addItem (s + 1, laneModName (s), true, s == current);

    showMenu (menu, sourceChip[m], [this, m, p = ui.shownIndex (1), l = ui.selLane] (int id)
    {
        if (id < 1)
            return;
        editLaneAt (p, l, "Mod source", [m, id] (Lane& ln) { ln.mod[(size_t) m].src = (uint8_t) (id - 1); });
        ui.edited();
    });
}

void LaneInspector::showTargetMenu (int m)
{
    juce::PopupMenu menu;
    const auto& info = laneInfo (ui.selLane);
    const int current = mod (m).dst;
    // Skipping unused slots leaves gaps in the ids but does not renumber them, so id - 1 is still
    // the parameter's index.
    for (int k = 0; k < kNumValues; ++k)
        if (info.param[(size_t) k].fmt != Fmt::None)
            menu.addItem (k + 1, info.param[(size_t) k].name, true, k == current);

    showMenu (menu, targetChip[m], [this, m, p = ui.shownIndex (1), l = ui.selLane] (int id)
    {
        if (id < 1)
            return;
        editLaneAt (p, l, "Mod target", [m, id] (Lane& ln) { ln.mod[(size_t) m].dst = (uint8_t) (id - 1); });
        ui.edited();
    });
}

void LaneInspector::showRateMenu (int m)
{
    juce::PopupMenu menu;
    const int current = mod (m).rate;
    for (int r = 0; r < 8; ++r)
        menu.addItem (r + 1, modRateName (r), true, r == current);

    showMenu (menu, rateChip[m], [this, m, p = ui.shownIndex (1), l = ui.selLane] (int id)
    {
        if (id < 1)
            return;
        editLaneAt (p, l, "Mod rate", [m, id] (Lane& ln) { ln.mod[(size_t) m].rate = (uint8_t) (id - 1); });
        ui.edited();
    });
}

void LaneInspector::showConditionMenu()
{
    const int b = ui.selBlock;
    // A condition belongs to a block, so without one there is nothing to show or edit.
    if (b < 0 || b >= kMaxSteps)
        return;

    showMenu (conditionMenu (1, lane().cond[(size_t) b]), conditionChip, [this, b, p = ui.shownIndex (1), l = ui.selLane] (int id)
    {
        if (id < 1)
            return;
        editLaneAt (p, l, "Condition", [b, id] (Lane& ln)
        {
            // The lane may have changed while the menu was open. If step b no longer starts a
            // block, the condition is left alone.
            if (blocks::startsBlock (ln, b))
                ln.cond[(size_t) b] = (uint8_t) (id - 1);
        });
        ui.edited();
    });
}

void LaneInspector::showLengthMenu()
{
    juce::PopupMenu menu;
    const int own = lane().steps;
    // Id 1 stores 0, which stands for the pattern's length, and "5 steps" has id 6 and stores 5.
    menu.addItem (1, "Pattern length", true, own == 0);
    for (int n = 1; n <= kMaxSteps; ++n)
        menu.addItem (n + 1, juce::String (n) + " steps", true, own == n);

    showMenu (menu, lengthChip, [this, p = ui.shownIndex (1), l = ui.selLane] (int id)
    {
        if (id < 1)
            return;
        editLaneAt (p, l, "Lane length", [id] (Lane& ln) { ln.steps = (uint8_t) (id - 1); });
        ui.edited();
    });
}

void LaneInspector::showPresetsMenu()
{
    const int l = juce::jlimit (0, kNumLanes - 1, ui.selLane);
    const auto& presets = lanePresets (l);

    juce::PopupMenu menu;
    for (size_t i = 0; i < presets.size(); ++i)
        menu.addItem ((int) i + 1, presets[i].name);
    menu.addSeparator();
    menu.addItem (kCopyLane, "Copy lane");
    menu.addItem (kPasteLane, "Paste lane", ui.laneClipboard != nullptr);

    showMenu (menu, presetsChip, [this, l, p = ui.shownIndex (1)] (int id)
    {
        if (id < 1)
            return;

        if (id == kCopyLane)
        {
            // The clipboard owns a full copy of the lane, so later edits of the source lane do not
            // reach it. Copying changes no pattern and needs no edit.
            ui.laneClipboard = std::make_unique<Lane> (ui.store().bank.paint[(size_t) p].lane[(size_t) l]);
            return;
        }

        if (id == kPasteLane)
        {
            if (ui.laneClipboard == nullptr)
                return;
            // Pasting replaces the entire lane, including its length, modulators, chances and
            // conditions, whereas a preset below overwrites only the values.
            const Lane copy = *ui.laneClipboard;
            editLaneAt (p, l, "Paste lane", [copy] (Lane& ln) { ln = copy; });
            ui.edited();
            return;
        }

        const auto& list = lanePresets (l);
        // Ids that match neither a command nor a preset are dropped before they are used as an
        // index.
        if (id > (int) list.size())
            return;
        const auto values = list[(size_t) id - 1].values;
        editLaneAt (p, l, "Lane preset", [values] (Lane& ln)
        {
            // Writes as many entries as the preset has, so ln.value must be at least that long.
            std::copy (values.begin(), values.end(), ln.value.begin());
        });
        ui.edited();
    });
}

//==============================================================================
void LaneInspector::mouseMove (const juce::MouseEvent& e)
{
    // The wells are painted areas and not child components, so the panel's own tooltip has to be
    // switched as the mouse enters and leaves them.
    bool overWell = false;
    for (int r = 0; r < kNumLaneMods; ++r)
        overWell = overWell || (drawsSteps (r) && well (r).contains (e.position));
    setTooltip (overWell ? kWellTip : "");
}

void LaneInspector::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    for (int r = 0; r < kNumLaneMods; ++r)
    {
        const auto w = well (r);
        if (pos.x >= w.getX() && pos.x < w.getRight() && pos.y >= w.getY() && pos.y < w.getBottom() && drawsSteps (r))
        {
            // Remembers which well the stroke began in; mouseDrag and mouseUp do nothing while
            // this is negative. The edit opened here stays open until mouseUp, so the whole stroke
            // is recorded as one edit.
            barRow = r;
            ui.store().beginEdit (PatternStore::paintKind, ui.pattern[1]);
            paintBars (r, e);
            return;
        }
    }
}

void LaneInspector::mouseDrag (const juce::MouseEvent& e)
{
    if (barRow >= 0)
        paintBars (barRow, e);
}

void LaneInspector::mouseUp (const juce::MouseEvent&)
{
    if (barRow < 0)
        return;
    barRow = -1;
    // Closes the edit that mouseDown began; the guard above keeps the two calls paired when a
    // press missed the wells.
    ui.store().endEdit ("Mod steps");
    ui.edited();
}

void LaneInspector::paintBars (int row, const juce::MouseEvent& e)
{
    const int m = row == 0 ? 0 : 1;
    const auto w = well (m);
    // Rules out a division by zero below, where the height less 4 and the width are divisors.
    if (w.getWidth() <= 0.0f || w.getHeight() <= 4.0f)
        return;
    const int l = juce::jlimit (0, kNumLanes - 1, ui.selLane);
    // Window managers on Linux desktops take alt-drag for themselves, so shift centres as well.
    const bool centre = e.mods.isAltDown() || e.mods.isShiftDown();
    // The 2 pixel margins match those in paint, so a bar ends where the mouse is. In a well from y
    // = 35 to 85, a mouse at y = 60 gives (85 - 2 - 60) / 46 = 0.5.
    const float value = centre ? 0.5f : juce::jlimit (0.0f, 1.0f, (w.getBottom() - 2.0f - e.position.y) / (w.getHeight() - 4.0f));
    const float x = e.position.x;

    ui.store().changePaint (ui.pattern[1], [m, l, w, x, value] (PaintPattern& p)
    {
        // The length comes from the pattern being changed, so the step found always fits it. With
        // 16 steps in a 516 pixel well each is 32.25 wide, and x = 800 lies 70 pixels in, which is
        // step 2.
        const int L = blocks::laneLength (p, l);
        const int step = juce::jlimit (0, L - 1, (int) ((x - w.getX()) / (w.getWidth() / (float) L)));
        p.lane[(size_t) l].mod[(size_t) m].v[(size_t) step] = value;
    });
    repaint();
}

//==============================================================================
void LaneInspector::refresh()
{
    // Comes first, so that the knobs have the new lane's setup before they are refreshed below.
    if (ui.selLane != shownLane)
        rebuild();

    // A new selection or another shown pattern changes the caption and wells without any edit.
    const int editCount = ui.store().editCount.load();
    const int shown = ui.shownIndex (1);
    if (editCount != shownEditCount || ui.selBlock != shownBlock || shown != shownPattern)
    {
        shownEditCount = editCount;
        shownBlock = ui.selBlock;
        shownPattern = shown;
        repaint();
    }
    else
    {
        // With nothing else changed, only the wells can be out of date, which spares a repaint of
        // the full panel during playback.
        repaintIfStepMoved();
    }

    for (auto& k : valueKnob)
        k.refresh();
    for (int m = 0; m < kNumLaneMods; ++m)
    {
        depthKnob[m].refresh();
        for (auto* c : { &sourceChip[m], &targetChip[m], &rateChip[m], &retrigChip[m], &absChip[m] })
            c->refresh();
    }
    chanceKnob.refresh();
    conditionChip.refresh();
    lengthChip.refresh();

    const bool blockSelected = ui.selBlock >= 0;
    // Chance and condition are stored per block, so both controls are disabled while none is
    // selected.
    chanceKnob.setEnabled (blockSelected);
    conditionChip.setEnabled (blockSelected);
}

void LaneInspector::repaintIfStepMoved()
{
    // drawnStep is set by paint and not here, so the request is repeated on each refresh until the
    // new step has really been drawn.
    if (ui.lanePlayingStep (ui.selLane) == drawnStep)
        return;
    for (int r = 0; r < kNumLaneMods; ++r)
        if (drawsSteps (r))
            repaint (well (r).getSmallestIntegerContainer());
}

void LaneInspector::resized()
{
    const Layout layout (getWidth(), getHeight());
    presetsChip.setBounds (layout.presets);
    lengthChip.setBounds (layout.length);
    chanceKnob.setBounds (layout.chance);
    conditionChip.setBounds (layout.condition);
    for (int k = 0; k < kNumValues; ++k)
        valueKnob[k].setBounds (layout.value[k]);
    for (int r = 0; r < kNumLaneMods; ++r)
    {
        sourceChip[r].setBounds (layout.source[r]);
        targetChip[r].setBounds (layout.target[r]);
        rateChip[r].setBounds (layout.rate[r]);
        retrigChip[r].setBounds (layout.retrig[r]);
        absChip[r].setBounds (layout.abs[r]);
        depthKnob[r].setBounds (layout.depth[r]);
    }
}

void LaneInspector::paint (juce::Graphics& g)
{
    const int i = juce::jlimit (0, kNumLanes - 1, ui.selLane);
    const auto colour = col::lane (i);
    const Layout layout (getWidth(), getHeight());

    // The panel's gradient costs more than all the rest: it comes from an image made once per size.
    // The image carries the content's background at the corners, so the content need not be painted
    // under the panel.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto imageBounds = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer().withZeroOrigin();
    // The image is made in device pixels, so a 1256 x 176 panel at scale 1.5 needs 1884 x 264. The
    // scale is compared as well, since it also sets how the drawing is transformed.
    if (panel.isNull() || panel.getBounds() != imageBounds || panelScale != scale)
    {
        panel = juce::Image (juce::Image::RGB, std::max (1, imageBounds.getWidth()), std::max (1, imageBounds.getHeight()), false);
        juce::Graphics pg (panel);
        pg.addTransform (juce::AffineTransform::scale (scale));
        // The image has no alpha channel and was created uncleared, so this fill must cover it
        // before the rounded panel goes on top.
        pg.fillAll (col::background);
        drawPanel (pg, getLocalBounds().toFloat(), 8.0f);
        panelScale = scale;
    }
    // Images are drawn with the opacity of the current colour; an opaque one keeps the panel from
    // coming out translucent.
    g.setColour (juce::Colours::black);
    // Undoes the scale, so that each pixel of the image lands on one device pixel.
    g.drawImageTransformed (panel, juce::AffineTransform::scale (1.0f / scale));

    g.setColour (colour);
    g.fillRoundedRectangle (10.0f, 12.0f, 4.0f, 18.0f, 2.0f);
    drawCaption (g, laneInfo (i).name, { 20.0f, 8.0f, 180.0f, 26.0f }, col::text, 11.5f, juce::Justification::centredLeft, 0.1f);

    if (ui.selBlock >= 0)
        drawCaption (g, "BLOCK @ " + juce::String (ui.selBlock + 1), { 106.0f, 38.0f, 100.0f, 22.0f }, col::label, 9.5f,
                     juce::Justification::centred, 0.1f);

    const int L = laneLength();
    const int playing = ui.lanePlayingStep (ui.selLane);
    // Records the step these bars are drawn for, which repaintIfStepMoved compares with the
    // current one.
    drawnStep = playing;

    for (int r = 0; r < kNumLaneMods; ++r)
    {
        const auto w = layout.well[r];
        const auto& md = mod (r);

        g.setColour (col::panelDeep);
        g.fillRoundedRectangle (w, 4.0f);
        g.setColour (col::border.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (w.getX() + 0.5f, w.getY() + 0.5f, std::max (w.getWidth() - 1.0f, 0.0f),
                                std::max (w.getHeight() - 1.0f, 0.0f), 4.0f, 1.0f);

        // The same test as drawsSteps. The two must change together, or a well could accept
        // strokes without showing its bars.
        if (md.src != 1 && md.src != 2)
        {
            g.setColour (col::dim);
            g.setFont (font (10.0f, Weight::Medium, 0.0f));
            g.drawText (md.src == 0 ? "Modulator " + juce::String (r + 1) + " off" : "Source: " + juce::String (laneModName (md.src)),
                        w, juce::Justification::centred, false);
            continue;
        }

        // The centre line goes under the bars, so a value of exactly 0.5 still shows as a line of its own.
        g.setColour (col::border);
        g.fillRect (w.getX(), w.getY() + w.getHeight() / 2.0f, w.getWidth(), 1.0f);

        const float pitch = w.getWidth() / (float) L;
        const float top = w.getY() + 2.0f, ih = w.getHeight() - 4.0f;
        const float cy = top + ih / 2.0f, bottom = top + ih;
        for (int j = 0; j < L; ++j)
        {
            // Bars grow from the centre line. With ih = 46, bottom = 83 and cy = 60, a value of
            // 0.75 gives yv = 48.5 and a bar from there down to the centre; 0.25 gives 71.5 and a
            // bar of equal height below it. The extra pixel of height keeps a bar at 0.5 visible.
            const float yv = bottom - md.v[(size_t) j] * ih;
            g.setColour (j == playing ? colour : colour.withAlpha ((juce::uint8) 0x99));
            g.fillRect (w.getX() + (float) j * pitch + 1.0f, std::min (yv, cy), pitch - 2.0f, std::abs (yv - cy) + 1.0f);
        }
    }
}

} // namespace nib::ui
