#pragma once

// Random banks for tests that must meet every corner of a valid bank: raw values from all over their
// ranges and beyond (NaN, negative zero, exact edges, junk types and orders), then validation, as every
// bank that reaches the engine has passed.

#include "model/Records.h"

#include <cstdint>
#include <memory>

namespace kit
{

// The same bank for the same seed (non-zero), in every process.
std::unique_ptr<nib::Bank> randomBank (uint32_t seed);

} // namespace kit
