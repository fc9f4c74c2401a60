// New files that take their name only at their commit (see new_file.hpp).
//
// An unnamed file cannot take the place of an existing name in one call: linkat(2) makes a new
// name only, rename(2) needs a name to move. So the commit links the file under a hidden name
// and renames that over the file; for the two calls in between, the ending signals are held
// off, so that only SIGKILL can strand the hidden name. The next program that names a temporary
// in that directory (to replace a file there) removes it, and so does one that has read the
// directory anyway to look a name up (SweepStaleTemporaries): a file made under a new name in
// a directory that nothing made it read costs no read of the directory. A file whose name is
// still free is linked in directly.
#include "dos/new_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/directory_pass.hpp"
#include "dos/temp_files.hpp"

namespace dos {
namespace {

constexpr std::string_view kTempEnd = ".$$$";  // the extension DOS programs gave temporaries

std::string TempName(const std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    static unsigned counter = 0;
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (unsigned char& r : random) r = static_cast<unsigned char>(seed >>= 3);
  }
  std::string out = "." + name.substr(0, 200) + "-";
  for (unsigned char r : random) out += kLetters[r % (sizeof kLetters - 1)];
  out += kTempEnd;
  return out;
}

// A write lock on the whole file, held while the descriptor is open.
void Lock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &lock);
}

// The catchable signals held off for a few calls that must not be cut apart.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

std::vector<std::pair<dev_t, ino_t>> g_swept;

bool Swept(const struct stat& st) {
  for (const auto& [dev, ino] : g_swept) {
    if (dev == st.st_dev && ino == st.st_ino) return true;
  }
  return false;
}

// Removes the stale temporaries among `names`, the entries of the directory open as `dir`.
void Sweep(int dir, const struct stat& st, const pass::Names& names) {
  g_swept.emplace_back(st.st_dev, st.st_ino);
  std::vector<std::string> stale;
  names.ForEach([&](std::string_view name) {
    if (name.size() > kTempEnd.size() + 1 && name.front() == '.' && name.ends_with(kTempEnd)) {
      stale.emplace_back(name);
    }
  });
  for (const std::string& name : stale) {
    Fd file(openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat file_st {};
    if (!file.Valid() || fstat(file.Get(), &file_st) != 0 || !S_ISREG(file_st.st_mode)) continue;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(file.Get(), F_OFD_GETLK, &lock) == 0 && lock.l_type == F_UNLCK) {
      unlinkat(dir, name.c_str(), 0);
    }
  }
}

// The sweep where it costs no read of its own: when this program has read the directory
// already (a name looked up there was in no spelling that a lookup by name finds).
void SweepIfRead(int dir) {
  if (!pass::AnyKept()) return;
  struct stat st {};
  if (fstat(dir, &st) != 0 || Swept(st)) return;
  if (const pass::Names* names = pass::Kept(st)) Sweep(dir, st, *names);
}

}  // namespace

bool NewFile::Make(int dir, const std::string& name) {
  Discard();
  dir_.Reset(fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!dir_.Valid()) return false;
  name_ = name;
  SweepIfRead(dir);
  fd_.Reset(openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
  if (!fd_.Valid() && errno != EOPNOTSUPP && errno != EISDIR) return false;
  if (!fd_.Valid()) SweepStaleTemporaries(dir);  // a temporary is to be named here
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
  if ((sync && fdatasync(fd_.Get()) != 0 && errno != EINVAL) || fchmod(fd_.Get(), mode) != 0) {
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
    // What a program killed at that moment left here goes first.
    SweepStaleTemporaries(dir_.Get());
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
  if (const pass::Names* names = pass::Read(dir, st)) Sweep(dir, st, *names);
}

}  // namespace dos
