#pragma once

#include "LockHoldTimer.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>

/** The longest hold of the engine lock in each run of one path, gathered over the runs and
    reported as counters: hold_cpu_us and hold_cpu_max_us, the median and the largest of the
    holder's processor time; hold_us and hold_max_us, the same in wall-clock time; takes, the
    most takes of the lock that one run made (0 for a path that never takes it). */
class HoldStats
{
public:
    void add (const LockHoldTimer::Holds& holds)
    {
        cpu.push_back (holds.longestCpu.count());
        wall.push_back (holds.longest.count());
        takes = std::max (takes, holds.takes);
    }

    void report (benchmark::State& state)
    {
        if (cpu.empty())
            return;

        std::sort (cpu.begin(), cpu.end());
        std::sort (wall.begin(), wall.end());
        state.counters["hold_cpu_us"] = cpu[cpu.size() / 2];
        state.counters["hold_cpu_max_us"] = cpu.back();
        state.counters["hold_us"] = wall[wall.size() / 2];
        state.counters["hold_max_us"] = wall.back();
        state.counters["takes"] = takes;
    }

private:
    std::vector<double> cpu, wall;
    int takes = 0;
};
