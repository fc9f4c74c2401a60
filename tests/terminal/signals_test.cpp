// The ways out of a program that booted the machine: each gives the terminal back (raw mode
// off, autowrap and cursor back), and the exit status still names the signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "machine/machine.hpp"

namespace {

struct Outcome {
  int status = 0;
  std::string output;
  tcflag_t lflag_after = 0;
};

// A child with a pty's slave as its terminal, and the modes the terminal had before it.
struct BootedChild {
  int master = -1;
  int slave = -1;
  struct termios initial {};
  pid_t pid = -1;
};

// Forks a child on a fresh 80 x 25 pty; it boots the machine, then runs `then` and exits.
BootedChild ForkBooted(const std::function<void()>& then) {
  BootedChild child;
  struct winsize size = {25, 80, 0, 0};
  if (openpty(&child.master, &child.slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pty";
    return child;
  }
  tcgetattr(child.slave, &child.initial);
  std::fflush(stdout);
  child.pid = fork();
  if (child.pid == 0) {
    dup2(child.slave, STDIN_FILENO);
    dup2(child.slave, STDOUT_FILENO);
    close(child.master);
    setenv("TERM", "xterm", 1);
    machine::Get();
    terminal::Boot(terminal::InstallSignalHandlers);
    then();
    _exit(0);
  }
  return child;
}

// The child boots and draws, then `die` ends it.
Outcome RunChild(void (*die)()) {
  Outcome outcome;
  BootedChild child = ForkBooted([die] {
    terminal::Present();
    die();
  });
  if (child.pid < 0) return outcome;
  close(child.slave);
  // Read until the child has gone and the pty reports the end.
  for (;;) {
    struct pollfd p = {child.master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char buffer[4096];
    ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.output.append(buffer, n);
  }
  waitpid(child.pid, &outcome.status, 0);
  close(child.master);
  return outcome;
}

bool Restored(const std::string& output) {
  return output.find("\x1b[?7h") != std::string::npos &&
         output.rfind("\x1b[0m") != std::string::npos;
}

TEST(Signals, EndingSignalsRestoreTheTerminalAndKeepTheirStatus) {
  struct Case {
    int sig;
    void (*die)();
  } cases[] = {
      {SIGTERM, [] { raise(SIGTERM); }},
      {SIGHUP, [] { raise(SIGHUP); }},
      {SIGQUIT, [] { raise(SIGQUIT); }},
      // Signals that end a program by default, sent by someone else (kill -USR1, an alarm)
      // or by the system's limits (ulimit -t, ulimit -f).
      {SIGUSR1, [] { raise(SIGUSR1); }},
      {SIGUSR2, [] { raise(SIGUSR2); }},
      {SIGALRM, [] { raise(SIGALRM); }},
      {SIGXCPU, [] { raise(SIGXCPU); }},
      {SIGXFSZ, [] { raise(SIGXFSZ); }},
      {SIGVTALRM, [] { raise(SIGVTALRM); }},
      {SIGPROF, [] { raise(SIGPROF); }},
      {SIGPWR, [] { raise(SIGPWR); }},
      {SIGSYS, [] { raise(SIGSYS); }},
      {SIGTRAP, [] { raise(SIGTRAP); }},
  };
  for (const Case& c : cases) {
    Outcome o = RunChild(c.die);
    EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == c.sig)
        << "signal " << c.sig << ": status " << o.status;
    EXPECT_TRUE(Restored(o.output)) << "signal " << c.sig;
  }
}

// SIGTERM sent the moment raw mode shows on the terminal, while the program is still taking
// the terminal over: the modes are given back all the same.
TEST(Signals, AnEndingSignalDuringTheTakeOverStillGivesTheTerminalBack) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    BootedChild child = ForkBooted([] {
      for (;;) pause();
    });
    ASSERT_GE(child.pid, 0);
    struct termios now {};
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (long spin = 1; tcgetattr(child.slave, &now) == 0 && (now.c_lflag & ICANON) != 0; ++spin) {
      if (spin % 4096 == 0 && std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "raw mode never came";
        break;
      }
    }
    kill(child.pid, SIGTERM);
    int status = 0;
    waitpid(child.pid, &status, 0);  // what the child writes is a few bytes: the pty holds them
    tcgetattr(child.slave, &now);
    close(child.master);
    close(child.slave);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    ASSERT_EQ(now.c_lflag, child.initial.c_lflag) << "attempt " << attempt;
  }
}

// The terminal has stopped taking output (a stalled link, flow control) as the program gives
// it back at its end, and an ending signal comes: the modes go back even so.
TEST(Signals, AnEndingSignalWhileTheRestoreWaitsForTheTerminalStillGivesTheModesBack) {
  BootedChild child = ForkBooted([] {
    terminal::Present();
    tcflow(STDOUT_FILENO, TCOOFF);
    terminal::Restore();
    // The restore gives up on the stalled terminal after a while; the signal ends the child
    // either way.
    for (;;) pause();
  });
  ASSERT_GE(child.pid, 0);
  // Until the child waits in the restore's write.
  struct termios now {};
  for (int i = 0; i < 500 && tcgetattr(child.slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
       ++i) {
    usleep(2000);
  }
  usleep(100000);
  kill(child.pid, SIGTERM);
  usleep(100000);
  tcflow(child.slave, TCOON);
  int status = 0;
  waitpid(child.pid, &status, 0);
  tcgetattr(child.slave, &now);
  close(child.master);
  close(child.slave);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(now.c_lflag, child.initial.c_lflag);
}

TEST(Signals, CrashRestoresTheTerminalAndStillFails) {
  Outcome o = RunChild([] {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  });
  // Without a sanitizer the child dies of SIGSEGV; with one, the sanitizer reports and exits
  // non-zero. Either way the crash is not hidden.
  EXPECT_TRUE(WIFSIGNALED(o.status) || (WIFEXITED(o.status) && WEXITSTATUS(o.status) != 0))
      << "status " << o.status;
  EXPECT_TRUE(Restored(o.output));
}

TEST(Signals, InterruptIsCtrlBreakNotDeath) {
  Outcome o = RunChild([] {
    raise(SIGINT);
    terminal::Restore();
    terminal::Restore();  // a second time does nothing
    _exit(7);
  });
  EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 7) << "status " << o.status;
  size_t first = o.output.find("\x1b[?7h");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(o.output.find("\x1b[?7h", first + 1), std::string::npos) << "restored twice";
}

}  // namespace
