// How the benchmarks time what they measure: milliseconds on the steady clock,
// and the median of the samples (the middle one, half-way up for an even count).
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}
