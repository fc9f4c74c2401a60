// Text files: CreateText, AppendText, OpenText, CloseText, EraseFile and the text reads and
// writes on a TextFile.
//
// Writes collect in the file's buffer and reach the file when it fills and at CloseText; a
// write that fails (a full disk) leaves its code pending. Reads see CR LF lines; a Ctrl-Z, or
// the physical end, ends the text. A host file with no write permission at all is what DOS
// calls a read-only file: it is never opened for writing nor erased, not even by root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "dos/dos.hpp"
#include "dos/host_errors.hpp"
#include "dos/host_path.hpp"
#include "dos/io_error.hpp"
#include "dos/read_integer.hpp"

namespace dos {

constexpr uint8_t kCtrlZ = 26;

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
        return false;
      }
      done += static_cast<int>(n);
    }
    f.buffer_used_ = 0;
    return true;
  }

  static void Close(TextFile& f) {
    if (f.mode_ == TextFile::Mode::kWriting) Flush(f);
    if (close(f.fd_) != 0 && errno != EINTR) SetIoError(DosError(errno));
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
};

namespace {

using Access = TextFileAccess;

bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

// Opens the file named by f for writing; -1 with the code pending on failure.
int OpenForWriting(TextFile& f, bool create) {
  HostPath target = ToHost(f.Name(), create ? Want::kCreate : Want::kExisting);
  if (target.error != 0) {
    SetIoError(target.error);
    return -1;
  }
  if (target.exists) {
    struct stat st {};
    if (stat(target.host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || ReadOnly(st))) {
      SetIoError(kAccessDenied);
      return -1;
    }
  }
  int flags = O_CLOEXEC | O_NOCTTY | (create ? O_WRONLY | O_CREAT | O_TRUNC : O_RDWR);
  int fd = OpenResolved(target.host, flags);
  if (fd < 0 && !create && errno == EACCES) fd = OpenResolved(target.host, O_WRONLY | O_CLOEXEC);
  if (fd < 0) SetIoError(DosError(errno));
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
  if (mode_ != Mode::kClosed) {
    if (mode_ == Mode::kWriting) Access::Flush(*this);
    close(fd_);
  }
}

void CreateText(TextFile& f) {
  if (f.State() != TextFile::Mode::kClosed) Access::Close(f);
  int fd = OpenForWriting(f, true);
  if (fd >= 0) Access::Opened(f, fd, TextFile::Mode::kWriting);
}

void AppendText(TextFile& f) {
  if (f.State() != TextFile::Mode::kClosed) Access::Close(f);
  int fd = OpenForWriting(f, false);
  if (fd < 0) return;
  CutAtCtrlZ(fd);
  if (lseek(fd, 0, SEEK_END) < 0 && errno != ESPIPE) {
    SetIoError(DosError(errno));
    close(fd);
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
  if (unlink(target.host.c_str()) != 0) SetIoError(DosError(errno));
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

}  // namespace dos
