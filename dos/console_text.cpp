// The text reads and writes on the console, under the error convention: while a code is
// pending they do nothing (reads give "" or 0).
//
// Console input goes through a line buffer of this program, as in the 16-bit run-time: a line
// from the line editor is held with its CR LF, ReadInteger takes its number from the buffer
// (asking the editor for further lines while it finds only blanks and line ends), and what
// follows the number stays there. A ReadLine then gives that rest of the line instead of
// asking for a new one; with nothing held, ReadLine reads a fresh line from the editor.
#include <algorithm>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "dos/dos.hpp"
#include "dos/io_error.hpp"
#include "dos/read_integer.hpp"

namespace dos {
namespace {

class ConsoleLine : public TextSource {
 public:
  bool Holding() const { return pos_ < length_; }

  int Peek() override {
    if (!Holding() && !Fill()) return -1;
    return static_cast<uint8_t>(data_[pos_]);
  }
  void Next() override {
    if (Holding()) pos_++;
  }

  // The rest of the held line up to its CR, the first `bound` characters of it; the line is
  // used up.
  ShortString TakeRest(int bound) {
    ShortString rest;
    while (Holding() && data_[pos_] != '\r') {
      if (rest.Length() < bound) rest.Append(data_[pos_]);
      pos_++;
    }
    pos_ = length_ = 0;
    return rest;
  }

 private:
  // A new line from the editor. False at the end of the input (standard input that is not a
  // terminal has ended), where there is no more text.
  bool Fill() {
    if (keyboard::InputEnded()) return false;
    ShortString line = console::ReadLine(ShortString::kCapacity);
    if (line.Empty() && keyboard::InputEnded()) return false;
    std::copy(line.View().begin(), line.View().end(), data_);
    length_ = line.Length();
    data_[length_++] = '\r';
    data_[length_++] = '\n';
    pos_ = 0;
    return true;
  }

  char data_[ShortString::kCapacity + 2];
  int length_ = 0;
  int pos_ = 0;
};

ConsoleLine g_line;

}  // namespace

void WriteText(std::string_view text, int width) {
  if (!IoErrorPending()) console::WriteText(text, width);
}

void WriteChar(uint8_t ch, int width) {
  if (!IoErrorPending()) console::WriteChar(ch, width);
}

void WriteNumber(long value, int width) {
  if (!IoErrorPending()) console::WriteNumber(value, width);
}

void WriteLine() {
  if (!IoErrorPending()) console::WriteLine();
}

ShortString ReadLine(int bound) {
  if (IoErrorPending()) return {};
  bound = std::clamp(bound, 0, ShortString::kCapacity);
  if (g_line.Holding()) return g_line.TakeRest(bound);
  return console::ReadLine(bound);
}

int16_t ReadInteger() {
  if (IoErrorPending()) return 0;
  return ReadIntegerFrom(g_line);
}

}  // namespace dos
