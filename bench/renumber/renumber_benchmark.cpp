// The renumbering engine on generated fixed-form files: throughput in MB/s,
// and time against file size and against the number of labels (both must
// grow linearly).
#include "renumber/renumber_engine.h"
#include "renumber/result_codes.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string label_field(int label) {
    std::string number = std::to_string(label);
    return std::string(5 - number.size(), ' ') + number;
}

// `labels` labelled blocks of at least 4 lines, filled up to `lines` lines with
// plain statements and comment lines.
std::string generate_source(int lines, int labels) {
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 48);
    text += "      PROGRAM BENCH\n";
    int written = 1;
    const int filler_per_label = labels > 0 ? (lines - 1) / labels - 4 : lines - 1;
    for (int k = 1; k <= labels; ++k) {
        const int label = k; // definitions in order; references point forward
        text += "      IF (X .GT. 0.0) GO TO " + std::to_string(label) + "\n";
        text += "      WRITE (6, " + std::to_string(label) + ", ERR=" + std::to_string(label) +
                ") X, Y\n";
        for (int f = 0; f < filler_per_label; ++f) {
            text += f % 4 == 0 ? "C     An ordinary comment line between the statements\n"
                               : "      X = X + 1.0 * Y - Z / 2.0 + A(I, J) * B(J, K)\n";
        }
        text += "      GO TO (" + std::to_string(label) + ", " + std::to_string(label) + "), K\n";
        text += label_field(label) + " FORMAT (F10.3, 2X, F10.3)\n";
        written += 4 + filler_per_label;
    }
    for (; written < lines; ++written) {
        text += "      X = X + 1.0 * Y - Z / 2.0 + A(I, J) * B(J, K)\n";
    }
    text += "      END\n";
    return text;
}

class BenchFolder {
public:
    BenchFolder() {
        path_ =
            fs::temp_directory_path() / ("vornel-renumber-bench-" + std::to_string(next_number++));
        fs::create_directories(path_ / "out");
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    static inline int next_number = 0;
    fs::path path_;
};

void run_renumber(benchmark::State& state, int lines, int labels) {
    BenchFolder folder;
    const fs::path source = folder.path() / "bench.f";
    const std::string text = generate_source(lines, labels);
    {
        std::ofstream out(source, std::ios::binary);
        out << text;
    }
    const std::string destination = (folder.path() / "out").string() + "/";
    vornel::renumber::RenumberSettings settings;
    settings.start = 1;
    settings.increment = 1;
    settings.max_labels = 99999;
    vornel::renumber::RenumberEngine engine(settings);
    const std::string source_path = source.string();
    vornel::renumber::RenumberJob job;
    job.source_path = source_path;
    job.destination_folder = destination;
    for (auto _ : state) {
        const int result = engine.renumber(job);
        if (result != vornel::RENUMBER_OK) {
            state.SkipWithError("renumbering failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}

// File size grows, one label per 20 lines.
void BM_RenumberBySize(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    run_renumber(state, lines, lines / 20);
}
BENCHMARK(BM_RenumberBySize)
    ->RangeMultiplier(2)
    ->Range(1 << 14, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Fixed number of lines (about 12 MB), the number of labels grows up to
// 65,536: time is a fixed part for the lines plus a part per label.
void BM_RenumberByLabelCount(benchmark::State& state) {
    run_renumber(state, 1 << 18, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RenumberByLabelCount)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
