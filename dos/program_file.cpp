// Program files found and held for starting (see program_file.hpp).
#include "dos/program_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "dos/dos.hpp"
#include "dos/host_errors.hpp"
#include "dos/host_walk.hpp"

namespace dos {
namespace {

constexpr int kInvalidFormat = 11;

}  // namespace

int StartError(int host_errno) {
  switch (host_errno) {
    case ENOEXEC:
      return kInvalidFormat;
    case E2BIG:
    case ENOMEM:
      return kNotEnoughMemory;
    case ENOENT:
      return kFileNotFound;
    default:
      return DosError(host_errno) == kDeviceError ? kAccessDenied : DosError(host_errno);
  }
}

ProgramFile OpenProgram(std::string_view dos_path) {
  ProgramFile out;
  HostPath path = ToHost(dos_path, Want::kProgram);
  if (path.error != 0) {
    out.error = path.error;
    return out;
  }
  out.host = std::move(path.host);
  // As a path only: nothing of the file is opened yet, so a named pipe under a program's name
  // is not waited for and a device is not touched.
  out.file = Fd(openat(path.dir.Get(), path.name.c_str(), O_PATH | O_CLOEXEC));
  if (!out.file.Valid()) {
    out.error = StartError(errno);
    return out;
  }
  struct stat st {};
  if (fstat(out.file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
  // The same file opened again for reading, through its descriptor (not its name).
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", out.file.Get());
  Fd readable(open(self, O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!readable.Valid()) return out;  // one that may be started but not read
  char start[4];
  ssize_t got = pread(readable.Get(), start, sizeof start, 0);
  if (got > 0) out.start.assign(start, static_cast<size_t>(got));
  out.file = std::move(readable);
  out.readable = true;
  return out;
}

bool IsNativeExecutable(const ProgramFile& program) {
  return program.start == "\177ELF";
}

}  // namespace dos
