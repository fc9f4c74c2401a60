// Text files: CreateText, AppendText, OpenText, CloseText, EraseFile and the text reads and
// writes on a TextFile.
//
// Writes collect in the file's buffer and reach the file when it fills and at CloseText; a
// write that fails (a full disk) leaves its code pending. Reads see CR LF lines; a Ctrl-Z, or
// the physical end, ends the text. A host file with no write permission at all is what DOS
// calls a read-only file: it is never opened for writing nor erased, not even by root.
//
// What a program writes reaches a file's name by one rule, which keeps the files it replaced
// whole whenever it does not end normally:
// - A file that did not exist is created, empty, by CreateText, as DOS creates it; its text is
//   written into it as DOS writes it (by CloseText at the latest), since nothing older can be
//   lost. A program cut short leaves what it had closed, as DOS would.
// - A file that was there before is not touched while the program runs: its new text is
//   written into an unnamed file beside it (new_file.hpp) and takes the file's place only at
//   the program's normal end, or before the program starts another program, which may read
//   it. A CreateText or AppendText of it in between goes on with that new text. A program that
//   ends any other way (a run-time error, Ctrl-Break, a signal, input that ran out, even
//   SIGKILL) leaves the old file as it was, and no temporary behind. So TALLYCFG, which closes
//   its file after every door, cannot leave a previous TALLY.CFG half rewritten.
// - Once a program has started another program, the files it writes are the common work of
//   the programs of the run (the installer's order form, filled after its interpreter copied
//   the blank one in, and printed by another program): a new text then takes the old file's
//   place at each CloseText, whole.
// A device or named pipe is written directly, as there is nothing to keep.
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
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "dos/dos.hpp"
#include "dos/host_errors.hpp"
#include "dos/host_path.hpp"
#include "dos/io_error.hpp"
#include "dos/new_file.hpp"
#include "dos/read_integer.hpp"
#include "dos/text_files.hpp"
#include "dos/unfinished_step.hpp"

namespace dos {

constexpr uint8_t kCtrlZ = 26;

namespace {

// Where a file is: its directory (by device and inode) and its name there.
struct Place {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
  bool operator==(const Place&) const = default;
};

Place PlaceOf(const HostPath& path) {
  struct stat st {};
  if (fstat(path.dir.Get(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, path.name};
}

// A file that existed before the run, being rewritten: its new text waits in `text` until the
// commit. `writer` is the TextFile writing it now (none between a CloseText and the next
// CreateText or AppendText); `failed` marks a write that failed, after which it replaces
// nothing.
struct Replacement {
  Place place;
  Fd dir;
  NewFile text;
  struct stat old {};
  const TextFile* writer = nullptr;
  bool failed = false;
  bool at_close = false;  // takes the old file's place at each CloseText
};

std::list<Replacement> g_replacements;
bool g_abandoned = false;  // the run was cut short: nothing more reaches a file
// The same, noted from a signal handler or on the way out of Ctrl-Break or ended input, so
// that no exit handler that may run afterwards takes the new texts for a normal end's.
volatile sig_atomic_t g_cut_short = 0;

Replacement* ReplacementAt(const Place& place) {
  for (Replacement& r : g_replacements) {
    if (r.place == place) return &r;
  }
  return nullptr;
}

Replacement* ReplacementOpen() {
  for (Replacement& r : g_replacements) {
    if (r.writer != nullptr) return &r;
  }
  return nullptr;
}

Replacement* ReplacementWrittenBy(const TextFile& f) {
  for (Replacement& r : g_replacements) {
    if (r.writer == &f) return &r;
  }
  return nullptr;
}

// Whether this program has started another program: from then on the files it writes are
// the run's common work, which the programs it starts read.
bool g_started_others = false;

// The files this program created (they did not exist before it): written in place.
struct Made {
  Place place;
  dev_t dev;
  ino_t ino;
};
std::vector<Made> g_made;

bool MadeThisRun(const Place& place, const struct stat& st) {
  for (const Made& made : g_made) {
    if (made.place == place && made.dev == st.st_dev && made.ino == st.st_ino) return true;
  }
  return false;
}

void ForgetMade(const Place& place) {
  std::erase_if(g_made, [&](const Made& made) { return made.place == place; });
}

// The files this program holds, each by a descriptor with its lock, kept until the program
// ends (or the file is erased or replaced).
struct Hold {
  dev_t dev;
  ino_t ino;
  Fd fd;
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
  Fd kept(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!kept.Valid() || fstat(kept.Get(), &st) != 0 || Held(st)) return;
  g_holds.push_back({st.st_dev, st.st_ino, std::move(kept)});
}

void Release(dev_t dev, ino_t ino) {
  std::erase_if(g_holds, [&](const Hold& hold) { return hold.dev == dev && hold.ino == ino; });
}

// Claims the existing regular file `name` in the directory `dir` for writing: true when this
// program holds it already or could take the lock; false (access denied pending) when another
// program holds it. `keep` holds it until the program ends.
bool Claim(int dir, const std::string& name, bool keep) {
  Fd fd(openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.Valid()) {
    SetIoError(DosError(errno));
    return false;
  }
  struct stat st {};
  bool ok = fstat(fd.Get(), &st) == 0 && (Held(st) || Lock(fd.Get()));
  if (!ok) SetIoError(kAccessDenied);
  if (ok && keep) Keep(fd.Get());
  return ok;
}

void Drop(Replacement& r) {
  g_replacements.remove_if([&](const Replacement& x) { return &x == &r; });
}

// Puts the finished new text in the old file's place.
void Commit(Replacement& r) {
  if (r.failed) {
    Drop(r);
    return;
  }
  // A file that another program has put there meanwhile and still holds is not replaced.
  struct stat now {};
  bool there = fstatat(r.dir.Get(), r.place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && S_ISREG(now.st_mode) && !Held(now) && !Claim(r.dir.Get(), r.place.name, false)) {
    Drop(r);
    return;
  }
  // The new file gets the old one's owner, where that may be given.
  if (geteuid() == 0 && fchown(r.text.Get(), r.old.st_uid, r.old.st_gid) != 0) {
    // The owner could not be kept: the file is still written.
  }
  // What takes the place of an old file's content must be on the disk first, or a crash could
  // leave the name empty with the old content gone; an empty old file loses nothing.
  if (!r.text.Commit(r.old.st_mode & 07777, r.old.st_size > 0)) SetIoError(DosError(errno));
  if (there) Release(now.st_dev, now.st_ino);
  Drop(r);
}

// Copies the whole of `in` to the empty `out`. False with errno set.
bool CopyContent(int in, int out) {
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return false;
    }
    break;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

}  // namespace

struct TextFileAccess {
  // Writes the buffered text out. False, with the code pending, when the host refused it.
  static bool Flush(TextFile& f) {
    int done = 0;
    while (done < f.buffer_used_) {
      ssize_t n = write(f.fd_.Get(), f.buffer_ + done, static_cast<size_t>(f.buffer_used_ - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        SetIoError(n < 0 ? DosError(errno) : kDiskFull);
        f.buffer_used_ = 0;
        if (Replacement* r = ReplacementWrittenBy(f)) r->failed = true;
        return false;
      }
      done += static_cast<int>(n);
    }
    f.buffer_used_ = 0;
    return true;
  }

  // Closes the file. A replacement's new text waits for its commit (see the top of the file).
  static void Close(TextFile& f) {
    if (f.mode_ == TextFile::Mode::kWriting && !g_abandoned) Flush(f);
    Replacement* r = ReplacementWrittenBy(f);
    if (!f.fd_.Close()) {
      SetIoError(DosError(errno));
      if (r != nullptr) r->failed = true;
    }
    if (r != nullptr) r->writer = nullptr;
    if (r != nullptr && r->at_close) Commit(*r);
    Reset(f);
  }

  static void Reset(TextFile& f) {
    f.fd_.Reset();
    f.mode_ = TextFile::Mode::kClosed;
    f.buffer_used_ = 0;
    f.buffer_pos_ = 0;
    f.at_end_ = false;
  }

  static void Opened(TextFile& f, int fd, TextFile::Mode mode) {
    if (f.fd_.Get() != fd) f.fd_.Reset(fd);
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
        n = read(f.fd_.Get(), f.buffer_, TextFile::kBufferSize);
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

  // Ends the file without putting its new text in the old one's place.
  static void Abandon(TextFile& f) {
    if (Replacement* r = ReplacementWrittenBy(f)) Drop(*r);
    Reset(f);
  }

  static int Descriptor(const TextFile& f) { return f.fd_.Get(); }
};

namespace {

using Access = TextFileAccess;

bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

// A descriptor of its own (for the TextFile to close) on a replacement's new text, which the
// TextFile `f` writes from now on: emptied first for a CreateText.
int WriteReplacement(Replacement& r, TextFile& f, bool create) {
  Fd fd(fcntl(r.text.Get(), F_DUPFD_CLOEXEC, 0));
  if (!fd.Valid() || (create && ftruncate(fd.Get(), 0) != 0)) {
    SetIoError(DosError(errno));
    return -1;
  }
  if (create) r.failed = false;
  r.writer = &f;
  return fd.Release();
}

// A file written where it is: a device or named pipe, or a file this program made. AppendText
// opens it for reading too, to find a Ctrl-Z at its end.
int OpenInPlace(const HostPath& target, bool create) {
  int flags = O_NOCTTY | (create ? O_WRONLY | O_CREAT | O_TRUNC : O_RDWR);
  Fd fd = OpenEntry(target, flags);
  if (!fd.Valid() && !create && errno == EACCES) fd = OpenEntry(target, O_WRONLY | O_NOCTTY);
  if (!fd.Valid()) SetIoError(DosError(errno));
  return fd.Release();
}

// CreateText of a missing file: it exists, empty, from now on, held against other programs.
int CreateMissing(const HostPath& target, const Place& place) {
  Fd fd(openat(target.dir.Get(), target.name.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  struct stat st {};
  if (!fd.Valid() || fstat(fd.Get(), &st) != 0) {
    // Another program made it in the meantime.
    SetIoError(errno == EEXIST ? kAccessDenied : DosError(errno));
    return -1;
  }
  Lock(fd.Get());
  Keep(fd.Get());
  g_made.push_back({place, st.st_dev, st.st_ino});
  return fd.Release();
}

// The first CreateText or AppendText of a file that existed before: the old file is held from
// now on (this also proves it may be written), and the new text is begun beside it, as a copy
// of the old for an AppendText.
int BeginReplacement(TextFile& f, HostPath& target, const Place& place, const struct stat& old,
                     bool create) {
  // CreateText holds the file against other programs until this one ends; AppendText alone
  // does not.
  if (!Claim(target.dir.Get(), target.name, create)) return -1;
  Replacement& r = g_replacements.emplace_back();
  r.place = place;
  r.old = old;
  r.at_close = g_started_others;
  if (!r.text.Make(target.dir.Get(), target.name)) {
    int error = errno;
    Drop(r);
    // A directory that takes no new file, holding a file that may be written: the file is
    // written in place, as there is no room beside it.
    if (error == EACCES || error == EPERM || error == EROFS) return OpenInPlace(target, create);
    SetIoError(DosError(error));
    return -1;
  }
  if (create) Keep(r.text.Get());
  if (!create) {
    Fd in = OpenEntry(target, O_RDONLY | O_NOCTTY);
    if (!in.Valid() || !CopyContent(in.Get(), r.text.Get())) {
      SetIoError(DosError(errno));
      Drop(r);
      return -1;
    }
  }
  r.dir = std::move(target.dir);
  return WriteReplacement(r, f, create);
}

// CreateText of a step's unfinished file (unfinished_step.hpp): made new, with its twin, and
// written in place. One that is there already (the step empties it anyway) is taken away
// first, unless another program holds it.
int CreateStepFile(const HostPath& target, const Place& place, bool existed,
                   const struct stat& st) {
  if (existed) {
    if (!Claim(target.dir.Get(), target.name, false)) return -1;
    if (unlinkat(target.dir.Get(), target.name.c_str(), 0) != 0) {
      SetIoError(DosError(errno));
      return -1;
    }
    if (Replacement* r = ReplacementAt(place)) Drop(*r);
    ForgetMade(place);
    Release(st.st_dev, st.st_ino);
  }
  Fd fd(step::MakeStepFile(target.dir.Get(), target.name));
  struct stat made {};
  if (!fd.Valid() || fstat(fd.Get(), &made) != 0) {
    SetIoError(errno == EEXIST ? kAccessDenied : DosError(errno));
    return -1;
  }
  Keep(fd.Get());
  g_made.push_back({place, made.st_dev, made.st_ino});
  return fd.Release();
}

// Opens the file named by f for writing; -1 with the code pending on failure.
int OpenForWriting(TextFile& f, bool create) {
  HostPath target = ToHost(f.Name(), create ? Want::kCreate : Want::kExisting);
  if (target.error != 0) {
    SetIoError(target.error);
    return -1;
  }
  if (OnReadOnlyDrive(target)) {
    SetIoError(kAccessDenied);
    return -1;
  }
  // What a program killed outright left in the directory goes before anything is written
  // there; the file itself may be among it.
  SweepStaleTemporaries(target.dir.Get());
  struct stat st {};
  bool existed = target.exists && StatEntry(target, st);
  if (!create && !existed) {
    SetIoError(kFileNotFound);  // it was one of those
    return -1;
  }
  if (existed && (S_ISDIR(st.st_mode) || ReadOnly(st))) {
    SetIoError(kAccessDenied);
    return -1;
  }
  Place place = PlaceOf(target);
  if (create && (!existed || S_ISREG(st.st_mode)) &&
      step::IsStepFile(target.dir.Get(), target.name)) {
    return CreateStepFile(target, place, existed, st);
  }
  if (Replacement* r = ReplacementAt(place)) return WriteReplacement(*r, f, create);
  if (!existed) return CreateMissing(target, place);
  if (!S_ISREG(st.st_mode)) return OpenInPlace(target, create);
  if (MadeThisRun(place, st)) return OpenInPlace(target, create);
  return BeginReplacement(f, target, place, st, create);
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
  if (f.State() == TextFile::Mode::kWriting && ReplacementWrittenBy(f) != nullptr) {
    // The new text has not replaced the old file yet: the text goes on after what was
    // written to it.
    Access::Flush(f);
    fd = Access::Descriptor(f);
  } else {
    if (f.State() != TextFile::Mode::kClosed) Access::Close(f);
    fd = OpenForWriting(f, false);
    if (fd < 0) return;
  }
  CutAtCtrlZ(fd);
  if (lseek(fd, 0, SEEK_END) < 0 && errno != ESPIPE) {
    SetIoError(DosError(errno));
    Access::Opened(f, fd, TextFile::Mode::kWriting);
    Access::Abandon(f);
    return;
  }
  Access::Opened(f, fd, TextFile::Mode::kWriting);
}

namespace {

// A descriptor for reading the new text of a replacement, with an offset of its own.
Fd ReadReplacement(const Replacement& r) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", r.text.Get());
  Fd fd(open(self, O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) fd.Reset(fcntl(r.text.Get(), F_DUPFD_CLOEXEC, 0));
  if (fd.Valid()) lseek(fd.Get(), 0, SEEK_SET);
  return fd;
}

}  // namespace

void OpenText(TextFile& f) {
  if (f.State() != TextFile::Mode::kClosed) Access::Close(f);
  HostPath target = ToHost(f.Name(), Want::kExisting);
  if (target.error != 0) {
    SetIoError(target.error);
    return;
  }
  // A file this program is rewriting reads as it has written it.
  const Replacement* r = ReplacementAt(PlaceOf(target));
  Fd fd = r != nullptr ? ReadReplacement(*r) : OpenEntry(target, O_RDONLY | O_NOCTTY);
  if (!fd.Valid()) {
    SetIoError(DosError(errno));
    return;
  }
  struct stat st {};
  if (fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetIoError(kAccessDenied);
    return;
  }
  Access::Opened(f, fd.Release(), TextFile::Mode::kReading);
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
  if (OnReadOnlyDrive(target) || (StatEntry(target, st) && (S_ISDIR(st.st_mode) || ReadOnly(st)))) {
    SetIoError(kAccessDenied);
    return;
  }
  if (unlinkat(target.dir.Get(), target.name.c_str(), 0) != 0) {
    SetIoError(DosError(errno));
    return;
  }
  // An erased file is held no longer, and a new text that was to replace it goes with it.
  Place place = PlaceOf(target);
  if (Replacement* r = ReplacementAt(place)) Drop(*r);
  ForgetMade(place);
  Release(st.st_dev, st.st_ino);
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

namespace {

void CommitClosedFiles() {
  for (auto it = g_replacements.begin(); it != g_replacements.end();) {
    Replacement& r = *it++;
    if (r.writer == nullptr) Commit(r);
  }
}

}  // namespace

void CommitWrittenFiles() {
  g_started_others = true;
  CommitClosedFiles();
}

void CommitOpenFiles() {
  if (g_cut_short != 0) {
    AbandonOpenFiles();
    return;
  }
  while (Replacement* r = ReplacementOpen()) Access::Close(*const_cast<TextFile*>(r->writer));
  CommitClosedFiles();
}

void NoteCutShort() {
  g_cut_short = 1;
}

void AbandonOpenFiles() {
  g_abandoned = true;
  while (Replacement* r = ReplacementOpen()) Access::Abandon(*const_cast<TextFile*>(r->writer));
  g_replacements.clear();
}

}  // namespace dos
