// Runs the registered benchmarks and prints one line per comparison and thread count:
//   NAME threads=N ours_ms=X ours_spread=S% peer_ms=Y peer_spread=T% ratio=X/Y COUNTER=V...
// with floor_ms= in place of peer_ms= where the other side is a floor (a plain copy or
// write of the same bytes) rather than another tool, and ours_ms= alone for a job no other
// tool does. Times are medians of the repetitions after the first, which is a warm-up and
// left out; the spread is (slowest - fastest) / median. The load average is printed before
// and after. A run that fails (an error, the sides' outputs not matching) is printed as
// FAILED and makes the program exit with status 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchHarness.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: bench/run filters these lines, and colour codes would cling to them.
    ComparisonReporter() : ConsoleReporter(OO_Tabular) {}

    bool failed() const { return !failures_.empty(); }

    bool ReportContext(const Context& context) override {
        std::printf("load_average start=%s\n", tessel::bench::loadAverage().c_str());
        return ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                failures_.insert(name + " " + run.run_name.args + ": " + run.error_message);
                continue;
            }
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.repetitions > 1 && run.repetition_index == 0) continue; // the warm-up
            const auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            Samples& side = comparisons_[{name.substr(0, slash), threadsOf(run)}][name.substr(slash + 1)];
            side.ms.push_back(run.GetAdjustedRealTime() * multiplierToMs(run.time_unit));
            for (const auto& [counter, value] : run.counters)
                side.counters[counter].push_back(value.value);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [key, sides] : comparisons_) {
            const auto ours = sides.find("ours");
            if (ours == sides.end()) continue;
            std::string line = key.first + " threads=" + std::to_string(key.second);
            const double oursMs = median(ours->second.ms);
            line += timing("ours", ours->second);
            for (const char* other : {"peer", "floor"}) {
                const auto found = sides.find(other);
                if (found == sides.end()) continue;
                line += timing(other, found->second);
                line += format(" ratio=%.2f", oursMs / median(found->second.ms));
            }
            // Counters by their own names; another side's named after the side where ours has
            // one of the same name.
            for (const auto& [side, samples] : sides)
                for (const auto& [counter, values] : samples.counters) {
                    const bool clash = side != "ours" && ours->second.counters.count(counter);
                    line += format(" %s%s=%g", clash ? (side + "_").c_str() : "", counter.c_str(),
                                   median(values));
                }
            std::printf("%s\n", line.c_str());
        }
        for (const std::string& failure : failures_)
            std::printf("FAILED %s\n", failure.c_str());
        std::printf("load_average end=%s\n", tessel::bench::loadAverage().c_str());
        std::fflush(stdout);
    }

private:
    struct Samples {
        std::vector<double> ms;
        std::map<std::string, std::vector<double>> counters;
    };

    // The thread count of a run registered with bothThreadCounts ("threads:1" or
    // "threads:0" for every core), else 1.
    static int threadsOf(const Run& run) {
        const std::string& args = run.run_name.args;
        if (args == "threads:" + std::to_string(tessel::bench::kAllCores))
            return int(std::max(1u, std::thread::hardware_concurrency()));
        return 1;
    }

    static std::string timing(const std::string& side, const Samples& samples) {
        const double mid = median(samples.ms);
        const auto [fastest, slowest] = std::minmax_element(samples.ms.begin(), samples.ms.end());
        return format(" %s_ms=%.1f %s_spread=%.1f%%", side.c_str(), mid, side.c_str(),
                      mid > 0 ? 100 * (*slowest - *fastest) / mid : 0.0);
    }

    template <class... A> static std::string format(const char* pattern, A... values) {
        char text[256];
        std::snprintf(text, sizeof text, pattern, values...);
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

    // Keyed by comparison name and thread count, then by side.
    std::map<std::pair<std::string, int>, std::map<std::string, Samples>> comparisons_;
    std::set<std::string> failures_; // each failing run once, whichever repetitions failed
};

// Five timed repetitions after the warm-up one, unless the command line asks otherwise.
std::vector<char*> withRepetitions(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=6";
    std::vector<char*> args(argv, argv + argc);
    const bool given = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::strncmp(arg, "--benchmark_repetitions", 23) == 0;
    });
    if (!given) args.push_back(repetitions);
    args.push_back(nullptr);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = withRepetitions(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
