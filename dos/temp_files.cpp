// The table of this program's temporary files. It is plain fixed storage, so that a signal
// handler can walk it and unlink(2) each file without taking a lock or allocating.
#include "dos/temp_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace dos::temp_files {
namespace {

constexpr int kSlots = 16;
constexpr size_t kPathMax = 4096;

char g_paths[kSlots][kPathMax];
volatile sig_atomic_t g_used[kSlots];

}  // namespace

int Add(const std::string& host_path) {
  if (host_path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] != 0) continue;
    std::memcpy(g_paths[i], host_path.c_str(), host_path.size() + 1);
    g_used[i] = 1;
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0 && slot < kSlots) g_used[slot] = 0;
}

void RemoveAll() {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] == 0) continue;
    unlink(g_paths[i]);
    g_used[i] = 0;
  }
}

int Claim(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return -1;
  return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void SweepAbandoned(const std::string& dir, const std::string& prefix) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  int dir_fd = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (std::strlen(e->d_name) != prefix.size() + 6 ||
        std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) {
      continue;
    }
    int fd = openat(dir_fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // Locked by nobody, and still the file of that name: its program is gone.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        fstatat(dir_fd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
      unlinkat(dir_fd, e->d_name, 0);
    }
    close(fd);
  }
  closedir(d);
}

std::string Pattern(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash);
  std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  return dir + "/." + name.substr(0, 200) + "-XXXXXX";  // within the host's 255 for a name
}

}  // namespace dos::temp_files
