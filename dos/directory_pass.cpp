// Directory passes kept for the program (see directory_pass.hpp). A pass is tied to the
// directory's identity and to its modification and change times taken before the read: any
// entry made, removed or renamed there since, by this program or another, moves those times,
// and the next use reads the directory again. The times are taken before the names, so that a
// change that races with the read makes the kept pass stale rather than one that looks fresh.
#include "dos/directory_pass.hpp"

#include <cerrno>
#include <utility>

#include "dos/listing.hpp"

namespace dos::pass {
namespace {

struct Pass {
  dev_t dev;
  ino_t ino;
  timespec mtime;
  timespec ctime;
  std::vector<std::string> names;
};

// A few directories are enough: a command works in one or two, a program's questions in a
// handful. The oldest pass makes room.
constexpr size_t kKept = 8;
std::vector<Pass> g_passes;

bool Same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

Pass* Find(const struct stat& st, bool& current) {
  for (Pass& p : g_passes) {
    if (p.dev != st.st_dev || p.ino != st.st_ino) continue;
    current = Same(p.mtime, st.st_mtim) && Same(p.ctime, st.st_ctim);
    return &p;
  }
  current = false;
  return nullptr;
}

}  // namespace

bool AnyKept() {
  return !g_passes.empty();
}

const std::vector<std::string>* Kept(const struct stat& st) {
  bool current = false;
  Pass* p = Find(st, current);
  return current ? &p->names : nullptr;
}

const std::vector<std::string>* Names(int dir, const struct stat& st) {
  bool current = false;
  Pass* p = Find(st, current);
  if (current) return &p->names;
  Listing listing(dir);
  if (!listing.Opened()) return nullptr;
  std::vector<std::string> names;
  while (const char* entry = listing.Next()) names.emplace_back(entry);
  if (p == nullptr) {
    if (g_passes.size() == kKept) g_passes.erase(g_passes.begin());
    g_passes.push_back({st.st_dev, st.st_ino, {}, {}, {}});
    p = &g_passes.back();
  }
  p->mtime = st.st_mtim;
  p->ctime = st.st_ctim;
  p->names = std::move(names);
  return &p->names;
}

}  // namespace dos::pass
