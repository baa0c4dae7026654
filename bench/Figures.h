// What each benchmark measured, kept for the tables a bench prints at the end, while the console shows
// every run as usual.
#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

class Figures : public benchmark::ConsoleReporter {
public:
    // CPU time is what other work on a shared machine disturbs least; real time is what a user waits.
    enum class Clock { Cpu, Real };
    explicit Figures(Clock clock) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (single || median))
                ms_[run.run_name.function_name + "/" + run.run_name.args] =
                    (clock_ == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime()) * 1e3 /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Milliseconds per iteration of benchmark `name` with argument `arg` (the median where it repeats),
    // or 0 for one that did not run.
    double ms(const char* name, int arg) const {
        const auto it = ms_.find(std::string(name) + "/" + std::to_string(arg));
        return it == ms_.end() ? 0.0 : it->second;
    }

private:
    Clock clock_;
    std::map<std::string, double> ms_;
};
