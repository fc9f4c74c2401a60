// The table of this program's named temporary files. It is plain fixed storage, so that a
// signal handler can walk it and unlinkat(2) each file without taking a lock or allocating.
#include "dos/temp_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace dos::temp_files {
namespace {

constexpr int kSlots = 16;
constexpr size_t kNameMax = 256;

struct Slot {
  int dir;
  char name[kNameMax];
};
Slot g_slots[kSlots];
volatile sig_atomic_t g_used[kSlots];

}  // namespace

int Add(int dir, const std::string& name) {
  if (name.size() >= kNameMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] != 0) continue;
    int kept = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return -1;
    g_slots[i].dir = kept;
    std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
    g_used[i] = 1;
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot < 0 || slot >= kSlots || g_used[slot] == 0) return;
  g_used[slot] = 0;
  close(g_slots[slot].dir);
}

void RemoveAll() {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] == 0) continue;
    unlinkat(g_slots[i].dir, g_slots[i].name, 0);
    g_used[i] = 0;
  }
}

}  // namespace dos::temp_files
