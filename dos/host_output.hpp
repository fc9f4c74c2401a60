// What a host program writes to its terminal, shown on the emulated screen as DOS shows a
// program's output: at the cursor, in the current colours, through the console's write path
// (so BEL, backspace, CR and LF act as they do there, and the screen wraps and scrolls).
//
// The text arrives in the terminal's character set: UTF-8 becomes CP437, a character with no
// CP437 form a "?". A tab moves to the next multiple of eight columns, as DOS's console does.
// Control sequences (CSI, OSC and the other escapes) mean nothing on the PC screen and are left
// out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dos {

class HostOutput {
 public:
  HostOutput();
  // Shows the bytes; a character or sequence cut at the end is completed by the next call.
  void Write(const char* data, size_t size);
  // The end of the output: what is left unfinished is dropped.
  void Finish();

 private:
  enum class State : uint8_t { kText, kEscape, kEscapeIntermediate, kCsi, kString, kStringEscape };
  void Text(uint8_t byte);
  void Flush();

  bool utf8_;
  State state_ = State::kText;
  uint8_t pending_[4] = {};  // a UTF-8 character's bytes so far
  size_t pending_size_ = 0;
  std::string text_;  // CP437 text not yet written
};

}  // namespace dos
