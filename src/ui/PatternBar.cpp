#include "ui/PatternBar.h"

#include "ui/Draw.h"

namespace nib::ui
{

PatternBar::PatternBar (Ui& u, int m) : ui (u), machine (m) {}
PatternBar::~PatternBar() = default;

void PatternBar::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 8.0f);
    drawCaption (g, "PATTERNS", getLocalBounds().toFloat().reduced (12.0f, 6.0f), col::dim, 10.0f,
                 juce::Justification::topLeft, 0.1f);
}

void PatternBar::resized() {}
void PatternBar::refresh() {}
void PatternBar::showToolsMenu() {}
void PatternBar::showDiceMenu() {}

} // namespace nib::ui
