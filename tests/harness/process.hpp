// What the harness's ways of starting a program share: the argument and environment arrays,
// prepared before fork so that the child only calls async-signal-safe functions.
#pragma once

#include <string>
#include <vector>

#include "tests/harness/harness.hpp"

namespace harness {

class ExecArgs {
 public:
  ExecArgs(const std::vector<std::string>& argv, const Options& options);
  // In the forked child: default signal handling, the working directory, then exec.
  [[noreturn]] void ExecInChild() const;

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::string cwd_;
  int uid_ = -1;
  int gid_ = -1;
  std::vector<char*> argp_;
  std::vector<char*> envp_;
};

// The environment of a program under test: ours without DOSMACHINE, with the terminal
// defaults, then the test's own settings.
std::vector<std::string> ChildEnvironment(const Options& options);

// "" when argv[0] can be run, else why not.
std::string CheckRunnable(const std::vector<std::string>& argv);

// A wait status as a shell reports it: the exit code, or 128 + the signal.
int ExitCodeFromStatus(int status);

// The terminal modes as readable text: flags by name, then the control characters.
std::string DescribeModes(int fd);

// The bytes xterm sends for a named key, or "" for a name it does not know. In application
// cursor key mode (DECCKM, set by the program) the unmodified cursor keys, Home and End are
// ESC O <letter> instead of ESC [ <letter>.
std::string KeyBytes(std::string_view name, bool application_cursor = false);

}  // namespace harness
