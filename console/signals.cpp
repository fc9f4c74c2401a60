// Signal handlers for the terminal's sake.
//
//   SIGINT            Ctrl-Break (keyboard::RequestBreak is async-signal-safe).
//   SIGWINCH          the terminal's size changed: a flag that Present looks at.
//   SIGPIPE, SIGTTOU  ignored: a vanished terminal shows as a failed write, and giving the
//                     terminal back from the background must not stop the program.
//   SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, and every other
//   signal whose default ends the program (SIGUSR1, SIGALRM, SIGXCPU, SIGXFSZ, SIGSYS...)
//                     a child program that is running gets the signal too, and is waited
//                     for, so that no program of the session draws on the terminal once it
//                     has been given back; in the program that booted the machine the
//                     terminal is given back then. The signal then takes its earlier
//                     course, so the exit status still names it. The earlier handler is put
//                     back rather than the default, so a sanitizer's crash report still
//                     appears; a fault raised by an instruction is simply returned from, and
//                     the instruction faults again.
// A signal that was ignored when the program started (nohup) stays ignored.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstddef>

#include "console/keyboard.hpp"
#include "console/terminal.hpp"
#include "console/terminal_signals.hpp"

namespace terminal {
namespace {

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_child = 0;        // the child program being waited for; 0 for none
volatile sig_atomic_t g_child_group = 0;  // 1: the child leads a process group of its own
void (*volatile g_cleanup)() = nullptr;

// How long an ending program waits for its child to end: a program of someone else's may
// ignore the signal, and the terminal must still be given back.
constexpr int kChildWaitMs = 2000;

// The ending and crash signals; a handler found on them (a sanitizer's) is chained to.
constexpr int kFatal[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,   SIGBUS,  SIGFPE,  SIGILL,
                          SIGABRT, SIGUSR1, SIGUSR2, SIGALRM,   SIGXCPU, SIGXFSZ, SIGVTALRM,
                          SIGPROF, SIGPWR,  SIGSYS,  SIGSTKFLT, SIGTRAP, SIGPOLL};
// From here on, signals that merely end a program by default: taken over only while they
// still do, since a handler on one (a profiler's SIGPROF) means someone else uses it.
constexpr size_t kFirstOnlyIfDefault = 8;
struct sigaction g_previous[sizeof kFatal / sizeof kFatal[0]];

// Room to run the handler after a stack overflow.
alignas(16) char g_alt_stack[64 * 1024];

void OnInterrupt(int) {
  keyboard::RequestBreak();
}

void OnResize(int) {
  g_resized = 1;
}

// Passes the signal on to the running child and waits for it to end (async-signal-safe).
void EndChild(int sig) {
  pid_t child = g_child;
  if (child <= 0) return;
  g_child = 0;
  kill(g_child_group != 0 ? -child : child, sig);
  for (int waited = 0; waited < kChildWaitMs; waited += 10) {
    pid_t done = waitpid(child, nullptr, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return;
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
}

void OnFatal(int sig, siginfo_t* info, void*) {
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  bool raised_by_instruction = fault && info != nullptr && info->si_code > 0;
  if (!raised_by_instruction) EndChild(sig);
  RunEndingCleanup();
  Restore();
  for (size_t i = 0; i < sizeof kFatal / sizeof kFatal[0]; ++i) {
    if (kFatal[i] == sig) sigaction(sig, &g_previous[i], nullptr);
  }
  if (raised_by_instruction) return;
  raise(sig);  // delivered once this handler returns
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Handle(SIGINT, OnInterrupt);
  Handle(SIGWINCH, OnResize);
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGTTOU, SIG_IGN);
  // Every program takes the ending signals, to pass them on to a child it waits for; only the
  // one that booted the machine also gives the terminal back (Restore does nothing elsewhere).
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = sizeof g_alt_stack;
    sigaltstack(&ours, nullptr);
  }
  // One call a signal: ours goes in, and the one it replaced comes back; in the rare case that
  // the earlier one is to stay (ignored, or someone else's), it is put back. Signals wait
  // meanwhile, so that an ignored one is never taken in between.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  struct sigaction action {};
  action.sa_sigaction = OnFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  for (size_t i = 0; i < sizeof kFatal / sizeof kFatal[0]; ++i) {
    struct sigaction previous {};
    if (sigaction(kFatal[i], &action, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction == OnFatal) continue;
    bool ignored = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN;
    bool is_default = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
    if (ignored || (i >= kFirstOnlyIfDefault && !is_default)) {
      sigaction(kFatal[i], &previous, nullptr);
      continue;
    }
    g_previous[i] = previous;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void SetEndingCleanup(void (*cleanup)()) {
  g_cleanup = cleanup;
}

void RunEndingCleanup() {
  void (*cleanup)() = g_cleanup;
  if (cleanup != nullptr) cleanup();
}

void SetRunningChild(pid_t pid, bool own_group) {
  g_child = 0;
  g_child_group = own_group ? 1 : 0;
  g_child = pid;
}

bool ResizePending() {
  return g_resized != 0;
}

bool TakeResize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

}  // namespace terminal
