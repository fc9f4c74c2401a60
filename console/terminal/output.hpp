// Getting bytes to the real terminal: all of them, through interrupted and partial writes,
// without hanging on a terminal that has gone away.
#pragma once

#include <cstddef>
#include <string_view>

namespace terminal {

// Appends the decimal digits of a number that is not negative and returns the end
// (async-signal-safe: the escape sequences' parameters are written with it).
inline char* AppendDecimal(char* p, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

// Writes all `size` bytes to `fd`. Gives false when the terminal has gone (hang-up, broken
// pipe, I/O error) or, on a non-blocking descriptor, accepted nothing for `stall_ms`; what was
// not written is lost. Once writes are bounded (BoundWrites), no stall lasts longer than
// kEndingStallMs, and after one has run out the terminal is taken for one that takes nothing:
// later writes do not wait at all. Async-signal-safe.
bool WriteAllTo(int fd, const char* data, size_t size, int stall_ms);

// How long a program that is ending waits for a terminal that takes none of its bytes: long
// enough for a slow link to make progress, short enough that it does not seem to hang.
constexpr int kEndingStallMs = 2000;

// The program is ending (Ctrl-Break, an ending signal): every write to the terminal from now
// on waits kEndingStallMs at most, the one under way too, which a terminal that takes no
// output would otherwise hold for ever. Async-signal-safe.
void BoundWrites();

// Gives standard output back its blocking mode if BoundWrites took it away from a write under
// way and that write has not returned. For the last moments of a program. Async-signal-safe.
void UnboundStandardOutput();

// Writes to the terminal with the bounded wait of an ending program, whatever the mode of
// standard output (terminal.cpp). Async-signal-safe.
bool WriteBounded(const char* data, size_t size);

// The same to standard output.
bool WriteAll(const char* data, size_t size, int stall_ms);

// Collects one presentation's bytes, passing them on whenever the buffer fills and at Flush.
// While held, a finished presentation waits in the buffer for the next Send (or Flush), so that
// the presentations with no wait between them reach the terminal together.
class Output {
 public:
  void Put(char c) {
    if (size_ == sizeof(buffer_)) Drain();
    buffer_[size_++] = c;
  }
  void Put(std::string_view bytes) {
    for (char c : bytes) Put(c);
  }
  void Put(const char* bytes, int count) { Put(std::string_view(bytes, count)); }
  void PutNumber(int value);
  // Ends a presentation: writes what is held, unless held (see Hold); false when some output
  // was lost since the last Flush.
  bool Flush();
  // Writes what is held now; false when some of it was lost.
  bool Send();
  void Hold(bool held) { held_ = held; }
  // Hands over what is held and forgets it, for a write of the caller's own (the restore's,
  // bounded, in a signal handler). Async-signal-safe.
  void TakePending(const char*& data, size_t& size) {
    data = buffer_;
    size = size_;
    size_ = 0;
  }

 private:
  void Drain();
  char buffer_[8192];
  size_t size_ = 0;
  bool lost_ = false;
  bool held_ = false;
};

// The one buffer that every drawing of this program goes through, in order.
Output& Out();

}  // namespace terminal
