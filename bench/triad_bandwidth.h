// Memory bandwidth measured in the benchmark program itself, for the bound
// that bandwidth alone sets on a step: bytes moved per cell divided into it.
#ifndef KORVO_BENCH_TRIAD_BANDWIDTH_H
#define KORVO_BENCH_TRIAD_BANDWIDTH_H

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <vector>

// Memory bandwidth [bytes/s] of a[i] = b[i] + s c[i] over three arrays of
// 32 MB each, far larger than the caches (24 bytes moved per element); the
// best of five passes, measured once per program.
inline double triadBandwidth() {
    static double best = 0.0;
    if (best > 0.0) return best;
    const std::size_t n = 4u << 20;
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + 0.5 * c[i];
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, 24.0 * static_cast<double>(n) / seconds);
    }
    return best;
}

#endif
