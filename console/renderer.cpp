// Drawing the shared screen on the real terminal as the difference from what it shows.
//
// The machine keeps, beside the cells, what the terminal shows (TerminalView): its cells, its
// cursor, its SGR state and cursor shape. Present compares the two row by row and sends only
// what differs. For each changed cell it picks the cheapest way to get the cursor there: an
// absolute move (CUP, with the parameters that default left out), relative moves (CR, LF, BS,
// reverse index, CUU/CUD/CUF/CUB), or simply writing again the few unchanged cells in between
// when that costs fewer bytes. Colours change only between cells whose attributes differ, in
// the shortest SGR form (colors.cpp). A run of equal cells goes as one cell and REP where the
// user has said the terminal draws it right. A row whose end is blank in one colour is finished
// with EL; a screen that is mostly blank in one colour starts from ED.
//
// A screen that has moved up (text written below the last row, a door list growing) is sent as
// a scroll: line feeds on the terminal's row 25, inside a scroll region of rows 1-25 when the
// terminal is taller, so that its rows below stay as they are. Then only the cells that still
// differ are drawn, which for one scrolled line is the new row. The distance is found by
// comparing rows: the shift under which most of the shown text lines up with the cells.
// While more than one row is drawn the cursor is hidden, so that it does not sweep across.
//
// In transcript and line modes (transcript.cpp) nothing of this is sent.
//
// Autowrap (DECAWM) is off while we draw, so writing the last cell of the last row never
// scrolls the terminal and the cursor stays on that cell; Restore turns it back on.
#include <cstring>

#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "console/terminal.hpp"
#include "console/terminal_caps.hpp"
#include "console/terminal_output.hpp"
#include "console/terminal_signals.hpp"
#include "console/transcript.hpp"
#include "machine/machine.hpp"

namespace terminal {
namespace {

using machine::Cell;
using machine::kColumns;
using machine::kRows;

// A cell whose contents on the terminal are unknown; never equal to a cell of the screen,
// since those are compared with code 0 turned into a blank.
constexpr Cell kUnknownCell{0, 0};

Output& g_out = Out();

Cell Shown(Cell c) {
  if (c.ch == 0) c.ch = ' ';
  return c;
}

bool IsBlank(Cell c) {
  return c.ch == ' ' || c.ch == 0;
}

// Appends CSI, the number unless it is the default 1, and the final byte.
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

// The cheapest sequence that takes the cursor from (fr, fc) (-1: unknown) to (tr, tc).
int Motion(int fr, int fc, int tr, int tc, char* out) {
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

  bool newline_on_lf = CurrentCaps().newline_on_lf;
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

class Painter {
 public:
  Painter(machine::Machine& m, int term_columns)
      : m_(m), v_(m.view), mode_(CurrentCaps().color), last_column_(term_columns - 1) {}

  int SgrCost(int from, uint8_t to) const {
    char sgr[colors::kMaxSgr];
    return colors::Sgr(mode_, from, to, sgr);
  }

  void SetAttr(uint8_t attr) {
    char sgr[colors::kMaxSgr];
    g_out.Put(sgr, colors::Sgr(mode_, v_.attr, attr, sgr));
    v_.attr = attr;
  }

  void MoveTo(int row, int col) {
    char motion[40];
    g_out.Put(motion, Motion(v_.cursor_row, v_.cursor_col, row, col, motion));
    v_.cursor_row = static_cast<int16_t>(row);
    v_.cursor_col = static_cast<int16_t>(col);
  }

  // Writes `c` at the cursor, which is at (row, col).
  void PutCell(int row, int col, Cell c) {
    SetAttr(c.attr);
    char glyph[4];
    g_out.Put(glyph, Glyph(c.ch, glyph));
    v_.shown[row][col] = Shown(c);
    // With autowrap off the cursor stays on the terminal's last column.
    if (col < last_column_) v_.cursor_col = static_cast<int16_t>(col + 1);
  }

  // Clears the whole terminal, also beyond 80 x 25: in attribute `attr` when `in_colour`,
  // else in the terminal's default colours, leaving every cell to be drawn.
  void Clear(uint8_t attr, bool in_colour) {
    if (in_colour) {
      SetAttr(attr);
    } else {
      g_out.Put("\x1b[m");
      v_.attr = -1;
    }
    v_.cursor_row = v_.cursor_col = -1;
    MoveTo(0, 0);
    g_out.Put("\x1b[2J");
    Cell blank = in_colour ? Cell{' ', attr} : kUnknownCell;
    for (auto& row : v_.shown) {
      for (auto& cell : row) cell = blank;
    }
  }

  // Moves the terminal's rows 1-25 up by `n`: line feeds on row 25, in a scroll region when
  // the terminal has rows below the screen. The new rows' contents are left unknown, to be
  // drawn as any changed row.
  void Scroll(int n, bool region) {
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
  void Reach(int row, int col, uint8_t next_attr) {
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
      char motion[40];
      int move = Motion(v_.cursor_row, from, row, col, motion) + SgrCost(v_.attr, next_attr);
      if (rewrite <= move) {
        for (int c = from; c < col; ++c) PutCell(row, c, m_.cells[row][c]);
        return;
      }
    }
    MoveTo(row, col);
  }

  void DrawRow(int row, bool erase_in_colour) {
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

  // After the cell at `col`: repeats it with REP over the run of equal cells that follow, up
  // to the last one that needs drawing, when that is shorter than writing them. Gives the
  // column of the last cell drawn.
  int RepeatCell(int row, int col) {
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

 private:
  machine::Machine& m_;
  machine::TerminalView& v_;
  colors::Mode mode_;
  int last_column_;
};

// The attribute of most blank cells, the colours to clear the screen in.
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

void CheckSize(machine::TerminalView& v) {
  // Asked once, then only after a SIGWINCH; output that is no terminal has no size to ask.
  bool resized = TakeResize();
  if ((!resized && v.term_columns != 0) || !CurrentCaps().output_is_terminal) return;
  int columns = 0, rows = 0;
  if (!ReadTerminalSize(columns, rows)) return;
  if (columns != v.term_columns || rows != v.term_rows) {
    v.term_columns = static_cast<uint16_t>(columns);
    v.term_rows = static_cast<uint16_t>(rows);
    v.valid = false;  // a terminal that changes size may move or drop what it shows
    if (v.too_small) v.too_small = false;  // show the notice again for the new size
  }
}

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

bool SameRow(const Cell* want, const Cell* shown) {
  for (int c = 0; c < kColumns; ++c) {
    if (Shown(want[c]) != shown[c]) return false;
  }
  return true;
}

// How many rows the screen has moved up since the terminal showed it: the shift under which
// the most text (rows weighted by their non-blank cells) lines up, when that beats no shift
// by more than the scroll costs. 0 for no scroll.
int ScrollDistance(const machine::Machine& m) {
  const machine::TerminalView& v = m.view;
  uint64_t want[kRows], shown[kRows];
  int weight[kRows];
  int same = 0;
  for (int r = 0; r < kRows; ++r) {
    want[r] = RowHash(m.cells[r]);
    shown[r] = RowHash(v.shown[r]);
    weight[r] = 1;
    for (int c = 0; c < kColumns; ++c) weight[r] += !IsBlank(m.cells[r][c]);
    same += want[r] == shown[r];
  }
  if (same >= kRows - 1) return 0;  // the usual case: one row changed, or none
  auto score = [&](int n) {
    int total = 0;
    for (int r = 0; r + n < kRows; ++r) {
      if (want[r] == shown[r + n] && SameRow(m.cells[r], v.shown[r + n])) total += weight[r];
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

// The rows that differ from what the terminal will show once it has scrolled by `shift`.
int RowsToDraw(const machine::Machine& m, int shift) {
  int rows = shift;
  for (int r = 0; r + shift < kRows; ++r) rows += !SameRow(m.cells[r], m.view.shown[r + shift]);
  return rows;
}

void ShowTooSmall(machine::TerminalView& v) {
  g_out.Put("\x1b[0m\x1b[?25h\x1b[H\x1b[2J\x1b[?7h");
  g_out.Put("Please make the terminal at least 80 x 25 (it is ");
  g_out.PutNumber(v.term_columns);
  g_out.Put(" x ");
  g_out.PutNumber(v.term_rows);
  g_out.Put(").");
  v.valid = false;
  v.attr = -1;
  v.cursor_visible = 1;
  v.cursor_row = v.cursor_col = -1;
  v.too_small = true;
  v.drawn = true;
  g_out.Flush();
}

// The cursor shape that the BIOS scan lines ask for: 0 hidden, 1 block, 3 underline (the
// DECSCUSR numbers, blinking as the PC's cursor does).
int CursorStyle(const machine::Machine& m) {
  int start = m.cursor_start & 0x1F, end = m.cursor_end & 0x1F;
  if ((m.cursor_start & 0x20) != 0 || start > end) return 0;
  return start * 2 <= end ? 1 : 3;
}

void PutCursorStyle(int style) {
  if (CurrentCaps().linux_console) {
    // The Linux console has no DECSCUSR (it would print the "q"); it has its own.
    g_out.Put(style == 1 ? "\x1b[?6c" : "\x1b[?2c");
  } else {
    g_out.Put(style == 1 ? "\x1b[1 q" : "\x1b[3 q");
  }
}

}  // namespace

void Present() {
  machine::Machine& m = machine::Get();
  machine::TerminalView& v = m.view;
  if (v.lines || v.transcript) {
    TakeResize();  // plain text has no size to keep to
    if (v.lines) {
      PresentLines();
    } else {
      EndingSignalsWait wait;
      g_out.Flush();  // the rows that left the screen since the last Present
    }
    return;
  }
  CheckSize(v);
  if (v.term_columns != 0 && (v.term_columns < kColumns || v.term_rows < kRows)) {
    if (!v.too_small) ShowTooSmall(v);
    return;
  }
  // A program that died in the middle of a Present (a child killed while drawing) leaves a
  // view that claims more than reached the terminal.
  if (v.drawing) v.valid = false;
  v.drawing = true;
  v.drawn = true;
  int term_columns = v.term_columns != 0 ? v.term_columns : kColumns;
  Painter painter(m, term_columns);
  const Caps& caps = CurrentCaps();

  // Erasing in colour needs a terminal that erases in the current background, and one no
  // larger than the screen where it would colour cells beyond it.
  bool known_size = v.term_columns != 0;
  bool erase_rows = caps.back_color_erase && (!known_size || v.term_columns == kColumns);
  bool erase_screen = erase_rows && (!known_size || v.term_rows == kRows);
  int scroll = v.valid ? ScrollDistance(m) : 0;
  int blanks = 0;
  uint8_t clear_attr = CommonBlankAttr(m, blanks);
  bool clear =
      !v.valid || (scroll == 0 && erase_screen && kRows * kColumns - blanks + 8 < ChangedCells(m));

  int style = CursorStyle(m);
  // Hidden before drawing more than a row, so that it does not sweep across the screen.
  bool hide = style == 0 || clear || RowsToDraw(m, scroll) > 1;
  if (hide && v.cursor_visible != 0) {
    g_out.Put("\x1b[?25l");
    v.cursor_visible = 0;
  }

  if (!v.valid) {
    g_out.Put("\x1b[?7l");
    v.attr = -1;
    painter.Clear(clear_attr, erase_screen);
    v.valid = true;
  } else if (clear) {
    painter.Clear(clear_attr, true);  // fewer cells to draw on a cleared screen
  } else if (scroll > 0) {
    painter.Scroll(scroll, known_size && v.term_rows > kRows);
  }
  for (int row = 0; row < kRows; ++row) painter.DrawRow(row, erase_rows);

  if (style != 0) {
    if (v.cursor_style != style) {
      PutCursorStyle(style);
      v.cursor_style = static_cast<int8_t>(style);
    }
  }
  painter.MoveTo(m.cursor_row, m.cursor_col);
  if (style != 0 && v.cursor_visible != 1) {
    g_out.Put("\x1b[?25h");
    v.cursor_visible = 1;
  }
  if (!g_out.Flush()) v.valid = false;
  v.drawing = false;
}

void Invalidate() {
  machine::TerminalView& v = machine::Get().view;
  v.valid = false;
  v.attr = -1;
  v.cursor_row = v.cursor_col = -1;
  v.cursor_visible = -1;
  v.cursor_style = -1;
}

void Bell() {
  Present();
  if (machine::Get().view.transcript) return;  // a log gets no control characters
  g_out.Put('\a');
  g_out.Flush();
}

void Tone(int hertz, int ms) {
  Present();
  const machine::TerminalView& v = machine::Get().view;
  if (v.transcript) return;
  if (!v.lines && CurrentCaps().linux_console && hertz > 0 && ms > 0) {
    g_out.Put("\x1b[10;");
    g_out.PutNumber(hertz > 32767 ? 32767 : hertz);
    g_out.Put("]\x1b[11;");
    g_out.PutNumber(ms > 10000 ? 10000 : ms);
    g_out.Put(']');
    machine::Get().view.bell_changed = true;
  }
  g_out.Put('\a');
  g_out.Flush();
}

void EndOnFreshRow() {
  machine::Machine& m = machine::Get();
  machine::TerminalView& v = m.view;
  // Below the last row that shows anything (a character, or a colour other than black), and
  // below the cursor's row unless the cursor is at its start.
  int target = m.cursor_row + (m.cursor_col > 0 ? 1 : 0);
  for (int r = kRows - 1; r >= target; --r) {
    bool shows = false;
    for (Cell c : m.cells[r]) shows = shows || !IsBlank(c) || (c.attr & 0x70) != 0;
    if (shows) {
      target = r + 1;
      break;
    }
  }
  Painter painter(m, v.term_columns != 0 ? v.term_columns : kColumns);
  // The new row, and the shell's prompt, in the user's colours.
  if (v.attr != -1) g_out.Put("\x1b[m");
  v.attr = -1;
  if (target < kRows) {
    painter.MoveTo(target, 0);
  } else {
    painter.MoveTo(kRows - 1, 0);
    g_out.Put("\r\n");  // scrolls a terminal of 25 rows, as a shell's next line would
    v.valid = false;
  }
  v.at_fresh_row = true;
  g_out.Flush();
}

}  // namespace terminal
