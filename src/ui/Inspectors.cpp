/*
 * Configures inspector knobs and frames their changes as edits of the pattern store. The set-up
 * functions fill in a knob's look, default and text, while bindValueGesture and editInGesture
 * share the caller's dragging flag. That flag decides whether a change joins the edit opened by
 * the press or gets a begin and end of its own.
 */
#include "ui/Inspectors.h"

#include "model/PatternStore.h"

#include <cmath>

namespace nib::ui
{

KnobDetents knobDetents (Fmt f) noexcept
{
    switch (f)
    {
        case Fmt::Semitones12:
        case Fmt::Semitones24:
        case Fmt::Bipolar:
        case Fmt::Octaves4:
        case Fmt::Octaves2:
        case Fmt::Pan:
        case Fmt::ShiftHz:
        case Fmt::Cents:
        case Fmt::TapeSpeed:
            return { binCount (f), true };
        default:
            return { binCount (f), false };
    }
}

int roundHalfEven (float x) noexcept
{
    return (int) std::lrint (x);  // the default rounding mode sends halves to the even neighbour
}

uint8_t chanceOf (float v) noexcept
{
    // Clamping comes before the narrowing cast, so 1.2 gives 120, then 100, and a negative value
    // gives 0 instead of wrapping.
    return (uint8_t) juce::jlimit (0, 100, roundHalfEven (100.0f * v));
}

void setUpValueKnob (Knob& knob, int slot, const ParamInfo& info, juce::Colour colour, bool shown)
{
    const auto detents = knobDetents (info.fmt);
    knob.label = shown ? juce::String (info.name) : juce::String();
    knob.colour = slot == 5 ? col::master : colour;
    knob.defaultValue = info.def;
    knob.steps = detents.steps;
    knob.bipolar = detents.bipolar;
    // The format is captured by value, so the text function does not depend on info staying alive.
    knob.toText = [f = info.fmt] (float v) { return valueText (f, v); };
}

void setUpDepthKnob (Knob& knob, const juce::String& label)
{
    knob.label = label;
    knob.bipolar = true;
    knob.defaultValue = 0.5f;
    knob.toText = [] (float v)
    {
        // Maps 0..1 to -100..100: 0.75 gives 50, shown as "+50 %". A negative number brings its
        // own sign.
        const int n = roundHalfEven ((2.0f * v - 1.0f) * 100.0f);
        return (n > 0 ? "+" : "") + juce::String (n) + " %";
    };
}

void setUpChanceKnob (Knob& knob, const juce::String& tooltip)
{
    knob.label = "CHANCE";
    knob.colour = col::macro;
    knob.defaultValue = 1.0f;
    knob.toText = [] (float v) { return juce::String (roundHalfEven (100.0f * v)) + " %"; };
    knob.setTooltip (tooltip);
}

void bindValueGesture (Knob& knob, Ui& ui, int machine, bool& dragging)
{
    // ui and dragging are captured by reference and must outlive these callbacks; machine is
    // copied.
    knob.beginGesture = [&ui, machine, &dragging]
    {
        ui.store().beginEdit (machine, ui.pattern[machine]);
        dragging = true;
    };
    knob.endGesture = [&ui, &dragging]
    {
        ui.store().endEdit ("Value");
        // Cleared before the hook runs, so a change made from there would be framed as its own
        // edit.
        dragging = false;
        ui.edited();
    };
}

void editInGesture (Ui& ui, int machine, bool dragging, const juce::String& name, const std::function<void()>& change)
{
    // The press has already begun an edit and the release will end it, so no second pair is opened
    // here.
    if (dragging)
    {
        change();
        return;
    }
    ui.store().beginEdit (machine, ui.pattern[machine]);
    change();
    ui.store().endEdit (name);
}

} // namespace nib::ui
