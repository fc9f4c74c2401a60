// Drawing the shared screen on the real terminal as the difference from what it shows.
//
// The machine keeps, beside the cells, what the terminal shows (TerminalView): its cells, its
// cursor, its SGR state and cursor shape. Present sends only what differs (cell_diff.cpp): a
// screen that has moved up goes as a scroll first (scroll_detection.cpp), a screen that is
// mostly blank in one colour starts from ED, and while more than one row is drawn the cursor is
// hidden, so that it does not sweep across. In transcript and line modes (transcript.cpp)
// nothing of this is sent.
#include <termios.h>
#include <unistd.h>

#include "console/terminal/caps.hpp"
#include "console/terminal/cell_diff.hpp"
#include "console/terminal/output.hpp"
#include "console/terminal/screen_cells.hpp"
#include "console/terminal/scroll_detection.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "console/terminal/transcript.hpp"
#include "machine/machine.hpp"

namespace terminal {
namespace {

Output& g_out = Out();

// Writes to the cells since the last Present, which the next Send draws.
bool g_unpresented = false;

// A terminal that reports no size (0 x 0) is asked again only after a SIGWINCH, not on every
// draw.
bool g_size_unreadable = false;

void CheckSize(machine::TerminalView& v) {
  // Asked once, then only after a SIGWINCH; output that is no terminal has no size to ask.
  bool resized = TakeResize();
  if (!resized && (v.term_columns != 0 || g_size_unreadable)) return;
  if (!CurrentCaps().output_is_terminal) return;
  int columns = 0, rows = 0;
  g_size_unreadable = !ReadTerminalSize(columns, rows);
  if (g_size_unreadable) return;
  if (columns != v.term_columns || rows != v.term_rows) {
    v.term_columns = static_cast<uint16_t>(columns);
    v.term_rows = static_cast<uint16_t>(rows);
    v.valid = false;  // a terminal that changes size may move or drop what it shows
    if (v.too_small) v.too_small = false;  // show the notice again for the new size
  }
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

// What one Present does before it draws the rows, decided from the cells and the view.
struct Frame {
  bool erase_rows;     // EL erases in the current background
  bool erase_screen;   // and so does ED, over the whole terminal
  int scroll;          // rows the screen has moved up
  uint8_t clear_attr;  // the colours to clear in
  bool clear;          // start from a cleared screen
  int style;           // the cursor's shape, 0 hidden
  bool hide;           // the cursor goes off while the rows are drawn
};

Frame PlanFrame(const machine::Machine& m) {
  const machine::TerminalView& v = m.view;
  Frame f{};
  // Erasing in colour needs a terminal that erases in the current background, and one no
  // larger than the screen where it would colour cells beyond it.
  bool known_size = v.term_columns != 0;
  f.erase_rows = CurrentCaps().back_color_erase && (!known_size || v.term_columns == kColumns);
  f.erase_screen = f.erase_rows && (!known_size || v.term_rows == kRows);
  f.scroll = v.valid ? ScrollDistance(m.cells, v.shown) : 0;
  int blanks = 0;
  f.clear_attr = CommonBlankAttr(m, blanks);
  f.clear = !v.valid ||
            (f.scroll == 0 && f.erase_screen && kRows * kColumns - blanks + 8 < ChangedCells(m));
  f.style = CursorStyle(m);
  // Hidden before drawing more than a row, so that it does not sweep across the screen.
  f.hide = f.style == 0 || f.clear || RowsToDraw(m.cells, v.shown, f.scroll) > 1;
  return f;
}

// The cursor hidden if need be, then the terminal cleared or scrolled.
void BeginFrame(Painter& painter, machine::TerminalView& v, const Frame& f) {
  if (f.hide && v.cursor_visible != 0) {
    g_out.Put("\x1b[?25l");
    v.cursor_visible = 0;
  }
  if (!v.valid) {
    g_out.Put("\x1b[?7l");
    v.attr = -1;
    painter.Clear(f.clear_attr, f.erase_screen);
    v.valid = true;
  } else if (f.clear) {
    painter.Clear(f.clear_attr, true);  // fewer cells to draw on a cleared screen
  } else if (f.scroll > 0) {
    painter.Scroll(f.scroll, v.term_columns != 0 && v.term_rows > kRows);
  }
}

// The cursor's shape, its place and, unless hidden, the cursor shown.
void EndFrame(Painter& painter, const machine::Machine& m, machine::TerminalView& v, int style) {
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
}

}  // namespace

void NoteUnpresented() {
  g_unpresented = true;
}

bool Unpresented() {
  return g_unpresented;
}

void BeforeScroll() {
  const machine::TerminalView& v = machine::Get().view;
  if (!g_unpresented || v.lines || v.transcript) return;
  g_out.Hold(true);
  Present();
  g_out.Hold(false);
}

void Present() {
  g_unpresented = false;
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
  bool notice_up = v.too_small;
  CheckSize(v);
  if (v.term_columns != 0 && (v.term_columns < kColumns || v.term_rows < kRows)) {
    if (!v.too_small) ShowTooSmall(v);
    return;
  }
  // The notice goes: what was typed at it and not yet read was typed blind, as what the
  // keyboard read meanwhile (dropped there), and goes the same way.
  if (notice_up && KeysFromTerminal() && isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
  // A program that died in the middle of a Present (a child killed while drawing) leaves a
  // view that claims more than reached the terminal.
  if (v.drawing) v.valid = false;
  v.drawing = true;
  v.drawn = true;
  Painter painter(m, v.term_columns != 0 ? v.term_columns : kColumns);
  Frame frame = PlanFrame(m);
  BeginFrame(painter, v, frame);
  for (int row = 0; row < kRows; ++row) painter.DrawRow(row, frame.erase_rows);
  EndFrame(painter, m, v, frame.style);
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
