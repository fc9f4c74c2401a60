// Scroll detection (see scroll_detection.hpp). Rows are lined up by a hash of their cells
// first, then compared cell by cell; most Presents change one row or none and stop at the
// first count.
#include "console/terminal/scroll_detection.hpp"

#include <cstdint>

namespace terminal {
namespace {

// A hash of a row's cells as shown, to line rows up quickly.
uint64_t RowHash(const Cell* row) {
  uint64_t h = 1469598103934665603u;
  for (int c = 0; c < kColumns; ++c) {
    Cell cell = Shown(row[c]);
    h = (h ^ cell.ch) * 1099511628211u;
    h = (h ^ cell.attr) * 1099511628211u;
  }
  return h;
}

}  // namespace

int ScrollDistance(const Rows& cells, const Rows& view) {
  uint64_t want[kRows], shown[kRows];
  int weight[kRows];
  int same = 0;
  for (int r = 0; r < kRows; ++r) {
    want[r] = RowHash(cells[r]);
    shown[r] = RowHash(view[r]);
    weight[r] = 1;
    for (int c = 0; c < kColumns; ++c) weight[r] += !IsBlank(cells[r][c]);
    same += want[r] == shown[r];
  }
  if (same >= kRows - 1) return 0;  // the usual case: one row changed, or none
  auto score = [&](int n) {
    int total = 0;
    for (int r = 0; r + n < kRows; ++r) {
      if (want[r] == shown[r + n] && SameRow(cells[r], view[r + n])) total += weight[r];
    }
    return total;
  };
  int best = 0, best_score = score(0) + 8;  // a scroll costs a few bytes: worth it for more
  for (int n = 1; n < kRows; ++n) {
    int s = score(n);
    if (s > best_score) {
      best = n;
      best_score = s;
    }
  }
  return best;
}

int RowsToDraw(const Rows& want, const Rows& shown, int shift) {
  int rows = shift;
  for (int r = 0; r + shift < kRows; ++r) rows += !SameRow(want[r], shown[r + shift]);
  return rows;
}

}  // namespace terminal
