// Boots or attaches to the session's shared machine (see machine.hpp).
#include "machine/machine.hpp"

#include "machine/owner.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace machine {
namespace {

constexpr uint32_t kMagic = 0x4D534F44;  // "DOSM"
constexpr uint32_t kVersion = 2;
constexpr const char* kEnvName = "DOSMACHINE";

// The mark of a program of this system (IsMachineProgram): kept in every executable that
// holds this code, and searched for in the files a program is asked to start.
[[gnu::used]] constexpr char kProgramMark[] =
    "\x7f"
    "DOSMACHINE-PROGRAM\x01attaches";
constexpr size_t kProgramMarkLength = sizeof kProgramMark - 1;
// Files larger than this are not searched: no program of ours comes near it.
constexpr off_t kLargestProgram = off_t{256} << 20;

Machine* g_machine = nullptr;
bool g_booter = false;

// A standard descriptor closed when the program started (by a daemon, or "<&-") would be taken
// by the next file opened, the machine's own among them: keys would be read from video memory
// and the screen drawn into it. Each such descriptor gets /dev/null, so that input ends at
// once and output goes nowhere.
void OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_fd = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

// Attaches to the segment that a parent named in DOSMACHINE; nullptr when there is none or it
// is not a machine of this build.
Machine* TryAttach() {
  const char* value = std::getenv(kEnvName);
  if (value == nullptr || *value == '\0') return nullptr;
  char* end = nullptr;
  long fd = std::strtol(value, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 1 << 20) return nullptr;
  struct stat st {};
  if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != static_cast<off_t>(sizeof(Machine))) {
    return nullptr;
  }
  void* p =
      mmap(nullptr, sizeof(Machine), PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(fd), 0);
  if (p == MAP_FAILED) return nullptr;
  auto* m = static_cast<Machine*>(p);
  if (m->magic != kMagic || m->version != kVersion || m->size != sizeof(Machine)) {
    munmap(p, sizeof(Machine));
    return nullptr;
  }
  return m;
}

Machine* Boot() {
  Machine* m = nullptr;
  int fd = memfd_create("dos-machine", 0);  // inherited by children: no close-on-exec
  if (fd >= 0 && ftruncate(fd, sizeof(Machine)) == 0) {
    void* p = mmap(nullptr, sizeof(Machine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      m = static_cast<Machine*>(p);
      setenv(kEnvName, std::to_string(fd).c_str(), 1);
    }
  }
  if (m == nullptr) {
    // No shared memory: this program runs on a private machine of its own.
    if (fd >= 0) close(fd);
    unsetenv(kEnvName);
    m = static_cast<Machine*>(std::calloc(1, sizeof(Machine)));
    if (m == nullptr) {
      std::fputs("Not enough memory to start.\n", stderr);
      std::_Exit(8);
    }
  }
  new (m) Machine{};
  m->magic = kMagic;
  m->version = kVersion;
  m->size = sizeof(Machine);
  m->booter = getpid();
  m->booter_start = ProcessStart(m->booter);
  for (auto& row : m->cells) {
    for (auto& cell : row) cell = Cell{};
  }
  m->cursor_end = 7;  // an 80 x 25 colour adapter's underline cursor, lines 6 and 7
  m->cursor_start = 6;
  return m;
}

}  // namespace

Machine& Get() {
  if (g_machine == nullptr) {
    OpenStandardDescriptors();
    g_machine = TryAttach();
    if (g_machine != nullptr) {
      g_machine->attach_count++;
      JoinRunningPrograms(*g_machine);
    } else {
      g_machine = Boot();
      g_booter = true;
    }
  }
  return *g_machine;
}

bool IsBooter() {
  Get();
  return g_booter;
}

bool LeaveOwnsTerminal() {
  if (g_machine == nullptr) return false;
  return LeaveRunningPrograms(*g_machine, g_booter);
}

void MarkAsMachineProgram() {
  // Linking this file is what puts the mark in; the call only makes sure it is linked.
}

bool IsMachineProgram(const char* host_path) {
  // Never waits: a named pipe under a program's name opens at once, and is no program of ours.
  int fd = open(host_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool found = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size >= static_cast<off_t>(kProgramMarkLength) && st.st_size <= kLargestProgram) {
    auto size = static_cast<size_t>(st.st_size);
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      found = memmem(p, size, kProgramMark, kProgramMarkLength) != nullptr;
      munmap(p, size);
    }
  }
  close(fd);
  return found;
}

}  // namespace machine
