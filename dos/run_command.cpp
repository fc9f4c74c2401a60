// RunCommand: runs a program file with a command tail and waits for it, as DOS's EXEC does.
// A program of ours attaches to the shared machine (DOSMACHINE, in the environment it
// inherits) and so writes at the cursor, and its drive and directory changes stay in force
// here. A host program (someone else's) knows nothing of the machine and expects the user's
// own terminal modes: it gets the terminal lent, or a pseudo-terminal of our own (RunOnPty).
// Either is started with vfork from the very file that was found and looked at
// (program_file.hpp), through its descriptor, never by its name again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include "console/terminal/output.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "dos/descriptor.hpp"
#include "dos/directories.hpp"
#include "dos/dos.hpp"
#include "dos/host_output.hpp"
#include "dos/program_file.hpp"
#include "dos/replacements.hpp"
#include "machine/machine.hpp"

extern char** environ;

namespace dos {
namespace {

constexpr size_t kTailMax = 126;
constexpr const char* kTerminalSetting = "DOSTERMINAL";

int g_last_run_error = 0;

// The child program being waited for, for SIGINT meanwhile: whether it is one of ours, and
// whether it leads a session of its own (on our pseudo-terminal), which a SIGINT sent to this
// program's session does not reach.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_child_ours = 0;
volatile sig_atomic_t g_child_session = 0;

// SIGINT while the child runs (a Ctrl-C at the host's terminal, which the terminal sends the
// whole session): it ends the child, as its Ctrl-Break, and this program after it, once the
// child has ended; from now on this program's writes wait for the terminal boundedly, as an
// ending program's do, for a log that nobody reads any more must not hold it. A child of ours
// gets the signal too (it is its Ctrl-Break; twice is once), one on a terminal of its own as
// that terminal would send it; a host program on this program's terminal has had it already.
void OnInterruptWhileChildRuns(int) {
  int saved = errno;
  keyboard::RequestSignalledBreak(g_child_ours != 0);
  terminal::BoundWrites();
  pid_t child = g_child;
  if (child > 0 && g_child_ours != 0) kill(child, SIGINT);
  if (child > 0 && g_child_session != 0) kill(-child, SIGINT);
  errno = saved;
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
  Fd master;
  Fd slave;
  char name[128] = "";
  bool Open() {
    master.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.Valid() || fcntl(master.Get(), F_SETFL, O_NONBLOCK) != 0 ||
        grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0 ||
        ptsname_r(master.Get(), name, sizeof name) != 0) {
      return false;
    }
    slave.Reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave.Valid()) return false;
    machine::Machine& m = machine::Get();
    if (m.modes_saved) tcsetattr(slave.Get(), TCSANOW, &m.saved_modes);
    winsize size{};
    size.ws_row = machine::kRows;
    size.ws_col = machine::kColumns;
    ioctl(slave.Get(), TIOCSWINSZ, &size);
    return true;
  }
};

// How the child starts, in the child of vfork, which runs in this program's memory until it
// execs: system calls only, and a failure's errno left in `failure` for the parent. Every
// signal handler of ours goes back to the default before the signal mask (all blocked by the
// parent) is emptied, so that no signal runs our code in the child; an ignored SIGINT goes back
// to its default too. The standard descriptors are set as `stdio`
// says; a child on a terminal of its own leads a new session, and opening the terminal there
// makes it the controlling one. The program is the file open as `program`; with `keep_open`
// (a file that its interpreter reads again through the descriptor) the descriptor stays open
// across the exec.
[[noreturn]] void StartChild(int program, bool keep_open, char* const argv[],
                             const ChildStdio& stdio, volatile int& failure) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    bool handled = (current.sa_flags & SA_SIGINFO) != 0 ||
                   (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    if (handled || sig == SIGINT) sigaction(sig, &default_action, nullptr);
  }
  bool placed = true;
  if (stdio.terminal >= 0 && stdio.terminal_name != nullptr) {
    int terminal = -1;
    placed = setsid() >= 0 && (terminal = open(stdio.terminal_name, O_RDWR)) >= 0 &&
             (terminal == STDERR_FILENO || dup2(terminal, STDERR_FILENO) >= 0);
    if (terminal > STDERR_FILENO) close(terminal);
  }
  // The terminal opened again on standard error stands for the child's terminal.
  auto place = [&](int fd, int target) {
    if (fd < 0 || !placed) return;
    if (fd == stdio.terminal && stdio.terminal_name != nullptr) fd = STDERR_FILENO;
    placed = fd == target ? fcntl(target, F_SETFD, 0) == 0 : dup2(fd, target) >= 0;
  };
  place(stdio.in, STDIN_FILENO);
  place(stdio.out, STDOUT_FILENO);
  if (stdio.err != stdio.terminal) place(stdio.err, STDERR_FILENO);
  if (placed && keep_open) placed = fcntl(program, F_SETFD, 0) == 0;
  if (placed) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    fexecve(program, argv, environ);
  }
  failure = errno != 0 ? errno : EINVAL;
  _exit(127);
}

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
    pollfd fds[2] = {{pty.master.Get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int ready = poll(fds, keys ? 2 : 1, ended ? 0 : 100);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      ssize_t got = read(pty.master.Get(), buffer, sizeof buffer);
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
        WriteKeys(pty.master.Get(), buffer, static_cast<size_t>(got));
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

// Starts the program and waits for it (relaying a terminal of our own meanwhile). vfork starts
// it without copying this program's memory, and this program goes on only once the child has
// exec'd or failed to, which it tells in `failure`. The program sees its host path as its name.
int Run(const ProgramFile& program, const std::string& tail, const ChildStdio& stdio,
        const Pty* relay) {
  char* argv[3] = {const_cast<char*>(program.host.c_str()), nullptr, nullptr};
  if (!tail.empty()) argv[1] = const_cast<char*>(tail.c_str());
  int fd = program.file.Get();
  bool keep_open = !IsNativeExecutable(program);
  // No signal between the start and the moment this program knows whom to pass it on to.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  volatile int failure = 0;
  pid_t pid = vfork();
  if (pid == 0) StartChild(fd, keep_open, argv, stdio, failure);
  int start_error = pid < 0 ? errno : failure;
  if (pid > 0 && start_error != 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (start_error == 0) {
    terminal::SetRunningChild(pid);
    g_child_session = stdio.terminal >= 0 ? 1 : 0;
    g_child = pid;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (start_error != 0) {
    return start_error == EAGAIN ? kNotEnoughMemory : StartError(start_error);
  }
  int status = 0;
  if (relay != nullptr) {
    Relay(pid, *relay, stdio.in == relay->slave.Get(), status);
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  g_child = 0;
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
int RunOnPty(const ProgramFile& program, const std::string& tail, int output_fd) {
  Pty pty;
  if (!pty.Open()) return -1;
  ChildStdio stdio;
  stdio.terminal = pty.slave.Get();
  stdio.terminal_name = pty.name;
  // Scripted input (not a terminal) stays the child's standard input, as it is ours.
  stdio.in = isatty(STDIN_FILENO) ? pty.slave.Get() : -1;
  stdio.out = output_fd >= 0 ? output_fd : pty.slave.Get();
  stdio.err = pty.slave.Get();
  // A program of ours that the host program starts draws on the real terminal, as every
  // program of the machine does, not on ours: DOSTERMINAL names a descriptor of it
  // (console/terminal/terminal.cpp, Attach). Its keys come through our terminal, made raw
  // meanwhile.
  Fd real_terminal(isatty(STDOUT_FILENO) ? dup(STDOUT_FILENO) : -1);
  if (real_terminal.Valid()) {
    setenv(kTerminalSetting, std::to_string(real_terminal.Get()).c_str(), 1);
  }
  // The program's cursor is visible while it runs, whatever shape the parent chose.
  machine::Machine& m = machine::Get();
  uint8_t start = m.cursor_start, end = m.cursor_end;
  if (start & 0x20) console::SetCursorShape(6, 7);
  int error = Run(program, tail, stdio, &pty);
  if (start & 0x20) console::SetCursorShape(start, end);
  if (real_terminal.Valid()) unsetenv(kTerminalSetting);
  return error;
}

}  // namespace

void RunCommand(std::string_view program, std::string_view tail, int output_fd) {
  RunCommand(OpenProgram(program), tail, output_fd);
}

void RunCommand(const ProgramFile& file, std::string_view tail, int output_fd) {
  g_last_run_error = 0;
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
  bool ours = file.readable && machine::IsMachineProgram(file.file.Get());

  // What this program wrote is on the terminal before the child takes over the terminal. For
  // a child of ours, the keys already typed go into the shared type-ahead, where it reads them;
  // for a host program they stay unread, in the terminal or the script, for it to read.
  std::fflush(nullptr);
  terminal::Send();
  if (ours) keyboard::Poll();
  uint32_t attaches = machine::Get().attach_count;

  // While the child runs, our Ctrl-Break handling is suspended, so that a Ctrl-Break typed
  // ends the child, not both; a SIGINT ends both (OnInterruptWhileChildRuns), and so does an
  // ending signal (SIGTERM, SIGHUP), the child first, then this program
  // (terminal::SetRunningChild).
  console::SuspendBreak(true);
  g_child_ours = ours ? 1 : 0;
  struct sigaction interrupt {
  }, previous{};
  interrupt.sa_handler = OnInterruptWhileChildRuns;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = SA_RESTART;
  sigaction(SIGINT, &interrupt, &previous);

  // The screen is shown whole unless the booter writes plain lines (the interpreter from a
  // shell) or a transcript: there a host program gets the real terminal itself, lent in the
  // user's own modes and taken back into raw mode when it ends, and its output simply goes
  // where ours goes.
  const machine::TerminalView& view = machine::Get().view;
  bool plain = machine::IsBooter() && (view.lines || view.transcript);
  bool lent = false;
  int error = -1;
  if (!ours && !plain) error = RunOnPty(file, tail_text, output_fd);
  if (error < 0) {
    // Our own program, or a host program where the screen is plain text, or one for which no
    // pseudo-terminal could be had: the terminal itself.
    ChildStdio stdio;
    if (!ours) {
      stdio.out = output_fd;
      lent = true;
      terminal::Lend();
    }
    error = Run(file, tail_text, stdio, nullptr);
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
