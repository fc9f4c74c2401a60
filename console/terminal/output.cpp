// Writing to the real terminal (see output.hpp).
#include "console/terminal/output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace terminal {
namespace {

// A write that has made no progress for this long is taken for a dead link. Slow links still
// make progress, so they are waited for.
constexpr int kStallMs = 20000;

volatile sig_atomic_t g_bounded = 0;    // BoundWrites has been called
volatile sig_atomic_t g_stuck = 0;      // a bounded wait has run out: wait no more
volatile sig_atomic_t g_writing = 0;    // Drain is writing to standard output
volatile sig_atomic_t g_unblocked = 0;  // BoundWrites made standard output non-blocking
volatile sig_atomic_t g_flags = 0;      // standard output's flags from before

int StallFor(int stall_ms) {
  if (g_stuck) return 0;
  return g_bounded && stall_ms > kEndingStallMs ? kEndingStallMs : stall_ms;
}

}  // namespace

void BoundWrites() {
  g_bounded = 1;
  // A blocking write to a terminal that takes nothing never returns. Made non-blocking, the
  // write goes on (the signal handler restarts it) until the terminal has no room, then waits
  // for room in poll, boundedly; Drain gives the descriptor its mode back afterwards.
  if (g_writing && !g_unblocked) {
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 &&
        fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0) {
      g_flags = flags;
      g_unblocked = 1;
    }
  }
}

void UnboundStandardOutput() {
  if (!g_unblocked) return;
  fcntl(STDOUT_FILENO, F_SETFL, static_cast<int>(g_flags));
  g_unblocked = 0;
}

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
      int r = poll(&p, 1, StallFor(stall_ms));
      if (r < 0 && errno == EINTR) continue;
      if (r == 0 && g_bounded) g_stuck = 1;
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
  bool written;
  if (g_bounded) {
    written = WriteBounded(buffer_, size_);
  } else {
    g_writing = 1;
    written = WriteAll(buffer_, size_, kStallMs);
    g_writing = 0;
    UnboundStandardOutput();
  }
  if (!written) lost_ = true;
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
