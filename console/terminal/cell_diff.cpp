// The cell diff (see cell_diff.hpp). Autowrap (DECAWM) is off while the renderer draws, so
// writing the last cell of the last row never scrolls the terminal and the cursor stays on
// that cell.
#include "console/terminal/cell_diff.hpp"

#include "console/terminal/caps.hpp"
#include "console/terminal/cursor_motion.hpp"
#include "console/terminal/output.hpp"
#include "console/terminal/screen_cells.hpp"

namespace terminal {

static Output& g_out = Out();

Painter::Painter(machine::Machine& m, int term_columns)
    : m_(m), v_(m.view), mode_(CurrentCaps().color), last_column_(term_columns - 1) {}

int Painter::SgrCost(int from, uint8_t to) const {
  char sgr[colors::kMaxSgr];
  return colors::Sgr(mode_, from, to, sgr);
}

void Painter::SetAttr(uint8_t attr) {
  char sgr[colors::kMaxSgr];
  g_out.Put(sgr, colors::Sgr(mode_, v_.attr, attr, sgr));
  v_.attr = attr;
}

void Painter::MoveTo(int row, int col) {
  char motion[kMaxMotion];
  g_out.Put(motion,
            Motion(v_.cursor_row, v_.cursor_col, row, col, CurrentCaps().newline_on_lf, motion));
  v_.cursor_row = static_cast<int16_t>(row);
  v_.cursor_col = static_cast<int16_t>(col);
}

// Writes `c` at the cursor, which is at (row, col).
void Painter::PutCell(int row, int col, Cell c) {
  SetAttr(c.attr);
  Cell shown = Shown(c);
  char glyph[4];
  g_out.Put(glyph, Glyph(shown.ch, glyph));
  v_.shown[row][col] = shown;
  // With autowrap off the cursor stays on the terminal's last column.
  if (col < last_column_) v_.cursor_col = static_cast<int16_t>(col + 1);
}

void Painter::Clear(uint8_t attr, bool in_colour) {
  if (in_colour) {
    SetAttr(attr);
  } else {
    g_out.Put("\x1b[m");
    v_.attr = -1;
  }
  v_.cursor_row = v_.cursor_col = -1;
  MoveTo(0, 0);
  g_out.Put("\x1b[2J");
  Cell blank = in_colour ? Shown(Cell{' ', attr}) : kUnknownCell;
  for (auto& row : v_.shown) {
    for (auto& cell : row) cell = blank;
  }
}

void Painter::Scroll(int n, bool region) {
  if (region) {
    g_out.Put("\x1b[;25r");  // also takes the cursor home
    v_.cursor_row = v_.cursor_col = -1;
  }
  MoveTo(kRows - 1, v_.cursor_col >= 0 && v_.cursor_row >= 0 ? v_.cursor_col : 0);
  for (int i = 0; i < n; ++i) g_out.Put('\n');
  if (CurrentCaps().newline_on_lf) v_.cursor_col = 0;
  if (region) {
    g_out.Put("\x1b[r");
    v_.cursor_row = v_.cursor_col = -1;
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      v_.shown[r][c] = r + n < kRows ? v_.shown[r + n][c] : kUnknownCell;
    }
  }
}

// Gets the cursor to (row, col) for the next changed cell, rewriting the unchanged cells in
// between when that is cheaper than a move.
void Painter::Reach(int row, int col, uint8_t next_attr) {
  int from = v_.cursor_col;
  if (v_.cursor_row == row && from >= 0 && from < col && col - from <= 8) {
    int attr = v_.attr;
    int rewrite = 0;
    char glyph[4];
    for (int c = from; c < col; ++c) {
      Cell cell = m_.cells[row][c];
      rewrite += SgrCost(attr, cell.attr) + Glyph(cell.ch, glyph);
      attr = cell.attr;
    }
    rewrite += SgrCost(attr, next_attr);
    char motion[kMaxMotion];
    int move = Motion(v_.cursor_row, from, row, col, CurrentCaps().newline_on_lf, motion) +
               SgrCost(v_.attr, next_attr);
    if (rewrite <= move) {
      for (int c = from; c < col; ++c) PutCell(row, c, m_.cells[row][c]);
      return;
    }
  }
  MoveTo(row, col);
}

void Painter::DrawRow(int row, bool erase_in_colour) {
  const Cell* want = m_.cells[row];
  Cell* shown = v_.shown[row];
  // Where the row's blank end, in the last cell's colours, begins.
  int tail = kColumns;
  if (erase_in_colour && IsBlank(want[kColumns - 1])) {
    uint8_t attr = want[kColumns - 1].attr;
    while (tail > 0 && IsBlank(want[tail - 1]) && want[tail - 1].attr == attr) --tail;
  }
  int last_changed = -1;
  for (int c = kColumns - 1; c >= 0 && last_changed < 0; --c) {
    if (Shown(want[c]) != shown[c]) last_changed = c;
  }
  for (int c = 0; c <= last_changed; ++c) {
    if (Shown(want[c]) == shown[c]) continue;
    if (c >= tail && last_changed - c + 1 > 3) {
      // Erasing to the end of the line costs 3 bytes; writing blanks, one each.
      Reach(row, c, want[c].attr);
      SetAttr(want[c].attr);
      g_out.Put("\x1b[K");
      for (int k = c; k < kColumns; ++k) shown[k] = Shown(want[k]);
      return;
    }
    Reach(row, c, want[c].attr);
    PutCell(row, c, want[c]);
    if (CurrentCaps().repeat != Repeat::kNone) c = RepeatCell(row, c);
  }
}

// After the cell at `col`: repeats it with REP over the run of equal cells that follow, up to
// the last one that needs drawing, when that is shorter than writing them. Gives the column of
// the last cell drawn.
int Painter::RepeatCell(int row, int col) {
  const Cell* want = m_.cells[row];
  Cell* shown = v_.shown[row];
  Cell cell = Shown(want[col]);
  int end = col;
  for (int j = col + 1; j < kColumns && Shown(want[j]) == cell; ++j) {
    if (shown[j] != cell) end = j;
  }
  int count = end - col;
  char glyph[4];
  int length = Glyph(cell.ch, glyph);
  if (CurrentCaps().repeat == Repeat::kAscii && length > 1) return col;
  if (count == 0 || CsiLength(count) >= count * length) return col;
  char rep[8];
  g_out.Put(rep, static_cast<int>(Csi(rep, count, 'b') - rep));
  for (int j = col + 1; j <= end; ++j) shown[j] = cell;
  v_.cursor_col = static_cast<int16_t>(end < last_column_ ? end + 1 : last_column_);
  return end;
}

uint8_t CommonBlankAttr(const machine::Machine& m, int& blanks) {
  int count[256] = {};
  for (const auto& row : m.cells) {
    for (Cell c : row) {
      if (IsBlank(c)) count[c.attr]++;
    }
  }
  int best = 0x07;
  for (int a = 0; a < 256; ++a) {
    if (count[a] > count[best]) best = a;
  }
  blanks = count[best];
  return static_cast<uint8_t>(best);
}

int ChangedCells(const machine::Machine& m) {
  int changed = 0;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) changed += Shown(m.cells[r][c]) != m.view.shown[r][c];
  }
  return changed;
}

}  // namespace terminal
