// Writing to the real terminal (see terminal_output.hpp).
#include "console/terminal_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace terminal {
namespace {

// A write that has made no progress for this long is taken for a dead link. Slow links still
// make progress, so they are waited for.
constexpr int kStallMs = 20000;

}  // namespace

bool WriteAllTo(int fd, const char* data, size_t size, int stall_ms) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor (ours for the restore, or one someone else made so): wait
      // for room, but not for ever.
      struct pollfd p = {fd, POLLOUT, 0};
      int r = poll(&p, 1, stall_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      continue;
    }
    return false;  // EPIPE, EIO (hang-up), EBADF: the terminal is gone
  }
  return true;
}

bool WriteAll(const char* data, size_t size, int stall_ms) {
  return WriteAllTo(STDOUT_FILENO, data, size, stall_ms);
}

void Output::PutNumber(int value) {
  char digits[12];
  unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  if (value < 0) Put('-');
  Put(digits, static_cast<int>(AppendDecimal(digits, v) - digits));
}

void Output::Drain() {
  if (!WriteAll(buffer_, size_, kStallMs)) lost_ = true;
  size_ = 0;
}

Output& Out() {
  static Output out;
  return out;
}

bool Output::Flush() {
  if (!held_ && size_ > 0) Drain();
  bool ok = !lost_;
  lost_ = false;
  return ok;
}

bool Output::Send() {
  if (size_ > 0) Drain();
  bool ok = !lost_;
  lost_ = false;
  return ok;
}

}  // namespace terminal
