// Taking over the real terminal and giving it back: raw mode, what it can show, its size, and
// the restore that every way out of the program ends with.
#include "console/terminal/terminal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "console/terminal/caps.hpp"
#include "console/terminal/output.hpp"
#include "machine/machine.hpp"

namespace terminal {
namespace {

// Set once Boot has run in this process (g_booted) or Attach (g_attached); Restore, which may
// run in a signal handler, needs nothing else (and the machine's word on whose duty the
// restore is: an attached program's only once the booter has died).
machine::Machine* volatile g_booted = nullptr;
machine::Machine* volatile g_attached = nullptr;
volatile sig_atomic_t g_restored = 0;  // 0 not yet, 1 under way, 2 done

// The restore's own descriptor of the terminal, opened non-blocking, -1 when there is none.
// A terminal that has stopped taking output (a dead SSH link, a pty nobody reads, flow
// control) would hold a blocking write for ever, and with it the program and the modes it
// owes the user. Standard output itself is not made non-blocking: it is usually one open file
// shared with the shell, whose writes would then fail.
int g_restore_fd = -1;

// A second open of the terminal (through /proc, so that it is the very device of standard
// output) has a non-blocking flag of its own. Only for a character device: another open of a
// log file would write at an offset of its own, over what is there.
void OpenRestoreDescriptor() {
  if (g_restore_fd >= 0) return;
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISCHR(st.st_mode)) return;
  g_restore_fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Raw input, as a PC keyboard gives it: no line editing, no echo, no signals from Ctrl-C
// (byte 3 is Ctrl-Break for the programs), no flow control (Ctrl-S is a key of the line
// editor), no CR to LF. Output processing stays on, so that anything that writes "\n" behind
// our back (a crash report, a host program) still starts its lines at the left; the renderer
// knows that LF then moves to column 1.
void MakeRaw(struct termios& modes) {
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Output flags that would drop or change a CR or LF behind the renderer's back.
  modes.c_oflag &= ~(OCRNL | ONOCR | ONLRET);
  modes.c_cflag &= ~(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

// True once this program has the terminal in raw mode, made so here or found so: then keys
// are read from it. A line tool (the interpreter from a shell) leaves the user's modes alone
// until it reads a key: the line typed ahead for the shell's next program stays in the
// terminal for that program, and a kill leaves nothing to undo.
bool g_raw = false;

// TCSADRAIN, never TCSAFLUSH: what has been typed stays to be read.
void EnterRawMode(machine::Machine& m) {
  struct termios modes = m.saved_modes;
  MakeRaw(modes);
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) == 0) g_raw = true;
}

void SaveModes(machine::Machine& m) {
  m.modes_saved = tcgetattr(STDIN_FILENO, &m.saved_modes) == 0;  // fails on no terminal
}

// In the booter, while a host program has the terminal: the modes to take it back in.
struct termios g_modes_before_lend {};
bool g_lent = false;

// In an attached program that found the terminal in line mode, lent to a host program that
// started it: the modes it found, given back at its end.
struct termios g_found_modes {};
bool g_found_line_mode = false;

// In an attached program: reads keys from a terminal found raw; one found in line mode is
// made raw when `take` (keeping those modes for Detach), else left as it is.
void TakeFromLineMode(bool take) {
  struct termios modes {};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &modes) != 0) return;
  if ((modes.c_lflag & (ICANON | ECHO | ISIG)) == 0) {
    g_raw = true;
    return;
  }
  if (!take) return;
  g_found_modes = modes;
  g_found_line_mode = true;
  MakeRaw(modes);
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) == 0) g_raw = true;
}

// True when the terminal's modes now are those given (the flags and control characters that
// raw mode changes).
bool InUserModes(const struct termios& user) {
  struct termios now {};
  if (tcgetattr(STDIN_FILENO, &now) != 0) return true;
  return now.c_iflag == user.c_iflag && now.c_lflag == user.c_lflag &&
         now.c_oflag == user.c_oflag && now.c_cflag == user.c_cflag &&
         now.c_cc[VMIN] == user.c_cc[VMIN] && now.c_cc[VTIME] == user.c_cc[VTIME];
}

// In the booter, while the session is stopped (SIGTSTP): the modes to take the terminal back
// in when it goes on.
struct termios g_modes_before_stop {};
bool g_suspended = false;
bool g_suspended_modes = false;

char* Append(char* p, const char* s) {
  while (*s != '\0') *p++ = *s++;
  return p;
}

}  // namespace

// Without a descriptor of its own (no /proc, or a terminal this user may not open again, or a
// log), standard output is made non-blocking just for these bytes.
bool WriteBounded(const char* data, size_t size) {
  if (g_restore_fd >= 0) return WriteAllTo(g_restore_fd, data, size, kEndingStallMs);
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  bool toggle = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (toggle) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  bool written = WriteAllTo(STDOUT_FILENO, data, size, kEndingStallMs);
  if (toggle) fcntl(STDOUT_FILENO, F_SETFL, flags);
  return written;
}

void Boot(void (*install_handlers)()) {
  machine::Machine& m = machine::Get();
  g_restored = 0;
  // A signal that comes while the terminal is taken over waits until Restore knows that there
  // is a terminal to give back; otherwise it could end the program with raw mode left on.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  SaveModes(m);
  if (m.modes_saved && !m.view.lines) EnterRawMode(m);
  DetectCaps();
  if (!m.view.lines) OpenRestoreDescriptor();  // plain lines leave nothing to restore
  install_handlers();
  g_booted = &m;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  int columns = 0, rows = 0;
  bool drawing = !m.view.transcript && !m.view.lines;  // plain text asks the terminal nothing
  if (drawing && ReadTerminalSize(columns, rows)) {
    m.view.term_columns = static_cast<uint16_t>(columns);
    m.view.term_rows = static_cast<uint16_t>(rows);
    if (columns < machine::kColumns || rows < machine::kRows) {
      // xterm's window operation 8: resize the text area to 25 rows of 80 columns. The answer,
      // if any, arrives as SIGWINCH; Present shows a notice until then.
      static const char kAsk[] = "\x1b[8;25;80t";
      WriteAll(kAsk, sizeof kAsk - 1, 1000);
    }
  }
}

void Attach(void (*install_handlers)(), bool line_tool) {
  // A host program that runs on a terminal of the machine's own (a pseudo-terminal whose
  // output its parent copies into the screen) has started this program: it draws on the real
  // terminal, which DOSTERMINAL names, as every program of the machine does.
  if (const char* value = std::getenv("DOSTERMINAL"); value != nullptr && *value != '\0') {
    char* end = nullptr;
    long fd = std::strtol(value, &end, 10);
    unsetenv("DOSTERMINAL");
    if (*end == '\0' && fd > STDERR_FILENO && fd < (1 << 20) && isatty(static_cast<int>(fd))) {
      dup2(static_cast<int>(fd), STDOUT_FILENO);
      close(static_cast<int>(fd));
    }
  }
  DetectCaps();
  if (!line_tool || !machine::Get().view.lines) OpenRestoreDescriptor();
  install_handlers();
  g_attached = &machine::Get();
  // A host program to which the booter lent the terminal (or a line tool that left it alone)
  // has started this program: the modes are the user's, and this program reads keys as the
  // machine does, raw. Detach gives the modes back. A line tool takes them only to read a key.
  TakeFromLineMode(!line_tool);
}

bool KeysFromTerminal() {
  // A process that has not taken the terminal over (a test's reader) reads it as it is.
  return g_raw || (g_booted == nullptr && g_attached == nullptr);
}

bool EchoesBreak() {
  machine::Machine* m = g_booted != nullptr ? g_booted : g_attached;
  struct termios modes {};
  if (m == nullptr || g_raw || !m->view.lines || tcgetattr(STDIN_FILENO, &modes) != 0) {
    return false;
  }
  return (modes.c_lflag & (ISIG | ECHO | ECHOCTL)) == (ISIG | ECHO | ECHOCTL);
}

void TakeKeyboard() {
  if (g_raw || g_restored != 0) return;
  machine::Machine* m = g_booted;
  if (m == nullptr) {
    if (g_attached != nullptr) TakeFromLineMode(true);
    return;
  }
  if (m->modes_saved) EnterRawMode(*m);
}

void Detach() {
  if (!g_found_line_mode) return;
  g_found_line_mode = false;
  Send();
  // The terminal as the host program had it: autowrap, the cursor shown, plain colours. A
  // transcript (a terminal that cannot position the cursor: TERM dumb, empty or unset) has
  // had no control sequence to undo, and takes none.
  if (isatty(STDOUT_FILENO) && !machine::Get().view.transcript) {
    static const char kLent[] = "\x1b[0m\x1b[?7h\x1b[?25h";
    WriteAll(kLent, sizeof kLent - 1, 2000);
  }
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_found_modes);
  Invalidate();
}

void PresentHeld() {
  const machine::TerminalView& v = machine::Get().view;
  if (!v.lines && !v.transcript) {
    // Drawn at the Send: one difference for all the writes in between, which nobody could see
    // one by one (nothing happens between them that anyone could wait for).
    NoteUnpresented();
    return;
  }
  Out().Hold(true);
  Present();
  Out().Hold(false);
}

void Send() {
  if (Unpresented()) Present();
  if (!Out().Send()) machine::Get().view.valid = false;
}

void Lend() {
  machine::Machine* m = g_booted;
  if (m == nullptr || g_restored != 0) return;
  Present();
  Send();
  machine::TerminalView& v = m->view;
  // Plain lines and transcripts never changed the terminal's state.
  if (isatty(STDOUT_FILENO) && !v.lines && !v.transcript) {
    char out[64];
    char* p = Append(out, "\x1b[0m\x1b[?7h\x1b[?25h");
    if (v.cursor_style >= 0) {
      p = Append(p, CurrentCaps().linux_console ? "\x1b[?0c" : "\x1b[0 q");
    }
    WriteAll(out, static_cast<size_t>(p - out), 2000);
  }
  if (g_raw && m->modes_saved && isatty(STDIN_FILENO) &&
      tcgetattr(STDIN_FILENO, &g_modes_before_lend) == 0) {
    g_lent = true;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &m->saved_modes);
  }
  Invalidate();
}

void TakeBack() {
  if (g_booted == nullptr || g_restored != 0) return;
  // The modes from before, whatever the host program left the terminal in.
  if (g_lent) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_modes_before_lend);
  g_lent = false;
  Invalidate();
}

namespace {

// What was presented and not yet sent goes out first, bounded (a sequence that a signal cut
// short in it is ended by the CAN that a restore begins with). Async-signal-safe.
void SendHeldBounded() {
  const char* pending = nullptr;
  size_t pending_size = 0;
  Out().TakePending(pending, pending_size);
  if (pending_size > 0) WriteBounded(pending, pending_size);
}

// The user's terminal back: its modes, the cursor shown in the user's own shape, colours
// reset, autowrap on, the cursor where the screen's cursor is (so that what a shell writes
// follows the text). Async-signal-safe.
void GiveBack(machine::Machine& m) {
  machine::TerminalView& v = m.view;
  // At most a few dozen bytes; built on the stack, since this may run in a signal handler.
  char out[128];
  char* p = out;
  // CAN first: a signal may have cut one of Present's sequences short, and CAN ends it.
  *p++ = '\x18';
  if (v.cursor_visible != 1) p = Append(p, "\x1b[?25h");
  if (v.cursor_style >= 0) {
    p = Append(p, CurrentCaps().linux_console ? "\x1b[?0c" : "\x1b[0 q");
  }
  if (v.bell_changed) p = Append(p, "\x1b[10]\x1b[11]");  // the Linux console's own bell
  p = Append(p, "\x1b[0m\x1b[?7h");
  if (!v.at_fresh_row) {
    p = Append(p, "\x1b[");
    int row = m.cursor_row < machine::kRows ? m.cursor_row : machine::kRows - 1;
    int col = m.cursor_col < machine::kColumns ? m.cursor_col : machine::kColumns - 1;
    p = AppendDecimal(p, static_cast<unsigned>(row + 1));
    *p++ = ';';
    p = AppendDecimal(p, static_cast<unsigned>(col + 1));
    *p++ = 'H';
  }
  // Plain text (a transcript, the interpreter's lines) changed nothing to undo.
  if (v.drawn) WriteBounded(out, static_cast<size_t>(p - out));
  v.valid = false;  // autowrap and colours are the user's again
  v.attr = -1;
  v.cursor_visible = 1;
  v.cursor_style = -1;
  v.bell_changed = false;
  UnboundStandardOutput();
  // TCSANOW, not TCSADRAIN: the bytes above have been through output processing already, and
  // a drain would wait for ever on a terminal that takes nothing. A line tool that never read
  // a key has nothing to give back, unless a program it ran was stopped or killed in raw mode.
  if (m.modes_saved && isatty(STDIN_FILENO) && (g_raw || !InUserModes(m.saved_modes))) {
    tcsetattr(STDIN_FILENO, TCSANOW, &m.saved_modes);
  }
}

}  // namespace

void Restore() {
  machine::Machine* m = g_booted != nullptr ? g_booted : g_attached;
  if (m == nullptr || g_restored == 2) return;
  if (g_restored == 1) {
    // A signal has cut short a restore that waits for a terminal which takes no output (a
    // stalled link, flow control): the program ends now, so the modes go back without waiting.
    g_restored = 2;
    UnboundStandardOutput();
    if (m->modes_saved && isatty(STDIN_FILENO)) {
      tcsetattr(STDIN_FILENO, TCSANOW, &m->saved_modes);
    }
    return;
  }
  SendHeldBounded();
  // The booter's duty, or that of the last program of the session once the booter has died.
  if (!machine::LeaveOwnsTerminal()) return;
  g_restored = 1;
  BoundWrites();  // the program is ending: a terminal that takes nothing cannot hold it
  GiveBack(*m);
  g_restored = 2;
}

void Suspend() {
  machine::Machine* m = g_booted;
  if (m == nullptr || g_restored != 0 || g_suspended) return;
  g_suspended = true;
  SendHeldBounded();
  g_suspended_modes = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_modes_before_stop) == 0;
  GiveBack(*m);
}

void Resume() {
  if (g_suspended && g_suspended_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_modes_before_stop);
  g_suspended = false;
  // The shell has written on the terminal meanwhile, and it may have changed size.
  if (g_booted != nullptr || g_attached != nullptr) Invalidate();
}

}  // namespace terminal
