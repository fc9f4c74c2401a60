// Preloaded into a program by the rows that end it at one exact step: the moment a name that
// matches DT_SIGNAL_AT_NAME (a shell pattern) comes into being in a directory (an openat with
// O_CREAT, a linkat or renameat to it), the program named DT_SIGNAL_AT_PROGRAM (its process
// name) sends itself the signal DT_SIGNAL_AT_SIGNAL (a number), once, right after the call.
// Before it does, it writes to the file DT_SIGNAL_AT_MARK whether the file given the name
// had its data flushed (fdatasync or fsync on it) before: "flushed" or "not flushed".
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_done = false;
constexpr int kDescriptors = 4096;
bool g_flushed[kDescriptors];

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool ThisProgram() {
  const char* program = std::getenv("DT_SIGNAL_AT_PROGRAM");
  return program != nullptr && strcmp(program, program_invocation_short_name) == 0;
}

const char* LastName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The descriptor that a linkat of "/proc/self/fd/N" gives a name to, or -1.
int LinkedDescriptor(const char* from) {
  constexpr char kPrefix[] = "/proc/self/fd/";
  if (strncmp(from, kPrefix, sizeof kPrefix - 1) != 0) return -1;
  return atoi(from + sizeof kPrefix - 1);
}

// After a call that made `name` (the file open as `fd`, -1 when unknown) exist.
void Made(const char* name, int fd) {
  const char* pattern = std::getenv("DT_SIGNAL_AT_NAME");
  const char* sig = std::getenv("DT_SIGNAL_AT_SIGNAL");
  if (g_done || pattern == nullptr || sig == nullptr || !ThisProgram()) return;
  if (fnmatch(pattern, LastName(name), 0) != 0) return;
  g_done = true;
  if (const char* mark = std::getenv("DT_SIGNAL_AT_MARK")) {
    bool flushed = fd >= 0 && fd < kDescriptors && g_flushed[fd];
    auto open_real = Real<int (*)(const char*, int, ...)>("open");
    int out = open_real(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      const char* text = flushed ? "flushed\n" : "not flushed\n";
      (void)!write(out, text, strlen(text));
      close(out);
    }
  }
  kill(getpid(), atoi(sig));
}

}  // namespace

extern "C" int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  int fd = real(dir, path, flags, mode);
  if (fd >= 0 && fd < kDescriptors) g_flushed[fd] = false;
  if (fd >= 0 && (flags & O_CREAT) != 0 && (flags & O_TMPFILE) != O_TMPFILE) {
    int error = errno;
    Made(path, fd);
    errno = error;
  }
  return fd;
}

// The same call under its large-file name.
extern "C" int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  int result = real(from_dir, from, to_dir, to, flags);
  if (result == 0) {
    int fd = (flags & AT_EMPTY_PATH) != 0 && from[0] == '\0' ? from_dir : LinkedDescriptor(from);
    Made(to, fd);
  }
  return result;
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  int result = real(from_dir, from, to_dir, to);
  if (result == 0) Made(to, -1);
  return result;
}

extern "C" int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  int result = real(fd);
  if (result == 0 && fd >= 0 && fd < kDescriptors) g_flushed[fd] = true;
  return result;
}

extern "C" int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  int result = real(fd);
  if (result == 0 && fd >= 0 && fd < kDescriptors) g_flushed[fd] = true;
  return result;
}
