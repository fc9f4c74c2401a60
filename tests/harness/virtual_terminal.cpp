// libvterm as the tests' and the benchmarks' terminal (see virtual_terminal.hpp).
#include "tests/harness/virtual_terminal.hpp"

namespace harness {

// Feed passes bytes to libvterm, which calls the static functions here while it parses them; each
// finds its object again through the user pointer. They keep the bell count, cursor look and
// alternate screen flag in members, while the size, the cells and the cursor position are asked of
// libvterm at each call.
int VirtualTerminal::OnBell(void* user) {
  ++static_cast<VirtualTerminal*>(user)->bells_;
  return 1;
}

int VirtualTerminal::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
  if (prop == VTERM_PROP_ALTSCREEN) self->altscreen_ = value->boolean != 0;
  return 1;
}

int VirtualTerminal::OnPushLine(int columns, const VTermScreenCell* cells, void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  if (!self->keep_scrolled_) return 1;
  self->scrolled_.emplace_back(cells, cells + columns);
  // Brings the copied line to the current width: 80 cells on a 100-column screen gain 20 zeroed
  // ones, a longer line loses its tail.
  self->scrolled_.back().resize(static_cast<size_t>(self->Columns()));
  return 1;
}

void VirtualTerminal::OnOutput(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<VirtualTerminal*>(user);
  if (self->answer_) self->answer_(bytes, length);
}

VirtualTerminal::VirtualTerminal(int rows, int columns, bool utf8) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  vterm_output_set_callback(vt_, &OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Static because libvterm keeps the pointer to this table, not a copy of it.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &OnTermProp,
      .bell = &OnBell,
      .resize = nullptr,
      .sb_pushline = &OnPushLine,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset comes after the callbacks are set, so that the cursor properties it sets reach
  // OnTermProp.
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() {
  // Frees the screen and the state too, as both belong to vt_.
  vterm_free(vt_);
}

void VirtualTerminal::Feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VirtualTerminal::Resize(int rows, int columns) {
  vterm_set_size(vt_, rows, columns);
}

int VirtualTerminal::Rows() const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return rows;
}

int VirtualTerminal::Columns() const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return columns;
}

void VirtualTerminal::Flush() {
  vterm_screen_flush_damage(screen_);
}

VTermScreenCell VirtualTerminal::Cell(int row, int column) const {
  VTermScreenCell cell{};
  // The zeroed cell has width 0 and no character, which Screen::Cell reads as a blank.
  if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell)) cell = VTermScreenCell{};
  return cell;
}

VTermPos VirtualTerminal::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return pos;
}

VTermColor VirtualTerminal::Rgb(VTermColor colour) const {
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return colour;
}

}  // namespace harness
