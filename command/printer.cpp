// The printer device PRN: one print job per command, sent where DOSPRN says.
//
// lp, the host's own spooler, gets the job as UTF-8 text, which its text filter expects; a
// file or a "|command" named by DOSPRN gets the DOS printer's bytes unchanged.
//
// A job is collected first (in a memory file, see output.cpp) and sent here in one piece, so a
// printer command sees one job per command and a failure can be reported once. A job that
// cannot be delivered is never dropped quietly: the caller shows the message we give back.
//
// A print command may never finish (a stuck spooler, a printer that takes nothing). While we
// feed it and wait for it we keep watching for Ctrl-Break, typed at the terminal (byte 3) or
// sent as SIGINT: it ends the job. The command runs in a process group of its own so that the
// whole job ends, the shell of "|command" and whatever it started.
#include "command/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/keyboard.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "dos/descriptor.hpp"
#include "dos/host_walk.hpp"

namespace command {
namespace {

constexpr const char* kNotReady = "Printer not ready - set DOSPRN to a file or |command";

// What a print command gets: the DOS printer's bytes, or text for a Linux printer.
enum class JobText { kDosBytes, kUtf8 };

// How often a wait on the print command looks at the keyboard when nothing else wakes it.
constexpr int kBreakCheckMs = 50;
// How long a cancelled job has to end after SIGTERM before it is killed.
constexpr int kCancelGraceMs = 1000;

// Copies everything from `in` (from its start) to `out`. errno is kept on failure.
bool CopyAll(int in, int out) {
  if (lseek(in, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

bool OnHostPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (true) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + program;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// The first line of what the print command wrote to its standard error, for our message.
std::string FirstLine(int fd) {
  char buffer[200];
  ssize_t n = pread(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return "";
  std::string_view text(buffer, static_cast<size_t>(n));
  text = text.substr(0, text.find('\n'));
  return std::string(text);
}

// Waits up to `ms` for `fd` to be ready for `events` (fd -1: just the wait), waking early for
// a key at the terminal. True when a Ctrl-Break is pending afterwards.
bool WaitWatchingBreak(int fd, short events, int ms) {
  pollfd fds[2];
  int n = 0;
  if (fd >= 0) fds[n++] = {fd, events, 0};
  terminal::Send();  // the messages so far are on the terminal while the job is waited for
  bool terminal = isatty(STDIN_FILENO) != 0 && terminal::KeysFromTerminal();
  if (terminal) fds[n++] = {STDIN_FILENO, POLLIN, 0};
  poll(fds, static_cast<nfds_t>(n), ms);  // EINTR: a signal, perhaps SIGINT, looked at below
  if (terminal) keyboard::Poll();         // Ctrl-C typed in raw mode arrives as a byte
  return keyboard::BreakPending();
}

// Writes all of `data` into the pipe (non-blocking), watching for Ctrl-Break. False with errno
// set when the command stopped taking it; `cancelled` when Ctrl-Break came first.
bool WriteWatchingBreak(int pipe_fd, std::string_view data, bool& cancelled) {
  for (size_t done = 0; done < data.size();) {
    if (keyboard::BreakPending()) {
      cancelled = true;
      return false;
    }
    ssize_t w = write(pipe_fd, data.data() + done, data.size() - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (WaitWatchingBreak(pipe_fd, POLLOUT, kBreakCheckMs)) {
      cancelled = true;
      return false;
    }
  }
  return true;
}

// Feeds the whole job into the pipe, as DOS bytes or as UTF-8 text. False with errno set when
// the command stopped taking it; `cancelled` when Ctrl-Break came first.
bool FeedJob(int in, int pipe_fd, JobText text, bool& cancelled) {
  if (lseek(in, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  std::string converted;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    std::string_view chunk(buffer, static_cast<size_t>(n));
    if (text == JobText::kUtf8) {
      converted.clear();
      // A Linux printer's text filter reads UTF-8: accented names and box drawing print as
      // they show on screen; the codes below 128 stay, since a printer acts on line ends,
      // tabs and form feeds (iconv's CP437 reads them the same way).
      cp437::AppendUtf8(converted, chunk);
      chunk = converted;
    }
    if (!WriteWatchingBreak(pipe_fd, chunk, cancelled)) return false;
  }
}

// Waits for the print command to end, watching for Ctrl-Break. False when it was cancelled
// (then it has been ended and reaped) or could not be waited for.
bool WaitForPrintCommand(pid_t pid, int& status, bool& cancelled) {
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (WaitWatchingBreak(-1, 0, kBreakCheckMs)) {
      cancelled = true;
      return false;
    }
  }
}

// Ends a print job's whole process group: SIGTERM, then SIGKILL for what is left.
void EndPrintJob(pid_t pid) {
  kill(-pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < kCancelGraceMs; waited += 10) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    usleep(10000);
  }
  kill(-pid, SIGKILL);  // the group's stragglers, and the command itself if it ignored SIGTERM
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// A print command running with a pipe for the job as its standard input.
struct PrintCommand {
  pid_t pid = -1;
  dos::Fd job_pipe;  // our end of the pipe
  dos::Fd errors;    // a memory file that holds what the command wrote to its standard error
};

// Starts the command in a process group of its own, so that a cancel ends the whole job. Its
// standard output is discarded and its standard error kept aside: either would land on the
// terminal behind the emulated screen's back.
bool StartPrintCommand(const char* const argv[], PrintCommand& command) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  dos::Fd read_end(pipe_fds[0]);  // the command's, closed here once it has it
  command.job_pipe.Reset(pipe_fds[1]);
  command.errors.Reset(memfd_create("print-errors", MFD_CLOEXEC));
  // No ending signal between the start and the moment it would be passed on to the job.
  sigset_t all, previous;
  sigfillset(&all);
  sigdelset(&all, SIGINT);
  sigprocmask(SIG_BLOCK, &all, &previous);
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    dup2(read_end.Get(), STDIN_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    if (command.errors.Valid()) dup2(command.errors.Get(), STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  if (pid > 0) {
    setpgid(pid, pid);  // also here, so that the group exists before we may signal it
    terminal::SetRunningChild(pid, true);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  command.pid = pid;
  return pid > 0;
}

// Feeds the job to the running command. A command that stops reading early must not kill us
// with SIGPIPE: we report it. False with `write_errno` set when the job did not all go in.
bool SendJob(int fd, const PrintCommand& command, JobText text, bool& cancelled, int& write_errno) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  fcntl(command.job_pipe.Get(), F_SETFL, O_NONBLOCK);
  bool written = FeedJob(fd, command.job_pipe.Get(), text, cancelled);
  write_errno = errno;
  sigaction(SIGPIPE, &old, nullptr);
  return written;
}

// What the ended print command's status says, for the user; nothing when the job was printed.
Refusal Outcome(int status, bool written, int write_errno, const std::string& detail) {
  std::string message;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (written) return std::nullopt;
    message = std::string("Printer error - the print command did not take the whole job (") +
              std::strerror(write_errno) + ")";
  } else if (WIFEXITED(status)) {
    message = "Printer error - the print command failed (exit status " +
              std::to_string(WEXITSTATUS(status)) + ")";
  } else {
    message = "Printer error - the print command was stopped by signal " +
              std::to_string(WTERMSIG(status));
  }
  if (!detail.empty()) message += ": " + detail;
  return message;
}

// Pipes the job to a host command and waits for it, watching for Ctrl-Break.
Refusal PipeJob(int fd, const char* const argv[], JobText text) {
  PrintCommand command;
  bool started = StartPrintCommand(argv, command);
  bool written = false;
  bool cancelled = false;
  int write_errno = 0;
  if (started) written = SendJob(fd, command, text, cancelled, write_errno);
  command.job_pipe.Reset();  // the end of the job for the command
  int status = 0;
  bool ran = started;
  if (ran && !cancelled) ran = WaitForPrintCommand(command.pid, status, cancelled);
  if (cancelled) {
    EndPrintJob(command.pid);
    ran = true;
  }
  if (started) terminal::SetRunningChild(0);
  std::string detail = command.errors.Valid() ? FirstLine(command.errors.Get()) : "";
  command.errors.Reset();
  if (cancelled) {
    // The Ctrl-Break was for the job; the command's message reports it.
    keyboard::ClearBreak();
    console::TakeEchoedBreak();
    return std::string(kCancelledJob);
  }
  if (!ran) return "Printer not ready - cannot start the print command";
  return Outcome(status, written, write_errno, detail);
}

Refusal AppendJob(int fd, const char* file) {
  dos::Fd out(dos::OpenHostFile(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC));
  if (!out.Valid()) {
    return std::string("Printer not ready - cannot open ") + file + ": " + std::strerror(errno);
  }
  bool ok = CopyAll(fd, out.Get());
  int saved = errno;
  if (!out.Close() && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) return std::string("Printer error - writing ") + file + ": " + std::strerror(saved);
  return std::nullopt;
}

}  // namespace

Refusal PrintJob(int fd) {
  const char* setting = std::getenv("DOSPRN");
  if (setting != nullptr && *setting != '\0') {
    if (setting[0] == '|') {
      // A bar with no command after it would take every job and print nothing.
      std::string_view command(setting + 1);
      if (command.find_first_not_of(" \t") == std::string_view::npos) {
        return std::string(kNotReady);
      }
      const char* argv[] = {"sh", "-c", setting + 1, nullptr};
      return PipeJob(fd, argv, JobText::kDosBytes);
    }
    return AppendJob(fd, setting);
  }
  if (OnHostPath("lp")) {
    const char* argv[] = {"lp", nullptr};
    return PipeJob(fd, argv, JobText::kUtf8);
  }
  return std::string(kNotReady);
}

}  // namespace command
