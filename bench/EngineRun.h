#pragma once

// The engine driven the way a host does (48 kHz, 64-sample stereo blocks, 124 BPM, noise at half scale),
// and the patterns the engine benchmarks play.
//
// Counters: "realtime%" is the share of one core the processing takes (the thread's own CPU time, so the
// scheduler's gifts to other processes stay out); "worstBlock%" is the slowest single
// block against its own real-time budget, each block timed at its fastest over the iterations (every
// iteration renders the same seconds from a reset engine, so the scheduler's interruptions stay out);
// "p999Block%" is the 99.9th percentile of every block time measured, interruptions included.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

namespace benchkit
{

struct EngineRun
{
    nib::EngineParams params;
    bool playing = true;
    int seconds = 2;
};

void runEngine (benchmark::State& state, const nib::Bank& bank, const EngineRun& run);

// CPU time of the calling thread [s].
double threadSeconds();

// A SLICE pattern a producer might write: a repeat now and then, a gate on the off-beats, one swept
// filter, an echo on FX A and a drive on FX B.
void sliceTypical (nib::SlicePattern& p);
// Every track on an expensive cell that changes at every step, with modulated values: granular loops, the
// oversampled clipper and the wobble, filter modes cross-fading, and racks walking through their heaviest
// effects so that the time-based ones keep ringing out behind the current one.
void sliceWorst (nib::SlicePattern& p);

// A typical PAINT pattern: short stutters, a filter sweep, a gated level and an echo.
void paintTypical (nib::PaintPattern& p);
// The five time lanes over the whole pattern, a new block every step.
void paintTimeLanes (nib::PaintPattern& p);
// Every lane on its most expensive setting, a new block every step, both modulators running.
void paintWorst (nib::PaintPattern& p);

} // namespace benchkit
