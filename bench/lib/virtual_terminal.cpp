// The tests' virtual terminal behind the benchmarks' screen checks: the screen is read cell by
// cell, and lines that scroll off the top are kept, so that a scrolling run can be painted
// again by a peer.
#include "bench/lib/virtual_terminal.hpp"

#include <vterm.h>

namespace bench {
namespace {

// Turns libvterm's screen into plain cells, rows of text and snapshots that can be compared or
// painted again. Bytes enter through Feed, and the reading methods convert the current state on
// each call, so a result does not change with later output. FromVterm makes an empty cell a space
// and keeps only the first character of a combined one. It tests for default colours first,
// because libvterm marks them with a flag beside the colour's type. Colours become -1 for the
// default, a palette index, or -2 for a direct colour.
ScreenCell FromVterm(const VTermScreenCell& c) {
  ScreenCell cell;
  cell.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  VTermColor fg = c.fg, bg = c.bg;
  cell.fg = VTERM_COLOR_IS_DEFAULT_FG(&fg) ? -1 : VTERM_COLOR_IS_INDEXED(&fg) ? fg.indexed.idx : -2;
  cell.bg = VTERM_COLOR_IS_DEFAULT_BG(&bg) ? -1 : VTERM_COLOR_IS_INDEXED(&bg) ? bg.indexed.idx : -2;
  cell.blink = c.attrs.blink != 0;
  cell.bold = c.attrs.bold != 0;
  cell.reverse = c.attrs.reverse != 0;
  return cell;
}

}  // namespace

// Picks the shortest UTF-8 form by range. U+2588 takes the three-byte branch and becomes E2 96 88.
std::string Utf8(char32_t g) {
  std::string s;
  if (g < 0x80) {
    s += static_cast<char>(g);
  } else if (g < 0x800) {
    s += static_cast<char>(0xC0 | (g >> 6));
    s += static_cast<char>(0x80 | (g & 0x3F));
  } else if (g < 0x10000) {
    s += static_cast<char>(0xE0 | (g >> 12));
    s += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (g & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (g >> 18));
    s += static_cast<char>(0x80 | ((g >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((g >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (g & 0x3F));
  }
  return s;
}

VirtualTerminal::VirtualTerminal(int columns, int rows)
    : columns_(columns), rows_(rows), vt_(rows, columns) {
  // Turned on before any bytes are fed, so that no line scrolled off early is lost.
  vt_.KeepScrolled();
}

VirtualTerminal::~VirtualTerminal() = default;

void VirtualTerminal::Feed(std::string_view bytes) {
  vt_.Feed(bytes);
}

std::vector<ScreenLine> VirtualTerminal::Scrolled() const {
  std::vector<ScreenLine> lines;
  for (const auto& cells : vt_.Scrolled()) {
    ScreenLine line;
    for (const VTermScreenCell& cell : cells) line.push_back(FromVterm(cell));
    lines.push_back(std::move(line));
  }
  return lines;
}

Snapshot VirtualTerminal::Take() const {
  Snapshot s;
  for (int r = 0; r < rows_; ++r) {
    ScreenLine line;
    for (int c = 0; c < columns_; ++c) line.push_back(FromVterm(vt_.Cell(r, c)));
    s.rows.push_back(std::move(line));
  }
  VTermPos pos = vt_.Cursor();
  s.cursor_row = pos.row;
  s.cursor_col = pos.col;
  s.cursor_visible = vt_.CursorVisible();
  return s;
}

std::string VirtualTerminal::RowText(int row) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) {
    VTermScreenCell cell = vt_.Cell(row, c);
    // Blank cells become spaces, so the text covers the full width, trailing blanks included.
    text += Utf8(cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  return text;
}

bool VirtualTerminal::Shows(std::string_view utf8) const {
  for (int r = 0; r < rows_; ++r) {
    // Each row is searched alone, so text that wraps onto the next row is not found.
    if (RowText(r).find(utf8) != std::string::npos) return true;
  }
  return false;
}

}  // namespace bench
