#pragma once

#include "model/Catalogue.h"
#include "model/Formats.h"
#include "ui/Knob.h"
#include "ui/Ui.h"

// What the cell inspector and the lane inspector share: how their knobs are set up, rounded and
// framed as edits.

namespace nib::ui
{

// Detents of a value knob for a slot's format: the format's bins (0 = continuous) and whether the
// arc grows from the centre.
struct KnobDetents
{
    int steps = 0;
    bool bipolar = false;
};
KnobDetents knobDetents (Fmt format) noexcept;

// Halves go to the even neighbour (74.5 gives 74), as values are shown and stored.
int roundHalfEven (float x) noexcept;

// The chance 0..100 [%] a CHANCE knob's value stands for.
uint8_t chanceOf (float v) noexcept;

// Value knob `slot` for a catalogue slot: its name as label (no label, so no input, unless
// `shown`), the default, detents and text by its format; slot 5 is drawn in col::master, the
// others in `colour`.
void setUpValueKnob (Knob&, int slot, const ParamInfo&, juce::Colour colour, bool shown);

// A modulation depth knob (AMOUNT, DEPTH): bipolar, depth -1..1 as 0..1, default depth 0, the
// depth in per cent as its text ("+50 %", "0 %", "-100 %").
void setUpDepthKnob (Knob&, const juce::String& label);

// The CHANCE knob: col::macro, default 100 %, the chance in per cent as its text.
void setUpChanceKnob (Knob&, const juce::String& tooltip);

// The gesture every knob of an inspector runs: the press opens an edit of the shown pattern of
// `machine` and sets `dragging`; the release closes it as one undo step "Value", clears `dragging`
// and runs the after-edit hook. All changes of a gesture land in the pattern its press opened.
void bindValueGesture (Knob&, Ui&, int machine, bool& dragging);

// Runs `change`, one change of the shown pattern of `machine`: while a value gesture is open
// (`dragging`) as part of it, else framed as a one-shot edit named `name` (an undo step only when
// the pattern changed).
void editInGesture (Ui&, int machine, bool dragging, const juce::String& name, const std::function<void()>& change);

} // namespace nib::ui
