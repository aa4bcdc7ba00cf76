/*
 * Turns mouse input into a normalised value and draws it as a dial with caption and text. Press,
 * drag and release form one gesture, while a double-click or wheel move brackets its own; all of
 * them change the value through apply(). Painting records the value, modulation and label it used,
 * and refresh() compares the present ones with that record to decide on a repaint. An empty label
 * makes the knob inert and invisible.
 */
#include "ui/Knob.h"

#include "ui/Draw.h"

#include <cmath>

namespace nib::ui
{

namespace
{
    // A full sweep takes about 182 pixels, or 1250 with shift held.
    constexpr float kDragPerPixel = 0.0055f;
    constexpr float kFineDragPerPixel = 0.0008f;
    constexpr float kWheelStep = 0.2f;
    constexpr float kFineWheelStep = 0.03f;
    // The middle of the arc, 3.8327 + 4.9009 / 2 = 6.2832, where a value of 0.5 points. It must be
    // a full turn, not 0, to lie on the same scale as the arc's angles.
    constexpr float kTwelveOClock = 6.283185f;

    float clamp01 (float v) noexcept
    {
        // jlimit would let NaN through, since every comparison with it is false.
        return std::isnan (v) ? 0.0f : juce::jlimit (0.0f, 1.0f, v);
    }
}

Knob::Knob() = default;
Knob::~Knob() = default;

// Replaces the value, gesture and text callbacks, but leaves steps, bipolar and getMod as the
// owner set them.
void Knob::attach (juce::RangedAudioParameter& parameter, const juce::String& newLabel, juce::Colour newColour)
{
    label = newLabel;
    colour = newColour;
    defaultValue = parameter.getDefaultValue();
    auto* p = &parameter;
    getValue = [p] { return p->getValue(); };
    setValue = [p] (float v) { p->setValueNotifyingHost (v); };
    beginGesture = [p] { p->beginChangeGesture(); };
    endGesture = [p] { p->endChangeGesture(); };
    toText = [p] (float v) { return p->getText (v, 16); };
}

float Knob::current() const
{
    return getValue ? clamp01 (getValue()) : 0.0f;
}

float Knob::modulation() const
{
    return getMod ? getMod() : -1.0f;
}

bool Knob::needsRepaint() const
{
    const float v = getValue ? getValue() : 0.0f;
    const float shown = std::isnan (v) ? v : juce::jlimit (0.0f, 1.0f, v);
    // Written as a negated equality so that NaN, which equals nothing, counts as changed. The
    // initial lastValue of -2 lies outside the range and forces the first repaint.
    return ! (shown == lastValue) || std::abs (modulation() - lastMod) > 0.002f || label != lastLabel;
}

void Knob::refresh()
{
    if (needsRepaint())
        repaint();
}

Knob::Layout Knob::layout() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    Layout l;
    if (textBeside)
    {
        // Where the knob is wide and low (the tabs): a dial as tall as the knob, so that it stays
        // readable, with the caption over the value right of it.
        const float side = std::min (w, h);
        // Capped at the width so that the text boxes never get a negative one. At 100 by 30 the
        // text starts at 34 and is 66 wide.
        const float x0 = std::min (side + 4.0f, w);
        l.centre = { side / 2.0f, h / 2.0f };
        // The track's 3 px stroke reaches 1.5 px beyond the radius; the 4 px taken off the
        // diameter leave room for it.
        l.radius = (side - 4.0f) / 2.0f;
        l.caption = { x0, h / 2.0f - 13.0f, w - x0, 13.0f };
        l.value = { x0, h / 2.0f, w - x0, 14.0f };
        l.textJustification = juce::Justification::centredLeft;
        return l;
    }

    // Caption and value text take their heights first and the dial gets the rest: at 60 by 70 that
    // is 43 px, giving radius 19.5 and centre y 34.5.
    const float capH = std::min (h, 13.0f);
    const float textH = std::min (h - capH, 14.0f);
    const float dh = h - capH - textH;
    l.centre = { w / 2.0f, capH + dh / 2.0f };
    l.radius = (std::min (w, dh) - 4.0f) / 2.0f;
    l.caption = { 0.0f, 0.0f, w, capH };
    l.value = { 0.0f, h - textH, w, textH };
    return l;
}

void Knob::apply (float v)
{
    v = clamp01 (v);
    if (steps >= 2)
    {
        // With 5 steps, 0.5 falls in bin 2 and stays 0.5. A value of 1 would give bin 5, so it is
        // capped to 4 and becomes 0.9.
        const int i = std::min ((int) std::floor ((float) steps * v), steps - 1);
        v = ((float) i + 0.5f) / (float) steps;
    }

    // Drag moves within one step snap to the same centre and store nothing.
    if (setValue && v != current())
        setValue (v);

    repaint();
}

bool Knob::acceptsInput() const
{
    return isEnabled() && label.isNotEmpty();
}

void Knob::mouseEnter (const juce::MouseEvent&) { repaint(); }
void Knob::mouseExit (const juce::MouseEvent&) { repaint(); }

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (! acceptsInput())
        return;

    if (isPopupClick (e))
    {
        // Not ours: the owner opens a menu for the knob (e.g. MIDI learn of a macro).
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));
        // dragging stays false, so the drag and release that follow open or close no gesture.
        return;
    }

    dragging = true;
    dragValue = current();
    lastMouseY = e.position.y;
    if (beginGesture)
        beginGesture();
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Each move adds only its own distance, so pressing shift in mid-drag changes the speed
    // without a jump.
    const float k = e.mods.isShiftDown() ? kFineDragPerPixel : kDragPerPixel;
    // Accumulated apart from the snapped value, or small moves would be lost: with 5 steps, one
    // pixel from 0.5 gives 0.5055, which snaps back, and it takes 19 pixels to reach the next
    // step.
    dragValue = juce::jlimit (0.0f, 1.0f, dragValue + (lastMouseY - e.position.y) * k);
    lastMouseY = e.position.y;
    apply (dragValue);
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    if (endGesture)
        endGesture();
    repaint();
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! acceptsInput())
        return;

    if (beginGesture)
        beginGesture();
    // The default is snapped too: 0.5 with 4 steps lands on 0.625.
    apply (defaultValue);
    if (endGesture)
        endGesture();
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // During a drag a gesture is already open, and the next move would overwrite the wheel's
    // change from dragValue.
    if (! acceptsInput() || dragging)
        return;

    // The stronger axis counts; horizontal movement is negated.
    float delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
    if (wheel.isReversed)
        delta = -delta;
    if (delta == 0.0f)
        return;

    if (beginGesture)
        beginGesture();

    const float v = current();
    if (steps < 2)
    {
        apply (v + delta * (e.mods.isShiftDown() ? kFineWheelStep : kWheelStep));
    }
    else
    {
        // A stepped knob moves one step per event whatever the size of delta: with 5 steps, 0.5 is
        // bin 2, and one up gives 0.7.
        int i = std::min ((int) std::floor ((float) steps * v), steps - 1);
        i += delta > 0.0f ? 1 : -1;
        i = juce::jlimit (0, steps - 1, i);
        apply (((float) i + 0.5f) / (float) steps);
    }

    if (endGesture)
        endGesture();
}

void Knob::paint (juce::Graphics& g)
{
    const float v = current();
    const float m = modulation();
    // Recorded before the early return, so that a knob without a label does not ask for a repaint
    // at every refresh.
    lastValue = v;
    lastMod = m;
    lastLabel = label;
    if (label.isEmpty())
        return;

    const auto l = layout();
    drawCaption (g, label.toUpperCase(), l.caption, col::label, 9.0f, l.textJustification, 0.08f);
    const float cx = l.centre.x, cy = l.centre.y, R = l.radius;

    const bool enabled = isEnabled();
    const bool hot = isMouseOverOrDragging();
    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, R, R, 0.0f, kArcStart, kArcStart + kArcSweep, true);
    g.setColour (col::borderLight.withAlpha ((juce::uint8) 0xbf));
    g.strokePath (track, stroke);

    const float a = kArcStart + kArcSweep * v;
    const float s = bipolar ? kTwelveOClock : kArcStart;
    if (std::abs (a - s) > 0.01f)
    {
        juce::Path arc;
        // Below the centre of a bipolar knob the value's angle is smaller than the start's, so the
        // two are put in order.
        arc.addCentredArc (cx, cy, R, R, 0.0f, std::min (a, s), std::max (a, s), true);
        g.setColour (enabled ? colour : col::dim);
        g.strokePath (arc, stroke);
    }

    const float ir = R - 5.5f;
    g.setGradientFill (juce::ColourGradient (col::knobFace::top, cx, cy - ir, col::knobFace::bottom, cx, cy + ir, false));
    g.fillEllipse (cx - ir, cy - ir, 2.0f * ir, 2.0f * ir);
    g.setColour (hot ? col::borderLight.brighter (0.25f) : col::borderLight);
    g.drawEllipse (cx - ir, cy - ir, 2.0f * ir, 2.0f * ir, 1.0f);

    // Angles run clockwise from twelve o'clock and y grows downwards, hence sine for x and minus
    // cosine for y.
    const auto pointAt = [&] (float angle, float d) { return juce::Point<float> (cx + d * std::sin (angle), cy - d * std::cos (angle)); };
    g.setColour (enabled ? col::text : col::dim);
    g.drawLine (juce::Line<float> (pointAt (a, 0.35f * ir), pointAt (a, ir - 2.5f)), 2.0f);

    // A negative position means no modulation; a dot that would sit on the value itself is left
    // out.
    if (m >= 0.0f && std::abs (m - v) > 0.004f)
    {
        const auto dot = pointAt (kArcStart + kArcSweep * m, R);
        g.setColour (col::text);
        g.fillEllipse (dot.x - 2.5f, dot.y - 2.5f, 5.0f, 5.0f);
    }

    g.setColour (hot ? col::text : col::label.brighter (0.25f));
    g.setFont (font (10.5f, Weight::Medium, 0.0f));
    g.drawText (toText ? toText (v) : juce::String (juce::roundToInt (v * 100.0f)), l.value, l.textJustification, false);
}

} // namespace nib::ui
