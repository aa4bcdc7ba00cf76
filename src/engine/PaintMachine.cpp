#include "engine/PaintMachine.h"

namespace nib
{

namespace
{
const PaintPattern defaultPaintPattern {};
}

void PaintMachine::prepare (double sampleRate)
{
    prepareBase (sampleRate);
    for (auto& s : laneStep)
        s.store (-1, std::memory_order_relaxed);
    reset();
}

void PaintMachine::reset() noexcept
{
    resetBase();
}

const PaintPattern& PaintMachine::patternAt (int index) const noexcept
{
    if (bank == nullptr)
        return defaultPaintPattern;
    return bank->paint[static_cast<size_t> (std::clamp (index, 0, kNumPatterns - 1))];
}

void PaintMachine::stepWork (double, bool) noexcept {}

void PaintMachine::stopActions() noexcept
{
    for (auto& s : laneStep)
        s.store (-1, std::memory_order_relaxed);
    activeMask.store (0, std::memory_order_relaxed);
}

void PaintMachine::controlWork (double) noexcept {}

void PaintMachine::renderPiece (float*, float*, int, double) noexcept {}

} // namespace nib
