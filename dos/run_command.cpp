// RunCommand: runs a program file with a command tail and waits for it, as DOS's EXEC does.
//
// The child gets this program's environment, which names the shared machine (DOSMACHINE), so
// a child of this system attaches to it: it writes at the cursor and its drive and directory
// changes stay in force here. While it runs, this program's Ctrl-Break handling is suspended
// and SIGINT ignored, so that a Ctrl-Break ends the child, not both; an ending signal (SIGTERM,
// SIGHUP) ends the child first, then this program. Whether the child could be started is
// reported through a close-on-exec pipe: it stays silent when exec succeeds and carries exec's
// errno when it fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "console/terminal.hpp"
#include "dos/directories.hpp"
#include "dos/dos.hpp"
#include "dos/host_errors.hpp"
#include "dos/host_path.hpp"
#include "machine/machine.hpp"

extern char** environ;

namespace dos {
namespace {

constexpr size_t kTailMax = 126;
constexpr int kInvalidFormat = 11;

int g_last_run_error = 0;

int ExecError(int host_errno) {
  switch (host_errno) {
    case ENOEXEC:
      return kInvalidFormat;
    case E2BIG:
    case ENOMEM:
      return kNotEnoughMemory;
    case ENOENT:
      return kFileNotFound;
    default:
      return DosError(host_errno) == kDeviceError ? kAccessDenied : DosError(host_errno);
  }
}

// In the child: exec the program; on failure report errno through the pipe and end.
[[noreturn]] void StartChild(const std::string& program, const std::string& tail, int report) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGINT, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  char* argv[3] = {const_cast<char*>(program.c_str()), nullptr, nullptr};
  if (!tail.empty()) argv[1] = const_cast<char*>(tail.c_str());
  execve(program.c_str(), argv, environ);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

int Run(const std::string& program, const std::string& tail) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return DosError(errno);
  // No signal between the start and the moment this program knows whom to pass it on to.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    StartChild(program, tail, report[1]);
  }
  int fork_error = errno;
  if (pid > 0) terminal::SetRunningChild(pid);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return fork_error == ENOMEM || fork_error == EAGAIN ? kNotEnoughMemory : DosError(fork_error);
  }
  int exec_error = 0;
  ssize_t n;
  do {
    n = read(report[0], &exec_error, sizeof exec_error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  terminal::SetRunningChild(0);
  return n == static_cast<ssize_t>(sizeof exec_error) ? ExecError(exec_error) : 0;
}

}  // namespace

void RunCommand(std::string_view program, std::string_view tail) {
  g_last_run_error = 0;
  if (program.empty()) {
    g_last_run_error = kFileNotFound;
    return;
  }
  HostPath file = ToHost(program, Want::kProgram);
  if (file.error != 0) {
    g_last_run_error = file.error;
    return;
  }
  std::string tail_text(tail.substr(0, kTailMax));
  // A host program's arguments end at a NUL byte, so a tail cut there would name something
  // else: C:\DOORS\GO for C:\DOORS\GO<NUL>LD, a file the copy would then create. Each NUL
  // goes as the control code 01 instead, which DOS refuses in a name as it refuses the NUL:
  // the command fails on the whole name rather than acting on a part of it.
  for (char& c : tail_text) {
    if (c == '\0') c = '\x01';
  }

  // What this program wrote is on the terminal and the keys already typed are in the shared
  // type-ahead before the child takes over the terminal.
  std::fflush(nullptr);
  keyboard::Poll();
  uint32_t attaches = machine::Get().attach_count;

  console::SuspendBreak(true);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);

  g_last_run_error = Run(file.host, tail_text);

  sigaction(SIGINT, &previous, nullptr);
  console::SuspendBreak(false);

  // The child may have changed drive or directory in the shared machine: follow it.
  FollowCurrentDir();
  // A program that did not attach drew on the terminal behind the machine's back.
  if (g_last_run_error == 0 && machine::Get().attach_count == attaches) terminal::Invalidate();
}

int LastRunError() {
  return g_last_run_error;
}

}  // namespace dos
