// libvterm behind the benchmarks' screen checks: the screen is read cell by cell, and lines
// that scroll off the top are kept, so that a scrolling run can be painted again by a peer.
#include "bench/lib/virtual_terminal.hpp"

#include <vterm.h>

namespace bench {
namespace {

ScreenCell FromVterm(const VTermScreenCell& c) {
  ScreenCell cell;
  // A cell never written holds 0 and is read as a space, so erased and written blanks compare
  // equal. Only the first code point is kept; combining marks are dropped.
  cell.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  VTermColor fg = c.fg, bg = c.bg;
  // The default flag is tested first because a default colour also carries a colour value. A
  // palette colour keeps its index, and a direct RGB colour becomes -2, so two different RGB
  // colours compare equal.
  cell.fg = VTERM_COLOR_IS_DEFAULT_FG(&fg) ? -1 : VTERM_COLOR_IS_INDEXED(&fg) ? fg.indexed.idx : -2;
  cell.bg = VTERM_COLOR_IS_DEFAULT_BG(&bg) ? -1 : VTERM_COLOR_IS_INDEXED(&bg) ? bg.indexed.idx : -2;
  cell.blink = c.attrs.blink != 0;
  cell.bold = c.attrs.bold != 0;
  cell.reverse = c.attrs.reverse != 0;
  return cell;
}

}  // namespace

// Picks the length by range: U+2500 is below 0x10000 and gives the three bytes E2 94 80.
// Surrogates and values above U+10FFFF are not rejected.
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

// libvterm calls this from within Feed when a line leaves the top. The line is cut or filled with
// blank cells to `columns_`, so it can be compared with the rows of a Snapshot.
int VirtualTerminal::OnPushLine(int cols, const void* cells, void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  const auto* c = static_cast<const VTermScreenCell*>(cells);
  ScreenLine line;
  for (int i = 0; i < cols && i < self->columns_; ++i) line.push_back(FromVterm(c[i]));
  line.resize(static_cast<size_t>(self->columns_));
  self->scrolled_.push_back(std::move(line));
  return 1;
}

int VirtualTerminal::OnProp(int prop, const void* value, void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    self->cursor_visible_ = static_cast<const VTermValue*>(value)->boolean != 0;
  }
  return 1;
}

VirtualTerminal::VirtualTerminal(int columns, int rows) : columns_(columns), rows_(rows) {
  vt_ = vterm_new(rows, columns);
  // Without this, libvterm would take each byte of a multi-byte glyph as a character of its own.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer, not a copy, so the table must outlive the terminal. One table can
  // serve every instance because the object itself travels separately as `user`.
  static VTermScreenCallbacks callbacks{};
  callbacks.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
    return OnPushLine(cols, cells, user);
  };
  callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
    return OnProp(prop, value, user);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // A screen must be reset before its first use. The callbacks are already set, so the cursor
  // visibility set by the reset reaches OnProp.
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
  // This frees the screen too, which belongs to `vt_`.
  vterm_free(vt_);
}

// The parser's state lasts between calls, so an escape sequence or a UTF-8 glyph may be split over
// two of them.
void VirtualTerminal::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

Snapshot VirtualTerminal::Take() const {
  Snapshot s;
  for (int r = 0; r < rows_; ++r) {
    ScreenLine line;
    for (int c = 0; c < columns_; ++c) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      line.push_back(FromVterm(cell));
    }
    s.rows.push_back(std::move(line));
  }
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  s.cursor_row = pos.row;
  s.cursor_col = pos.col;
  // The position is asked of libvterm, but the visibility is what OnProp last recorded.
  s.cursor_visible = cursor_visible_;
  return s;
}

std::string VirtualTerminal::RowText(int row) const {
  std::string text;
  for (int c = 0; c < columns_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
    text += Utf8(cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  return text;
}

// Searches one row at a time, so text that wraps onto the next row is not found.
bool VirtualTerminal::Shows(std::string_view utf8) const {
  for (int r = 0; r < rows_; ++r) {
    if (RowText(r).find(utf8) != std::string::npos) return true;
  }
  return false;
}

}  // namespace bench
