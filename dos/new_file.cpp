// New files that take their name only at their commit (see new_file.hpp).
//
// An unnamed file cannot take the place of an existing name in one call: linkat(2) makes a new
// name only, rename(2) needs a name to move. So the commit links the file under a hidden name
// and renames that over the file; for the two calls in between, the ending signals are held
// off, so that only SIGKILL can strand the hidden name, and the next program that makes a new
// file in that directory removes it (SweepStaleTemporaries). A file whose name is still free
// is linked in directly.
#include "dos/new_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/listing.hpp"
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

namespace {

// A write lock on the whole file, held while the descriptor is open.
void Lock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &lock);
}

std::vector<std::pair<dev_t, ino_t>> g_swept;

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
  SignalsHeld held;
  if (temp_.empty()) {
    if (LinkAs(name_)) {
      Discard();
      return true;
    }
    std::string temp = TempName(name_);
    if (errno != EEXIST || !LinkAs(temp)) {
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
  if (fstat(dir, &st) != 0) return;
  for (const auto& [dev, ino] : g_swept) {
    if (dev == st.st_dev && ino == st.st_ino) return;
  }
  g_swept.emplace_back(st.st_dev, st.st_ino);
  Listing listing(dir);
  while (const char* entry = listing.Next()) {
    std::string_view name = TempNameOf(entry);
    if (name.empty()) continue;
    Fd file(openat(dir, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat file_st {};
    if (!file.Valid() || fstat(file.Get(), &file_st) != 0 || !S_ISREG(file_st.st_mode)) continue;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(file.Get(), F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK) continue;
    // A temporary with a second name is a step's file (step_file.hpp): the name it was made
    // under goes with it when that name is still this very file.
    struct stat named {};
    std::string file_name(name);
    if (file_st.st_nlink == 2 &&
        fstatat(dir, file_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == file_st.st_dev && named.st_ino == file_st.st_ino) {
      unlinkat(dir, file_name.c_str(), 0);
    }
    unlinkat(dir, entry, 0);
  }
}

}  // namespace dos
