// The table of this program's temporary files. It is plain fixed storage, so that a signal
// handler can walk it and unlink(2) each file without taking a lock or allocating.
#include "dos/temp_files.hpp"

#include <signal.h>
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

std::string Pattern(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : host_path.substr(0, slash);
  std::string name = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  return dir + "/." + name.substr(0, 200) + "-XXXXXX";  // within the host's 255 for a name
}

}  // namespace dos::temp_files
