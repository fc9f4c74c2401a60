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
#include <string>

namespace machine {
namespace {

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

// A bool of the segment holds 0 or 1; any other byte is no bool at all (and reading it as
// one is undefined), so it is looked at as the byte it is.
bool IsBool(const bool& flag) {
  unsigned char byte;
  std::memcpy(&byte, &flag, 1);
  return byte <= 1;
}

bool Terminated(const char* text, size_t size) {
  return std::memchr(text, '\0', size) != nullptr;
}

template <typename T>
bool Within(T value, long low, long high) {
  return value >= low && value <= high;
}

// What does not add up in a machine of this build's layout, or nullptr when everything that
// is used as an index, a count or a flag holds a value it can have: the segment comes from
// another program, which a fault or a hand may have damaged.
const char* Damage(const Machine& m) {
  const TerminalView& v = m.view;
  for (const bool* flag : {&v.valid, &v.too_small, &v.bell_changed, &v.drawing, &v.drawn,
                           &v.at_fresh_row, &v.transcript, &v.lines, &v.show_questions,
                           &m.input_ended, &m.input_after_cr, &m.input_ran_out, &m.modes_saved}) {
    if (!IsBool(*flag)) return "a flag";
  }
  if (m.booter <= 0) return "the program that booted it";
  if (m.session_stopped > 1) return "the session's stop";
  if (m.cursor_col >= kColumns || m.cursor_row >= kRows) return "the cursor";
  if (m.key_head >= kTypeAhead || m.key_tail >= kTypeAhead) return "the keyboard buffer";
  if (m.current_drive >= kDrives) return "the current drive";
  for (int d = 0; d < kDrives; ++d) {
    if (!Terminated(m.drive_root[d], kHostPathMax) || !Terminated(m.drive_dir[d], kDosPathMax)) {
      return "the drive table";
    }
  }
  for (const RunningProgram& program : m.programs) {
    if (program.pid < 0) return "the table of running programs";
  }
  // What the terminal shows: -1 where it is unknown.
  if (!Within(v.cursor_col, -1, kColumns) || !Within(v.cursor_row, -1, kRows) ||
      !Within(v.attr, -1, 255) || !Within(v.cursor_visible, -1, 1) ||
      !Within(v.cursor_style, -1, 6)) {
    return "what the terminal shows";
  }
  if (!Within(v.stream_row, 0, kRows - 1) || !Within(v.stream_col, 0, kColumns) ||
      !Within(v.logged_rows, 0, kRows)) {
    return "how far the output has gone";
  }
  return nullptr;
}

// Attaches to the segment that a parent named in DOSMACHINE; nullptr when there is none or it
// is not a machine of this build. A machine of this build that does not add up ends the
// program with a line on standard error: booting a machine of its own instead would take the
// terminal, which a running program of the session has made raw, for the user's own, and
// leave the session's drives and directories behind.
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
  if (const char* damage = Damage(*m)) {
    std::fprintf(stderr,
                 "%s: the machine that %s=%s names is damaged (%s does not add up); start the "
                 "program anew.\n",
                 program_invocation_short_name, kEnvName, value, damage);
    std::_Exit(kDamagedExitCode);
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
  // Both the new segment and calloc's block come filled with zeros, which is every member's
  // starting value except the screen's cells and the terminal view set below: writing the
  // whole machine again would touch each of its pages (a page fault apiece) at every boot.
  m->view = TerminalView{};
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

bool IsMachineProgram(int fd) {
  struct stat st {};
  bool found = false;
  // The installer starts the same interpreter for every command: the file it searched last
  // time, unchanged since (the same inode, size and time of change), is not searched again.
  static struct stat last {};
  static bool last_found = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == last.st_dev &&
      st.st_ino == last.st_ino && st.st_size == last.st_size &&
      st.st_ctim.tv_sec == last.st_ctim.tv_sec && st.st_ctim.tv_nsec == last.st_ctim.tv_nsec) {
    return last_found;
  }
  if (S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kProgramMarkLength) &&
      st.st_size <= kLargestProgram) {
    auto size = static_cast<size_t>(st.st_size);
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      found = memmem(p, size, kProgramMark, kProgramMarkLength) != nullptr;
      munmap(p, size);
      last = st;
      last_found = found;
    }
  }
  return found;
}

}  // namespace machine
