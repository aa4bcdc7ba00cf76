#pragma once

// Validation repairs records in place: out-of-range, non-finite and inconsistent fields are clamped or replaced
// by fixed values. Idempotent; never fails; never runs on the audio thread.

#include "model/Records.h"

namespace nib
{

void sanitise (Cell& cell, int track) noexcept;
void sanitise (SlicePattern& pattern) noexcept;
void sanitise (PaintPattern& pattern) noexcept;
void sanitise (Bank& bank) noexcept;

} // namespace nib
