// What each benchmark measured, kept for the tables a bench prints at the end, while the console shows
// every run as usual.
#pragma once

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Every miss of a target, bench that failed its own check and figure that was never measured is
// counted here; main returns verdict::exitCode(), so `make bench` fails on any of them.
namespace verdict {
inline int& faults() {
    static int count = 0;
    return count;
}
// "PASS" or "MISS" for a figure against its target; a figure that is not a number misses.
inline const char* judge(bool pass) {
    if (!pass)
        ++faults();
    return pass ? "PASS" : "MISS";
}
inline void fault(const std::string& what) {
    ++faults();
    std::printf("FAULT: %s\n", what.c_str());
    std::fflush(stdout);
}
// A run that stopped with SkipWithError (a wrong row count, a failed start) is a fault.
template <typename Runs> void noteErrors(const Runs& runs) {
    for (const auto& run : runs)
        if (run.error_occurred)
            fault(run.benchmark_name() + ": " + run.error_message);
}
inline int exitCode() {
    if (faults() > 0)
        std::printf("\n%d target(s) missed or check(s) failed\n", faults());
    return faults() > 0 ? 1 : 0;
}
} // namespace verdict

class Figures : public benchmark::ConsoleReporter {
public:
    // CPU time is what other work on a shared machine disturbs least; real time is what a user waits.
    enum class Clock { Cpu, Real };
    explicit Figures(Clock clock) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        verdict::noteErrors(runs);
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

    // Milliseconds per iteration of benchmark `name` with argument `arg` (the median where it repeats);
    // a bench that did not run is a fault and gives NaN, which no target takes.
    double ms(const char* name, int arg) const {
        const std::string key = std::string(name) + "/" + std::to_string(arg);
        const auto it = ms_.find(key);
        if (it != ms_.end())
            return it->second;
        if (missing_.insert(key).second)
            verdict::fault(key + " did not run");
        return std::nan("");
    }

private:
    Clock clock_;
    std::map<std::string, double> ms_;
    mutable std::set<std::string> missing_;
};
