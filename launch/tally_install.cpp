// tally-install [BBS-DIR]: INSTALL from the installed package, on a machine whose drive C: is
// the BBS's root directory, so that INSTALL's default answers put the package into
// BBS-DIR/TALLY and a door typed as C:\DOORS\GOLD is BBS-DIR/DOORS/GOLD.
//
// Drive C: is BBS-DIR when it is given, else the directory DOSDRIVE_C names, else the current
// directory. Drive Z: is the installation, which holds the package and the interpreter:
// INSTALL starts there, as it starts from a package's directory, and COMSPEC names Z:'s
// COMMAND.COM. Every other setting (the other drives, DOSPRN, the terminal's) passes through.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launch/launcher.hpp"

namespace {

const launch::Command kCommand = {
    "tally-install",
    "INSTALL.EXE",
    "[BBS-DIR]",
    1,
    "Install the TALLY door statistics package into a BBS: INSTALL, started from\n"
    "this installation on a DOS machine whose drive C: is the BBS's root directory.\n"
    "\n"
    "Drive C: is BBS-DIR when it is given, else the directory that DOSDRIVE_C names,\n"
    "else the current directory. INSTALL's default answers then install into\n"
    "C:\\TALLY, which is BBS-DIR/TALLY, and a door typed as C:\\DOORS\\GOLD is\n"
    "BBS-DIR/DOORS/GOLD. Drive Z: holds the package and its interpreter. Printing\n"
    "goes to lp as UTF-8 text, or where DOSPRN says (a file, or |command) as the\n"
    "DOS printer's bytes.\n",
    "  0      installed\n"
    "  1      left at the note screen, or a package file missing\n"
    "  252    installed in part: the files missing are named after the closing text\n"};

// A drive's host directory as an absolute path: the machine reads relative ones against the
// directory the program starts in, which is the installation's, not the sysop's.
std::string Absolute(const std::string& cwd, const std::string& dir) {
  return dir[0] == '/' ? dir : cwd + "/" + dir;
}

// BBS-DIR, checked here so that the message names it rather than a setting the sysop never
// made; as an absolute path without symbolic links.
std::string BbsRoot(const std::string& dir) {
  char resolved[PATH_MAX];
  struct stat st {};
  const char* reason = nullptr;
  if (realpath(dir.c_str(), resolved) == nullptr || stat(resolved, &st) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    reason = "not a directory";
  } else if (access(resolved, X_OK) != 0) {
    reason = "cannot be entered (no search permission)";
  }
  if (reason != nullptr) {
    launch::Complain(kCommand, "BBS directory '" + dir + "': " + reason);
    std::exit(launch::kBadDriveExitCode);
  }
  return resolved;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands = launch::ReadArguments(kCommand, argc, argv);
  std::string cwd = launch::CurrentDir(kCommand);
  const char* setting_c = std::getenv("DOSDRIVE_C");
  std::string drive_c = !operands.empty()                            ? BbsRoot(operands[0])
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
  return launch::RunProgram(kCommand);
}
