// Host program output onto the emulated screen (see host_output.hpp).
#include "dos/host_output.hpp"

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/terminal/caps.hpp"

namespace dos {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kTabStop = 8;

}  // namespace

HostOutput::HostOutput() {
  // The keyboard's rule: a terminal that shows CP437 also sends it, every other one UTF-8.
  utf8_ = terminal::CurrentCaps().charset != terminal::Charset::kCp437;
}

void HostOutput::Flush() {
  if (text_.empty()) return;
  console::WriteText(text_);
  text_.clear();
}

void HostOutput::Text(uint8_t byte) {
  using Step = cp437::Utf8Char::Step;
  if (pending_size_ > 0) {
    pending_[pending_size_++] = byte;
    cp437::Utf8Char ch = cp437::DecodeUtf8(pending_, pending_size_);
    if (ch.step == Step::kNeedMore) return;
    pending_size_ = 0;
    if (ch.step == Step::kChar) {
      int code = cp437::Cp437FromUnicode(ch.code);
      text_ += static_cast<char>(code > 0 && code <= 255 ? code : '?');
      return;
    }
    text_ += '?';  // a character broken off: this byte starts afresh
  }
  if (byte == kEsc) {
    state_ = State::kEscape;
    return;
  }
  if (byte == '\t') {
    Flush();
    int column = console::WhereX() - 1;
    text_.append(static_cast<size_t>(kTabStop - column % kTabStop), ' ');
    return;
  }
  if (byte < 0x80 || !utf8_) {
    text_ += static_cast<char>(byte);
    return;
  }
  pending_[0] = byte;
  pending_size_ = 1;
  if (cp437::DecodeUtf8(pending_, 1).step == Step::kBroken) {
    pending_size_ = 0;
    text_ += '?';
  }
}

void HostOutput::Write(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    auto byte = static_cast<uint8_t>(data[i]);
    switch (state_) {
      case State::kText:
        Text(byte);
        break;
      case State::kEscape:
        if (byte == '[') {
          state_ = State::kCsi;
        } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
          state_ = State::kString;  // OSC, DCS and the like run to BEL or ST
        } else if (byte >= 0x20 && byte <= 0x2F) {
          state_ = State::kEscapeIntermediate;  // ESC ( B and the like: one more byte
        } else {
          state_ = State::kText;
        }
        break;
      case State::kEscapeIntermediate:
        if (byte < 0x20 || byte > 0x2F) state_ = State::kText;
        break;
      case State::kCsi:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::kText;
        break;
      case State::kString:
        if (byte == 7) state_ = State::kText;
        if (byte == kEsc) state_ = State::kStringEscape;
        break;
      case State::kStringEscape:
        state_ = byte == '\\' ? State::kText : State::kString;
        break;
    }
  }
  Flush();
}

void HostOutput::Finish() {
  Flush();
  state_ = State::kText;
  pending_size_ = 0;
}

}  // namespace dos
