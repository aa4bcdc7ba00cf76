#include "engine/SliceMachine.h"

namespace nib
{

namespace
{
const SlicePattern defaultSlicePattern {};
}

void SliceMachine::prepare (double sampleRate)
{
    prepareBase (sampleRate);
    reset();
}

void SliceMachine::reset() noexcept
{
    resetBase();
    frozen = false;
}

const SlicePattern& SliceMachine::patternAt (int index) const noexcept
{
    if (bank == nullptr)
        return defaultSlicePattern;
    return bank->slice[static_cast<size_t> (std::clamp (index, 0, kNumPatterns - 1))];
}

void SliceMachine::stepWork (double, bool) noexcept
{
    frozen = freeze;
}

void SliceMachine::stopActions() noexcept
{
    frozen = freeze;
    activeMask.store (0, std::memory_order_relaxed);
}

void SliceMachine::controlWork (double) noexcept
{
    if (playing)
        frozen = freeze;
}

void SliceMachine::renderPiece (float*, float*, int, double) noexcept {}

} // namespace nib
