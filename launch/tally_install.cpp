// tally-install [--doors | --remove] [--dir=DIR] [BBS-DIR]: INSTALL from the installed
// package, on a machine whose drive C: is the BBS's root directory, so that INSTALL's default
// answers put the package into BBS-DIR/TALLY and a door typed as C:\DOORS\GOLD is
// BBS-DIR/DOORS/GOLD.
//
// Drive C: is BBS-DIR when it is given, else the directory DOSDRIVE_C names, else the current
// directory. Drive Z: is the installation, which holds the package and the interpreter:
// INSTALL starts there, as it starts from a package's directory, and COMSPEC names Z:'s
// COMMAND.COM. Every other setting (the other drives, DOSPRN, the terminal's) passes through.
//
// For an installation made before, in the DOS directory DIR (C:\TALLY unless --dir says):
// --doors runs TALLYCFG there and deploys its doors again (DEPLOY.EXE, INSTALL's own last two
// stages); --remove lists what the installation and its doors hold of the package, asks, and
// removes it (removal.cpp).
//
// INSTALL runs as a child; once it has ended, one line on standard error names the host
// directory of drive C: and that of the installation, so that a sysop who typed C:\TALLY
// knows it is BBS-DIR/TALLY.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launch/launcher.hpp"
#include "launch/removal.hpp"

namespace {

enum class Task { kInstall, kDoors, kRemove };
Task g_task = Task::kInstall;
std::string g_dir = "C:\\TALLY";
bool g_dir_given = false;

int TakeOption(char** argv, int argc, int index);

const launch::Command kCommand = {
    "tally-install",
    "INSTALL.EXE",
    "[--doors | --remove] [--dir=DIR] [BBS-DIR]",
    1,
    "Install the TALLY door statistics package into a BBS: INSTALL, started from\n"
    "this installation on a DOS machine whose drive C: is the BBS's root directory.\n"
    "\n"
    "Drive C: is BBS-DIR when it is given, else the directory that DOSDRIVE_C names,\n"
    "else the current directory. INSTALL's default answers then install into\n"
    "C:\\TALLY, which is BBS-DIR/TALLY, and a door typed as C:\\DOORS\\GOLD is\n"
    "BBS-DIR/DOORS/GOLD. Drive Z: holds the package and its interpreter. Printing\n"
    "goes to lp as UTF-8 text, or where DOSPRN says (a file, or |command) as the\n"
    "DOS printer's bytes. When INSTALL has ended, a line on standard error names\n"
    "the host directories of drive C: and of the installation.\n"
    "\n"
    "For an installation made before: --doors runs TALLYCFG in it and puts\n"
    "PUNCH.CFG, PUNCH.EXE and PUNCHCFG.EXE into every door it lists, as INSTALL\n"
    "does; --remove lists the package's files in it and in its doors, asks, and\n"
    "removes them.\n",
    "  0      installed; with --doors, the doors deployed; with --remove, removed\n"
    "  1      nothing installed: left at the note screen, a package file missing,\n"
    "         or none of the package's files reached the installation directory;\n"
    "         with --doors or --remove, DIR is no installation; with --remove,\n"
    "         the answer was not y\n"
    "  2      with --remove, a file could not be removed (it is named)\n"
    "  252    installed in part: the files missing are named after the closing text\n",
    "      --doors    run TALLYCFG in the installation and deploy its doors again\n"
    "      --remove   remove the installation and its files in the doors\n"
    "      --dir=DIR  the installation's DOS directory (default C:\\TALLY)\n",
    TakeOption};

// DIR as a DOS directory below a drive's root: "X:\NAME", the drive C: when none is given.
std::string InstallationDir(std::string dir) {
  std::string drive = "C";
  if (dir.size() >= 2 && dir[1] == ':') {
    char letter = dir[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') launch::UsageError(kCommand, "--dir: no drive " + dir);
    drive = std::string(1, letter);
    dir.erase(0, 2);
  }
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  size_t start = dir.find_first_not_of('\\');
  size_t end = dir.find_last_not_of('\\');
  if (start == std::string::npos) {
    launch::UsageError(kCommand, "--dir: the installation directory must be below a drive's root");
  }
  return drive + ":\\" + dir.substr(start, end + 1 - start);
}

int TakeOption(char** argv, int argc, int index) {
  std::string arg = argv[index];
  Task task = arg == "--doors" ? Task::kDoors : arg == "--remove" ? Task::kRemove : Task::kInstall;
  if (task != Task::kInstall) {
    if (g_task != Task::kInstall && g_task != task) {
      launch::UsageError(kCommand, "--doors and --remove cannot be given together");
    }
    g_task = task;
    return 1;
  }
  if (arg.starts_with("--dir=")) {
    g_dir = InstallationDir(arg.substr(6));
    g_dir_given = true;
    return 1;
  }
  if (arg == "--dir") {
    if (index + 1 >= argc) launch::UsageError(kCommand, "option '--dir' requires an argument");
    g_dir = InstallationDir(argv[index + 1]);
    g_dir_given = true;
    return 2;
  }
  return 0;
}

// A drive's host directory as an absolute path: the machine reads relative ones against the
// directory the program starts in, which is the installation's, not the sysop's.
std::string Absolute(const std::string& cwd, const std::string& dir) {
  return dir[0] == '/' ? dir : cwd + "/" + dir;
}

// The line after INSTALL: where drive C: is on the host and, once INSTALL got beyond its
// own package (drive Z:), the DOS directory it ended in and that directory on the host: the
// installation, after a normal end.
void TellWhere(const std::string& drive_c, int report, int status) {
  std::string line = "drive C: is " + drive_c;
  char text[2 * PATH_MAX + 8] = "";
  ssize_t n = report >= 0 ? pread(report, text, sizeof text - 1, 0) : -1;
  std::string ended(text, n > 0 ? static_cast<size_t>(n) : 0);
  size_t first = ended.find('\n');
  size_t second = first == std::string::npos ? first : ended.find('\n', first + 1);
  if (second != std::string::npos && !ended.starts_with("Z:")) {
    std::string dos = ended.substr(0, first);
    std::string host = ended.substr(first + 1, second - first - 1);
    line += status == 0 ? "; the installation, " + dos + ", is " + host
                        : "; INSTALL ended in " + dos + ", which is " + host;
  } else if (status == 1) {
    line += "; nothing was installed";
  }
  launch::Complain(kCommand, line);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands = launch::ReadArguments(kCommand, argc, argv);
  if (g_dir_given && g_task == Task::kInstall) {
    launch::UsageError(kCommand, "--dir goes with --doors or --remove");
  }
  std::string cwd = launch::CurrentDir(kCommand);
  const char* setting_c = std::getenv("DOSDRIVE_C");
  std::string drive_c = !operands.empty() ? launch::BbsRoot(kCommand, operands[0])
                        : setting_c != nullptr && *setting_c != '\0' ? Absolute(cwd, setting_c)
                                                                     : cwd;
  for (char letter = 'D'; letter < 'Z'; ++letter) {
    std::string name = std::string("DOSDRIVE_") + letter;
    const char* value = std::getenv(name.c_str());
    if (value != nullptr && *value != '\0') setenv(name.c_str(), Absolute(cwd, value).c_str(), 1);
  }
  std::string installation = launch::InstallationDir();
  setenv("DOSDRIVE_C", drive_c.c_str(), 1);
  setenv("DOSDRIVE_Z", installation.c_str(), 1);
  setenv("COMSPEC", "Z:\\COMMAND.COM", 1);
  // A machine named by an outer session would keep that session's drives: this one boots anew.
  unsetenv("DOSMACHINE");
  if (chdir(installation.c_str()) != 0) {
    launch::Complain(kCommand, "cannot enter " + installation + ": " + std::strerror(errno) +
                                   " (is the package installed?)");
    return launch::kMissingExitCode;
  }
  switch (g_task) {
    case Task::kDoors:
      return launch::RunProgram(kCommand, "DEPLOY.EXE", g_dir.c_str());
    case Task::kRemove:
      return launch::RemoveInstallation(kCommand, g_dir, installation);
    case Task::kInstall:
      break;
  }
  // INSTALL writes where it ended into this file (DOSENDDIR), for the closing line.
  int report = memfd_create("tally-install-end", 0);
  if (report >= 0) setenv("DOSENDDIR", std::to_string(report).c_str(), 1);
  bool started = false;
  int code = launch::RunProgram(kCommand, kCommand.program, nullptr, &started);
  if (started) TellWhere(drive_c, report, code);
  return code;
}
