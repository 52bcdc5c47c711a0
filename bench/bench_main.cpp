// Runs the registered benchmarks and prints one line per comparison and thread count:
//   NAME threads=N ours_ms=X ours_spread=S% peer_ms=Y peer_spread=T% ratio=X/Y load=L COUNTER=V...
// with floor_ms= in place of peer_ms= where the other side is a floor (a plain copy or
// write of the same bytes) rather than another tool (both, and floor_ratio=, where a job
// has both), and ours_ms= alone for a job no other tool does. The repetitions of all sides run interleaved in
// a shuffled order, so a change of the machine's load falls on both sides alike. Times are medians of each
// side's repetitions after its first, which is a warm-up and left out; the spread is (slowest - fastest) /
// median, and load the median of the one-minute load average at the end of each repetition. A comparison
// whose spread passes 25 % on either side is run again (twice at most) and the attempt with the smaller
// spread reported, with repeats=. A peer doing like but not the same work says "(different work)". The load
// average is printed before and after. A run that fails (an error, the sides' outputs not matching) is
// printed as FAILED and makes the program exit with status 1.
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

constexpr double kWideSpreadPercent = 25;
constexpr int kMostRepeats = 2;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double spreadPercent(const std::vector<double>& values) {
    const double mid = median(values);
    if (values.empty() || mid <= 0) return 0;
    const auto [fastest, slowest] = std::minmax_element(values.begin(), values.end());
    return 100 * (*slowest - *fastest) / mid;
}

template <class... A> std::string format(const char* pattern, A... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// A comparison: its name and thread count.
using TKey = std::pair<std::string, int>;

class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: bench/run filters these lines, and colour codes would cling to them.
    ComparisonReporter() : ConsoleReporter(OO_Tabular) {}

    bool failed() const { return !failures_.empty(); }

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
            TComparison& comparison = current_[{name.substr(0, slash), threadsOf(run)}];
            Samples& side = comparison.sides[name.substr(slash + 1)];
            side.ms.push_back(run.GetAdjustedRealTime() * multiplierToMs(run.time_unit));
            if (run.report_label == tessel::bench::kDifferentWork) comparison.differentWork = true;
            for (const auto& [counter, value] : run.counters) {
                if (counter == "load")
                    comparison.load.push_back(value.value);
                else
                    side.counters[counter].push_back(value.value);
            }
        }
    }

    // Ends an attempt: each comparison it ran replaces the one kept when its spread is
    // smaller. Returns the comparisons whose kept spread is still too wide.
    std::vector<TKey> closeAttempt() {
        for (auto& [key, comparison] : current_) {
            const auto kept = comparisons_.find(key);
            const int attempts = kept == comparisons_.end() ? 0 : kept->second.attempts;
            comparison.attempts = attempts + 1;
            if (kept == comparisons_.end() || comparison.widestSpread() < kept->second.widestSpread())
                comparisons_[key] = std::move(comparison);
            else
                kept->second.attempts = attempts + 1;
        }
        current_.clear();
        std::vector<TKey> wide;
        for (const auto& [key, comparison] : comparisons_)
            if (comparison.widestSpread() > kWideSpreadPercent && comparison.attempts <= kMostRepeats)
                wide.push_back(key);
        return wide;
    }

    void printComparisons() const {
        for (const auto& [key, comparison] : comparisons_) {
            const auto& sides = comparison.sides;
            const auto ours = sides.find("ours");
            if (ours == sides.end()) continue;
            std::string line = key.first + " threads=" + std::to_string(key.second);
            const double oursMs = median(ours->second.ms);
            line += timing("ours", ours->second);
            // ratio= against the peer, or against the floor when there is no peer (then
            // floor_ratio=).
            const bool peer = sides.count("peer") != 0;
            for (const char* other : {"peer", "floor"}) {
                const auto found = sides.find(other);
                if (found == sides.end()) continue;
                line += timing(other, found->second);
                const bool second = peer && std::string(other) == "floor";
                line +=
                    format(second ? " floor_ratio=%.2f" : " ratio=%.2f", oursMs / median(found->second.ms));
            }
            line += format(" load=%.1f", median(comparison.load));
            if (comparison.attempts > 1) line += format(" repeats=%d", comparison.attempts - 1);
            // Counters by their own names; another side's named after the side where ours has
            // one of the same name.
            for (const auto& [side, samples] : sides)
                for (const auto& [counter, values] : samples.counters) {
                    const bool clash = side != "ours" && ours->second.counters.count(counter);
                    line += format(" %s%s=%g", clash ? (side + "_").c_str() : "", counter.c_str(),
                                   median(values));
                }
            if (comparison.differentWork) line += " (different work)";
            std::printf("%s\n", line.c_str());
        }
        for (const std::string& failure : failures_)
            std::printf("FAILED %s\n", failure.c_str());
        std::fflush(stdout);
    }

private:
    struct Samples {
        std::vector<double> ms;
        std::map<std::string, std::vector<double>> counters;
    };
    struct TComparison {
        std::map<std::string, Samples> sides;
        std::vector<double> load;
        bool differentWork = false;
        int attempts = 0;

        double widestSpread() const {
            double widest = 0;
            for (const auto& [name, side] : sides)
                widest = std::max(widest, spreadPercent(side.ms));
            return widest;
        }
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
        return format(" %s_ms=%.1f %s_spread=%.1f%%", side.c_str(), median(samples.ms), side.c_str(),
                      spreadPercent(samples.ms));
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

    std::map<TKey, TComparison> current_;     // the attempt running
    std::map<TKey, TComparison> comparisons_; // the attempts kept
    std::set<std::string> failures_;          // each failing run once, whichever repetitions failed
};

// Five timed repetitions after the warm-up one, interleaved, unless the command line asks
// otherwise.
std::vector<char*> withDefaults(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=6";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](const char* flag) {
        return std::any_of(args.begin(), args.end(),
                           [&](const char* arg) { return std::strncmp(arg, flag, std::strlen(flag)) == 0; });
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving);
    args.push_back(nullptr);
    return args;
}

// A filter that runs every side of one comparison at one thread count.
std::string comparisonFilter(const TKey& key) {
    std::string name;
    for (const char c : key.first) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) name += '\\';
        name += c;
    }
    const int threads = key.second == 1 ? 1 : tessel::bench::kAllCores;
    return "^" + name + "/(ours|peer|floor)/threads:" + std::to_string(threads) + "(/|$)";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = withDefaults(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    std::printf("load_average start=%s\n", tessel::bench::loadAverage().c_str());
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (std::vector<TKey> wide = reporter.closeAttempt(); !wide.empty(); wide = reporter.closeAttempt())
        for (const TKey& key : wide)
            benchmark::RunSpecifiedBenchmarks(&reporter, comparisonFilter(key));
    reporter.printComparisons();
    std::printf("load_average end=%s\n", tessel::bench::loadAverage().c_str());
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
