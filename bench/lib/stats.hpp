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

// How far apart the rounds of a figure are: ours and the peer's runs, taken in turn, cut into
// `rounds` groups of consecutive runs; each group's ratio is the median of ours (less
// `ours_base`) over the median of the peer's (less `peer_base`). The lowest and highest ratio.
struct Spread {
  double low = 0;
  double high = 0;
};
inline Spread RoundSpread(const std::vector<double>& ours, const std::vector<double>& peer,
                          int rounds, double ours_base = 0, double peer_base = 0) {
  Spread s{1e300, -1e300};
  size_t n = std::min(ours.size(), peer.size());
  if (rounds < 1 || n == 0) return {0, 0};
  size_t size = std::max<size_t>(1, n / static_cast<size_t>(rounds));
  for (size_t from = 0; from + size <= n; from += size) {
    std::vector<double> a(ours.begin() + static_cast<long>(from),
                          ours.begin() + static_cast<long>(from + size));
    std::vector<double> b(peer.begin() + static_cast<long>(from),
                          peer.begin() + static_cast<long>(from + size));
    double ratio = (Median(a) - ours_base) / (Median(b) - peer_base);
    s.low = std::min(s.low, ratio);
    s.high = std::max(s.high, ratio);
  }
  return s;
}

}  // namespace bench
