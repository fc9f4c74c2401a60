// What the three commands on a sysop's PATH (tally-install, tallycfg, punchcfg) share: the GNU
// options, where the installed package lies, and the start of one of its DOS programs.
//
// The installation is found from the command's own place, never from a setting: the commands
// live in PREFIX/bin and the DOS programs, the interpreter and the package in PREFIX/lib/tally,
// so an installation under any prefix (or under DESTDIR, before it is packaged) runs as itself.
#pragma once

#include <string>
#include <vector>

namespace launch {

// Exit codes of the commands' own failures, apart from the DOS programs' codes (0, 1, 3, the
// run-time errors' numbers, 254, 255), as env(1) and its kin keep theirs.
constexpr int kUsageExitCode = 125;      // an unknown option, an operand too many
constexpr int kCannotRunExitCode = 126;  // the program is there but cannot be started
constexpr int kMissingExitCode = 127;    // the installation lacks the program
// A directory for drive C: that cannot be used: the code the machine itself gives a drive
// setting that names no usable directory.
constexpr int kBadDriveExitCode = 3;

struct Command {
  const char* name;      // as typed: "tally-install"
  const char* program;   // the DOS program it starts: "INSTALL.EXE"
  const char* operands;  // the synopsis after the name: "[BBS-DIR]", or "" for none
  int max_operands;
  const char* about;  // what --help says first: what the command does, how drive C: is chosen
  const char* ends;   // --help's lines for the exit codes of the program's own ends (0, 1)
  // The command's own options: --help's lines for them, and the routine that takes one. It is
  // given the arguments and the index of one that starts with a dash, and gives how many
  // arguments it took (0: not one of its options).
  const char* options = "";
  int (*take_option)(char** argv, int argc, int index) = nullptr;
};

// Reads the command line: --help and --version are answered here (the process ends with 0),
// a wrong one ends it with kUsageExitCode and a hint on standard error. Gives the operands.
std::vector<std::string> ReadArguments(const Command& command, int argc, char** argv);

// The directory of the installed DOS programs and package: PREFIX/lib/tally.
std::string InstallationDir();

// The current directory, for drive C: when nothing else names it; ends the process with
// kBadDriveExitCode when it has gone.
std::string CurrentDir(const Command& command);

// Prints "NAME: message" on standard error.
void Complain(const Command& command, const std::string& message);

// Complains, adds the hint to --help, and ends the process with kUsageExitCode.
[[noreturn]] void UsageError(const Command& command, const std::string& message);

// BBS-DIR, the host directory for drive C:, as an absolute path without symbolic links;
// ends the process with kBadDriveExitCode, saying why, when it is no directory to enter.
std::string BbsRoot(const Command& command, const std::string& dir);

// Runs the DOS program from the installation as this process's child, with no arguments (the
// DOS programs read none), or with `argument` for a program of the commands' own, and waits
// for it (child_program.hpp). Gives the exit code to end with: the program's, 128 + n when
// signal n ended it, or one of the codes above, having said what went wrong, when it could not
// be started; `started`, when given, tells which.
int RunProgram(const Command& command, const char* program, const char* argument = nullptr,
               bool* started = nullptr);
int RunProgram(const Command& command);

// The whole of a command that starts its program in the current directory (tallycfg,
// punchcfg): with a BBS-DIR operand, that directory is drive C: on a machine of the program's
// own; without one, the environment is passed on unchanged.
int RunHere(const Command& command, int argc, char** argv);

}  // namespace launch
