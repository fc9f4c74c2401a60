// Directory passes kept for the program (see directory_pass.hpp). A pass is tied to the
// directory's identity and to its modification and change times taken before the read: any
// entry made, removed or renamed there since, by this program or another, moves those times,
// and the next use reads the directory again. The times are taken before the names, so that a
// change that races with the read makes the kept pass stale rather than one that looks fresh.
//
// The names are read with getdents64(2) in large batches straight into the pass, with no
// allocation per entry: on a directory of thousands of files the kernel's own walk of it is
// then nearly the whole cost.
#include "dos/directory_pass.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>

#include "dos/descriptor.hpp"

namespace dos::pass {
namespace {

struct Pass {
  dev_t dev;
  ino_t ino;
  timespec mtime;
  timespec ctime;
  Names names;
};

// A few directories are enough: a command works in one or two, a program's questions in a
// handful. The oldest pass makes room.
constexpr size_t kKept = 8;
std::vector<std::unique_ptr<Pass>> g_passes;

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

Pass* Find(const struct stat& st, bool& current) {
  for (auto& p : g_passes) {
    if (p->dev != st.st_dev || p->ino != st.st_ino) continue;
    current = Same(p->mtime, st.st_mtim) && Same(p->ctime, st.st_ctim);
    return p.get();
  }
  current = false;
  return nullptr;
}

// Every name of the directory open as `dir` into `names`. False, with errno set, on failure.
bool ReadAll(int dir, const struct stat& st, Names& names) {
  Fd fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid()) return false;
  names.Clear();
  names.Reserve(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0));
  std::vector<char> batch(size_t{1} << 17);
  for (;;) {
    long got = syscall(SYS_getdents64, fd.Get(), batch.data(), batch.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(batch.data() + at);
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.Add(name);
      at += entry->d_reclen;
    }
  }
}

}  // namespace

const Names* Kept(const struct stat& st) {
  bool current = false;
  Pass* p = Find(st, current);
  return current ? &p->names : nullptr;
}

const Names* Read(int dir, const struct stat& st) {
  bool current = false;
  Pass* p = Find(st, current);
  if (current) return &p->names;
  if (p == nullptr) {
    if (g_passes.size() == kKept) g_passes.erase(g_passes.begin());
    g_passes.push_back(std::make_unique<Pass>(Pass{st.st_dev, st.st_ino, {}, {}, {}}));
    p = g_passes.back().get();
  }
  if (!ReadAll(dir, st, p->names)) {
    int error = errno;
    p->mtime = {};  // no pass kept for it
    p->ctime = {};
    errno = error;
    return nullptr;
  }
  p->mtime = st.st_mtim;
  p->ctime = st.st_ctim;
  return &p->names;
}

}  // namespace dos::pass
