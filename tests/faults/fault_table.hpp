// Fault injection, one table per program: each row plants a fault (a file in the way, a full
// disk, a signal, a terminal that takes no output, a flood of keys), drives the real program
// under a pseudo-terminal into it, and then checks everything that must hold: the exit code,
// the screen's last lines, the bytes of every file involved and the terminal's modes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"

namespace faults {

using namespace std::chrono_literals;

// A tmpfs of 256 KB (or `bytes`) mounted on an existing directory for the object's life,
// unmounted on every way out of the test. Only root may mount: Mounted() says whether it
// worked, Problem() why not.
class SmallDisk {
 public:
  explicit SmallDisk(std::string dir, size_t bytes = 256 << 10);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Problem() const { return problem_; }
  // Fills the disk to the last byte (a file FILLER at its root).
  void Fill() const;

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string problem_;
};

// A small BBS machine on scratch directories: drive C: with C:\BBS (where the programs start)
// and C:\DOORS\GOLD, drive D: with D:\GAMES. With `small_disk`, drive C: is a tmpfs of 256 KB,
// mounted for the machine's life (only root may mount: Mounted() says whether it worked).
class Bbs : public harness::ScratchMachine {
 public:
  explicit Bbs(bool small_disk = false);
  ~Bbs();
  Bbs(const Bbs&) = delete;
  Bbs& operator=(const Bbs&) = delete;

  harness::Options Options(std::string_view start = "C/BBS") const;
  bool Mounted() const { return disk_ && disk_->Mounted(); }
  std::string MountProblem() const { return disk_ ? disk_->Problem() : ""; }
  // Fills drive C: to the last byte (a filler file in C:\).
  void FillDisk() const;

 private:
  std::unique_ptr<SmallDisk> disk_;
};

// One row of a table.
struct FaultRow {
  std::string name;  // the test's name: what the fault is
  // Plants the fault in the machine and the options (environment, files, permissions).
  std::function<void(Bbs&, harness::Options&)> plant = [](Bbs&, harness::Options&) {};
  // The program and its arguments; the table's program when empty.
  std::function<std::vector<std::string>(Bbs&)> argv{};
  // Drives the program into the fault; it returns once the program should have ended.
  std::function<void(harness::Screen&, Bbs&)> act = [](harness::Screen&, Bbs&) {};
  int exit_code = 0;
  // The screen's last non-blank rows, bottom last, blanks at the end cut; a line that ends in
  // "*" is a prefix (the place in a run-time error report).
  std::vector<std::string> last_lines{};
  // The lines stand as consecutive rows anywhere on the screen instead (a report among other
  // text that stays below it, such as a banner's last line).
  bool lines_anywhere = false;
  // Every file involved, by host path below the machine, with its bytes; nullopt: it must not
  // exist. A path that ends in "/" must be a directory.
  std::vector<std::pair<std::string, std::optional<std::string>>> files{};
  bool as_nobody = false;   // run as the unprivileged user (root passes every permission check)
  bool small_disk = false;  // drive C: on a tmpfs, full before the program starts
  // The terminal took the restore's bytes (false when it had stopped taking output: then only
  // the modes can be given back).
  bool restore_shown = true;
  // Ended by SIGKILL: no program is left to give the terminal back, so its modes are not
  // looked at (the files and the temporaries still are).
  bool killed = false;
};

// A row is shown by its name in test listings and failure messages.
inline void PrintTo(const FaultRow& row, std::ostream* os) {
  *os << row.name;
}

// Runs one row against the table's program (argv[0] and its arguments).
void RunRow(const FaultRow& row, const std::vector<std::string>& program);

// After a program has ended with `code`: checks the row's exit code, last lines, files (their
// paths made host paths by `host`; host("") is the machine's top), that no hidden temporary
// file is left anywhere below it, and the terminal. For tables on machines of their own.
void CheckAfterwards(harness::Screen& s, int code, const FaultRow& row,
                     const std::function<std::string(std::string_view)>& host);

// Test names from the rows.
struct RowName {
  std::string operator()(const ::testing::TestParamInfo<FaultRow>& info) const {
    return info.param.name;
  }
};

// The rows of permission faults twice: as the test's own user, and as the unprivileged user
// (the second with "AsNobody" after its name).
std::vector<FaultRow> AlsoAsNobody(std::vector<FaultRow> rows);

using harness::WaitPrompt;
void Answer(harness::Screen& s, std::string_view prompt, std::string_view answer);

using harness::Today;

// A print command (DOSPRN) that never finishes; its shell first writes its pid, which is the
// job's process group, to `pid_file`.
std::string StuckPrintCommand(const std::string& pid_file);
// The pid that a process writes to the file (a line), once it is there; -1 when it does not
// come within 15 s or the program ends first.
pid_t WaitPid(harness::Screen& s, const std::string& file);
// The print job's process group, once its shell has written it; -1, with a failure, when it
// does not come.
pid_t WaitJob(harness::Screen& s, const std::string& pid_file);

// Waits until no process of the given group is left (a print job's), for up to `timeout`.
bool GroupGone(pid_t group, std::chrono::milliseconds timeout = 5s);

// Whether a process of the group runs the program of that name (as /proc shows it), and a
// wait of up to 10 s until none does.
bool GroupRuns(pid_t group, std::string_view program);
bool WaitGone(pid_t group, std::string_view program);

// Waits (10 s at most) until the process sleeps in poll, as a program waiting for a key does:
// the way to know that a program whose output goes to a file has reached its question.
bool WaitPolling(pid_t pid);

// Whether the process is stopped (SIGTSTP, SIGSTOP), and a wait of up to 10 s until it is.
bool Stopped(pid_t pid);
bool WaitStopped(pid_t pid);

// The processes of the group that have not ended, each with its program's name (as /proc
// shows it).
std::vector<std::pair<pid_t, std::string>> GroupProcesses(pid_t group);
// The process of the group that runs the program of that name, 0 for none.
pid_t GroupMember(pid_t group, std::string_view program);

// Ctrl-C as the keyboard types it.
inline constexpr char kCtrlC[] = "\x03";

}  // namespace faults
