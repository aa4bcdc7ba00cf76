/*
 * Draws a small button and turns a mouse click into a call of its owner's onClick. Its state comes
 * from outside: isOn and getText are asked afresh when set, and the plain text serves when getText
 * is not. paint() records what it drew, so that refresh() repaints only after a change.
 * attachToggle() and attachChoice() fill in the callbacks for a host parameter.
 */
#include "ui/Chip.h"

#include "ui/Draw.h"

namespace nib::ui
{

Chip::Chip() = default;
Chip::~Chip() = default;

bool Chip::currentOn() const
{
    return isOn ? isOn() : false;
}

juce::String Chip::currentText() const
{
    return getText ? getText() : text;
}

void Chip::refresh()
{
    if (currentOn() != lastOn || currentText() != lastText)
        repaint();
}

void Chip::attachToggle (juce::RangedAudioParameter& parameter, const juce::String& newText, juce::Colour newColour)
{
    text = newText;
    colour = newColour;
    auto* p = &parameter;
    isOn = [p] { return p->getValue() > 0.5f; };
    onClick = [p] { flipSwitch (*p); };
}

void flipSwitch (juce::RangedAudioParameter& p)
{
    // Begin and end tell the host that the change is one touch, which it needs for recording
    // automation.
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.getValue() > 0.5f ? 0.0f : 1.0f);
    p.endChangeGesture();
}

void Chip::attachChoice (juce::AudioParameterChoice& parameter, juce::Colour newColour)
{
    colour = newColour;
    dropDown = true;
    auto* p = &parameter;
    getText = [p]
    {
        const int index = p->getIndex();
        return juce::isPositiveAndBelow (index, p->choices.size()) ? p->choices[index] : juce::String();
    };
    onClick = [this, p]
    {
        juce::PopupMenu menu;
        // Menu ids are the index plus 1, as 0 means a menu closed without a choice.
        const int current = p->getIndex();
        for (int i = 0; i < p->choices.size(); ++i)
            menu.addItem (i + 1, p->choices[i], true, i == current);

        // As wide as the chip; the menu seam drops an answer that arrives after the chip is gone and
        // draws the chip again.
        showMenu (std::move (menu), *this, [p] (int result)
        {
            if (result < 1)
                return;
            p->beginChangeGesture();
            // With five choices, id 4 is index 3 and goes to the host as 3 / 4 = 0.75.
            p->setValueNotifyingHost (p->convertTo0to1 ((float) (result - 1)));
            p->endChangeGesture();
        }, getWidth());
    };
}

void Chip::mouseEnter (const juce::MouseEvent&) { repaint(); }
void Chip::mouseExit (const juce::MouseEvent&) { repaint(); }

void Chip::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void Chip::mouseUp (const juce::MouseEvent& e)
{
    // pressed is cleared before onClick runs, so the chip is not drawn held down while a menu it
    // opened is up.
    const bool wasPressed = pressed;
    pressed = false;
    repaint();

    const auto p = e.getPosition();
    // A press counts only when released inside the chip; dragging off it cancels the click.
    if (wasPressed && isEnabled() && p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight() && onClick)
        onClick();
}

void Chip::paint (juce::Graphics& g)
{
    const bool on = currentOn();
    const auto shown = currentText();
    lastOn = on;
    lastText = shown;

    const float w = (float) getWidth(), h = (float) getHeight();
    const bool enabled = isEnabled();
    // A dialog or menu that opens holds the mouse, and the chip under it hears no exit: drawn
    // hovered now, it would stay so after the window closed.
    const bool hot = isMouseOver (false) && enabled && ! isCurrentlyBlockedByAnotherModalComponent();

    // Inset by half a pixel so that the outline, 1 wide, covers whole pixels at the edge. A chip
    // 22 high has bh = 21, and its corner of 6.3 is held to 5.
    const float bw = std::max (w - 1.0f, 0.0f), bh = std::max (h - 1.0f, 0.0f);
    const juce::Rectangle<float> r (0.5f, 0.5f, bw, bh);
    const float corner = std::min (0.3f * bh, 5.0f);

    if (on)
        g.setColour (hot ? colour.withAlpha (1.0f) : colour.withAlpha ((juce::uint8) 0xe6));
    else
        g.setColour (hot ? col::cellAlt.brighter (0.08f) : col::cell);
    g.fillRoundedRectangle (r, corner);

    if (on)
        g.setColour (colour.brighter (0.2f));
    else
        g.setColour (hot ? col::borderLight : col::borderLight.withAlpha ((juce::uint8) 0xb2));
    g.drawRoundedRectangle (r, corner, 1.0f);

    if (pressed)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (r, corner);
    }

    const auto textColour = on ? col::background : ! enabled ? col::dim : col::text.withAlpha ((juce::uint8) 0xe0);
    // Text and chevron share this width: a chip 100 wide has tw = 91, the chevron takes the last
    // 11 with its centre at x 90, and 80 remain for the text.
    float tw = std::max (bw - 8.0f, 0.0f);
    if (dropDown)
    {
        const float cw = std::min (tw, 11.0f);
        const float cx = 4.5f + tw - cw / 2.0f, cy = 0.5f + bh / 2.0f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - 3.0f, cy - 1.6f);
        chevron.lineTo (cx, cy + 1.6f);
        chevron.lineTo (cx + 3.0f, cy - 1.6f);
        // A lit face is the chip's colour: the chevron takes the text's colour there, or it vanishes.
        g.setColour (on ? textColour : colour);
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        tw -= cw;
    }

    g.setColour (textColour);
    g.setFont (font (fontSize, Weight::DemiBold, 0.03f));
    g.drawFittedText (shown, juce::Rectangle<int> (4, 0, juce::roundToInt (tw), juce::roundToInt (bh)),
                      juce::Justification::centred, 1, 0.75f);
}

} // namespace nib::ui
