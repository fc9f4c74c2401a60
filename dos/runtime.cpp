// Start and end of every program: the console and the machine, the drive table and COMSPEC
// when this program boots the machine, and a clean shut-down on every normal way out.
#include <fcntl.h>
#include <limits.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.hpp"
#include "console/terminal/signals.hpp"
#include "dos/directories.hpp"
#include "dos/dos.hpp"
#include "dos/drive_table.hpp"
#include "dos/host_walk.hpp"
#include "dos/replacements.hpp"
#include "dos/temp_files.hpp"
#include "dos/text_file.hpp"
#include "machine/machine.hpp"

namespace dos {
namespace {

bool g_started = false;

// DOSENDDIR names a descriptor (the launcher that started this program holds the other end)
// to which the program that boots the machine writes, at its end, where it ended: the DOS
// current directory and the host directory it is, a line each. The launcher tells the sysop
// on the host where the work landed. -1 when nobody asked. The text is made whenever the
// current directory changes, so that every way out (Ctrl-Break and the end of scripted input
// included, which leave at once) only has to write it.
int g_end_report = -1;
char g_end_text[machine::kDosPathMax + PATH_MAX + 4];
volatile sig_atomic_t g_end_size = 0;

void TakeEndReport() {
  const char* value = std::getenv("DOSENDDIR");
  if (value == nullptr) return;
  char* end = nullptr;
  long fd = std::strtol(value, &end, 10);
  unsetenv("DOSENDDIR");  // the programs this one starts have nothing to report
  if (*value == '\0' || *end != '\0' || fd <= STDERR_FILENO || fd >= (1 << 20)) return;
  int flags = fcntl(static_cast<int>(fd), F_GETFD);
  if (flags < 0) return;
  fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  g_end_report = static_cast<int>(fd);
}

// Async-signal-safe.
void WriteEndReport() {
  if (g_end_report < 0 || g_end_size == 0) return;
  if (pwrite(g_end_report, g_end_text, static_cast<size_t>(g_end_size), 0) < 0) {
    // Nothing to do: the launcher then names only the drives.
  }
}

void ShutDownAtExit() {
  CommitOpenFiles();
  console::ShutDown();
  WriteEndReport();
}

// Whether the directory `there` is the one the program is in.
bool IsHere(const struct stat& there) {
  struct stat here {};
  return stat(".", &here) == 0 && here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

bool IsHere(const std::string& dir) {
  struct stat there {};
  return stat(dir.c_str(), &there) == 0 && IsHere(there);
}

// The host directory the program was started in, canonical. When there is none to be had
// (it was removed, or its path is longer than the host or the drive table can hold) the
// program ends here, before the terminal is touched, with a message on standard error: work
// that went on at some drive's root instead would land files where nobody looks for them.
std::string StartDirectory() {
  char buffer[PATH_MAX];
  const char* why = nullptr;
  std::string start;
  // The path is taken again while it does not lead to the directory the program is in: a
  // directory on the way renamed, or swapped for a link, between the two looks.
  for (int attempt = 0; attempt < 50; ++attempt) {
    why = nullptr;
    if (getcwd(buffer, sizeof buffer) == nullptr) {
      why = errno == ENOENT ? "it no longer exists" : "its path is too long";
      break;
    }
    start = buffer;  // the kernel's own path to the directory: no link, no "." or ".."
    if (start.front() != '/') {
      why = "it cannot be reached";
      break;
    } else if (start.size() >= machine::kHostPathMax) {
      why = "its path is too long";
      break;
    } else if (IsHere(start)) {
      break;
    } else {
      why = "it moved while the program started";
    }
  }
  if (why == nullptr) return start;
  std::fprintf(stderr,
               "%s: cannot work in the directory it was started in: %s. Start it from an "
               "existing directory with a shorter path.\n",
               program_invocation_short_name, why);
  std::exit(kNoStartDirExitCode);
}

// The directory that holds the running executable, and so the interpreter beside it.
std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string exe(buffer, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : exe.substr(0, slash);
}

const char* Setting(const char* name) {
  return std::getenv(name);
}

bool NoDrives() {
  for (int d = 0; d < 26; ++d) {
    if (drives::Exists(d)) return false;
  }
  return true;
}

// The ending clean-up (async-signal-safe).
void CutShort() {
  NoteCutShort();
  temp_files::RemoveAll();
  WriteEndReport();
}

// Whether the current directory of the booted drive table is the directory the program is in.
bool BootedHere() {
  HostPath current = ToHost(".", Want::kDirectory);
  struct stat there {};
  return current.error == 0 && StatEntry(current, there) && IsHere(there);
}

// A program of this system is started through the descriptor of its file (RunCommand), and
// older host kernels name such a process after the descriptor: a number. The process gets the
// name of the file it was started by again, as process lists show it.
void KeepProcessName() {
  char name[16] = "";
  if (prctl(PR_GET_NAME, name) != 0 || name[0] == '\0') return;
  if (std::strspn(name, "0123456789") == std::strlen(name)) {
    prctl(PR_SET_NAME, program_invocation_short_name);
  }
}

// A machine booting without COMSPEC gets Z:\COMMAND.COM, drive Z: being the directory of
// the interpreter (beside this program) unless DOSDRIVE_Z has named it.
void SetDefaultComspec() {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec != nullptr && *comspec != '\0') return;
  constexpr int kZ = 'Z' - 'A';
  if (!drives::Exists(kZ)) {
    // The kernel names the executable by its resolved path already.
    std::string dir = ProgramDirectory();
    if (dir.find(" (deleted)") != std::string::npos) dir = drives::CanonicalDir(dir);
    if (dir.empty()) return;
    drives::SetRoot(kZ, dir);
  }
  setenv("COMSPEC", "Z:\\COMMAND.COM", 1);
}

}  // namespace

void NoteWhereWeAre() {
  if (g_end_report < 0) return;
  char host[PATH_MAX];
  if (getcwd(host, sizeof host) == nullptr) return;
  std::string text = std::string(GetCurrentDir(0).View()) + "\n" + host + "\n";
  if (text.size() > sizeof g_end_text) return;
  g_end_size = 0;  // a signal meanwhile writes nothing rather than half a text
  std::memcpy(g_end_text, text.data(), text.size());
  g_end_size = static_cast<sig_atomic_t>(text.size());
}

void StartProgram() {
  if (g_started) return;
  g_started = true;
  KeepProcessName();
  // A drive setting that names no usable directory stops a booting machine before it draws
  // anything or touches a file: the user's terminal is left as it was, with one line saying
  // which setting is wrong. Else a machine that this program booted (or one whose booter set
  // up no drives) gets its drive table now; an attached child shares its parent's.
  if (machine::IsBooter() || NoDrives()) {
    std::string start = StartDirectory();
    std::string problem = drives::SettingProblem(Setting, start, environ);
    if (!problem.empty()) {
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
      std::_Exit(kBadSettingExitCode);
    }
    // The drive table is made from host paths: should a directory on the way be renamed or
    // swapped for a link meanwhile, the current directory it gives may not be the directory
    // the program is in, so the table is made again (from the start directory resolved anew)
    // until it is.
    for (int attempt = 0; attempt < 30; ++attempt) {
      if (attempt > 0) start = StartDirectory();
      drives::Boot(Setting, start);
      if (BootedHere()) break;
    }
    SetDefaultComspec();
    TakeEndReport();
  }
  // Whatever way the program is cut short, it leaves no temporary file behind, and no new text
  // in the place of an old file.
  terminal::SetEndingCleanup(CutShort);
  console::StartUp();
  FollowCurrentDir();
  std::atexit(ShutDownAtExit);
}

void Terminate(int code) {
  console::ShutDown();
  std::exit(code);
}

}  // namespace dos
