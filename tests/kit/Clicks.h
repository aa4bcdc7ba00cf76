#pragma once

// What the ear calls a click or a tick, measured on rendered audio.
//
// Click: a sample's departure from the curve its three predecessors trace (the third difference),
// against the ordinary size of that departure nearby: the median over the surrounding 1024-sample
// windows of each window's largest departure (the louder of the medians before and after, so that the
// edge between a bright and a dull stretch is not taken for a click). Smooth material's own edges (a saw's reset) set the
// scale, so a sustained chord of band-limited saws reads about 1.5 and a one-sample jump stands out.
//
// Burst: the level above 12 kHz in short frames against the median frame level nearby (again the
// louder side's). A filter that
// removes the high band leaves a tick standing tens of dB over it.

#include <span>

namespace kit
{

struct ClickReport
{
    double ratio = 0.0;  // largest departure over the median of the surrounding window maxima
    int at = -1;         // sample of that departure
};

// Worst click between samples `from` and `to` (to < 0: the end). The reference takes the windows
// within `span` windows on each side, so a click is judged against about 0.35 s of its surroundings.
ClickReport worstClick (std::span<const float> x, int from = 0, int to = -1, int span = 8);

struct BurstReport
{
    double overDb = -300.0;  // loudest high-band frame over the median of the frames around it [dB]
    int at = -1;             // first sample of that frame
};

// Worst burst above 12 kHz between `from` and `to` (to < 0: the end). Frames of 128 samples are judged
// against the median of the frames within `around` samples on each side; a surrounding high band below
// `floorDb` (dBFS) counts as that floor, so rounding noise over silence is no burst.
BurstReport worstBurst (std::span<const float> x, double sampleRate, int from = 0, int to = -1,
                        int around = 12000, double floorDb = -100.0);

} // namespace kit
