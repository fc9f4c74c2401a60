// ncurses on a file instead of a terminal: newterm with the output going to a temporary file,
// input from /dev/null, LINES and COLUMNS fixed at 25 and 80. Colour pairs are made as the
// screens need them, with the terminal's default colours (-1) where a cell has them.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "bench/lib/ncurses_painter.hpp"

#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace bench {
namespace {

class Painter {
 public:
  Painter() {
    // The locale of the terminal the screens were taken on: without it ncurses sends no
    // character beyond ASCII, and paints box drawing and shades as blanks.
    std::setlocale(LC_ALL, "C.UTF-8");
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    screen_ = newterm("xterm-256color", out_, in_);
    if (screen_ == nullptr) throw std::runtime_error("ncurses: no xterm-256color entry");
    start_color();
    use_default_colors();
  }
  ~Painter() {
    if (screen_ != nullptr) delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
    unsetenv("LINES");
    unsetenv("COLUMNS");
  }
  long Written() {
    std::fflush(out_);
    return static_cast<long>(lseek(fileno(out_), 0, SEEK_END));
  }
  void Put(int row, int col, const ScreenCell& cell) {
    auto key = std::make_pair(cell.fg, cell.bg);
    auto found = pairs_.find(key);
    short pair = 0;
    if (found == pairs_.end()) {
      pair = next_++;
      init_pair(pair, static_cast<short>(cell.fg < 0 ? -1 : cell.fg),
                static_cast<short>(cell.bg < 0 ? -1 : cell.bg));
      pairs_[key] = pair;
    } else {
      pair = found->second;
    }
    attr_t attrs = A_NORMAL;
    if (cell.blink) attrs |= A_BLINK;
    if (cell.bold) attrs |= A_BOLD;
    if (cell.reverse) attrs |= A_REVERSE;
    wchar_t glyph[2] = {static_cast<wchar_t>(cell.glyph), 0};
    cchar_t c;
    setcchar(&c, glyph, attrs, pair, nullptr);
    // The bottom right cell is inserted: adding there would wrap, and with scrollok scroll.
    if (row == LINES - 1 && col == COLS - 1) {
      mvins_wch(row, col, &c);
    } else {
      mvadd_wch(row, col, &c);
    }
  }
  void PutLine(int row, const ScreenLine& line) {
    for (int c = 0; c < static_cast<int>(line.size()) && c < COLS; ++c) Put(row, c, line[c]);
  }
  void Show(const Snapshot& s) {
    for (int r = 0; r < static_cast<int>(s.rows.size()) && r < LINES; ++r) PutLine(r, s.rows[r]);
    move(s.cursor_row, s.cursor_col);
    curs_set(s.cursor_visible ? 1 : 0);
    refresh();
  }
  void End() { endwin(); }
  std::string BytesFrom(long from) {
    long to = Written();
    std::string bytes(static_cast<size_t>(to > from ? to - from : 0), '\0');
    if (!bytes.empty() && pread(fileno(out_), bytes.data(), bytes.size(), from) < 0) bytes.clear();
    return bytes;
  }

 private:
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  std::map<std::pair<int, int>, short> pairs_;
  short next_ = 1;
};

// The cells of `b` whose glyph or colours are not those of `a`.
long CellsDiffering(const Snapshot& a, const Snapshot& b) {
  long n = 0;
  for (size_t r = 0; r < a.rows.size() && r < b.rows.size(); ++r) {
    for (size_t c = 0; c < a.rows[r].size() && c < b.rows[r].size(); ++c) {
      const ScreenCell &x = a.rows[r][c], &y = b.rows[r][c];
      if (x.glyph != y.glyph || x.fg != y.fg || x.bg != y.bg || x.blink != y.blink) ++n;
    }
  }
  return n;
}

}  // namespace

std::vector<long> NcursesScreens(const std::vector<Snapshot>& screens, long* wrong_cells) {
  Painter p;
  VirtualTerminal check;
  std::vector<long> bytes;
  long before = 0;
  long wrong = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    p.Show(screens[i]);
    check.Feed(p.BytesFrom(before));
    wrong += CellsDiffering(screens[i], check.Take());
    if (i + 1 == screens.size()) p.End();
    long now = p.Written();
    bytes.push_back(now - before);
    before = now;
  }
  if (wrong_cells != nullptr) *wrong_cells = wrong;
  return bytes;
}

long NcursesScrolling(const Snapshot& start, int first_row, const std::vector<ScreenLine>& lines) {
  Painter p;
  p.Show(start);
  scrollok(stdscr, TRUE);
  idlok(stdscr, TRUE);
  long before = p.Written();
  int row = first_row;
  for (const ScreenLine& line : lines) {
    if (row > LINES - 1) {
      scroll(stdscr);
      row = LINES - 1;
    }
    p.PutLine(row, line);
    move(row < LINES - 1 ? row + 1 : row, 0);
    ++row;
    refresh();
  }
  long bytes = p.Written() - before;
  p.End();
  return bytes;
}

}  // namespace bench
