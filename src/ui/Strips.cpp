/*
 * Draws the two strips that go with the SLICE grid and turns a drag on the stage strip into a
 * model edit. Each class has a refresh that compares the current state with its own `watched` copy
 * and asks for a repaint where they differ, while paint reads the pattern and the machine afresh
 * rather than that copy. A drag lives in dragFrom and dragTo until the release, which changes the
 * pattern inside one beginEdit and endEdit pair and then calls the shared after-edit hook.
 */
#include "ui/Strips.h"

#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/GridLayout.h"
#include "ui/Look.h"

#include <cmath>

namespace nib::ui
{

//==============================================================================
StageOrder::StageOrder (Ui& u) : ui (u)
{
    watched.fill (0xff);
    setTooltip ("Order of the stages in the signal path. Drag to move.");
}

StageOrder::~StageOrder() = default;

// The limit is applied while the value is still a float, so an x far outside the strip is held in
// range before the cast to int. With slots 100 wide, x = 250 gives 2, x = -30 gives 0 and x = 520
// gives 4; a strip without width gives 0.
int StageOrder::slotAt (float x) const
{
    const float sw = slotWidth();
    const float slot = sw > 0.0f ? std::trunc (x / sw) : 0.0f;
    return (int) juce::jlimit (0.0f, (float) (kNumStages - 1), slot);
}

juce::Rectangle<float> StageOrder::slotBox (int i) const
{
    const float sw = slotWidth();
    return { (float) i * sw + 2.0f, 2.0f, std::max (sw - 4.0f, 0.0f), std::max ((float) getHeight() - 4.0f, 0.0f) };
}

// Closes the gap at `from` by shifting the stages between the two slots, then writes the saved
// stage at `to`. From 1 to 3, the order 0 1 2 3 4 becomes 0 2 3 1 4; from 3 to 1 it becomes 0 3 1
// 2 4. The ranges overlap, so a shift to the right has to copy backward or it would overwrite
// stages it has yet to read. A slot out of range leaves the order as it was.
void StageOrder::move (SlicePattern& p, int from, int to) noexcept
{
    if (from < 0 || to < 0 || from >= kNumStages || to >= kNumStages)
        return;
    const auto e = p.order[(size_t) from];
    if (from < to)
        std::copy (p.order.begin() + from + 1, p.order.begin() + to + 1, p.order.begin() + from);
    else if (from > to)
        std::copy_backward (p.order.begin() + to, p.order.begin() + from, p.order.begin() + from + 1);
    p.order[(size_t) to] = e;
}

void StageOrder::refresh()
{
    const auto& order = ui.shownSlice().order;
    if (! std::equal (order.begin(), order.end(), watched.begin()))
    {
        std::copy (order.begin(), order.end(), watched.begin());
        repaint();
    }
}

void StageOrder::mouseDown (const juce::MouseEvent& e)
{
    dragFrom = dragTo = slotAt (e.position.x);
    repaint();
}

void StageOrder::mouseDrag (const juce::MouseEvent& e)
{
    dragTo = slotAt (e.position.x);
    repaint();
}

void StageOrder::mouseUp (const juce::MouseEvent& e)
{
    const int from = dragFrom;
    // Cleared whether or not a stage moves, so the repaint at the end also takes the highlight off
    // after a press that changed nothing.
    dragFrom = dragTo = -1;
    const int to = slotAt (e.position.x);

    if (from >= 0 && to != from)
    {
        auto& store = ui.store();
        const int p = ui.pattern[0];
        store.beginEdit (PatternStore::sliceKind, p);
        // The lambda holds copies of the slots, as dragFrom and dragTo are already back at -1
        // here.
        store.changeSlice (p, [from, to] (SlicePattern& s) { move (s, from, to); });
        store.endEdit ("Stage order");
        ui.edited();
    }
    repaint();
}

void StageOrder::paint (juce::Graphics& g)
{
    // Stage to the track whose colour it wears: TIME in the LOOP colour, the others their namesakes.
    static constexpr int trackOf[kNumStages] { 1, 2, 3, 4, 5 };

    const auto& order = ui.shownSlice().order;

    for (int i = 0; i < kNumStages; ++i)
    {
        // The stage indexes trackOf, so a stored value out of range is held to the last stage
        // instead of reading past the table.
        const int stage = juce::jlimit (0, kNumStages - 1, (int) order[(size_t) i]);
        const auto c = col::track (trackOf[stage]);
        const auto box = slotBox (i);

        // The slot the press began on is tested first, so it keeps its own highlight while the
        // mouse is still over it.
        g.setColour (i == dragFrom ? c.withAlpha ((juce::uint8) 0x59) : i == dragTo ? col::cellAlt.brighter (0.1f) : col::cell);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (c.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
        drawCaption (g, sliceStageName (stage), box, c, 9.5f, juce::Justification::centred, 0.1f);

        if (i < kNumStages - 1)
        {
            // The link fills the middle 2 of the 4 pixels that two neighbouring boxes leave
            // between them.
            g.setColour (col::dim);
            g.fillRect (box.getRight() + 1.0f, 2.0f + box.getHeight() / 2.0f - 0.5f, 2.0f, 1.0f);
        }
    }
}

//==============================================================================
WaveStrip::WaveStrip (Ui& u)
    : ui (u),
      freeze (u.processor->parameters.getParameter (id::freeze))
{
}

WaveStrip::~WaveStrip() = default;

bool WaveStrip::isFrozen() const
{
    return freeze != nullptr && freeze->getValue() > 0.5f;
}

// The header writes the bin count as a plain 8, while refresh indexes the array up to kPeakBins;
// the two must stay equal or it would run past a row.
static_assert (sizeof (WaveStrip::Watched::peaks[0]) / sizeof (float) == SliceMachine::kPeakBins);

// The one source of the strip's horizontal measures, shared by paint and the repaint areas so that
// both agree on where a step lies. At least one step is assumed, which keeps the division defined.
// With 640 pixels left after the header and the right margin, 16 steps are 40 wide each.
WaveStrip::Geometry WaveStrip::geometry() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    constexpr float header = (float) StepGrid::kHeaderWidth;
    const int n = juce::jlimit (1, kMaxSteps, (int) ui.shownSlice().steps);
    const float gw = std::max (w - header - 4.0f, 0.0f);
    return { std::min (w - 4.0f, header), gw, std::max (h - 8.0f, 0.0f), gw / (float) n, n };
}

juce::Rectangle<int> WaveStrip::stepArea (int i) const
{
    const auto geo = geometry();
    return juce::Rectangle<float> (geo.x0 + (float) i * geo.stw, 0.0f, geo.stw, (float) getHeight())
        .expanded (1.0f, 0.0f)
        .getSmallestIntegerContainer();
}

// The position counts in steps, so 2.5 lies halfway across the third step.
juce::Rectangle<int> WaveStrip::lineArea (float loopPos) const
{
    const auto geo = geometry();
    return juce::Rectangle<float> (geo.x0 + loopPos * geo.stw - 1.0f, 4.0f, 2.0f, geo.ih).expanded (1.0f).getSmallestIntegerContainer();
}

void WaveStrip::refresh()
{
    const auto& slice = ui.sliceMachine();
    // The position and the playing step are read once into locals, so the value compared, the one
    // remembered and the one repainted are the same even if the machine moves on meanwhile.
    const float loopPos = slice.loopPos.load();
    const int playStep = slice.playStep.load();
    const int shown = ui.shownIndex (0);
    const int steps = ui.shownSlice().steps;
    const bool frozen = isFrozen();
    const bool playsShown = slice.playPattern.load() == ui.pattern[0];
    const int n = juce::jlimit (1, kMaxSteps, steps);

    const bool whole = shown != watched.pattern || steps != watched.steps || frozen != watched.frozen
                    || playsShown != watched.playsShown;

    // Steps whose bars or lighting moved; a NaN counts as a change.
    juce::uint32 moved = 0;
    // A step counts as lit only while the shown pattern plays. When the light goes from step 3 to
    // step 4, both bits are set, so the old step is drawn dark and the new one bright.
    const int litBefore = watched.playsShown ? watched.step : -1;
    const int lit = playsShown ? playStep : -1;
    for (const int s : { litBefore, lit })
        if (litBefore != lit && s >= 0 && s < n)
            moved |= 1u << s;
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < SliceMachine::kPeakBins; ++b)
            if (const float peak = slice.stepPeaks[i][b].load (std::memory_order_relaxed); ! (peak == watched.peaks[i][b]))
            {
                watched.peaks[i][b] = peak;
                moved |= 1u << i;
            }

    const bool lineMoved = ! (loopPos == watched.loopPos);
    // Kept before it is overwritten, as the line has to be erased at its old place as well as
    // drawn at its new one.
    const float lineBefore = watched.loopPos;
    watched.loopPos = loopPos;
    watched.step = playStep;
    watched.pattern = shown;
    watched.steps = steps;
    watched.frozen = frozen;
    watched.playsShown = playsShown;

    // Leaves only after all of `watched` is up to date; otherwise the next poll would find the
    // same differences and repaint the whole strip again.
    if (whole)
    {
        repaint();
        return;
    }

    for (int i = 0; i < n; ++i)
        if ((moved >> i) & 1u)
            repaint (stepArea (i));

    // The line is drawn only while the shown pattern plays and the stage replays.
    if (lineMoved && playsShown)
        for (const float at : { lineBefore, loopPos })
            if (at >= 0.0f && std::isfinite (at))
                repaint (lineArea (at));
}

void WaveStrip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (col::panelDeep);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (col::border.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 6.0f, 1.0f);
    drawCaption (g, "INPUT", { 12.0f, 0.0f, 108.0f, h }, col::label, 10.0f, juce::Justification::centredLeft, 0.1f);

    const auto& slice = ui.sliceMachine();
    const int shown = ui.pattern[0];
    // The steps line up with the SLICE grid's steps below.
    const auto [x0, gw, ih, stw, n] = geometry();
    const float half = ih / 2.0f;
    const bool playsShown = slice.playPattern.load() == shown;
    const int lit = ui.playingStep (0);
    // Each bin has an eighth of the step, less a pixel of gap: a step 40 wide gives bins of 5 and
    // bars of 4. Narrow steps still get bars one pixel wide.
    const float barW = std::max (stw / 8.0f - 1.0f, 1.0f);
    const auto clip = g.getClipBounds().toFloat();

    const auto quiet = col::slice.withAlpha ((juce::uint8) 0x8c);
    const auto loud = col::slice.withAlpha ((juce::uint8) 0xf2);

    for (int i = 0; i < n; ++i)
    {
        const float sx = x0 + (float) i * stw;
        // Most repaints ask for a step or two.
        if (sx > clip.getRight() || sx + stw < clip.getX())
            continue;
        if (i == lit)
        {
            g.setColour (col::slice.withAlpha ((juce::uint8) 0x1f));
            g.fillRect (sx, 4.0f, stw, ih);
        }

        // Bars grow both ways from the middle line, on a square-root scale of the linear peak.
        juce::RectangleList<float> bars;
        for (int b = 0; b < SliceMachine::kPeakBins; ++b)
        {
            const float peak = slice.stepPeaks[i][b].load (std::memory_order_relaxed);
            // With ih at 40, a peak of 0.25 reaches 10 pixels each way and one of 1 or more
            // reaches 20. Silence keeps half a pixel each way, a thin middle line, and a NaN fails
            // the comparison and is drawn as silence.
            const float a = std::max (std::sqrt (peak > 0.0f ? std::min (peak, 1.0f) : 0.0f) * half, 0.5f);
            bars.addWithoutMerging ({ sx + (float) b * stw / 8.0f + 0.5f, 4.0f + half - a, barW, 2.0f * a });
        }
        g.setColour (i == lit ? loud : quiet);
        g.fillRectList (bars);

        g.setColour (col::border);
        g.fillRect (sx, 4.0f, 1.0f, ih);
    }

    const float loopPos = slice.loopPos.load();
    if (playsShown && loopPos >= 0.0f)
    {
        g.setColour (col::paint);
        g.fillRect (x0 + loopPos * stw - 1.0f, 4.0f, 2.0f, ih);
    }

    if (isFrozen())
        drawCaption (g, "FROZEN", { x0 + gw - std::min (gw, 70.0f), 4.0f, std::min (gw, 70.0f), ih }, col::paint, 10.0f,
                     juce::Justification::centred, 0.1f);
}

} // namespace nib::ui
