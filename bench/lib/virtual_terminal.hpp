// The tests' virtual terminal (tests/harness/virtual_terminal.hpp) fed with what a program
// wrote, read back as a person sees it: each cell's glyph and colours, the cursor, and every
// line that scrolled off the top.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/virtual_terminal.hpp"

namespace bench {

struct ScreenCell {
  char32_t glyph = U' ';
  int fg = -1;  // palette index, -1 for the terminal's default colour
  int bg = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  bool operator==(const ScreenCell&) const = default;
};

using ScreenLine = std::vector<ScreenCell>;

// What the terminal shows at one moment.
struct Snapshot {
  std::vector<ScreenLine> rows;
  int cursor_row = 0;  // from 0
  int cursor_col = 0;
  bool cursor_visible = true;
};

class VirtualTerminal {
 public:
  VirtualTerminal(int columns = 80, int rows = 25);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);
  Snapshot Take() const;
  std::string RowText(int row) const;  // from 0, as UTF-8
  bool Shows(std::string_view utf8) const;
  // The lines that have scrolled off the top since the start, oldest first.
  std::vector<ScreenLine> Scrolled() const;
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

 private:
  int columns_;
  int rows_;
  harness::VirtualTerminal vt_;
};

std::string Utf8(char32_t glyph);

}  // namespace bench
