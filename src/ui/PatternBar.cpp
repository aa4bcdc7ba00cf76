/*
 * Connects the controls above a pattern page to the pattern store and the engine. The fields and
 * the rate chip read the bank through callbacks, for whichever pattern is shown at that moment. An
 * edit travels through changePattern(), which tries it on a copy before handing it to the store,
 * inside a beginEdit/endEdit pair that editOnce() or a field gesture opens. Choosing a pattern
 * bypasses that path and goes to the host parameter and the engine's request slot.
 */
#include "ui/PatternBar.h"

#include "model/Parameters.h"
#include "model/Validation.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"

namespace nib::ui
{

namespace
{
    constexpr const char* kNoteNames[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // The MIDI key that chooses pattern i of a machine in the engine: C1 up for SLICE, C3 up for PAINT.
    juce::String keyName (int machine, int pattern)
    {
        // Integer division gives the octave, with key 60 named C3: PAINT pattern index 3 is key
        // 63, 63 % 12 = 3 picks D# and 63 / 12 - 2 = 3, so the name is D#3.
        const int key = (machine == 0 ? 36 : 60) + pattern;
        return juce::String (kNoteNames[key % 12]) + juce::String (key / 12 - 2);
    }

    // f applied to pattern p of the machine's patterns in the bank.
    template <typename F>
    auto onPattern (const Bank& bank, int machine, int p, F f)
    {
        return machine == 0 ? f (bank.slice[(size_t) p]) : f (bank.paint[(size_t) p]);
    }
}

PatternBar::PatternBar (Ui& u, int m)
    : ui (u), machine (m), clock ([] { return juce::Time::getMillisecondCounter(); })
{
    auto& processor = *ui.processor;
    const auto colour = machine == 0 ? col::slice : col::paint;
    patternParameter = processor.parameters.getParameter (machine == 0 ? id::slicePattern : id::paintPattern);
    jassert (patternParameter != nullptr);

    for (int i = 0; i < 16; ++i)
    {
        auto& chip = patternChips[i];
        chip.text = juce::String (i + 1);
        chip.colour = colour;
        chip.fontSize = 10.5f;
        // The chip lights for the playing pattern; the shown one is marked by the outline in
        // paintOverChildren(), since the two can differ.
        chip.isOn = [this, i] { return ui.playingPattern (machine) == i; };
        chip.onClick = [this, i] { choosePattern (i); };
        chip.setTooltip ("Pattern " + juce::String (i + 1) + "  (MIDI " + keyName (machine, i) + ")");
        addAndMakeVisible (chip);
    }

    // Capturing this reference binds the getters to the store's bank itself, not to the local
    // name, so they stay valid after the constructor for as long as the processor exists.
    const auto& bank = processor.store.bank;

    stepsField.label = "STEPS";
    stepsField.minValue = 1;
    stepsField.maxValue = 32;
    stepsField.defaultValue = 16;
    stepsField.pixelsPerStep = 7.0f;
    stepsField.getValue = [this, &bank] { return onPattern (bank, machine, shownNumber(), [] (const auto& p) { return (int) p.steps; }); };
    stepsField.setValue = [this] (int v)
    {
        // During a gesture the target stays the pattern it began on, even if the shown one changes
        // halfway; a value set outside a gesture goes to the shown pattern.
        changeHeader (fieldPattern >= 0 ? fieldPattern : shownNumber(), [v] (auto& p) { p.steps = v; });
        ui.edited();
    };
    stepsField.beginGesture = [this] { beginFieldGesture(); };
    stepsField.endGesture = [this] { endFieldGesture(); };
    stepsField.setTooltip ("Pattern length in steps. Drag or use the mouse wheel.");
    addAndMakeVisible (stepsField);

    swingField.label = "SWING";
    swingField.minValue = 0;
    swingField.maxValue = 100;
    swingField.defaultValue = 0;
    swingField.pixelsPerStep = 2.0f;
    swingField.toText = [] (int n) { return juce::String (n) + " %"; };
    swingField.getValue = [this, &bank]
    {
        // Half to even: a swing of 0.125 shows 12.
        return onPattern (bank, machine, shownNumber(), [] (const auto& p) { return juce::roundToInt ((double) p.swing * 100.0); });
    };
    swingField.setValue = [this] (int v)
    {
        changeHeader (fieldPattern >= 0 ? fieldPattern : shownNumber(), [v] (auto& p) { p.swing = (float) v / 100.0f; });
        ui.edited();
    };
    swingField.beginGesture = [this] { beginFieldGesture(); };
    swingField.endGesture = [this] { endFieldGesture(); };
    swingField.setTooltip ("Delays every second step.");
    addAndMakeVisible (swingField);

    rateChip.getText = [this, &bank]
    {
        return juce::String (rateName (onPattern (bank, machine, shownNumber(), [] (const auto& p) { return (int) p.rate; })));
    };
    rateChip.colour = colour;
    rateChip.dropDown = true;
    rateChip.onClick = [this] { showRateMenu(); };
    rateChip.setTooltip ("Length of one step.");
    addAndMakeVisible (rateChip);

    diceChip.text = "DICE";
    diceChip.colour = colour;
    diceChip.dropDown = true;
    diceChip.onClick = [this] { showDiceMenu(); };
    diceChip.setTooltip ("Dice: whole pattern or the selected track, at three strengths. Locked tracks (L) stay as they are.");
    addAndMakeVisible (diceChip);

    editChip.text = "EDIT";
    editChip.colour = colour;
    editChip.dropDown = true;
    editChip.onClick = [this] { showToolsMenu(); };
    addAndMakeVisible (editChip);

    if (machine == 0)
    {
        auto* freeze = processor.parameters.getParameter (id::freeze);
        jassert (freeze != nullptr);
        freezeChip.attachToggle (*freeze, "FREEZE", col::paint);
        freezeChip.setTooltip ("Stops the recording: the pattern keeps playing the held pass.");
        addAndMakeVisible (freezeChip);
    }
}

PatternBar::~PatternBar() = default;

int PatternBar::shownNumber() const
{
    return ui.shownIndex (machine);
}

//==============================================================================
void PatternBar::choosePattern (int i)
{
    ui.pattern[machine] = i;

    if (patternParameter != nullptr)
    {
        // The gesture pair lets the host record the change as one automation touch;
        // setValueNotifyingHost() takes a normalised 0..1 value, hence the conversion.
        patternParameter->beginChangeGesture();
        patternParameter->setValueNotifyingHost (patternParameter->convertTo0to1 ((float) i));
        patternParameter->endChangeGesture();
    }

    // The parameter alone would not switch back to a pattern it already names while the engine
    // plays another one (chosen by a MIDI key); the request always does.
    ui.processor->patternRequest[machine].exchange (i);
    ui.edited();
}

//==============================================================================
template <typename Pattern>
bool PatternBar::changePattern (int index, const std::function<void (Pattern&)>& edit)
{
    constexpr bool slice = std::is_same_v<Pattern, SlicePattern>;
    auto& store = ui.store();
    const auto& patterns = [&store]() -> auto& { if constexpr (slice) return store.bank.slice; else return store.bank.paint; }();
    const auto& current = patterns[(size_t) juce::jlimit (0, 15, index)];
    // An edit may draw from ui.rng and can run twice, so the state before the trial is kept; apart
    // from that generator, the edit must give the same result on both runs.
    const Rng before = ui.rng;

    Pattern trial = current;
    edit (trial);
    // Validation comes before the comparison, so an out-of-range value that it brings back to the
    // current one counts as no change.
    sanitise (trial);
    if (trial == current)
        return false;

    // The store runs the edit once more, on its own pattern under its lock, from the same draws.
    ui.rng = before;
    if constexpr (slice)
        store.changeSlice (index, edit);
    else
        store.changePaint (index, edit);
    return true;
}

// The template's body is in this source file, but PatternTools.cpp and PatternDice.cpp call it
// too; without these instantiations they would not link.
template bool PatternBar::changePattern<SlicePattern> (int, const std::function<void (SlicePattern&)>&);
template bool PatternBar::changePattern<PaintPattern> (int, const std::function<void (PaintPattern&)>&);

void PatternBar::editOnce (int index, const juce::String& name, const std::function<void()>& change)
{
    auto& store = ui.store();
    store.beginEdit (machine, index);
    // The change has run to its end before this method returns, so a caller may capture its locals
    // by reference, as applyDice() does.
    change();
    store.endEdit (name);
    ui.edited();
}

void PatternBar::beginFieldGesture()
{
    fieldPattern = shownNumber();
    ui.store().beginEdit (machine, fieldPattern);
}

void PatternBar::endFieldGesture()
{
    // SWING shares the gesture and so its undo name.
    ui.store().endEdit ("Steps");
    fieldPattern = -1;
    ui.edited();
}

//==============================================================================
void PatternBar::showRateMenu()
{
    const int pattern = shownNumber();
    const int rate = onPattern (ui.store().bank, machine, pattern, [] (const auto& p) { return (int) p.rate; });

    juce::PopupMenu menu;
    // Menu ids start at 1 because JUCE reports 0 for a menu closed without a choice: rate 3 has id
    // 4, and the callback subtracts 1 again.
    for (int r = 0; r < 7; ++r)
        menu.addItem (r + 1, rateName (r), true, r == rate);

    // The result belongs to the pattern the menu was opened on, whatever is shown when it arrives.
    showMenu (menu, rateChip, [this, pattern] (int result)
    {
        if (result < 1 || result > 7)
            return;
        editOnce (pattern, "Rate", [this, pattern, result]
        {
            changeHeader (pattern, [result] (auto& p) { p.rate = result - 1; });
        });
    });
}

//==============================================================================
void PatternBar::resized()
{
    // The left group takes 16 * 28 + 10 = 458 pixels before STEPS and 728 up to the gap after
    // SWING; the SLICE buttons take 220 from the right. Below a width of 948 the row runs out, and
    // DICE, placed last, shrinks first.
    auto row = juce::Rectangle<int> (0, 3, getWidth(), std::max (0, getHeight() - 6));

    for (auto& chip : patternChips)
    {
        chip.setBounds (row.removeFromLeft (25));
        row.removeFromLeft (3);
    }
    row.removeFromLeft (10);
    stepsField.setBounds (row.removeFromLeft (92));
    row.removeFromLeft (6);
    rateChip.setBounds (row.removeFromLeft (64));
    row.removeFromLeft (6);
    swingField.setBounds (row.removeFromLeft (92));
    row.removeFromLeft (10);

    if (machine == 0)
    {
        freezeChip.setBounds (row.removeFromRight (76));
        row.removeFromRight (6);
    }
    editChip.setBounds (row.removeFromRight (66));
    row.removeFromRight (6);
    diceChip.setBounds (row.removeFromRight (66));
}

juce::Rectangle<float> PatternBar::outlineOf (int chip) const
{
    // Chips lie 3 pixels apart, so growing each by 1.5 makes neighbouring outlines meet mid-gap:
    // chip 0 covers 0 to 25 and its outline ends at 26.5, where that of chip 1 begins.
    const auto b = patternChips[juce::jlimit (0, 15, chip)].getBounds().toFloat();
    return { b.getX() - 1.5f, b.getY() - 1.5f, std::max (0.0f, b.getWidth() + 3.0f), std::max (0.0f, b.getHeight() + 3.0f) };
}

void PatternBar::paintOverChildren (juce::Graphics& g)
{
    // The first chip sits at the bar's left edge, where its outline would be cut off: there the
    // outline's left side moves in onto the chip's border, which is why outlines are drawn over the chips.
    const auto outline = [&] (int chip, float thickness)
    {
        auto r = outlineOf (chip);
        // A line is centred on its path, so half the thickness is the least left edge that shows
        // it whole: at 2.0 the left side of chip 0 moves from -1.5 to 1 and paints 0 to 2.
        r.setLeft (std::max (r.getX(), thickness / 2.0f));
        g.drawRoundedRectangle (r, 5.0f, thickness);
    };

    g.setColour (col::text);
    outline (shownNumber(), 1.5f);

    // The queued pattern's outline blinks: 250 ms shown, 250 ms hidden.
    const int queued = ui.queuedPattern (machine);
    // A clock reading of 600 gives 600 / 250 = 2, even, so the outline shows; 800 gives 3 and
    // hides it. An index outside 0..15 draws nothing.
    if (queued >= 0 && queued < 16 && (clock() / 250u) % 2u == 0u)
    {
        g.setColour (machine == 0 ? col::slice : col::paint);
        outline (queued, 2.0f);
    }
}

//==============================================================================
void PatternBar::refresh()
{
    for (auto& chip : patternChips)
        chip.refresh();

    stepsField.refresh();
    swingField.refresh();

    rateChip.refresh();
    freezeChip.refresh();

    const int editCount = ui.store().editCount.load();
    const int shown = shownNumber();
    const int queued = ui.queuedPattern (machine);

    // The shown pattern starts at -1, which no real index equals, so the first call repaints. When
    // the queued index changes, the full repaint also clears the outline left on the old chip.
    if (editCount != shownEditCount || shown != shownPattern || queued != shownQueued)
    {
        shownEditCount = editCount;
        shownPattern = shown;
        shownQueued = queued;
        repaint();
    }
    else if (queued >= 0 && queued < 16)
    {
        // Only the queued outline changes while the blink runs.
        repaint (outlineOf (queued).expanded (1.5f).getSmallestIntegerContainer());
    }
}

} // namespace nib::ui
