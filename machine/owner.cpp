// Who gives the user's terminal back at the end of a session.
//
// The program that booted the machine saved the user's terminal modes in it and gives them
// back when it ends; the programs it starts wait below it and end first. When the booter is
// killed outright (SIGKILL, which no handler sees), its children go on, and without more the
// last of them would leave the terminal raw. So every attached program is noted in the
// machine's table of running programs, and a program that ends looks: if the booter is gone
// and no other program of the session runs, the duty is its own.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "machine/machine.hpp"
#include "machine/owner.hpp"

namespace machine {
namespace {

// What /proc says about a process. Async-signal-safe (open, read, close only).
struct ProcessRecord {
  bool readable = false;  // false: no /proc, or no such process
  bool ended = false;     // a zombie or dead
  bool stopped = false;   // stopped by a signal (SIGTSTP, SIGSTOP) or a tracer
  uint64_t start = 0;
};

ProcessRecord ReadRecord(pid_t pid) {
  ProcessRecord record;
  char path[32] = "/proc/";
  char* p = path + 6;
  char digits[12];
  int n = 0;
  unsigned value = static_cast<unsigned>(pid);
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *p++ = digits[--n];
  for (const char* s = "/stat"; *s != '\0';) *p++ = *s++;
  *p = '\0';
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return record;
  char buffer[1024];
  ssize_t got;
  do {
    got = read(fd, buffer, sizeof buffer - 1);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got <= 0) return record;
  buffer[got] = '\0';
  // "pid (name) S ppid ...": the name may hold blanks and parentheses, so the fields are
  // counted from the last ")". The state is field 3, the start time field 22.
  char* close_paren = nullptr;
  for (char* c = buffer; *c != '\0'; ++c) {
    if (*c == ')') close_paren = c;
  }
  if (close_paren == nullptr || close_paren[1] != ' ') return record;
  char* field = close_paren + 2;
  char state = *field;
  for (int number = 3; number < 22; ++number) {
    while (*field != ' ' && *field != '\0') ++field;
    if (*field == '\0') return record;
    ++field;
  }
  uint64_t start = 0;
  for (; *field >= '0' && *field <= '9'; ++field) start = start * 10 + (*field - '0');
  record.readable = true;
  record.ended = state == 'Z' || state == 'X' || state == 'x';
  record.stopped = state == 'T' || state == 't';
  record.start = start;
  return record;
}

// Whether the program noted with this pid and start time still runs, judged by the kernel's
// record of the process (/proc/<pid>/stat): its state (a killed process that nobody has reaped
// yet is a zombie, gone for us) and its start time, which tells a recycled pid from the
// program noted. Where the record cannot be read, kill(pid, 0) is the best there is.
bool Running(pid_t pid, uint64_t start) {
  if (pid <= 0) return false;
  if (start != 0) {
    ProcessRecord record = ReadRecord(pid);
    if (record.readable) return !record.ended && record.start == start;
  }
  // No record to read (no /proc, or one that hides other users' processes).
  return kill(pid, 0) == 0 || errno == EPERM;
}

// This process's slot, -1 when it has none.
int g_slot = -1;

}  // namespace

uint64_t ProcessStart(pid_t pid) {
  ProcessRecord record = ReadRecord(pid);
  return record.readable ? record.start : 0;
}

BooterState StateOfBooter(const Machine& m) {
  // One read of the kernel's record tells both whether it runs and whether it is stopped.
  ProcessRecord record = m.booter > 0 ? ReadRecord(m.booter) : ProcessRecord{};
  bool running = record.readable && m.booter_start != 0
                     ? !record.ended && record.start == m.booter_start
                     : Running(m.booter, m.booter_start);
  if (!running) return BooterState::kGone;
  return record.stopped ? BooterState::kStopped : BooterState::kRunning;
}

void JoinRunningPrograms(Machine& m) {
  pid_t self = getpid();
  uint64_t start = ProcessStart(self);
  for (int i = 0; i < kProgramSlots; ++i) {
    RunningProgram& slot = m.programs[i];
    pid_t holder = __atomic_load_n(&slot.pid, __ATOMIC_SEQ_CST);
    // A slot left by a program that was killed is free again.
    if (holder != 0 && Running(holder, __atomic_load_n(&slot.start, __ATOMIC_SEQ_CST))) {
      continue;
    }
    if (!__atomic_compare_exchange_n(&slot.pid, &holder, self, false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST)) {
      continue;
    }
    __atomic_store_n(&slot.start, start, __ATOMIC_SEQ_CST);
    g_slot = i;
    return;
  }
  // A full table (a program nesting more than 31 deep): this one is not noted, so it never
  // takes over the terminal, and the others do not wait for it.
}

// Two programs ending at the same moment must not both leave the duty to the other. Each takes
// itself off the table before it looks at the others (sequentially consistent atomic
// operations), so of two that overlap at least the later sees the earlier gone; a terminal
// given back twice is harmless, one given back never is not.
bool LeaveRunningPrograms(Machine& m, bool booter) {
  if (booter) return true;
  pid_t self = getpid();
  if (g_slot >= 0) {
    __atomic_store_n(&m.programs[g_slot].pid, 0, __ATOMIC_SEQ_CST);
    g_slot = -1;
  }
  if (Running(m.booter, m.booter_start)) return false;
  for (RunningProgram& slot : m.programs) {
    pid_t pid = __atomic_load_n(&slot.pid, __ATOMIC_SEQ_CST);
    if (pid == 0 || pid == self) continue;
    if (Running(pid, __atomic_load_n(&slot.start, __ATOMIC_SEQ_CST))) return false;
  }
  return true;
}

}  // namespace machine
