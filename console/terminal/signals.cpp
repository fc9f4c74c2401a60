// Signal handlers for the terminal's sake.
//
//   SIGINT            Ctrl-Break (RaiseBreak is async-signal-safe); the program
//                     ends at its next key read or screen write, so from now on its writes
//                     wait for the terminal boundedly, the one under way too.
//   SIGWINCH          the terminal's size changed: a flag that Present looks at.
//   SIGTSTP           the session stops: the child program being waited for is stopped
//                     first, then the program that booted the machine gives the terminal
//                     back, then this program stops. When it goes on (SIGCONT) the booter
//                     takes the terminal again, and only then do the programs below it go
//                     on, repainting the whole screen. A program below the booter that is
//                     told to stop from outside passes it up to the booter and stops, so
//                     that the whole session stops and goes on together.
//   SIGCONT           the screen is repainted at the next Present (the shell or another
//                     program may have written on the terminal meanwhile).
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
// An ending signal that comes while the transcript is being written waits until that is done
// (EndingSignalsWait), so that the transcript's last screen follows the rows already out,
// once each.
// A signal that was ignored when the program started (nohup) stays ignored.
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

#include "console/terminal/output.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "machine/machine.hpp"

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

// Ending signals that came inside an EndingSignalsWait, and how deep in one the program is.
volatile sig_atomic_t g_waiting_depth = 0;
volatile sig_atomic_t g_deferred = 0;

volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_signalled = 0;  // the break came as SIGINT: 1, 2 when already shown

void OnInterrupt(int) {
  RaiseSignalledBreak(false);
  BoundWrites();
}

void OnResize(int) {
  g_resized = 1;
}

void OnContinue(int) {
  int saved = errno;
  Invalidate();
  g_resized = 1;  // WaitKey presents then; the size may have changed meanwhile as well
  errno = saved;
}

// Waits (10 ms steps, kChildWaitMs at most) until the child has stopped or ended; it stays to
// be waited for by whoever waits for it.
void WaitChildStopped(pid_t child);

// The session's stop as the programs below the booter see it: a futex word of the machine.
void SetSessionStopped(machine::Machine& m, bool stopped) {
  __atomic_store_n(&m.session_stopped, stopped ? 1u : 0u, __ATOMIC_SEQ_CST);
  if (!stopped) {
    syscall(SYS_futex, &m.session_stopped, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
  }
}

// In a program below the booter that goes on after a stop: nothing is drawn and no key read
// until the booter has the terminal back in raw mode, or a key typed at the redrawn question
// would be taken in the user's modes (echoed, its CR made LF). A booter that is still stopped
// is sent on: the session goes on together. kChildWaitMs at most, for a booter that never
// takes the terminal back.
void WaitSessionGoesOn(machine::Machine& m) {
  if (__atomic_load_n(&m.session_stopped, __ATOMIC_SEQ_CST) == 0) return;
  machine::BooterState booter = machine::StateOfBooter(m);
  if (booter == machine::BooterState::kGone) return;
  // Only a stopped one: a SIGCONT to one that goes on already would have it take the screen
  // for changed once more, while this program draws it.
  if (booter == machine::BooterState::kStopped) kill(m.booter, SIGCONT);
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += kChildWaitMs / 1000;
  while (__atomic_load_n(&m.session_stopped, __ATOMIC_SEQ_CST) != 0) {
    // Absolute, so that the signals that interrupt it do not make the wait longer.
    long r = syscall(SYS_futex, &m.session_stopped, FUTEX_WAIT_BITSET, 1u, &deadline, nullptr,
                     FUTEX_BITSET_MATCH_ANY);
    if (r != 0 && errno == ETIMEDOUT) return;
  }
}

void OnStop(int, siginfo_t* info, void*) {
  int saved = errno;
  pid_t self = getpid();
  machine::Machine& m = machine::Get();
  bool booter = m.booter == self;
  pid_t from = info != nullptr && info->si_code == SI_USER ? info->si_pid : 0;
  // Told from outside, a program below the booter has the session stop from its top, and stops
  // itself too rather than wait for the top to pass the stop down: when the stop came to the
  // whole group, the one passed down would merge into this one, still pending, and be lost.
  if (!booter && from != getppid() && machine::StateOfBooter(m) == machine::BooterState::kRunning) {
    kill(m.booter, SIGTSTP);
  }
  if (booter) SetSessionStopped(m, true);
  pid_t child = g_child;
  pid_t target = g_child_group != 0 ? -child : child;
  if (child > 0) {
    kill(target, SIGTSTP);
    WaitChildStopped(child);
  }
  Suspend();
  raise(SIGSTOP);
  if (booter) {
    // Going on. A stop that the programs below passed up while this one stopped them is done
    // with: acted on now, it would stop the session again.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTSTP);
    timespec now{0, 0};
    while (sigtimedwait(&stops, nullptr, &now) > 0) {
    }
    Resume();
    SetSessionStopped(m, false);
  } else {
    WaitSessionGoesOn(m);
    Resume();
  }
  if (child > 0) kill(target, SIGCONT);
  g_resized = 1;
  errno = saved;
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

void WaitChildStopped(pid_t child) {
  for (int waited = 0; waited < kChildWaitMs; waited += 10) {
    siginfo_t state{};
    if (waitid(P_PID, static_cast<id_t>(child), &state, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) !=
            0 ||
        state.si_pid == child) {
      return;
    }
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
}

void OnFatal(int sig, siginfo_t* info, void*);

// The handler for an ending signal (the previous one is kept in g_previous).
struct sigaction FatalAction() {
  struct sigaction action {};
  action.sa_sigaction = OnFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  return action;
}

void HandleFatal(int sig) {
  struct sigaction action = FatalAction();
  sigaction(sig, &action, nullptr);
}

void OnFatal(int sig, siginfo_t* info, void*) {
  bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  bool raised_by_instruction = fault && info != nullptr && info->si_code > 0;
  if (!raised_by_instruction && g_waiting_depth > 0) {
    // The transcript is being written: the signal is acted on once that is done, and the
    // write under way, should the log or terminal take nothing, does not hold it long.
    g_deferred = sig;
    BoundWrites();
    HandleFatal(sig);
    return;
  }
  if (!raised_by_instruction) {
    BoundWrites();
    EndChild(sig);
  }
  RunEndingCleanup();
  // The log ends with the last screen, after what this program and its child have written.
  if (!raised_by_instruction) FinishTranscript();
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
  Handle(SIGCONT, OnContinue);
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGTTOU, SIG_IGN);
  struct sigaction previous {};
  if (sigaction(SIGTSTP, nullptr, &previous) == 0 &&
      ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_IGN)) {
    struct sigaction stop {};
    stop.sa_sigaction = OnStop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGTSTP, &stop, nullptr);
  }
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
  struct sigaction action = FatalAction();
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

EndingSignalsWait::EndingSignalsWait() {
  g_waiting_depth = g_waiting_depth + 1;
}

EndingSignalsWait::~EndingSignalsWait() {
  g_waiting_depth = g_waiting_depth - 1;
  if (g_waiting_depth == 0 && g_deferred != 0) {
    int sig = g_deferred;
    g_deferred = 0;
    raise(sig);
  }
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

void RaiseBreak() {
  g_break = 1;
}

void RaiseSignalledBreak(bool shown) {
  // Set before the break itself: a reader that sees the break sees where it came from.
  if (g_signalled != 2) g_signalled = shown ? 2 : 1;
  g_break = 1;
}

bool BreakRaised() {
  return g_break != 0;
}

bool BreakRaisedBySignal() {
  return g_break != 0 && g_signalled != 0;
}

bool BreakRaisedShown() {
  return g_break != 0 && g_signalled == 2;
}

void LowerBreak() {
  g_break = 0;
  g_signalled = 0;
}

bool TakeResize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

}  // namespace terminal
