// One program run under a pseudo-terminal of 80 x 25, driven from outside as a user would:
// bytes typed into the terminal, everything the program writes read back with the time it
// arrived and fed to a terminal emulator, the end and the resources used taken from wait4.
//
//   PtySession s({.argv = {"TALLYCFG.EXE"}, .cwd = dir});
//   s.WaitFor([&] { return s.Screen().Shows("Ansi Bulletin"); }, 5s);
//   s.Type("x");
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/lib/virtual_terminal.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct SpawnOptions {
  std::vector<std::string> argv;
  std::string cwd{};
  // Added to the environment after the terminal defaults (TERM=xterm-256color, LANG=C.UTF-8,
  // no COLORTERM, no DOSMACHINE, so that every program boots a machine of its own).
  std::vector<std::pair<std::string, std::string>> env{};
  bool feed_screen = true;  // false: output is only counted and kept, not emulated
  // The child is made ready (its terminal, its directory) and then held until Go(), which
  // starts the clock: a command's time is then from its start to its end, without the
  // driver's own set-up of the pseudo-terminal in it.
  bool held = false;
  std::string stdin_file{};   // standard input from this file instead of the terminal
  std::string stdout_file{};  // standard output to this file (created) instead of the terminal
};

// One read from the terminal: the output's size after it and when it came.
struct Chunk {
  size_t end;
  Clock::time_point at;
};

class PtySession {
 public:
  explicit PtySession(const SpawnOptions& options);
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Just before the fork; for a held session, just before Go() lets the command start.
  Clock::time_point Started() const { return started_; }
  void Go();
  Clock::time_point LastOutput() const { return last_output_; }
  const std::string& Output() const { return output_; }
  const VirtualTerminal& Screen() const { return screen_; }
  pid_t Pid() const { return pid_; }
  bool Running() const { return running_; }

  void Type(std::string_view bytes);
  // Reads what the program writes for at most `wait`; true when something came.
  bool Pump(Clock::duration wait);
  // Pumps until `done()` holds (checked after every read); false on timeout or exit.
  bool WaitFor(const std::function<bool()>& done, Clock::duration timeout);
  // Pumps until the program has written nothing for `quiet`; false on timeout.
  bool WaitQuiet(Clock::duration quiet, Clock::duration timeout);
  // The exit code (128 + n for signal n, -1 on timeout, then the program is killed), with the
  // program's resource use (its own and its reaped children's) in `usage`.
  int WaitExit(Clock::duration timeout, rusage* usage = nullptr);
  Clock::time_point Ended() const { return ended_; }
  const std::vector<Chunk>& Chunks() const { return chunks_; }
  // Called after every read, while the bytes are fresh (to note when something first shows).
  void OnOutput(std::function<void()> hook) { hook_ = std::move(hook); }
  void Kill();

 private:
  bool Reap(int flags);
  SpawnOptions options_;
  VirtualTerminal screen_;
  pid_t pid_ = -1;
  int master_ = -1;
  int gate_ = -1;   // a held child waits for a byte on this pipe
  int pidfd_ = -1;  // readable once the child has ended
  bool running_ = false;
  int exit_code_ = -1;
  std::string output_;
  Clock::time_point started_;
  Clock::time_point last_output_;
  Clock::time_point ended_;
  rusage usage_{};
  std::vector<Chunk> chunks_;
  std::function<void()> hook_;
};

// A fresh scratch directory, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

double Ms(Clock::duration d);

}  // namespace bench
