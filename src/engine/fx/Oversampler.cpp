/*
 * Gives each half-band transition width one shared design that lives until program exit, so the
 * address a Halfband keeps from setDesign stays valid.
 */
#include "engine/fx/Oversampler.h"

namespace nib
{

const HalfbandDesign<10>& halfbandSteep() noexcept
{
    static const HalfbandDesign<10> design (0.045);
    return design;
}

const HalfbandDesign<4>& halfbandWide() noexcept
{
    static const HalfbandDesign<4> design (0.23);
    return design;
}

const HalfbandDesign<3>& halfbandWider() noexcept
{
    static const HalfbandDesign<3> design (0.36);
    return design;
}

const HalfbandDesign<12>& halfbandShifter() noexcept
{
    static const HalfbandDesign<12> design (0.0024);
    return design;
}

} // namespace nib
