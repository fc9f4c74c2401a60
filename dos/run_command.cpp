// RunCommand: runs a program file with a command tail and waits for it, as DOS's EXEC does.
// A program of ours attaches to the shared machine (DOSMACHINE, in the environment it
// inherits) and so writes at the cursor, and its drive and directory changes stay in force
// here. A host program (someone else's) knows nothing of the machine and expects the user's
// own terminal modes: it gets the terminal lent, or a pseudo-terminal of our own (RunOnPty).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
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
#include "dos/host_output.hpp"
#include "dos/host_path.hpp"
#include "dos/text_files.hpp"
#include "machine/machine.hpp"

extern char** environ;

namespace dos {
namespace {

constexpr size_t kTailMax = 126;
constexpr int kInvalidFormat = 11;
constexpr const char* kTerminalSetting = "DOSTERMINAL";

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

// The child's standard descriptors: -1 keeps this program's own. With `terminal` set, the
// child starts a session of its own with that terminal as its controlling one.
struct ChildStdio {
  int in = -1;
  int out = -1;
  int err = -1;
  int terminal = -1;
  const char* terminal_name = nullptr;  // the path of `terminal`, opened again in the child
};

// A pseudo-terminal of our own for a host program, in the user's modes and the screen's size.
struct Pty {
  int master = -1;
  int slave = -1;
  char name[128] = "";
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  bool Open() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || fcntl(master, F_SETFL, O_NONBLOCK) != 0 || grantpt(master) != 0 ||
        unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
      return false;
    }
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    machine::Machine& m = machine::Get();
    if (m.modes_saved) tcsetattr(slave, TCSANOW, &m.saved_modes);
    winsize size{};
    size.ws_row = machine::kRows;
    size.ws_col = machine::kColumns;
    ioctl(slave, TIOCSWINSZ, &size);
    return true;
  }
};

// How the child starts: the signal mask emptied and SIGINT (ignored here while the child runs)
// back to its default; its standard descriptors as `stdio` says. A child on a terminal of its
// own leads a new session, and opening the terminal there makes it the controlling one.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  explicit SpawnSetup(const ChildStdio& stdio) {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (stdio.terminal >= 0 && stdio.terminal_name != nullptr) {
      flags |= POSIX_SPAWN_SETSID;
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stdio.terminal_name, O_RDWR, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    Place(stdio, stdio.in, STDIN_FILENO);
    Place(stdio, stdio.out, STDOUT_FILENO);
    if (stdio.err != stdio.terminal) Place(stdio, stdio.err, STDERR_FILENO);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

 private:
  // The terminal opened again on standard error stands for the child's terminal.
  void Place(const ChildStdio& stdio, int fd, int target) {
    if (fd < 0) return;
    bool reopened = fd == stdio.terminal && stdio.terminal_name != nullptr;
    posix_spawn_file_actions_adddup2(&actions, reopened ? STDERR_FILENO : fd, target);
  }
};

// Keys for the child; what its full input queue cannot take is lost, as on a full keyboard
// buffer (the master does not block, so a child that reads nothing cannot stop the relay).
void WriteKeys(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// While the child runs on our pseudo-terminal: typed keys to it, its output onto the screen.
// Ends once the child has ended and its terminal has nothing more to say (or every holder of
// the terminal has closed it). `status` then holds the child's wait status.
void Relay(pid_t pid, const Pty& pty, bool keys_to_child, int& status) {
  HostOutput screen;
  bool ended = false;
  bool keys = keys_to_child;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{pty.master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int ready = poll(fds, keys ? 2 : 1, ended ? 0 : 100);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      ssize_t got = read(pty.master, buffer, sizeof buffer);
      if (got > 0) {
        screen.Write(buffer, static_cast<size_t>(got));
        terminal::Send();  // seen as it comes: the user may be asked something
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        break;  // EIO: nobody holds the terminal any more
      }
    }
    if (keys && fds[1].revents != 0) {
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got > 0) {
        WriteKeys(pty.master, buffer, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        keys = false;  // the terminal has gone
      }
    }
    if (!ended) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
    } else if (ready <= 0) {
      break;  // ended, and its terminal is quiet
    }
  }
  screen.Finish();
  if (!ended) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// Starts the program and waits for it (relaying a terminal of our own meanwhile). posix_spawn
// starts it without copying this program's memory (the C library uses vfork's way), and tells
// whether exec failed.
int Run(const std::string& program, const std::string& tail, const ChildStdio& stdio,
        const Pty* relay) {
  SpawnSetup setup(stdio);
  char* argv[3] = {const_cast<char*>(program.c_str()), nullptr, nullptr};
  if (!tail.empty()) argv[1] = const_cast<char*>(tail.c_str());
  // No signal between the start and the moment this program knows whom to pass it on to.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  pid_t pid = 0;
  int spawn_error =
      posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv, environ);
  if (spawn_error == 0) terminal::SetRunningChild(pid);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (spawn_error != 0) {
    return spawn_error == EAGAIN ? kNotEnoughMemory : ExecError(spawn_error);
  }
  int status = 0;
  if (relay != nullptr) {
    Relay(pid, *relay, stdio.in == relay->slave, status);
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  terminal::SetRunningChild(0);
  return 0;
}

// A host program where the screen is shown whole (under INSTALL, or any program that draws
// it): the screen it writes on is the parent's, which must keep the program's output
// afterwards, as DOS keeps any program's. It gets a pseudo-terminal of our own, set to the
// user's saved modes and 80 x 25, as its standard input, output and error (and controlling
// terminal). While it runs, the keys typed at the real terminal go to it unchanged, and
// everything the pseudo-terminal sends back, the echo of typed keys included, goes into the
// shared screen at the cursor through the console's write path: the user sees it live, the
// line discipline gives the user's line editing and Ctrl-C, and the parent's screen holds
// exactly what was seen. Its text arrives in the locale's character set and becomes CP437;
// control sequences, which mean nothing on the PC screen, are left out (host_output.cpp).
// With a redirection (`output_fd`) its standard output goes there instead.
int RunOnPty(const std::string& program, const std::string& tail, int output_fd) {
  Pty pty;
  if (!pty.Open()) return -1;
  ChildStdio stdio;
  stdio.terminal = pty.slave;
  stdio.terminal_name = pty.name;
  // Scripted input (not a terminal) stays the child's standard input, as it is ours.
  stdio.in = isatty(STDIN_FILENO) ? pty.slave : -1;
  stdio.out = output_fd >= 0 ? output_fd : pty.slave;
  stdio.err = pty.slave;
  // A program of ours that the host program starts draws on the real terminal, as every
  // program of the machine does, not on ours: DOSTERMINAL names a descriptor of it
  // (console/terminal.cpp, Attach). Its keys come through our terminal, made raw meanwhile.
  int real_terminal = isatty(STDOUT_FILENO) ? dup(STDOUT_FILENO) : -1;
  if (real_terminal >= 0) setenv(kTerminalSetting, std::to_string(real_terminal).c_str(), 1);
  // The program's cursor is visible while it runs, whatever shape the parent chose.
  machine::Machine& m = machine::Get();
  uint8_t start = m.cursor_start, end = m.cursor_end;
  if (start & 0x20) console::SetCursorShape(6, 7);
  int error = Run(program, tail, stdio, &pty);
  if (start & 0x20) console::SetCursorShape(start, end);
  if (real_terminal >= 0) {
    close(real_terminal);
    unsetenv(kTerminalSetting);
  }
  return error;
}

}  // namespace

void RunCommand(std::string_view program, std::string_view tail, int output_fd) {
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
  CommitWrittenFiles();  // the program may read what this one has written
  std::string tail_text(tail.substr(0, kTailMax));
  // A host program's arguments end at a NUL byte, so a tail cut there would name something
  // else: C:\DOORS\GO for C:\DOORS\GO<NUL>LD, a file the copy would then create. Each NUL
  // goes as the control code 01 instead, which DOS refuses in a name as it refuses the NUL:
  // the command fails on the whole name rather than acting on a part of it.
  for (char& c : tail_text) {
    if (c == '\0') c = '\x01';
  }
  // Which kind a program is must be known before it starts: every program of ours carries a
  // mark in its file. A program of ours simply inherits the terminal, raw as the machine
  // keeps it, and draws on the screen whatever a redirection says, as DOS programs that write
  // to video memory do.
  bool ours = machine::IsMachineProgram(file.host.c_str());

  // What this program wrote is on the terminal before the child takes over the terminal. For
  // a child of ours, the keys already typed go into the shared type-ahead, where it reads them;
  // for a host program they stay unread, in the terminal or the script, for it to read.
  std::fflush(nullptr);
  terminal::Send();
  if (ours) keyboard::Poll();
  uint32_t attaches = machine::Get().attach_count;

  // While the child runs, our Ctrl-Break handling is suspended and SIGINT ignored, so that a
  // Ctrl-Break ends the child, not both; an ending signal (SIGTERM, SIGHUP) ends the child
  // first, then this program (terminal::SetRunningChild).
  console::SuspendBreak(true);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);

  // The screen is shown whole unless the booter writes plain lines (the interpreter from a
  // shell) or a transcript: there a host program gets the real terminal itself, lent in the
  // user's own modes and taken back into raw mode when it ends, and its output simply goes
  // where ours goes.
  const machine::TerminalView& view = machine::Get().view;
  bool plain = machine::IsBooter() && (view.lines || view.transcript);
  bool lent = false;
  int error = -1;
  if (!ours && !plain) error = RunOnPty(file.host, tail_text, output_fd);
  if (error < 0) {
    // Our own program, or a host program where the screen is plain text, or one for which no
    // pseudo-terminal could be had: the terminal itself.
    ChildStdio stdio;
    if (!ours) {
      stdio.out = output_fd;
      lent = true;
      terminal::Lend();
    }
    error = Run(file.host, tail_text, stdio, nullptr);
    if (lent) terminal::TakeBack();
  }
  g_last_run_error = error;

  sigaction(SIGINT, &previous, nullptr);
  console::SuspendBreak(false);

  // The child may have changed drive or directory in the shared machine: follow it.
  FollowCurrentDir();
  // A program that used the terminal itself drew on it behind the machine's back.
  if (g_last_run_error == 0 && (lent || (ours && machine::Get().attach_count == attaches))) {
    terminal::Invalidate();
  }
}

int LastRunError() {
  return g_last_run_error;
}

}  // namespace dos
