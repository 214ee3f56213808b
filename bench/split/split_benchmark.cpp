// Splitting throughput on a generated source of thousands of units: modules
// with contained procedures and interface blocks, subroutines, functions,
// unnamed main programs, ";" lines, "&" continuations and TAB lines.  The
// time per byte should not grow with the size of the source.
#include "split/split_engine.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string generated_source(int units) {
    std::string text;
    for (int i = 0; i < units; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0:
            text += "module mod" + n + "\n  implicit none\n  interface gen" + n +
                    "\n    module procedure p" + n + "\n  end interface\ncontains\n";
            text += "  subroutine p" + n +
                    "(x)\n    real :: x\n    x = x + 1.0; x = x * 2.0\n"
                    "  end subroutine p" +
                    n + "\nend module mod" + n + "\n";
            break;
        case 1:
            text += "! comment before sub" + n + "\nsubroutine sub" + n +
                    "(a, b)\n  real :: a, b\n  call helper(a, &\n      b)\n\tprint *, 'tab\tline'"
                    "\ncontains\n  subroutine helper(u, v)\n    real :: u, v\n    u = v\n"
                    "  end subroutine\nend subroutine sub" +
                    n + "\n";
            break;
        case 2:
            text += "real function fun" + n +
                    "(x) result(y)\n  real :: x\n  y = 2*x ! twice\n"
                    "end function\n";
            break;
        default:
            if (i % 8 == 3) {
                text += "x = " + n + "\nprint *, x\nend\n";
            } else {
                text += "subroutine s" + n + "; call fun(1.0); end\n";
            }
            break;
        }
    }
    return text;
}

// Fewer, longer units: the reading and copying itself, with less of the
// file system's cost of creating thousands of files.
std::string long_units_source(int units) {
    std::string text;
    for (int i = 0; i < units; ++i) {
        const std::string n = std::to_string(i);
        text += "subroutine long" + n + "(a, n)\n  integer :: n, k\n  real :: a(n)\n";
        for (int k = 0; k < 400; ++k) {
            text += "  a(" + std::to_string(k % 7 + 1) + ") = a(1) * 2.0 + 1.0; k = n ! line\n";
            text += "\tcall step(a, &\n       n)\n";
        }
        text += "end subroutine long" + n + "\n";
    }
    return text;
}

void run_split(benchmark::State& state, const std::string& text, int units) {
    const fs::path root = fs::temp_directory_path() /
                          ("vornel_bench_split_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "units");
    const fs::path source = root / "generated.f90";
    std::ofstream(source, std::ios::binary) << text;
    const std::string folder = (root / "units" / "").string();

    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root / "units");
        fs::create_directories(root / "units");
        state.ResumeTiming();
        const int result = vornel::split::SplitEngine().split_source_file(source.string(), folder,
                                                                          vornel::SourceForm::free);
        if (result != vornel::SPLIT_OK && result != vornel::SPLIT_NAME_SPACE_EXHAUSTED) {
            state.SkipWithError("split failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["units"] = units;
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    fs::remove_all(root);
}

void BM_SplitSourceFile(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    run_split(state, generated_source(units), units);
}

void BM_SplitLongUnits(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    run_split(state, long_units_source(units), units);
}

// Every iteration starts with an empty unit folder and fresh numbered-name
// counters.  One eighth of the units are unnamed main programs, so 64000
// units stay within the 9999 numbered names.
BENCHMARK(BM_SplitSourceFile)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLongUnits)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
