// The DOS program run as the command's child (see child_program.hpp).
#include "launch/child_program.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace launch {
namespace {

volatile sig_atomic_t g_child = 0;

void PassOn(int sig) {
  if (g_child > 0) kill(static_cast<pid_t>(g_child), sig);
}

// The signals this process handles while the program runs, and what it does with each.
constexpr int kIgnored[] = {SIGINT, SIGQUIT};
constexpr int kPassed[] = {SIGTERM, SIGHUP, SIGTSTP};

struct Handlers {
  struct sigaction ignored[std::size(kIgnored)];
  struct sigaction passed[std::size(kPassed)];
};

void Install(Handlers& before) {
  struct sigaction ignore {
  }, pass{};
  ignore.sa_handler = SIG_IGN;
  pass.sa_handler = PassOn;
  sigemptyset(&pass.sa_mask);
  pass.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kIgnored); ++i)
    sigaction(kIgnored[i], &ignore, &before.ignored[i]);
  for (size_t i = 0; i < std::size(kPassed); ++i) sigaction(kPassed[i], &pass, &before.passed[i]);
}

void Restore(const Handlers& before) {
  for (size_t i = 0; i < std::size(kIgnored); ++i)
    sigaction(kIgnored[i], &before.ignored[i], nullptr);
  for (size_t i = 0; i < std::size(kPassed); ++i) sigaction(kPassed[i], &before.passed[i], nullptr);
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A terminal that takes control sequences: TERM set, and not dumb.
bool PositionsTheCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// The terminal as it was before the program started, after a signal ended the program: the
// modes, and on a terminal that takes them, colours, autowrap and the cursor as a shell expects
// them. Nothing when the terminal already is as it was (the program, or the last program of
// its session, gave it back).
void GiveBack(const struct termios& before) {
  struct termios now {};
  if (tcgetattr(STDIN_FILENO, &now) != 0 || SameModes(now, before)) return;
  // From the background as well: the shell may have taken the terminal back already.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  if (isatty(STDOUT_FILENO) && PositionsTheCursor()) {
    static const char kPlain[] = "\x1b[0m\x1b[?7h\x1b[?25h";
    // Non-blocking: a terminal that takes no output must not keep the modes from going back.
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    if (write(STDOUT_FILENO, kPlain, sizeof kPlain - 1) < 0) {
      // Lost with the terminal; the modes still go back.
    }
    if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &before);
  sigaction(SIGTTOU, &old, nullptr);
}

}  // namespace

int StartAndWait(const char* path, char* const argv[], int& status) {
  struct termios modes {};
  bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes) == 0;
  // Whether the program could be started is learnt through a pipe that exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  // No signal to pass on between the start and the moment the program's pid is known.
  sigset_t passed, previous;
  sigemptyset(&passed);
  for (int sig : kPassed) sigaddset(&passed, sig);
  sigprocmask(SIG_BLOCK, &passed, &previous);
  Handlers before;
  Install(before);
  pid_t pid = fork();
  if (pid == 0) {
    Restore(before);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    execv(path, argv);
    int error = errno;
    if (write(report[1], &error, sizeof error) < 0) {
      // The parent then sees the program end with 127.
    }
    _exit(127);
  }
  int error = pid < 0 ? errno : 0;
  g_child = pid > 0 ? pid : 0;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (pid > 0) {
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n != static_cast<ssize_t>(sizeof error)) error = 0;
  }
  close(report[0]);
  // This process stops only once the program has (its session stopped, the terminal given
  // back): the shell, which waits for this process, then takes the terminal from a session
  // that has done with it.
  while (pid > 0) {
    if (waitpid(pid, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!WIFSTOPPED(status)) break;
    raise(SIGSTOP);
  }
  g_child = 0;
  Restore(before);
  if (error == 0 && terminal && WIFSIGNALED(status)) GiveBack(modes);
  return error;
}

}  // namespace launch
