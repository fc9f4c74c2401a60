// COPY: one file to a file, into a directory under its own name, or to a device (PRN).
//
// The data moves inside the kernel where it can (a clone of the blocks, else copy_file_range,
// else sendfile, else a read and write loop), so a large copy runs at the speed of the host's
// own copy. The copy is written to a temporary file beside the target and renamed over it at
// the end: a copy that fails half-way (a full disk) leaves the old target as it was. A copy
// onto the source itself is refused by comparing the host files (device and inode), so that no
// spelling of the path (another case, "..", another drive on the same directory, a hard link) can
// empty the source. The copy is an unnamed file in the target's directory until its rename
// (dos/new_file.hpp), so no way out, not even SIGKILL, leaves a part-copy behind; and it is
// made through the descriptor of that directory, so no link swapped in can lead it elsewhere.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "command/builtins.hpp"
#include "command/path_arguments.hpp"
#include "command/refusal.hpp"
#include "console/console.hpp"
#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/host_walk.hpp"
#include "dos/new_file.hpp"

namespace command {
namespace {

constexpr std::string_view kNoneCopied = "        0 file(s) copied";
constexpr std::string_view kOneCopied = "        1 file(s) copied";

bool WriteAll(int out, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(out, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies all of `in` (from offset 0, `out` empty) to `out`. False with errno set on failure.
// A Ctrl-Break between two pieces ends the interpreter (its hidden temporary goes with it).
bool CopyData(int in, int out) {
  // A file system that shares blocks between files (btrfs, XFS) makes the copy a clone, as
  // the host's cp does.
  if (ioctl(out, FICLONE, in) == 0) return true;
  posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Pieces small enough that a Ctrl-Break is taken within a moment even on a slow disk.
  constexpr size_t kChunk = size_t{1} << 24;
  bool use_range = true;
  bool use_sendfile = true;
  for (;;) {
    console::CheckBreak();
    if (use_range) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      // 0 is the end on a regular file; some file systems say 0 early, so the loop below
      // confirms the end. Refusals (another file system type, no support) fall back.
      if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
          errno != EBADF && errno != EPERM) {
        return false;
      }
      use_range = false;
      if (n == 0) use_sendfile = false;
      continue;
    }
    if (use_sendfile) {
      ssize_t n = sendfile(out, in, nullptr, kChunk);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EINVAL && errno != ENOSYS) return false;
      use_sendfile = false;
      continue;
    }
    static char buffer[1 << 17];
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

// Why a failed copy failed, for the user.
std::string CopyFailure(int error, std::string_view target) {
  if (error == ENOSPC || error == EDQUOT) return "Insufficient disk space";
  if (error == EACCES || error == EPERM || error == EROFS) {
    return "Access denied - " + std::string(target);
  }
  return "Write error - " + std::string(target);
}

// The copy itself, source open as `in`, into the target's place.
Refusal CopyInto(int in, const struct stat& source, const ResolvedPath& target,
                 std::string_view target_name) {
  dos::NewFile out;
  if (!out.Make(target.dir.Get(), target.name)) return CopyFailure(errno, target_name);
  if (!CopyData(in, out.Get())) return CopyFailure(errno, target_name);
  // The copy keeps the source's date, as DOS keeps a copied file's date (a date that cannot be
  // kept is no reason to fail the copy), and gets its permissions less the umask, as cp does:
  // a native program stays runnable. It is writable by its owner whatever the source is, as
  // DOS gives a copy no read-only attribute: a package on a read-only medium installs files
  // that can be written over and rewritten.
  struct timespec times[2] = {source.st_atim, source.st_mtim};
  futimens(out.Get(), times);
  mode_t mask = umask(0);
  umask(mask);
  mode_t mode = (source.st_mode & 0777 & ~mask) | S_IWUSR;
  if (!out.Commit(mode, false)) return CopyFailure(errno, target_name);
  return std::nullopt;
}

// The file open as `in` through a device (PRN, LPT1, NUL, CON), as output redirected there.
bool CopyToDevice(int in, const std::string& device) {
  Output target;
  if (!target.Open({Redirection::Mode::kCreate, device})) return false;
  bool ok = target.WriteFile(in);
  return target.Close() && ok;
}

// The switches of DOS's COPY that make no difference here: /A and /B (text or binary: a copy
// here is always byte for byte), /V (verify) and /Y (no question before replacing, which is
// never asked).
bool IsIgnoredSwitch(std::string_view word) {
  if (word.size() != 2 || word[0] != '/') return false;
  char c = dos::names::UpperChar(word[1]);
  return c == 'A' || c == 'B' || c == 'V' || c == 'Y';
}

}  // namespace

bool CopyCommand(const CommandLine& line, Output& out) {
  std::vector<std::string> names;
  for (const std::string& word : line.args) {
    if (!IsIgnoredSwitch(word)) names.push_back(word);
  }
  if (names.empty()) {
    out.Error("Required parameter missing");
    return false;
  }
  if (names.size() > 2) {
    out.Error("Too many parameters - " + names[2]);
    return false;
  }
  const std::string& source_name = names[0];
  // No target: the current directory of the current drive.
  std::string target_name = names.size() > 1 ? names[1] : ".";

  auto fail = [&out](std::string_view message) {
    out.Error(message);
    out.Line(kNoneCopied);
    return false;
  };

  ResolvedPath source = ResolvePath(source_name);
  if (source.error == dos::kInvalidDrive) return fail(kInvalidDriveMessage);
  dos::Fd in = source.error != 0 ? dos::Fd() : dos::OpenEntry(source, O_RDONLY);
  // A file that is there but may not be read is no missing file.
  if (!in.Valid() && source.error == 0 && errno == EACCES) {
    return fail("Access denied - " + source_name);
  }
  struct stat source_stat {};
  if (in.Valid() && (fstat(in.Get(), &source_stat) != 0 || !S_ISREG(source_stat.st_mode))) {
    in.Reset();
  }
  if (!in.Valid()) return fail("File not found - " + source_name);

  // COPY FILE PRN prints the file, COPY FILE NUL reads it: a device is no file to create.
  if (!DeviceName(target_name).empty()) {
    bool copied = CopyToDevice(in.Get(), target_name);
    out.Line(copied ? kOneCopied : kNoneCopied);
    return copied;
  }

  // The target: the file named, or in a directory named the source's name there, in one walk.
  ResolvedPath target = ResolvePath(target_name, LastName(source_name));
  Refusal refused;
  if (target.error == dos::kInvalidDrive) {
    refused = kInvalidDriveMessage;
  } else if (target.error != 0) {
    refused = "Path not found";
  }
  struct stat target_stat {};
  // A new name is looked at no further: the walk has found it missing already.
  if (!refused && target.exists && dos::StatEntry(target, target_stat)) {
    if (target_stat.st_dev == source_stat.st_dev && target_stat.st_ino == source_stat.st_ino) {
      refused = "File cannot be copied onto itself";
    } else if (S_ISDIR(target_stat.st_mode) || (target_stat.st_mode & 0222) == 0) {
      // A read-only file is not replaced, as DOS refuses to write over it.
      refused = "Access denied - " + target_name;
    }
  }
  // Drive Z: is a read-only disk: no copy lands there.
  if (!refused && dos::OnReadOnlyDrive(target)) refused = "Access denied - " + target_name;
  if (!refused) refused = CopyInto(in.Get(), source_stat, target, target_name);
  if (refused) return fail(*refused);
  out.Line(kOneCopied);
  return true;
}

}  // namespace command
