// The shared part of the sysop's commands (see launcher.hpp).
#include "launch/launcher.hpp"

#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launch/child_program.hpp"

#ifndef DT_VERSION
// A build may define DT_VERSION itself. It has to be a string literal, because PrintVersion hands
// it to %s.
#define DT_VERSION "0"
#endif

namespace launch {
namespace {

void PrintHelp(const Command& command) {
  // The blank after the name is printed only when there are operands to show. The test reads the
  // first character, so a command without operands must give "" and not a null pointer.
  std::printf("Usage: %s%s%s\n%s\n", command.name, *command.operands ? " " : "", command.operands,
              command.about);
  std::printf(
      "The answers may come on standard input (CR for Enter); when standard output is\n"
      "not a terminal, the screens are written to it as a plain-text log.\n"
      "\n"
      "%s"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "Exit status:\n"
      "%s"
      "  3      a drive's directory does not exist or cannot be entered\n"
      "  125    wrong usage\n"
      "  126    the installed program cannot be started\n"
      "  127    the installed program is missing\n"
      "  254    standard input ended while a key was awaited\n"
      "  255    Ctrl-Break\n"
      "  other  the number of a DOS run-time error\n"
      "\n"
      "Full documentation: man %s\n",
      command.options, command.ends, command.name);
}

void PrintVersion(const Command& command) {
  std::printf(
      "%s (TALLY door statistics) %s\n"
      "Copyright (C) the Door Tally project.\n"
      "No licence has been chosen yet.\n",
      command.name, DT_VERSION);
}

}  // namespace

void Complain(const Command& command, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", command.name, message.c_str());
}

void UsageError(const Command& command, const std::string& message) {
  Complain(command, message);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", command.name);
  std::exit(kUsageExitCode);
}

// One pass from left to right, acting on each option as it is met: "--help --bogus" prints the
// help, while "--bogus --help" ends as a usage error if the command does not take --bogus.
std::vector<std::string> ReadArguments(const Command& command, int argc, char** argv) {
  std::vector<std::string> operands;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!options_end && arg == "--") {
      // From here on each argument is an operand, even "--help" or a second "--"; this first one
      // is dropped.
      options_end = true;
    } else if (!options_end && arg == "--help") {
      PrintHelp(command);
      // The text may still sit in stdio's buffer, so the flush decides the exit code: output that
      // cannot be written gives 1.
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    } else if (!options_end && arg == "--version") {
      PrintVersion(command);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here and counts as an operand. The count given back includes the
      // option itself: for an option with a separate value it is 2, so i moves on by 1 and the
      // loop's own step passes the value.
      int taken = command.take_option != nullptr ? command.take_option(argv, argc, i) : 0;
      if (taken > 0) {
        i += taken - 1;
        continue;
      }
      UsageError(command,
                 (arg[1] == '-' ? "unrecognized option '" : "invalid option '") + arg + "'");
    } else {
      operands.push_back(arg);
    }
  }
  // Checked after the whole line has been read, so a --help behind a surplus operand is still
  // answered. The index names the first one too many: with a maximum of 1, "A B" complains of B.
  if (static_cast<int>(operands.size()) > command.max_operands) {
    UsageError(command, "extra operand '" + operands[command.max_operands] + "'");
  }
  return operands;
}

std::string InstallationDir() {
  // bin/NAME -> lib/tally, from the executable itself (symbolic links to it resolved).
  std::string exe(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  // readlink adds no terminating zero and cuts a long path without an error, so a result that
  // fills the buffer counts as cut.
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return "/usr/lib/tally";
  exe.resize(static_cast<size_t>(n));
  // Two steps up from the executable: /opt/x/bin/tallycfg gives /opt/x/bin, then /opt/x, and so
  // /opt/x/lib/tally.
  std::string bin = exe.substr(0, exe.rfind('/'));
  std::string prefix = bin.substr(0, bin.rfind('/'));
  return prefix + "/lib/tally";
}

std::string CurrentDir(const Command& command) {
  std::string dir(4096, '\0');
  if (getcwd(dir.data(), dir.size()) == nullptr) {
    Complain(command, std::string("cannot read the current directory: ") + std::strerror(errno));
    std::exit(kBadDriveExitCode);
  }
  // Without this the string would keep its 4096 characters, zeros included, and anything appended
  // would land behind them.
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

std::string BbsRoot(const Command& command, const std::string& dir) {
  char resolved[PATH_MAX];
  struct stat st {};
  const char* reason = nullptr;
  // stat and access then look at the resolved path, the same one that is given back.
  if (realpath(dir.c_str(), resolved) == nullptr || stat(resolved, &st) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    reason = "not a directory";
  } else if (access(resolved, X_OK) != 0) {
    reason = "cannot be entered (no search permission)";
  }
  if (reason != nullptr) {
    Complain(command, "BBS directory '" + dir + "': " + reason);
    std::exit(kBadDriveExitCode);
  }
  return resolved;
}

int RunProgram(const Command& command, const char* program, const char* argument, bool* started) {
  std::string path = InstallationDir() + "/" + program;
  std::string arg = argument != nullptr ? argument : "";
  // With no argument the second entry is already the null that ends the list. The entries point
  // into path and arg, which must outlive the call.
  char* const argv[] = {path.data(), argument != nullptr ? arg.data() : nullptr, nullptr};
  int status = 0;
  int error = StartAndWait(path.c_str(), argv, status);
  if (started != nullptr) *started = error == 0;
  // A program ended by SIGKILL (9) gives 137.
  if (error == 0) return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  Complain(command, "cannot start " + path + ": " + std::strerror(error) +
                        " (is the package installed completely?)");
  return error == ENOENT || error == ENOTDIR ? kMissingExitCode : kCannotRunExitCode;
}

int RunProgram(const Command& command) {
  return RunProgram(command, command.program);
}

int RunHere(const Command& command, int argc, char** argv) {
  std::vector<std::string> operands = ReadArguments(command, argc, argv);
  if (!operands.empty()) {
    // Set in this process's own environment, which the program inherits when it is started.
    // BbsRoot ends the run first if the directory cannot be used.
    setenv("DOSDRIVE_C", BbsRoot(command, operands[0]).c_str(), 1);
    // A machine named by an outer session would keep that session's drives: this one boots
    // anew, with drive C: the BBS's root.
    unsetenv("DOSMACHINE");
  }
  return RunProgram(command);
}

}  // namespace launch
