/*
 * Turns mouse input into clamped integer edits that pass through the owner's callbacks, so the
 * field keeps no value of its own. A press records the starting value and opens a gesture, drags
 * set values relative to that start, and the release closes it. Painting records the value drawn,
 * which the owner's poll compares with the getter.
 */
#include "ui/DragField.h"

#include "ui/Draw.h"

namespace nib::ui
{

DragField::DragField() = default;
DragField::~DragField() = default;

int DragField::current() const
{
    return getValue ? getValue() : 0;
}

void DragField::refresh()
{
    if (getValue && getValue() != lastValue)
        repaint();
}

void DragField::mouseDown (const juce::MouseEvent&)
{
    dragStart = current();
    if (beginGesture)
        beginGesture();
}

void DragField::mouseDrag (const juce::MouseEvent& e)
{
    if (! getValue || ! setValue)
        return;

    // Screen y grows downwards, so subtracting it makes up count as positive: 10 px right and 8 px
    // up give 18, or 3 steps at 6 px each. Measuring from the press keeps rounding from
    // accumulating.
    const int d = juce::roundToInt (e.position.x - e.mouseDownPosition.x) - juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const int v = juce::jlimit (minValue, maxValue, dragStart + juce::roundToInt ((float) d / pixelsPerStep));
    if (v != getValue())
    {
        setValue (v);
        repaint();
    }
}

void DragField::mouseUp (const juce::MouseEvent&)
{
    if (endGesture)
        endGesture();
}

// JUCE calls this after the second release has ended the press's gesture, so the reset needs its
// own begin and end.
void DragField::mouseDoubleClick (const juce::MouseEvent&)
{
    if (beginGesture)
        beginGesture();
    if (setValue)
        setValue (defaultValue);
    if (endGesture)
        endGesture();
    repaint();
}

void DragField::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f || ! getValue || ! setValue)
        return;

    if (beginGesture)
        beginGesture();
    // A reversed wheel flips the sign; the size of the delta is ignored, so each event moves one
    // step.
    const int step = (wheel.deltaY > 0.0f) != wheel.isReversed ? 1 : -1;
    setValue (juce::jlimit (minValue, maxValue, getValue() + step));
    if (endGesture)
        endGesture();
    repaint();
}

void DragField::paint (juce::Graphics& g)
{
    const int v = current();
    lastValue = v;

    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
    g.setColour (col::cell);
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (isMouseOverOrDragging() ? col::borderLight : col::borderLight.withAlpha ((juce::uint8) 0xb2));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    const juce::Rectangle<float> inner (7.0f, 0.0f, std::max (w - 14.0f, 0.0f), h);
    drawCaption (g, label, inner, col::label, 9.0f, juce::Justification::centredLeft, 0.08f);

    g.setColour (col::text);
    g.setFont (font (11.5f, Weight::DemiBold, 0.0f));
    g.drawText (toText ? toText (v) : juce::String (v), inner, juce::Justification::centredRight, false);
}

} // namespace nib::ui
