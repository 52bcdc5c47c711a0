// Runs the registered benchmarks and prints one line per comparison:
//   NAME ours_ms=X peer_ms=Y ratio=X/Y
// or NAME ours_ms=X floor_ms=Y ratio=X/Y against a floor (the least any program must do),
// or NAME ours_ms=X for a job that has no peer. The counters of our side follow as KEY=V.
// Benchmarks come in pairs named "NAME/ours" and "NAME/peer" (or "NAME/floor").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: bench/run filters these lines, and colour codes would cling to them.
    ComparisonReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            const auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            const double ms = run.GetAdjustedRealTime() * multiplierToMs(run.time_unit);
            const std::string side = name.substr(slash + 1);
            Pair& pair = pairs_[name.substr(0, slash)];
            if (side == "ours") {
                pair.ours = ms;
                pair.counters.clear();
                for (const auto& [key, counter] : run.counters)
                    pair.counters += " " + key + "=" + formatted(counter.value);
            }
            if (side == "peer" || side == "floor") {
                pair.peer = ms;
                pair.peerName = side;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, pair] : pairs_) {
            if (pair.ours < 0) continue;
            if (pair.peer <= 0) { // a job no other tool does
                std::printf("%s ours_ms=%.1f%s\n", name.c_str(), pair.ours, pair.counters.c_str());
                continue;
            }
            std::printf("%s ours_ms=%.1f %s_ms=%.1f ratio=%.2f%s\n", name.c_str(), pair.ours,
                        pair.peerName.c_str(), pair.peer, pair.ours / pair.peer, pair.counters.c_str());
        }
        std::fflush(stdout);
    }

private:
    struct Pair {
        double ours = -1;
        double peer = -1;
        std::string peerName = "peer";
        std::string counters;
    };

    static std::string formatted(double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", value);
        return text;
    }

    static double multiplierToMs(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1.0;
        case benchmark::kSecond:
            return 1e3;
        }
        return 1.0;
    }

    std::map<std::string, Pair> pairs_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
