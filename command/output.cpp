// Where a command's output goes.
//
// The console takes text through the DOS layer, so it lands at the shared cursor. A file takes
// the bytes unchanged. The printer's output is collected in a memory file while the command
// runs and then sent as one print job (printer.cpp), so that a job is whole or reported.
#include "command/output.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command/path_arguments.hpp"
#include "command/printer.hpp"
#include "console/console.hpp"
#include "dos/dos.hpp"
#include "dos/dos_names.hpp"
#include "dos/host_walk.hpp"

namespace command {

std::string_view DeviceName(std::string_view target) {
  if (!target.empty() && target.back() == ':') target.remove_suffix(1);
  for (std::string_view device : {"PRN", "LPT1", "NUL", "CON"}) {
    if (dos::names::SameIgnoringCase(target, device)) return device;
  }
  return "";
}

void ConsoleLine(std::string_view text) {
  dos::LastIoError();  // a code left pending would silence the console
  // A message is meant to be read: where the caller left colours that hide text (the
  // installer prints with black on black current), it comes in light grey on black.
  const uint8_t attr = console::TextAttr();
  if ((attr & 0x0F) == ((attr >> 4) & 0x07)) console::SetTextAttr(0x07);
  dos::WriteText(text);
  dos::WriteLine();
}

namespace {

// A print job that did not reach the printer: the reason stays on the screen until a key is
// pressed, where a person watches the screen and the program that ran this command would draw
// its next screen over it at once. Keys from a script wait for nothing; its log holds the
// reason.
void TellPrintFailure(std::string_view reason) {
  ConsoleLine(reason);
  if (!console::SeenAtTheTerminal()) return;
  dos::WriteText("Press any key to continue . . .");
  if (console::ReadKey() == 0) console::ReadKey();  // an extended key's scan code too
  dos::WriteLine();
}

}  // namespace

bool Output::Open(const Redirection& redirection) {
  if (redirection.mode == Redirection::Mode::kNone) return true;
  name_ = redirection.target;
  std::string_view device = DeviceName(redirection.target);
  if (device == "CON") return true;
  if (device == "NUL") {
    kind_ = Kind::kNul;
    fd_.Reset(open("/dev/null", O_WRONLY | O_CLOEXEC));  // for a program's output
    return true;
  }
  if (device == "PRN" || device == "LPT1") {
    fd_.Reset(memfd_create("print-job", MFD_CLOEXEC));
    if (!fd_.Valid()) {
      ConsoleLine("Not enough memory for the print job");
      return false;
    }
    kind_ = Kind::kPrinter;
    return true;
  }
  ResolvedPath path = ResolvePath(redirection.target);
  if (path.error != 0) {
    if (path.error == dos::kInvalidDrive) {
      ConsoleLine(kInvalidDriveMessage);
    } else {
      ConsoleLine("File creation error - " + name_);
    }
    return false;
  }
  // A read-only file (no write permission at all) is not written over or appended to, not
  // even when the host would let this user (root) do it, and nothing on a read-only drive.
  struct stat st {};
  bool there = path.exists && dos::StatEntry(path, st);
  if ((there && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) || dos::OnReadOnlyDrive(path)) {
    ConsoleLine("Access denied - " + name_);
    return false;
  }
  // ">" to a file writes a new one beside it, which takes the name only once the command has
  // written it all, as a copy does (command/copy.cpp): a full disk, a Ctrl-Break or a signal
  // leaves the old file as it was and no part of the new. A device or named pipe is written
  // where it is, and ">>" appends to the file itself.
  bool replace = redirection.mode == Redirection::Mode::kCreate && (!there || S_ISREG(st.st_mode));
  if (replace && !new_file_.Make(path.dir.Get(), path.name)) {
    // A directory that takes no new file, holding a file that may be written: the file is
    // written in place, as there is no room beside it.
    int error = errno;
    replace = false;
    if (!there || (error != EACCES && error != EPERM && error != EROFS)) {
      ConsoleLine(error == ENOSPC ? "Insufficient disk space - " + name_
                                  : "File creation error - " + name_);
      return false;
    }
  }
  if (replace) {
    if (there) {
      mode_ = st.st_mode & 07777;
      // The new file gets the old one's owner, where that may be given.
      if (geteuid() == 0 && fchown(new_file_.Get(), st.st_uid, st.st_gid) != 0) {
        // The owner could not be kept: the file is still written.
      }
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode_ = 0666 & ~mask;
    }
    kind_ = Kind::kNewFile;
    return true;
  }
  // What a program killed outright left in the directory goes before anything is written
  // there, as before every other write (dos/new_file.hpp).
  dos::SweepStaleTemporaries(path.dir.Get());
  int flags =
      O_WRONLY | O_CREAT | (redirection.mode == Redirection::Mode::kAppend ? O_APPEND : O_TRUNC);
  fd_ = dos::OpenEntry(path, flags);
  if (!fd_.Valid()) {
    ConsoleLine("File creation error - " + name_);
    return false;
  }
  kind_ = Kind::kFile;
  return true;
}

void Output::Write(std::string_view bytes) {
  if (kind_ == Kind::kConsole) {
    dos::LastIoError();
    dos::WriteText(bytes);
    return;
  }
  if (kind_ == Kind::kNul || write_errno_ != 0) return;
  while (!bytes.empty()) {
    ssize_t n = write(ProgramOutput(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      write_errno_ = errno;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void Output::Line(std::string_view text) {
  if (kind_ == Kind::kConsole) {
    ConsoleLine(text);
    return;
  }
  Write(text);
  Write("\r\n");
}

namespace {

// The bytes of the open file `fd` from where it stands, piece by piece, to `take`, until the
// file ends or `take` says that the rest is not wanted. False when reading fails.
template <typename Take>
bool ReadAll(int fd, Take take) {
  static char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || !take(std::string_view(buffer, static_cast<size_t>(n)))) return true;
  }
}

}  // namespace

bool Output::WriteFile(int fd) {
  return ReadAll(fd, [this](std::string_view piece) {
    Write(piece);
    return true;
  });
}

bool Output::WriteText(int fd) {
  return ReadAll(fd, [this](std::string_view piece) {
    size_t end = piece.find('\x1a');
    Write(piece.substr(0, end));
    return end == std::string_view::npos;
  });
}

bool Output::Close() {
  bool ok = true;
  if (write_errno_ != 0) {
    ConsoleLine(write_errno_ == ENOSPC
                    ? "Insufficient disk space - " + name_
                    : "Write error - " + name_ + ": " + std::strerror(write_errno_));
    ok = false;
  } else if (kind_ == Kind::kPrinter && lseek(fd_.Get(), 0, SEEK_END) > 0) {
    if (Refusal refused = PrintJob(fd_.Get())) {
      // A job that the user ended with Ctrl-Break needs no reason read: it is only told.
      if (*refused == kCancelledJob) {
        ConsoleLine(*refused);
      } else {
        TellPrintFailure(*refused);
      }
      ok = false;
    }
  }
  if (!fd_.Close() && kind_ == Kind::kFile && ok) {
    ConsoleLine("Write error - " + name_ + ": " + std::strerror(errno));
    ok = false;
  }
  if (kind_ == Kind::kNewFile && ok && !new_file_.Commit(mode_, false)) {
    ConsoleLine(errno == ENOSPC || errno == EDQUOT
                    ? "Insufficient disk space - " + name_
                    : "Write error - " + name_ + ": " + std::strerror(errno));
    ok = false;
  }
  new_file_.Discard();  // a text that failed replaces nothing
  kind_ = Kind::kConsole;
  return ok;
}

}  // namespace command
