/*
 * Builds the content of the editor window and ties it to the processor. The constructor configures
 * the header, the tabs and the master band, largely by attaching chips and knobs to host
 * parameters, and adds the panels of two pages, which share one ui. resized() gives both pages the
 * same area, and applyPageVisibility() shows one of them. setPage() changes the page and records
 * it in the processor, where the constructor reads it. paint() draws what lies behind the child
 * components: title, tabs and master panel.
 */
#include "ui/Content.h"

#include "model/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ui/Draw.h"
#include "ui/Look.h"

#include <cmath>

namespace nib::ui
{

namespace
{
    // Turns an id into a reference for the attach calls. The id must belong to a registered
    // parameter; jassert checks this in debug builds only.
    juce::RangedAudioParameter& parameter (Processor& p, const juce::String& id)
    {
        auto* param = p.parameters.getParameter (id);
        jassert (param != nullptr);
        return *param;
    }

    juce::AudioParameterChoice& choice (Processor& p, const juce::String& id)
    {
        auto* param = dynamic_cast<juce::AudioParameterChoice*> (&parameter (p, id));
        jassert (param != nullptr);
        return *param;
    }

    const char* const kTitle = "Frayloom";
    const char* const kMaker = "BRIMLOCK AUDIO  0.1.2";
}

Content::Content (Processor& p)
    : ui (p),
      processor (p),
      sliceBar (ui, 0),
      paintBar (ui, 1),
      stageOrder (ui),
      waveStrip (ui),
      sliceGrid (ui),
      cellInspector (ui),
      laneGrid (ui),
      laneInspector (ui)
{
    ui.onEdited = [this] { refresh(); };

    configureHeader();

    sliceOnChip.attachToggle (parameter (p, id::sliceOn), "ON", col::slice);
    sliceMixKnob.attach (parameter (p, id::sliceMix), "MIX", col::slice);
    paintOnChip.attachToggle (parameter (p, id::paintOn), "ON", col::paint);
    paintMixKnob.attach (parameter (p, id::paintMix), "MIX", col::paint);
    // These four sit in the tabs and belong to neither page, so each machine can be switched and
    // mixed while the other's page is shown.
    for (auto* c : std::initializer_list<juce::Component*> { &sliceOnChip, &sliceMixKnob, &paintOnChip, &paintMixKnob })
        addAndMakeVisible (c);

    // Added invisible, so that no panel shows before applyPageVisibility() has picked those of the
    // current page.
    for (auto* panel : std::initializer_list<juce::Component*> { &sliceBar, &paintBar, &stageOrder, &waveStrip,
                                                                 &sliceGrid, &cellInspector, &laneGrid, &laneInspector })
        addChildComponent (panel);

    configureMaster();

    // It covers the whole window with its own background: the editor behind it need not paint.
    setOpaque (true);
    setSize (kWidth, kHeight);

    // Whatever number the processor kept is reduced to 0 or 1 and written back. This repeats the
    // steps of setPage() without its refresh().
    page = p.uiPage.load() > 0 ? 1 : 0;
    p.uiPage.exchange (page);
    applyPageVisibility();
    repaint();
}

Content::~Content()
{
    // Destroyed while the other members still exist, whatever order they are declared in.
    saveDialog.reset();
}

void Content::configureHeader()
{
    presetChip.dropDown = true;
    presetChip.fontSize = 12.5f;
    presetChip.colour = col::text;
    presetChip.getText = [this] { return presetText(); };
    presetChip.onClick = [this] { showPresetMenu(); };
    presetChip.setTooltip ("Presets by category, favourites first.");

    prevChip.text = "<";
    prevChip.onClick = [this] { processor.presetManager.step (-1); ui.edited(); };
    nextChip.text = ">";
    nextChip.onClick = [this] { processor.presetManager.step (1); ui.edited(); };

    favChip.text = "FAV";
    favChip.colour = col::macro;
    favChip.isOn = [this] { return currentIsFavourite(); };
    favChip.onClick = [this] { toggleFavourite(); };
    favChip.setTooltip ("Mark as favourite. Program change 0, 1, 2 ... selects the favourites in order.");

    saveChip.text = "SAVE";
    saveChip.onClick = [this] { savePreset(); };

    undoChip.text = "UNDO";
    undoChip.onClick = [this] { processor.undoManager.undo(); ui.edited(); };
    redoChip.text = "REDO";
    redoChip.onClick = [this] { processor.undoManager.redo(); ui.edited(); };

    mixModeChip.attachChoice (choice (processor, id::mixMode), col::label);
    mixModeChip.setTooltip ("Mix curve for all mix controls of the machines and the output.");
    routingChip.attachChoice (choice (processor, id::routing), col::master);
    routingChip.setTooltip ("Signal path: SLICE before PAINT, PAINT before SLICE, or both in parallel.");

    sizeChip.text = "SIZE";
    sizeChip.dropDown = true;
    sizeChip.onClick = [this] { showSizeMenu(); };

    for (auto* c : { &presetChip, &prevChip, &nextChip, &favChip, &saveChip, &undoChip, &redoChip, &mixModeChip,
                     &routingChip, &sizeChip })
        addAndMakeVisible (c);
}

void Content::configureMaster()
{
    inputKnob.attach (parameter (processor, id::inGain), "INPUT", col::master);
    outputKnob.attach (parameter (processor, id::outGain), "OUTPUT", col::master);
    mixKnob.attach (parameter (processor, id::mix), "MIX", col::master);
    inputKnob.bipolar = true;
    outputKnob.bipolar = true;

    for (int i = 0; i < 4; ++i)
    {
        auto& knob = macroKnobs[i];
        // Ids count from 0 and captions from 1: macroId (0) belongs to MACRO 1.
        knob.attach (parameter (processor, macroId (i)), "MACRO " + juce::String (i + 1), col::macro);
        knob.setTooltip ("Macro: a modulation source in both machines. Right-click: learn MIDI CC.");
        addAndMakeVisible (knob);
    }

    runChip.attachChoice (choice (processor, id::run), col::good);
    runChip.setTooltip ("Host: runs with the transport. Always: runs free, at its own tempo without a host.");
    switchQuantChip.attachChoice (choice (processor, id::switchQuant), col::label);
    switchQuantChip.setTooltip ("When a pattern change takes effect.");
    midiModeChip.attachChoice (choice (processor, id::midiMode), col::label);
    midiModeChip.setTooltip ("MIDI keys C1-D#2 select SLICE 1-16, C3-D#4 PAINT 1-16. Hold: the machine only sounds while its key is held.");
    safetyChip.attachToggle (parameter (processor, id::safety), "SAFETY", col::good);
    safetyChip.setTooltip ("Soft limiter above -1 dBFS only; below that nothing is changed.");

    progFavChip.text = "PROG > FAV";
    progFavChip.colour = col::macro;
    progFavChip.isOn = [this] { return processor.programChange.load(); };
    progFavChip.onClick = [this]
    {
        // A flag of the processor and not a host parameter, so there is no change gesture, and the
        // chip is repainted by hand.
        processor.programChange.exchange (! processor.programChange.load());
        progFavChip.repaint();
    };
    progFavChip.setTooltip ("MIDI program change loads the favourites in order.");

    // Refers to the processor's own parameter. The lambdas capture it by reference, which binds
    // the parameter and not this local name, so they stay valid after the function returns, as
    // long as the processor lives.
    auto& tempo = parameter (processor, id::tempo);
    tempoField.label = "TEMPO";
    tempoField.minValue = 40;
    tempoField.maxValue = 240;
    tempoField.defaultValue = 125;
    tempoField.pixelsPerStep = 2.0f;
    // Converts the host's 0 to 1 range to whole beats per minute: 124.6 reads as 125, while the
    // parameter keeps its fraction until a new value is set.
    tempoField.getValue = [&tempo] { return juce::roundToInt (tempo.convertFrom0to1 (tempo.getValue())); };
    tempoField.setValue = [&tempo] (int v) { tempo.setValueNotifyingHost (tempo.convertTo0to1 ((float) v)); };
    tempoField.beginGesture = [&tempo] { tempo.beginChangeGesture(); };
    tempoField.endGesture = [&tempo] { tempo.endChangeGesture(); };
    tempoField.setTooltip ("Own tempo when the host provides none (standalone).");

    meter.caption = "OUT";

    for (auto* c : std::initializer_list<juce::Component*> { &inputKnob, &outputKnob, &mixKnob, &runChip, &switchQuantChip,
                                                             &midiModeChip, &safetyChip, &progFavChip, &tempoField, &meter })
        addAndMakeVisible (c);
}

void Content::applyPageVisibility()
{
    // A page panel must be in one of the two lists: it was added invisible, and nothing else here
    // would show it.
    for (auto* c : std::initializer_list<juce::Component*> { &sliceBar, &stageOrder, &waveStrip, &sliceGrid, &cellInspector })
        c->setVisible (page == 0);
    for (auto* c : std::initializer_list<juce::Component*> { &paintBar, &laneGrid, &laneInspector })
        c->setVisible (page == 1);
}

void Content::setPage (int newPage)
{
    page = newPage > 0 ? 1 : 0;
    // The processor outlives the window, so a reopened editor returns to this page.
    processor.uiPage.exchange (page);
    applyPageVisibility();
    repaint();
    refresh();
}

//==============================================================================
void Content::resized()
{
    auto area = getLocalBounds().reduced (12, 0);

    // Each widget with the gap that follows it, cut from one end of the header.
    struct Slot
    {
        juce::Component* component;
        int width, gap;
    };
    auto header = area.removeFromTop (kHeaderBand).reduced (0, 10);
    header.removeFromLeft (250);  // the title
    // The title's 250 end at x 262, so prevChip takes 262 to 288, presetChip 292 to 552 and
    // nextChip 556 to 582, and saveChip ends at 690.
    for (const auto& s : { Slot { &prevChip, 26, 4 }, Slot { &presetChip, 260, 4 }, Slot { &nextChip, 26, 8 },
                           Slot { &favChip, 44, 4 }, Slot { &saveChip, 52, 0 } })
    {
        s.component->setBounds (header.removeFromLeft (s.width));
        header.removeFromLeft (s.gap);
    }
    // Cut from the right, so the list runs inward: sizeChip is outermost.
    for (const auto& s : { Slot { &sizeChip, 56, 8 }, Slot { &routingChip, 126, 6 }, Slot { &mixModeChip, 106, 14 },
                           Slot { &redoChip, 52, 4 }, Slot { &undoChip, 52, 0 } })
    {
        s.component->setBounds (header.removeFromRight (s.width));
        header.removeFromRight (s.gap);
    }

    area.removeFromTop (58);  // the tab band
    // The tab is too low for a readable dial with a caption above and the value below it: the MIX
    // knobs show both right of the dial, and stay inside the tab's outline (inner edges at y 59.25
    // and 102.75, x 1.25 inside its ends).
    const auto placeInTab = [] (int machine, Chip& on, Knob& mix)
    {
        // x follows the tab, but the heights are fixed, like those of the step dots in paintTab().
        // The chip ends at x + 544, 5 before the knob, which ends at x + 621.
        const int x = tabArea (machine).getX();
        on.setBounds (x + 504, 70, 40, 22);
        mix.textBeside = true;
        mix.setBounds (x + 549, 63, 72, 36);
    };
    placeInTab (0, sliceOnChip, sliceMixKnob);
    placeInTab (1, paintOnChip, paintMixKnob);

    auto master = area.removeFromBottom (kMasterBand);
    auto pageArea = area;

    const auto bar = pageArea.removeFromTop (34);
    sliceBar.setBounds (bar);
    paintBar.setBounds (bar);
    // Placed in window coordinates and not cut from bar, so it does not follow when a band above
    // changes height. It lies over the slice bar; false keeps it from taking the keyboard focus.
    stageOrder.setBounds (746, 113, 296, 28);
    stageOrder.toFront (false);

    pageArea.removeFromTop (4);
    // Cut off before the grids, which take whatever height is left. CellInspector keeps 160 of the
    // 176 inside its margins.
    const auto inspector = pageArea.removeFromBottom (176);
    cellInspector.setBounds (inspector);
    laneInspector.setBounds (inspector);
    pageArea.removeFromBottom (6);

    // The order matters: laneGrid takes the full area, and only then are the wave strip and its
    // gap cut off for sliceGrid.
    laneGrid.setBounds (pageArea);
    waveStrip.setBounds (pageArea.removeFromTop (58));
    pageArea.removeFromTop (4);
    sliceGrid.setBounds (pageArea);

    auto row = master.reduced (8, 10);
    inputKnob.setBounds (row.removeFromLeft (66));
    for (auto& knob : macroKnobs)
        knob.setBounds (row.removeFromLeft (70));
    row.removeFromLeft (8);
    mixKnob.setBounds (row.removeFromLeft (66));
    outputKnob.setBounds (row.removeFromLeft (66));

    // From here the row is cut from the right: 34 + 10 + 520 = 564. The left side has taken 66 + 4
    // * 70 + 8 + 66 + 66 = 486, so the row must be at least 1050 wide for both.
    meter.setBounds (row.removeFromRight (34));
    row.removeFromRight (10);
    auto block = row.removeFromRight (520);
    auto upper = block.removeFromTop (38).reduced (0, 4);
    auto lower = block.removeFromTop (38).reduced (0, 4);
    const auto place = [] (juce::Rectangle<int>& r, juce::Component& a, juce::Component& b, juce::Component& c)
    {
        a.setBounds (r.removeFromLeft (96));
        r.removeFromLeft (6);
        b.setBounds (r.removeFromLeft (110));
        r.removeFromLeft (6);
        c.setBounds (r.removeFromLeft (90));
    };
    place (upper, runChip, tempoField, switchQuantChip);
    place (lower, midiModeChip, progFavChip, safetyChip);
}

//==============================================================================
void Content::paint (juce::Graphics& g)
{
    g.fillAll (col::background);

    // A playing tick asks for a few small areas far apart (a tab's step dots, steps of the wave
    // strip, the meter), which the window paints in one pass: the clip is their list, and its bounds
    // span nearly the whole window. A shape is rasterised over those bounds and then cut by every
    // gap of the list, so each part is drawn only where the pass reaches it, clipped to its own band.
    const auto part = [&g] (juce::Rectangle<int> band, auto&& draw)
    {
        if (! g.clipRegionIntersects (band))
            return;
        // Restores the clip after draw(); otherwise the next part would be confined to this band.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (band);
        draw();
    };

    part (getLocalBounds().removeFromTop (kHeaderBand), [&]
    {
        const auto titleFont = font (19.0f, Weight::Bold, 0.02f);
        g.setColour (col::text);
        g.setFont (titleFont);
        g.drawText (kTitle, juce::Rectangle<float> (16.0f, 10.0f, 240.0f, 32.0f), juce::Justification::centredLeft, false);

        // Tag and maker line follow the measured title: with w = 90 the tag covers x 114 to 146
        // and the line starts at 154.
        const float w = std::ceil (titleFont.getStringWidthFloat (kTitle));
        drawTag (g, { 16.0f + w + 8.0f, 18.0f, 32.0f, 16.0f }, "PRO", true, col::slice);

        g.setColour (col::dim);
        g.setFont (font (9.5f, Weight::Medium, 0.0f));
        g.drawText (kMaker, juce::Rectangle<float> (16.0f + w + 48.0f, 10.0f, 140.0f, 32.0f), juce::Justification::centredLeft, false);
    });

    // The outline's stroke reaches a quarter pixel beyond the tab.
    for (int m = 0; m < 2; ++m)
        part (tabArea (m).expanded (2), [&] { paintTab (g, m, page == m); });

    part (getLocalBounds().removeFromBottom (kMasterBand), [&]
    {
        const float h = (float) getHeight(), band = std::min (h, (float) kMasterBand);
        // The panel leaves 12 free at the sides, as resized() does, and 6 above and below within
        // the band. The maxima keep a tiny window from giving negative sizes.
        drawPanel (g, { 12.0f, h - band + 6.0f, std::max (0.0f, (float) getWidth() - 24.0f), std::max (0.0f, band - 12.0f) }, 9.0f);
    });
}

// Reads the pattern that plays, its length and the current step of one machine. The pattern number
// is limited before it indexes the bank, and paintTab() can treat both machines alike from these
// fields.
Content::TabShows Content::tabShows (int machine) const
{
    const int p = juce::jlimit (0, kNumPatterns - 1, ui.playingPattern (machine));
    const auto& bank = processor.store.bank;
    const int n = machine == 0 ? bank.slice[(size_t) p].steps : bank.paint[(size_t) p].steps;
    const auto& engine = *processor.engine;
    return { p, n, machine == 0 ? engine.slice.playStep.load() : engine.paint.playStep.load() };
}

void Content::paintTab (juce::Graphics& g, int machine, bool selected)
{
    const auto tab = tabArea (machine).toFloat();
    const float x0 = tab.getX();
    const float dotsX = x0 + 110.0f;
    const auto accent = machine == 0 ? col::slice : col::paint;

    g.setColour (selected ? col::panel.brighter (0.05f) : col::panelDeep);
    g.fillRoundedRectangle (tab, 8.0f);
    g.setColour (selected ? accent : col::border);
    g.drawRoundedRectangle (tab.reduced (0.5f), 8.0f, selected ? 1.5f : 1.0f);
    drawCaption (g, machine == 0 ? "SLICE" : "PAINT", tab.withX (x0 + 16.0f).withWidth (80.0f), selected ? accent : col::label,
                 15.0f, juce::Justification::centredLeft, 0.12f);

    const auto [p, n, playStep] = tabShows (machine);
    // Steps share 276 but lie at most 11.6875 apart: 16 steps meet that limit and span 187, while
    // 32 get 276 / 32 = 8.625 and fill the width. The test for n < 2 also avoids dividing by zero.
    const float pitch = std::min (n < 2 ? 276.0f : 276.0f / (float) n, 11.6875f);

    for (int i = 0; i < n; ++i)
    {
        // The playing step takes precedence over the lighter mark on every fourth step. A playStep
        // outside 0 to n - 1 lights none.
        g.setColour (i == playStep ? accent : i % 4 == 0 ? col::borderLight : col::border);
        g.fillRoundedRectangle (dotsX + (float) i * pitch, 76.0f, pitch - 3.0f, 10.0f, 2.0f);
    }

    // The label follows the last dot. With the dots at their full 276 it starts 110 + 276 + 8 =
    // 394 into the tab and ends at 484, before the ON chip at 504.
    drawCaption (g, "PATTERN " + juce::String (p + 1), tab.withX (dotsX + (float) n * pitch + 8.0f).withWidth (90.0f),
                 col::label, 10.0f, juce::Justification::centredLeft, 0.1f);
}

} // namespace nib::ui
