// The benchmarks' one program. Each benchmark is started by its own link to it (bench_scan,
// bench_startup, ...), whose name says which one runs.

#include "BenchEntries.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    std::string_view program = argv[0];
    if (const auto slash = program.rfind('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    constexpr std::string_view prefix = "bench_";
    if (program.starts_with(prefix)) {
        program.remove_prefix(prefix.size());
        for (const BenchEntry& entry : kBenchEntries) {
            if (program == entry.name)
                return entry.run(argc, argv);
        }
    }
    std::fprintf(stderr, "Start a benchmark by its link in this folder:");
    for (const BenchEntry& entry : kBenchEntries)
        std::fprintf(stderr, " bench_%s", entry.name);
    std::fprintf(stderr, "\n");
    return 2;
}
