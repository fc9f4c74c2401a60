// The cursor-motion cost model (see cursor_motion.hpp). The candidates: an absolute move (CUP,
// with the parameters that default left out); up or down, then along the row; back to column
// 1 first (CR), then up or down, then along; and where LF is CR LF, new lines then along. Up
// and down are LF or reverse index for one row, else CUU/CUD; along the row BS for a short way
// back, else CUF/CUB. The shortest wins, CUP on a tie.
#include "console/terminal/cursor_motion.hpp"

#include <cstring>

#include "console/terminal/output.hpp"

namespace terminal {
namespace {

// Moves along the row from column `from` to `to`.
char* Horizontal(char* p, int from, int to) {
  if (to == from) return p;
  if (to == 0) {
    *p++ = '\r';
  } else if (to > from) {
    p = Csi(p, to - from, 'C');
  } else if (from - to < CsiLength(from - to)) {
    for (int i = to; i < from; ++i) *p++ = '\b';
  } else {
    p = Csi(p, from - to, 'D');
  }
  return p;
}

// Moves up or down by `rows`, keeping the column (LF only where the driver leaves it alone).
char* Vertical(char* p, int rows, bool plain_lf) {
  if (rows > 0) {
    if (plain_lf && rows < CsiLength(rows)) {
      for (int i = 0; i < rows; ++i) *p++ = '\n';
    } else {
      p = Csi(p, rows, 'B');
    }
  } else if (rows == -1) {
    *p++ = '\x1b';  // reverse index: up one row; never at the top here, so it never scrolls
    *p++ = 'M';
  } else if (rows < 0) {
    p = Csi(p, -rows, 'A');
  }
  return p;
}

}  // namespace

char* Csi(char* p, int n, char final) {
  *p++ = '\x1b';
  *p++ = '[';
  if (n != 1) p = AppendDecimal(p, static_cast<unsigned>(n));
  *p++ = final;
  return p;
}

int CsiLength(int n) {
  return 3 + (n == 1 ? 0 : n < 10 ? 1 : n < 100 ? 2 : 3);
}

int Motion(int fr, int fc, int tr, int tc, bool newline_on_lf, char* out) {
  // CUP, leaving out parameters that are 1.
  char* p = out;
  *p++ = '\x1b';
  *p++ = '[';
  if (tr > 0) p = AppendDecimal(p, static_cast<unsigned>(tr + 1));
  if (tc > 0) {
    *p++ = ';';
    p = AppendDecimal(p, static_cast<unsigned>(tc + 1));
  }
  *p++ = 'H';
  int best = static_cast<int>(p - out);
  if (fr < 0 || fc < 0) return best;
  if (fr == tr && fc == tc) return 0;

  char candidate[32];
  auto consider = [&](char* end) {
    int length = static_cast<int>(end - candidate);
    if (length < best) {
      best = length;
      std::memcpy(out, candidate, length);
    }
  };
  // Up or down, then along.
  consider(Horizontal(Vertical(candidate, tr - fr, !newline_on_lf), fc, tc));
  // Back to column 1 first, then down or up, then along.
  char* q = candidate;
  *q++ = '\r';
  consider(Horizontal(Vertical(q, tr - fr, !newline_on_lf), 0, tc));
  // Where LF is CR LF, new lines then along.
  if (newline_on_lf && tr > fr) {
    q = candidate;
    for (int i = fr; i < tr && q < candidate + 8; ++i) *q++ = '\n';
    if (q - candidate == tr - fr) consider(Horizontal(q, 0, tc));
  }
  return best;
}

}  // namespace terminal
