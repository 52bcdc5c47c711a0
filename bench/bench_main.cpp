// Runs the registered benchmarks and prints one line per comparison:
//   NAME ours_ms=X peer_ms=Y ratio=X/Y
// or NAME ours_ms=X for a job that has no peer.
// Benchmarks come in pairs named "NAME/ours" and "NAME/peer".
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
            if (side == "ours") pair.ours = ms;
            if (side == "peer") pair.peer = ms;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, pair] : pairs_) {
            if (pair.ours < 0) continue;
            if (pair.peer <= 0) { // a job no other tool does
                std::printf("%s ours_ms=%.1f\n", name.c_str(), pair.ours);
                continue;
            }
            std::printf("%s ours_ms=%.1f peer_ms=%.1f ratio=%.2f\n", name.c_str(), pair.ours, pair.peer,
                        pair.ours / pair.peer);
        }
        std::fflush(stdout);
    }

private:
    struct Pair {
        double ours = -1;
        double peer = -1;
    };

    static double multiplierToMs(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1.0;
        case benchmark::kSecond: return 1e3;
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
