// An owned file descriptor: closed when its owner goes, so that no way out of a function
// (an early return, a failure) leaves one open. Closing keeps errno, so that the cause of a
// failure survives the clean-up on the way out.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace dos {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the one held (errno kept) and holds `fd` instead.
  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      int error = errno;
      close(fd_);
      errno = error;
    }
    fd_ = fd;
  }
  // Closes the one held and says whether the close went well (errno set when not): for a file
  // written, whose close may be the first to report a failed write.
  bool Close() {
    int fd = Release();
    return fd < 0 || close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_ = -1;
};

}  // namespace dos
