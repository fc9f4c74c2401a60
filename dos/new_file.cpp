// New files that take their name only at their commit (see new_file.hpp).
//
// An unnamed file cannot take the place of an existing name in one call: linkat(2) makes a new
// name only, rename(2) needs a name to move. So the commit links the file under a hidden name
// and renames that over the file; for the two calls in between, the ending signals are held
// off, so that only SIGKILL can strand the hidden name, and the next program that writes in that
// directory removes it (SweepStaleTemporaries). To know that without reading the directory at
// every write, a directory is marked before a temporary is named in it, and the mark goes with
// the sweep that finds none left: a write in an unmarked directory sweeps with one look. A
// file whose name is still free is linked in directly.
#include "dos/new_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/directory_pass.hpp"
#include "dos/signals_held.hpp"
#include "dos/temp_files.hpp"

namespace dos {
namespace {

constexpr std::string_view kTempEnd = ".$$$";  // the extension DOS programs gave temporaries
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomLength = 6;
constexpr size_t kNameKept = 200;  // of the file's name, in its temporary's

}  // namespace

std::string TempName(const std::string& name) {
  unsigned char random[kRandomLength] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    static unsigned counter = 0;
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (unsigned char& r : random) r = static_cast<unsigned char>(seed >>= 3);
  }
  std::string out = "." + name.substr(0, kNameKept) + "-";
  for (unsigned char r : random) out += kLetters[r % (sizeof kLetters - 1)];
  out += kTempEnd;
  return out;
}

std::string_view TempNameOf(std::string_view temp) {
  // "." name "-" six letters or digits ".$$$"
  constexpr size_t kTail = 1 + kRandomLength + kTempEnd.size();
  if (temp.size() < 1 + 1 + kTail || temp.front() != '.' || !temp.ends_with(kTempEnd)) return {};
  std::string_view name = temp.substr(1, temp.size() - 1 - kTail);
  std::string_view random = temp.substr(temp.size() - kTail + 1, kRandomLength);
  if (temp[temp.size() - kTail] != '-' || name.size() > kNameKept || name.front() == '.') {
    return {};
  }
  for (char c : random) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter) return {};
  }
  return name;
}

bool Lock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

namespace {

std::vector<std::pair<dev_t, ino_t>> g_swept;

// The mark a directory carries from the moment a temporary is to be named in it until a sweep
// finds none left: an extended attribute of the directory (no entry that a DOS program would
// see), so that a write elsewhere in that directory learns with one look, not a read of the
// directory, whether a program killed at its commit may have left one.
constexpr char kMark[] = "user.dos.temporaries";

// The directory through its descriptor (an O_PATH one takes no extended attribute calls).
void SelfPath(int dir, char (&path)[32]) {
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", dir);
}

// False only when the directory certainly carries no mark; where extended attributes cannot be
// read (no /proc, a file system without them) every write sweeps, as before there was a mark.
bool Marked(int dir) {
  char path[32];
  SelfPath(dir, path);
  return getxattr(path, kMark, nullptr, 0) >= 0 || errno != ENODATA;
}

void Unmark(int dir) {
  char path[32];
  SelfPath(dir, path);
  removexattr(path, kMark);
}

}  // namespace

void MarkTemporaries(int dir) {
  char path[32];
  SelfPath(dir, path);
  setxattr(path, kMark, "1", 1, 0);  // where it cannot be set, only a read finds what is left
}

namespace {

bool Swept(const struct stat& st) {
  for (const auto& [dev, ino] : g_swept) {
    if (dev == st.st_dev && ino == st.st_ino) return true;
  }
  return false;
}

// Removes the stale temporaries among `names`, the entries of the directory open as `dir`;
// when none is left (none that a running program holds either), the directory's mark goes.
void Sweep(int dir, const struct stat& st, const pass::Names& names) {
  g_swept.emplace_back(st.st_dev, st.st_ino);
  std::vector<std::string> found;
  names.ForEach([&](std::string_view entry) {
    if (!TempNameOf(entry).empty()) found.emplace_back(entry);
  });
  bool held = false;
  for (const std::string& entry : found) {
    std::string_view name = TempNameOf(entry);
    Fd file(openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat file_st {};
    if (!file.Valid() || fstat(file.Get(), &file_st) != 0 || !S_ISREG(file_st.st_mode)) continue;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(file.Get(), F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK) {
      held = true;
      continue;
    }
    // A temporary with a second name is a step's file (unfinished_step.hpp): the name it was made
    // under goes with it when that name is still this very file.
    struct stat named {};
    std::string file_name(name);
    if (file_st.st_nlink == 2 &&
        fstatat(dir, file_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == file_st.st_dev && named.st_ino == file_st.st_ino) {
      unlinkat(dir, file_name.c_str(), 0);
    }
    unlinkat(dir, entry.c_str(), 0);
  }
  if (!held) Unmark(dir);
}

// Before a temporary is named in the directory: what killed programs left there goes first
// (the directory read, once a program), then the directory is marked, so that the temporary,
// should this program be killed with it named, is found by the next write there.
void SweepBeforeNaming(int dir) {
  struct stat st {};
  if (fstat(dir, &st) == 0 && !Swept(st)) {
    if (const pass::Names* names = pass::Read(dir, st)) Sweep(dir, st, *names);
  }
  MarkTemporaries(dir);
}

}  // namespace

bool NewFile::Make(int dir, const std::string& name) {
  Discard();
  dir_.Reset(fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!dir_.Valid()) return false;
  name_ = name;
  SweepStaleTemporaries(dir);
  fd_.Reset(openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
  if (!fd_.Valid() && errno != EOPNOTSUPP && errno != EISDIR) return false;
  if (!fd_.Valid()) SweepBeforeNaming(dir);
  for (int attempt = 0; !fd_.Valid() && attempt < 100; ++attempt) {
    std::string temp = TempName(name);
    SignalsHeld held;  // made and noted for removal together
    fd_.Reset(openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd_.Valid()) {
      temp_ = temp;
      slot_ = temp_files::Add(dir, temp);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  if (!fd_.Valid()) return false;
  Lock(fd_.Get());
  return true;
}

bool NewFile::LinkAs(const std::string& name) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_.Get());
  if (linkat(AT_FDCWD, self, dir_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // Without /proc: the same through the descriptor, which needs CAP_DAC_READ_SEARCH.
  return linkat(fd_.Get(), "", dir_.Get(), name.c_str(), AT_EMPTY_PATH) == 0;
}

bool NewFile::Commit(mode_t mode, bool sync) {
  if (!fd_.Valid()) {
    errno = EBADF;
    return false;
  }
  // A file that takes the place of another has its data on the disk before the commit: the
  // rename would otherwise flush it itself on some file systems (ext4 does), holding the
  // commit's hidden name in the directory meanwhile, for as long as a large file takes.
  struct stat there {};
  bool replacing = fstatat(dir_.Get(), name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
  if (((sync || replacing) && fdatasync(fd_.Get()) != 0 && errno != EINVAL) ||
      fchmod(fd_.Get(), mode) != 0) {
    int error = errno;
    Discard();
    errno = error;
    return false;
  }
  if (temp_.empty()) {
    if (LinkAs(name_)) {
      Discard();
      return true;
    }
    if (errno != EEXIST) {
      int error = errno;
      Discard();
      errno = error;
      return false;
    }
    // The name is taken: the file goes in under a temporary name, which is renamed over it.
    SweepBeforeNaming(dir_.Get());
  }
  SignalsHeld held;
  if (temp_.empty()) {
    std::string temp = TempName(name_);
    if (!LinkAs(temp)) {
      int error = errno;
      Discard();
      errno = error;
      return false;
    }
    temp_ = temp;
  }
  if (renameat(dir_.Get(), temp_.c_str(), dir_.Get(), name_.c_str()) != 0) {
    int error = errno;
    Discard();
    errno = error;
    return false;
  }
  temp_.clear();
  Discard();
  return true;
}

void NewFile::Discard() {
  if (!temp_.empty() && dir_.Valid()) unlinkat(dir_.Get(), temp_.c_str(), 0);
  temp_.clear();
  temp_files::Forget(slot_);
  slot_ = -1;
  fd_.Reset();
  dir_.Reset();
}

void SweepStaleTemporaries(int dir) {
  struct stat st {};
  if (fstat(dir, &st) != 0 || Swept(st)) return;
  if (const pass::Names* names = pass::Kept(st)) {
    Sweep(dir, st, *names);  // read already: free
    return;
  }
  // No temporary has been named here since the last sweep that found none left: nothing to
  // read the directory for.
  if (!Marked(dir)) return;
  if (const pass::Names* names = pass::Read(dir, st)) Sweep(dir, st, *names);
}

}  // namespace dos
