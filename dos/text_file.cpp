// Text files: CreateText, AppendText, OpenText, CloseText, EraseFile and the text reads and
// writes on a TextFile.
//
// Writes collect in the file's buffer and reach the file when it fills and at CloseText; a
// write that fails (a full disk) leaves its code pending. Reads see CR LF lines; a Ctrl-Z, or
// the physical end, ends the text. A host file with no write permission at all is what DOS
// calls a read-only file: it is never opened for writing nor erased, not even by root.
//
// A file made by CreateText is written beside the old one, as a hidden temporary in the same
// directory, and takes the old one's place (a rename) only at its CloseText; an AppendText on
// the same TextFile before that goes on writing the new file. A run cut short in between (a
// run-time error, Ctrl-Break, a signal, input that ran out) leaves the old file whole and no
// temporary behind. A device or named pipe is written directly, as there is nothing to keep.
//
// File sharing, as DOS gives it: from its CreateText until it ends, a program holds the file
// against other programs' CreateText and AppendText, which get access denied (5); readers are
// not held back. The hold is an open file description lock (F_OFD_SETLK) on the file itself,
// taken on the old file at CreateText and on the new one as it is made: unlike a classic POSIX
// lock it is not dropped when the program closes some other descriptor of the file (it opens
// and closes the file several times), it goes with the program's end however that comes (even
// SIGKILL), so no stale lock can stay, and it needs no lock file lying in the BBS directory.
// The locks are advisory: programs that do not ask are not stopped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.hpp"
#include "dos/host_errors.hpp"
#include "dos/host_path.hpp"
#include "dos/io_error.hpp"
#include "dos/read_integer.hpp"
#include "dos/temp_files.hpp"
#include "dos/text_files.hpp"

namespace dos {

constexpr uint8_t kCtrlZ = 26;

namespace {

// A new file being written in place of `target`: the temporary, its slot in the table of
// temporaries, and whether writing it failed (then it never replaces anything).
struct Replacement {
  std::string temp;
  std::string target;
  int slot = -1;
  bool failed = false;
  bool replaces_content = false;  // an old file with something in it takes the new one's place
};

std::map<const TextFile*, Replacement> g_replacements;

// The files this program holds, each by a descriptor with its lock, kept until the program
// ends (or the file is erased or replaced).
struct Hold {
  dev_t dev;
  ino_t ino;
  int fd;
};
std::vector<Hold> g_holds;

bool Held(const struct stat& st) {
  for (const Hold& hold : g_holds) {
    if (hold.dev == st.st_dev && hold.ino == st.st_ino) return true;
  }
  return false;
}

// Takes the write lock on the open file: false when another program holds it. A file system
// that has no such locks does not stop the program.
bool Lock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

// Keeps a descriptor of the open file `fd` (with the lock on it) until the program ends.
void Keep(int fd) {
  struct stat st {};
  int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return;
  if (fstat(kept, &st) != 0 || Held(st)) {
    close(kept);
    return;
  }
  g_holds.push_back({st.st_dev, st.st_ino, kept});
}

void Release(dev_t dev, ino_t ino) {
  for (size_t i = 0; i < g_holds.size();) {
    if (g_holds[i].dev == dev && g_holds[i].ino == ino) {
      close(g_holds[i].fd);
      g_holds.erase(g_holds.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Claims the existing regular file at `host` for writing: true when this program holds it
// already or could take the lock; false (access denied pending) when another program holds
// it. `keep` holds it until the program ends.
bool Claim(const std::string& host, bool keep) {
  int fd = OpenResolved(host, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    SetIoError(DosError(errno));
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && (Held(st) || Lock(fd));
  if (!ok) SetIoError(kAccessDenied);
  if (ok && keep) Keep(fd);
  close(fd);
  return ok;
}

void Discard(Replacement& r) {
  unlink(r.temp.c_str());
  temp_files::Forget(r.slot);
}

// Puts the finished new file in the old one's place.
void Commit(Replacement& r) {
  if (r.failed) {
    Discard(r);
    return;
  }
  // A file that another program made meanwhile (none was there at CreateText) and still holds
  // is not replaced.
  struct stat old {};
  bool had_old = lstat(r.target.c_str(), &old) == 0;
  if (had_old && S_ISREG(old.st_mode) && !Held(old) && !Claim(r.target, false)) {
    Discard(r);
    return;
  }
  if (rename(r.temp.c_str(), r.target.c_str()) != 0) {
    SetIoError(DosError(errno));
    Discard(r);
    return;
  }
  temp_files::Forget(r.slot);
  if (had_old) Release(old.st_dev, old.st_ino);
}

}  // namespace

struct TextFileAccess {
  // Writes the buffered text out. False, with the code pending, when the host refused it.
  static bool Flush(TextFile& f) {
    int done = 0;
    while (done < f.buffer_used_) {
      ssize_t n = write(f.fd_, f.buffer_ + done, static_cast<size_t>(f.buffer_used_ - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        SetIoError(n < 0 ? DosError(errno) : kDiskFull);
        f.buffer_used_ = 0;
        auto replacing = g_replacements.find(&f);
        if (replacing != g_replacements.end()) replacing->second.failed = true;
        return false;
      }
      done += static_cast<int>(n);
    }
    f.buffer_used_ = 0;
    return true;
  }

  // Closes the file; a new file made by CreateText takes the old one's place now.
  static void Close(TextFile& f) {
    if (f.mode_ == TextFile::Mode::kWriting) Flush(f);
    auto replacing = g_replacements.find(&f);
    if (replacing != g_replacements.end()) {
      Replacement& r = replacing->second;
      // What takes the place of an old file's content must be on the disk first, or a crash
      // could leave the name empty with the old content gone. A new file (the PUNCH.CFG of
      // one door's pass) loses nothing in a crash and is not waited for.
      if (!r.failed && r.replaces_content && fdatasync(f.fd_) != 0 && errno != EINVAL) {
        SetIoError(DosError(errno));
        r.failed = true;
      }
      if (close(f.fd_) != 0 && errno != EINTR) {
        SetIoError(DosError(errno));
        r.failed = true;
      }
      Commit(r);
      g_replacements.erase(replacing);
    } else if (close(f.fd_) != 0 && errno != EINTR) {
      SetIoError(DosError(errno));
    }
    f.fd_ = -1;
    f.mode_ = TextFile::Mode::kClosed;
    f.buffer_used_ = 0;
    f.buffer_pos_ = 0;
    f.at_end_ = false;
  }

  static void Opened(TextFile& f, int fd, TextFile::Mode mode) {
    f.fd_ = fd;
    f.mode_ = mode;
    f.buffer_used_ = 0;
    f.buffer_pos_ = 0;
    f.at_end_ = false;
  }

  // A write to the file: false (and the code pending) when it cannot take text now.
  static bool CanWrite(TextFile& f) {
    if (IoErrorPending()) return false;
    if (f.mode_ == TextFile::Mode::kWriting) return true;
    SetIoError(f.mode_ == TextFile::Mode::kClosed ? kFileNotOpen : kNotOpenForOutput);
    return false;
  }

  static bool CanRead(TextFile& f) {
    if (IoErrorPending()) return false;
    if (f.mode_ == TextFile::Mode::kReading) return true;
    SetIoError(f.mode_ == TextFile::Mode::kClosed ? kFileNotOpen : kNotOpenForInput);
    return false;
  }

  static void Put(TextFile& f, std::string_view bytes) {
    while (!bytes.empty()) {
      if (f.buffer_used_ == TextFile::kBufferSize && !Flush(f)) return;
      size_t room = static_cast<size_t>(TextFile::kBufferSize - f.buffer_used_);
      size_t n = std::min(room, bytes.size());
      std::memcpy(f.buffer_ + f.buffer_used_, bytes.data(), n);
      f.buffer_used_ += static_cast<int>(n);
      bytes.remove_prefix(n);
    }
  }

  static void PutBlanks(TextFile& f, int count) {
    for (; count > 0; --count) Put(f, " ");
  }

  // The next byte of the text, or -1 at its end (Ctrl-Z or the physical end).
  static int Peek(TextFile& f) {
    if (f.at_end_) return -1;
    if (f.buffer_pos_ >= f.buffer_used_) {
      ssize_t n;
      do {
        n = read(f.fd_, f.buffer_, TextFile::kBufferSize);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        if (n < 0) SetIoError(DosError(errno));
        f.at_end_ = true;
        return -1;
      }
      f.buffer_used_ = static_cast<int>(n);
      f.buffer_pos_ = 0;
    }
    auto c = static_cast<uint8_t>(f.buffer_[f.buffer_pos_]);
    if (c == kCtrlZ) {
      f.at_end_ = true;
      return -1;
    }
    return c;
  }

  static void Next(TextFile& f) {
    if (f.buffer_pos_ < f.buffer_used_) f.buffer_pos_++;
  }

  // Ends the file without putting a new file in the old one's place.
  static void Abandon(TextFile& f) {
    auto replacing = g_replacements.find(&f);
    if (replacing != g_replacements.end()) {
      Discard(replacing->second);
      g_replacements.erase(replacing);
    }
    if (f.fd_ >= 0) close(f.fd_);
    f.fd_ = -1;
    f.mode_ = TextFile::Mode::kClosed;
    f.buffer_used_ = 0;
  }

  static int Fd(const TextFile& f) { return f.fd_; }
};

namespace {

using Access = TextFileAccess;

bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

// Opens the file named by f for writing; -1 with the code pending on failure. CreateText of a
// regular file (or of a new one) gives the hidden temporary that is to replace it, noted as
// f's replacement; anything else is opened itself.
int OpenForWriting(TextFile& f, bool create) {
  HostPath target = ToHost(f.Name(), create ? Want::kCreate : Want::kExisting);
  if (target.error != 0) {
    SetIoError(target.error);
    return -1;
  }
  struct stat st {};
  bool existed = target.exists && stat(target.host.c_str(), &st) == 0;
  if (existed && (S_ISDIR(st.st_mode) || ReadOnly(st))) {
    SetIoError(kAccessDenied);
    return -1;
  }
  bool regular = !existed || S_ISREG(st.st_mode);
  if (!create || !regular) {
    // Another program's file is not written while it holds it.
    if (existed && regular && !Claim(target.host, false)) return -1;
    int flags = O_CLOEXEC | O_NOCTTY | (create ? O_WRONLY | O_CREAT | O_TRUNC : O_RDWR);
    int fd = OpenResolved(target.host, flags);
    if (fd < 0 && !create && errno == EACCES) {
      fd = OpenResolved(target.host, O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0) SetIoError(DosError(errno));
    return fd;
  }

  // The old file is held from now on (this also proves it may be written), then the new one
  // is made beside it.
  if (existed && !Claim(target.host, true)) return -1;
  std::string temp = temp_files::Pattern(target.host);
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0 && existed && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A directory that takes no new file, holding a file that may be written: the file is
    // written in place, as there is no room beside it.
    fd = OpenResolved(target.host, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) SetIoError(DosError(errno));
    return fd;
  }
  if (fd < 0) {
    SetIoError(DosError(errno));
    return -1;
  }
  int slot = temp_files::Add(temp);
  // The new file gets the old one's permissions (and owner, where that may be given), or
  // those a new file gets.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, existed ? st.st_mode & 07777 : 0666 & ~mask) != 0 && existed) {
    // Not the owner of the old file: the new one keeps the usual permissions.
    fchmod(fd, 0666 & ~mask);
  }
  if (existed && geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0) {
    // The owner could not be kept: the file is still written.
  }
  Lock(fd);
  Keep(fd);
  g_replacements[&f] = Replacement{temp, target.host, slot, false, existed && st.st_size > 0};
  return fd;
}

// A Ctrl-Z among the last 128 bytes of a file ends its text: AppendText cuts the file at the
// first such Ctrl-Z so that what is appended is not hidden behind it.
void CutAtCtrlZ(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  off_t start = st.st_size > 128 ? st.st_size - 128 : 0;
  char tail[128];
  ssize_t n = pread(fd, tail, sizeof tail, start);
  if (n <= 0) return;
  for (ssize_t i = 0; i < n; ++i) {
    if (static_cast<uint8_t>(tail[i]) == kCtrlZ) {
      if (ftruncate(fd, start + i) != 0) SetIoError(DosError(errno));
      return;
    }
  }
}

class FileSource : public TextSource {
 public:
  explicit FileSource(TextFile& f) : f_(f) {}
  int Peek() override { return Access::Peek(f_); }
  void Next() override { Access::Next(f_); }

 private:
  TextFile& f_;
};

}  // namespace

TextFile::TextFile(std::string_view name) {
  name_length_ = static_cast<uint8_t>(std::min<size_t>(name.size(), 79));
  std::memcpy(name_, name.data(), name_length_);
  name_[name_length_] = '\0';
}

TextFile::~TextFile() {
  // A file the program forgot to close still gets its text: nothing written is lost.
  if (mode_ != Mode::kClosed) Access::Close(*this);
}

void CreateText(TextFile& f) {
  if (f.State() != TextFile::Mode::kClosed) Access::Close(f);
  int fd = OpenForWriting(f, true);
  if (fd >= 0) Access::Opened(f, fd, TextFile::Mode::kWriting);
}

void AppendText(TextFile& f) {
  int fd = -1;
  if (f.State() == TextFile::Mode::kWriting && g_replacements.count(&f) != 0) {
    // The file that CreateText is making has not replaced the old one yet: the text goes on
    // after what was written to it.
    Access::Flush(f);
    fd = Access::Fd(f);
  } else {
    if (f.State() != TextFile::Mode::kClosed) Access::Close(f);
    fd = OpenForWriting(f, false);
    if (fd < 0) return;
  }
  CutAtCtrlZ(fd);
  if (lseek(fd, 0, SEEK_END) < 0 && errno != ESPIPE) {
    SetIoError(DosError(errno));
    if (g_replacements.count(&f) != 0) {
      Access::Abandon(f);
    } else {
      close(fd);
    }
    return;
  }
  Access::Opened(f, fd, TextFile::Mode::kWriting);
}

void OpenText(TextFile& f) {
  if (f.State() != TextFile::Mode::kClosed) Access::Close(f);
  HostPath target = ToHost(f.Name(), Want::kExisting);
  if (target.error != 0) {
    SetIoError(target.error);
    return;
  }
  int fd = OpenResolved(target.host, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    SetIoError(DosError(errno));
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    SetIoError(kAccessDenied);
    return;
  }
  Access::Opened(f, fd, TextFile::Mode::kReading);
}

void CloseText(TextFile& f) {
  if (f.State() == TextFile::Mode::kClosed) {
    SetIoError(kFileNotOpen);
    return;
  }
  Access::Close(f);
}

void EraseFile(TextFile& f) {
  if (f.State() != TextFile::Mode::kClosed) {
    // Erasing an open file would lose what is still to be written to it.
    SetIoError(kAccessDenied);
    return;
  }
  HostPath target = ToHost(f.Name(), Want::kExisting);
  if (target.error != 0) {
    SetIoError(target.error);
    return;
  }
  struct stat st {};
  if (lstat(target.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || ReadOnly(st))) {
    SetIoError(kAccessDenied);
    return;
  }
  if (unlink(target.host.c_str()) != 0) {
    SetIoError(DosError(errno));
    return;
  }
  Release(st.st_dev, st.st_ino);  // an erased file is held no longer
}

void WriteText(TextFile& f, std::string_view text, int width) {
  if (!Access::CanWrite(f)) return;
  Access::PutBlanks(f, width - static_cast<int>(text.size()));
  Access::Put(f, text);
}

void WriteChar(TextFile& f, uint8_t ch, int width) {
  char c = static_cast<char>(ch);
  WriteText(f, std::string_view(&c, 1), width);
}

void WriteNumber(TextFile& f, long value, int width) {
  WriteText(f, std::to_string(value), width);
}

void WriteLine(TextFile& f) {
  WriteText(f, "\r\n");
}

ShortString ReadLine(TextFile& f, int bound) {
  ShortString line;
  if (!Access::CanRead(f)) return line;
  bound = std::clamp(bound, 0, ShortString::kCapacity);
  for (int c = Access::Peek(f); c >= 0; c = Access::Peek(f)) {
    Access::Next(f);
    if (c == '\r') {
      if (Access::Peek(f) == '\n') Access::Next(f);
      break;
    }
    if (line.Length() < bound) line.Append(static_cast<char>(c));
  }
  return line;
}

int16_t ReadInteger(TextFile& f) {
  if (!Access::CanRead(f)) return 0;
  FileSource source(f);
  return ReadIntegerFrom(source);
}

void CommitOpenFiles() {
  while (!g_replacements.empty()) {
    TextFile& f = *const_cast<TextFile*>(g_replacements.begin()->first);
    Access::Close(f);
  }
}

void AbandonOpenFiles() {
  while (!g_replacements.empty()) {
    TextFile& f = *const_cast<TextFile*>(g_replacements.begin()->first);
    Access::Abandon(f);
  }
}

}  // namespace dos
