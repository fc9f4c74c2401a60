// Text files: CreateText, AppendText, OpenText, CloseText, EraseFile and the text reads and
// writes on a TextFile.
//
// Writes collect in the file's buffer and reach the file when it fills and at CloseText; a
// write that fails (a full disk) leaves its code pending. Reads see CR LF lines; a Ctrl-Z, or
// the physical end, ends the text. A host file with no write permission at all is what DOS
// calls a read-only file: it is never opened for writing nor erased, not even by root.
//
// What a program writes reaches a file's name by one rule, which keeps the files it replaced
// whole whenever it does not end normally, and a program holds the files it writes against
// other programs as DOS's file sharing does: both are explained at the top of replacements.cpp,
// which keeps the new texts, the holds and the commits.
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
#include "dos/host_walk.hpp"
#include "dos/io_error.hpp"
#include "dos/new_file.hpp"
#include "dos/read_integer.hpp"
#include "dos/replacements.hpp"
#include "dos/text_file.hpp"
#include "dos/unfinished_step.hpp"

namespace dos {

constexpr uint8_t kCtrlZ = 26;

namespace {

bool g_abandoned = false;  // the run was cut short: nothing more reaches a file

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
  NoteMade(place, st);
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
  Replacement& r = AddReplacement();
  r.place = place;
  r.old = old;
  r.at_close = StartedOthers();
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
  NoteMade(place, made);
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

void CommitOpenFiles() {
  if (CutShort()) {
    AbandonOpenFiles();
    return;
  }
  while (Replacement* r = ReplacementOpen()) Access::Close(*const_cast<TextFile*>(r->writer));
  CommitClosedFiles();
}

void AbandonOpenFiles() {
  g_abandoned = true;
  while (Replacement* r = ReplacementOpen()) Access::Abandon(*const_cast<TextFile*>(r->writer));
  DropReplacements();
}

}  // namespace dos
