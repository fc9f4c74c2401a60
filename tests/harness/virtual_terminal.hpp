// The one virtual terminal of the tests and the benchmarks: libvterm set up as a real terminal
// of the given size, fed with what a program wrote and read back cell by cell, with what it
// was told of its cursor (shown, shape), the alternate screen, the bells, and the lines that
// scrolled off the top. Answers the terminal sends back (a cursor position report, device
// attributes) go to the answer callback, as a real terminal's go back to the program.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace harness {

class VirtualTerminal {
 public:
  explicit VirtualTerminal(int rows = 25, int columns = 80, bool utf8 = true);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);
  int Rows() const;
  int Columns() const;
  // After a feed: the damage the screen keeps to itself is applied to the cells.
  void Flush();

  // Positions from 0. A cell outside the screen reads as a blank one.
  VTermScreenCell Cell(int row, int column) const;
  VTermPos Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // 1 block, 2 underline, 3 bar
  bool AltScreen() const { return altscreen_; }
  int Bells() const { return bells_; }
  // An indexed colour as the palette's RGB.
  VTermColor Rgb(VTermColor colour) const;

  // The lines that have scrolled off the top since KeepScrolled, oldest first, each as wide as
  // the screen. Off by default: a long run would pile them up.
  void KeepScrolled() { keep_scrolled_ = true; }
  const std::vector<std::vector<VTermScreenCell>>& Scrolled() const { return scrolled_; }

  // Where the terminal's answers go; none by default.
  void OnAnswer(std::function<void(const char*, size_t)> answer) { answer_ = std::move(answer); }

 private:
  static int OnBell(void* user);
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnPushLine(int columns, const VTermScreenCell* cells, void* user);
  static void OnOutput(const char* bytes, size_t length, void* user);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool altscreen_ = false;
  int bells_ = 0;
  bool keep_scrolled_ = false;
  std::vector<std::vector<VTermScreenCell>> scrolled_;
  std::function<void(const char*, size_t)> answer_;
};

}  // namespace harness
