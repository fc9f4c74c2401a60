// Preloaded into the interpreter by the tests that end a copy half-way: the copy's first piece
// of data is written, then the file named by DT_HOLD_COPY_MARK is created with the
// interpreter's process id in it, and the copy waits there for ever, for the test to kill it.
// A clone of the blocks (btrfs, XFS) is refused, so that every file system takes this road.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdarg.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" ssize_t copy_file_range(int in, loff_t* in_offset, int out, loff_t* out_offset,
                                   size_t length, unsigned int flags) {
  (void)in_offset;
  (void)out_offset;
  (void)flags;
  char piece[4096];
  ssize_t got = read(in, piece, length < sizeof piece ? length : sizeof piece);
  if (got > 0 && write(out, piece, static_cast<size_t>(got)) != got) return -1;
  if (const char* mark = std::getenv("DT_HOLD_COPY_MARK")) {
    char pid[32];
    int length_of_pid = std::snprintf(pid, sizeof pid, "%d\n", static_cast<int>(getpid()));
    int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)!write(fd, pid, static_cast<size_t>(length_of_pid));
      close(fd);
    }
  }
  for (;;) pause();
}

extern "C" int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (request == FICLONE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using Ioctl = int (*)(int, unsigned long, ...);
  static auto real = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
  return real(fd, request, argument);
}
