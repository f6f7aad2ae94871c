#pragma once

// The percentiles the benchmarks of the user's dictionaries report (nearest rank, rounded), and
// the made-up headwords of their generated dictionaries.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

// For Google Benchmark's ComputeStatistics.
inline double P50(const std::vector<double>& v) { return Percentile(v, 0.5); }
inline double P95(const std::vector<double>& v) { return Percentile(v, 0.95); }

// Headword i of a generated dictionary: words of ten common beginnings, in no order of theirs.
inline std::string GeneratedWord(std::size_t i) {
  static const char* const stems[] = {"ab",  "con", "de",  "ex",    "in",
                                      "pro", "re",  "sub", "trans", "un"};
  std::string w = stems[i % 10];
  for (std::size_t n = i / 10 + 1; n; n /= 26) w += static_cast<char>('a' + n % 26);
  return w;
}

}  // namespace bench
