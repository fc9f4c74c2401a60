// How many bytes it takes to put a screen on an xterm-256color terminal: our renderer against
// ncurses, for a full 80 x 25 screen of mixed colours and box characters, and for a change of
// one cell. Both draw UTF-8 glyphs and the same 256-colour palette entries, both start from a
// terminal that already shows a blank screen, and both write into a file that is measured.
//
//   render_bench            prints the figures side by side
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "console/colors.hpp"
#include "console/cp437.hpp"
#include "console/terminal.hpp"
#include "machine/machine.hpp"

namespace {

using machine::Cell;
using machine::kColumns;
using machine::kRows;

using Screen = Cell[kRows][kColumns];

void Text(Screen& s, int row, int col, const char* text, uint8_t attr) {
  for (; *text != '\0' && col < kColumns; ++text, ++col) {
    s[row][col] = Cell{static_cast<uint8_t>(*text), attr};
  }
}

// A set-up program's screen: a framed window on a shaded desktop, a title bar, coloured
// labels, dotted input fields, a blinking prompt and a status line.
void BuildScreen(Screen& s) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) s[r][c] = Cell{177, 0x17};  // shaded blue desktop
  }
  for (int c = 0; c < kColumns; ++c) s[0][c] = Cell{' ', 0x70};
  Text(s, 0, 2, "Door Statistics Setup", 0x70);
  Text(s, 0, 60, "Version 2.10", 0x74);
  int top = 3, left = 6, bottom = 20, right = 73;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      uint8_t ch = ' ';
      if (r == top || r == bottom) ch = 196;
      if (c == left || c == right) ch = 179;
      if (r == top && c == left) ch = 218;
      if (r == top && c == right) ch = 191;
      if (r == bottom && c == left) ch = 192;
      if (r == bottom && c == right) ch = 217;
      s[r][c] = Cell{ch, 0x1F};
    }
  }
  static const char* kLabels[] = {
      "ANSI bulletin:", "ASCII bulletin:", "Doors on system:", "Door name:", "Door directory:"};
  for (int i = 0; i < 5; ++i) {
    int row = top + 2 + i * 3;
    Text(s, row, left + 3, kLabels[i], static_cast<uint8_t>(0x1E - i % 2 * 4));
    for (int c = left + 22; c < right - 3; ++c) s[row][c] = Cell{250, 0x13};
    Text(s, row, left + 22, i == 3 ? "Gold Mine" : "C:\\BBS\\GEN", 0x1F);
    s[row + 1][left + 22] = Cell{254, static_cast<uint8_t>(0x1A + i)};
  }
  Text(s, bottom - 1, left + 3, "Press Enter to accept", 0x9E);  // blinking yellow on blue
  for (int c = 0; c < kColumns; ++c) s[kRows - 1][c] = Cell{' ', 0x30};
  Text(s, kRows - 1, 1, "F1 Help", 0x30);
  Text(s, kRows - 1, 12, "Esc Quit", 0x34);
  Text(s, kRows - 1, 70, "\x10 Next", 0x3F);
}

// Bytes written to a memory file while `draw` runs with it as standard output.
long OurBytes(const std::function<void()>& draw) {
  std::fflush(stdout);
  int file = memfd_create("ours", 0);
  int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  draw();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  long size = lseek(file, 0, SEEK_END);
  close(file);
  return size;
}

struct Figures {
  long full = 0, one = 0;
};

Figures Ours(const Screen& screen) {
  machine::Machine& m = machine::Get();
  for (auto& row : m.cells) {
    for (auto& cell : row) cell = Cell{' ', 0x07};
  }
  m.cursor_row = m.cursor_col = 0;
  OurBytes([] {
    terminal::Attach();
    terminal::Invalidate();
    terminal::Present();
  });
  Figures f;
  f.full = OurBytes([&] {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) m.cells[r][c] = screen[r][c];
    }
    m.cursor_row = 24;
    m.cursor_col = 0;
    terminal::Present();
  });
  f.one = OurBytes([&] {
    m.cells[11][40] = Cell{'X', 0x4E};
    terminal::Present();
  });
  return f;
}

void NcursesCell(int row, int col, Cell cell) {
  wchar_t glyph[2] = {static_cast<wchar_t>(cp437::ToUnicode(cell.ch)), 0};
  if (glyph[0] == 0) glyph[0] = L' ';
  int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
  short pair = static_cast<short>(1 + fg + 16 * bg);
  cchar_t c;
  setcchar(&c, glyph, (cell.attr & 0x80) ? A_BLINK : A_NORMAL, pair, nullptr);
  mvadd_wch(row, col, &c);
}

Figures Ncurses(const Screen& screen) {
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  SCREEN* term = newterm("xterm-256color", out, in);
  if (term == nullptr) {
    std::fputs("ncurses: no xterm-256color entry\n", stderr);
    std::exit(1);
  }
  start_color();
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      init_pair(static_cast<short>(1 + fg + 16 * bg), static_cast<short>(colors::Palette256(fg)),
                static_cast<short>(colors::Palette256(bg)));
    }
  }
  auto written = [out] {
    std::fflush(out);
    return static_cast<long>(lseek(fileno(out), 0, SEEK_END));
  };
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) NcursesCell(r, c, Cell{' ', 0x07});
  }
  move(0, 0);
  refresh();
  Figures f;
  long before = written();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) NcursesCell(r, c, screen[r][c]);
  }
  move(24, 0);
  refresh();
  long after = written();
  f.full = after - before;
  NcursesCell(11, 40, Cell{'X', 0x4E});
  move(24, 0);
  refresh();
  f.one = written() - after;
  endwin();
  delscreen(term);
  std::fclose(out);
  std::fclose(in);
  return f;
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");
  setenv("LANG", "C.UTF-8", 1);
  static Screen screen;
  BuildScreen(screen);
  Figures ours = Ours(screen);
  Figures theirs = Ncurses(screen);
  std::printf("Bytes to draw on xterm-256color        ours   ncurses\n");
  std::printf("full 80 x 25 screen                 %7ld   %7ld\n", ours.full, theirs.full);
  std::printf("one changed cell                    %7ld   %7ld\n", ours.one, theirs.one);
  return 0;
}
