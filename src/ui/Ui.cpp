#include "ui/Ui.h"

#include "model/Catalogue.h"
#include "model/Library.h"

#include <juce_core/juce_core.h>

namespace nib::ui
{

Ui::Ui (Processor& p)
    : processor (&p)
{
    for (int t = 0; t < kNumTracks; ++t)
        lastCell[t] = initialCell (t);

    // Never 0, so the generator never freezes.
    rng.state = juce::Time::getMillisecondCounter() | 1u;
}

Cell Ui::initialCell (int track)
{
    const auto& presets = cellPresets (track);
    if (! presets.empty())
        return presets.front().cell;

    Cell c;
    c.type = 1;
    const auto& info = cellInfo (track, 1);
    for (int k = 0; k < kNumValues; ++k)
        if (info.param[(size_t) k].fmt != Fmt::None)
            c.value[(size_t) k] = info.param[(size_t) k].def;
    return c;
}

void Ui::edited() const
{
    if (onEdited)
        onEdited();
}

} // namespace nib::ui
