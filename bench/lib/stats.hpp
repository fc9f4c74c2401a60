// Medians and percentiles of repeated measurements.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

// The p-th percentile (0-100) by the nearest-rank method: the smallest value that at least p %
// of the runs do not exceed, so the 99.9th of 1000 runs is the second largest.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  if (rank < 1) rank = 1;
  return v[std::min(rank, v.size()) - 1];
}

inline double Median(const std::vector<double>& v) {
  if (v.empty()) return 0;
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  size_t n = s.size();
  return n % 2 == 1 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

}  // namespace bench
