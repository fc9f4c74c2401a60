// The keyboard: reads standard input, turns it into BIOS key words and keeps them in the
// machine's type-ahead buffer, which every program of the session shares.
//
// From a terminal the bytes go through the key decoder. A lone ESC is the one thing that
// cannot be decided from the bytes alone: it is the Esc key, or the start of a sequence whose
// rest is still on its way. We keep undecided bytes here and wait: while bytes keep coming the
// sequence goes on; once the Esc delay (5 ms, see kEscDelayNs) has passed since the last of
// them with nothing behind it, the decoder finishes what is there (ESC alone becomes Esc, a
// truncated sequence is dropped). The delay counts from when we read the byte; a program busy
// elsewhere reads it late, but then it is not waiting for a key either.
//
// We never set O_NONBLOCK on standard input: a terminal's stdin, stdout and stderr are
// usually one open file shared with the shell and our other programs, so the flag would make
// their writes fail with EAGAIN. poll() with no wait tells us when a read will not block.
//
// Standard input that is not a terminal (a pipe, a file) is a script of keys, decoded as typed
// bytes are (see DecodePending), and its end is recorded in the machine so that a program
// waiting for a key can stop.
//
// We read no more bytes than the type-ahead has room for: what we read becomes keys in the
// shared buffer, and what we leave unread stays in the kernel for later, for us or a child.
//
// Keys typed at the terminal while it is too small for the screen (only the notice asking
// for 80 x 25 shows) are dropped, not kept for later: they were typed blind. Ctrl-Break still
// acts.
#include "console/keyboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "console/key_decoder.hpp"
#include "console/terminal/caps.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "machine/machine.hpp"

namespace keyboard {
namespace {

// The silence that makes a lone ESC the Esc key: 5 ms.
// What it buys: the goal is the key's effect on the screen at most 10 ms after the byte was
// typed, for 999 presses in 1000, on a loaded machine. The wait is only the first part of that;
// waking up from it, acting on the key and drawing the result come on top, and on a busy
// machine the scheduler alone adds milliseconds now and then (with a 9 ms wait, 1 press in 100
// took up to 12.7 ms from outside). Half the budget is left for that tail: measured from
// outside over 1000 presses on a loaded machine, the median is 5.3 ms and the slowest press
// 5.6 to 10.5 ms.
// What it costs: the bytes of one key's sequence must arrive less than 5 ms apart, or the key
// is taken for Esc and letters. A terminal writes a key's sequence in one go and SSH carries it
// in one packet; on a serial line of 9600 baud a byte takes about 1 ms, which leaves a margin
// of four. At 2400 baud and below (over 4 ms a byte) cursor keys could be misread.
constexpr int64_t kEscDelayNs = 5'000'000;
// After a lone Esc: how long the rest of a cursor or function key's sequence may come behind
// it and still be that key. A slow link (a modem, a congested SSH hop) can split a key's bytes
// by more than the Esc delay; the Esc has gone to the program by then, but "[A" typed into a
// field as text is worse than an arrow that also pressed Esc. A person who types Esc, then "["
// or "O" and a letter, within 50 ms is rare; such letters are taken as the key too.
constexpr int64_t kLateSequenceNs = 50'000'000;
// A wait with no end of its own: until a key, a signal or the owner's end.
constexpr int64_t kNoTimeout = -1;
constexpr uint16_t kEnterKey = 0x1C0D;

enum class Source { kUnknown, kTerminal, kStream };
Source g_source = Source::kUnknown;
bool g_utf8 = true;

// Bytes read from the terminal that do not make a whole key yet, and when the last arrived.
uint8_t g_pending[kMaxSequence];
int g_pending_length = 0;
int64_t g_pending_since = 0;
// When the byte of the last lone Esc arrived (0: none lately).
int64_t g_lone_esc_at = 0;

int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

Source GetSource() {
  if (g_source == Source::kUnknown) {
    g_source = isatty(0) ? Source::kTerminal : Source::kStream;
    // A terminal that shows CP437 also types it; every other one is taken to type UTF-8.
    g_utf8 = terminal::CurrentCaps().charset != terminal::Charset::kCp437;
  }
  return g_source;
}

// The type-ahead ring: key_head == key_tail is empty, so it holds kTypeAhead - 1 keys.
machine::Machine& Ring() {
  machine::Machine& m = machine::Get();
  if (m.key_head >= machine::kTypeAhead || m.key_tail >= machine::kTypeAhead) {
    m.key_head = m.key_tail = 0;
  }
  return m;
}

int FreeSlots() {
  machine::Machine& m = Ring();
  int used = (m.key_tail - m.key_head + machine::kTypeAhead) % machine::kTypeAhead;
  return machine::kTypeAhead - 1 - used;
}

void Push(uint16_t key) {
  machine::Machine& m = Ring();
  // While a terminal too small for the screen shows only the notice, a key typed there would
  // answer a question nobody can see: it is dropped. A script's keys were meant for the
  // screens whatever their size.
  if (m.view.too_small && g_source == Source::kTerminal) return;
  uint16_t next = static_cast<uint16_t>((m.key_tail + 1) % machine::kTypeAhead);
  if (next == m.key_head) return;  // full: the key is lost, as on a PC
  m.typeahead[m.key_tail] = key;
  m.key_tail = next;
}

bool Take(uint16_t& key) {
  machine::Machine& m = Ring();
  if (m.key_head == m.key_tail) return false;
  key = m.typeahead[m.key_head];
  m.key_head = static_cast<uint16_t>((m.key_head + 1) % machine::kTypeAhead);
  return true;
}

bool Readable(int timeout_ms) {
  pollfd p{0, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

// The rest of a sequence whose ESC went alone: `bytes` start with '[' or 'O' and came within
// kLateSequenceNs of that Esc. Decoded with the ESC put back in front: a whole key's sequence
// is that key, a broken one is dropped. Length 0 with kNeedMore: wait for more; length 0 with
// kRefused: not a sequence after all, the bytes are typed text.
Decoded LateSequence(const uint8_t* bytes, int count, bool silence) {
  uint8_t sequence[kMaxSequence];
  sequence[0] = 0x1B;
  int n = count < kMaxSequence - 1 ? count : kMaxSequence - 1;
  std::memcpy(sequence + 1, bytes, static_cast<size_t>(n));
  Decoded d = DecodeKey(sequence, n + 1, silence, g_utf8);
  if (d.step == Step::kNeedMore) return silence ? Decoded{Step::kRefused, 0, 0} : d;
  // ESC [ or ESC O alone (Alt-[ or Alt-O) is no key's sequence: the letter is text.
  if (d.length <= 2) return {Step::kRefused, 0, 0};
  d.length -= 1;
  return d;
}

// Turns the pending bytes into keys as far as they go. Terminal and script share this path, so
// a script types exactly what the same bytes typed at the terminal would: byte 3 is Ctrl-Break,
// UTF-8 text becomes its CP437 codes (a character with none is dropped). Only three bytes read
// differently from a script, which has no timing: ESC is always the Esc key (a script cannot
// tell a lone Esc from the start of a sequence, so it never sends sequences), and CR or LF is
// Enter, an LF right after a CR dropped (CR LF lines give one Enter, even split across reads).
// `silence`: nothing more will come soon (the Esc delay has passed, or the script has ended),
// so an incomplete sequence is finished as what it is.
void DecodePending(bool silence, bool script) {
  machine::Machine& m = machine::Get();
  int at = 0;
  while (at < g_pending_length) {
    uint8_t b = g_pending[at];
    if (script && (b == '\r' || b == '\n' || b == 0x1B)) {
      if (!(b == '\n' && m.input_after_cr)) Push(b == 0x1B ? KeyFromCode(b) : kEnterKey);
      m.input_after_cr = b == '\r';
      ++at;
      continue;
    }
    if (!script && g_lone_esc_at != 0) {
      bool late = (b == '[' || b == 'O') && g_pending_since - g_lone_esc_at <= kLateSequenceNs;
      if (late) {
        Decoded rest = LateSequence(g_pending + at, g_pending_length - at, silence);
        if (rest.step == Step::kNeedMore) break;  // the Esc is kept for the next look
        g_lone_esc_at = 0;
        if (rest.length > 0) {
          if (rest.step == Step::kKey) Push(rest.key);
          at += rest.length;
          continue;
        }
      } else {
        g_lone_esc_at = 0;
      }
    }
    Decoded d = DecodeKey(g_pending + at, g_pending_length - at, silence, g_utf8);
    if (!script && silence && d.step == Step::kKey && d.length == 1 && b == 0x1B &&
        at + 1 == g_pending_length) {
      g_lone_esc_at = g_pending_since;
    }
    if (d.step == Step::kNeedMore) {
      if (!silence) break;
      d.length = g_pending_length - at;  // cannot happen after a silence; never get stuck
    }
    if (script) m.input_after_cr = false;
    if (d.step == Step::kKey) Push(d.key);
    if (d.step == Step::kBreak) RequestBreak();
    at += d.length > 0 ? d.length : 1;
  }
  g_pending_length -= at;
  std::memmove(g_pending, g_pending + at, static_cast<size_t>(g_pending_length));
}

// Reads what standard input holds now into the pending bytes, no more than can become keys.
// False when nothing was read; at the end of input (or a hang-up) the machine records it.
bool ReadPending() {
  int room = FreeSlots() - g_pending_length;
  if (room > kMaxSequence - g_pending_length) room = kMaxSequence - g_pending_length;
  if (room <= 0 || !Readable(0)) return false;
  ssize_t got = read(0, g_pending + g_pending_length, static_cast<size_t>(room));
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) {
    // The end of a script, or a terminal that has gone (hang-up): nothing more will be typed.
    machine::Get().input_ended = true;
    return false;
  }
  g_pending_length += static_cast<int>(got);
  g_pending_since = Now();
  return got == room;  // there may be more
}

// A lone Esc is decided by the time of the last look at the input, taken before that look: a
// program held off the processor between a read that found nothing and the decision does not
// split a key whose rest arrived within the delay.
void PollTerminal() {
  int64_t looked = 0;
  bool more = true;
  while (more) {
    looked = Now();
    more = ReadPending();
    DecodePending(false, false);
  }
  if (g_pending_length > 0 && looked - g_pending_since >= kEscDelayNs) DecodePending(true, false);
}

void PollStream() {
  machine::Machine& m = machine::Get();
  bool more = true;
  while (more && !m.input_ended) {
    more = ReadPending();
    DecodePending(m.input_ended, true);
  }
}

// The session's owner (the program that booted the machine), watched through a pidfd while
// this program waits: -2 not opened yet, -1 none to watch (this program is the owner, or it
// has gone, or the kernel has no pidfds).
int g_owner = -2;

int OwnerDescriptor() {
  if (g_owner != -2) return g_owner;
  g_owner = -1;
  const machine::Machine& m = machine::Get();
  if (machine::IsBooter() || m.booter <= 0) return g_owner;
  int fd = static_cast<int>(syscall(SYS_pidfd_open, m.booter, 0));
  if (fd >= 0 && fd <= STDERR_FILENO) {
    // A standard descriptor that was closed at the start stays free for what it stands for.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    fd = moved;
  }
  if (fd < 0) return g_owner;
  // Opened after the pid could have been taken by another process: the start time tells.
  if (m.booter_start != 0 && machine::ProcessStart(m.booter) != m.booter_start) {
    close(fd);
    return g_owner;
  }
  g_owner = fd;
  return g_owner;
}

// The owner has ended (killed outright: it would have waited for this program otherwise). When
// it led this program's process group, it was the job that the shell waits for, and the shell
// takes the terminal back now; so it does when another process group is in front already.
// Nothing more will be typed to this program then: its input has ended, and as the last
// program of the session it gives the terminal back at once, not at a key that never comes.
// Otherwise (an owner started by a shell without job control, which stays in front) the
// session goes on.
void OwnerEnded() {
  close(g_owner);
  g_owner = -1;
  if (GetSource() != Source::kTerminal) return;
  pid_t group = getpgrp();
  pid_t front = tcgetpgrp(0);
  if (group == machine::Get().booter || (front > 0 && front != group)) {
    machine::Get().input_ended = true;
  }
}

// The signals whose handlers leave work for the waiting loop: Ctrl-Break (SIGINT), a new size
// (SIGWINCH), and a stop and its end (SIGTSTP, SIGCONT: the screen is repainted).
sigset_t WakingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, sig);
  return set;
}

// Waits until fd 0 has bytes, the Esc delay of pending bytes runs out, a signal comes, the
// session's owner ends, or `longest` nanoseconds have passed (kNoTimeout: no limit). No timer
// runs while nothing is pending: the program sleeps in one ppoll until something happens. The
// waking signals are held off from the checks of their flags to the sleep, which lets them in
// as it starts, so that one that comes in between wakes it at once instead of being missed.
void WaitForInput(int64_t longest = kNoTimeout) {
  terminal::Send();  // what has been written is on the terminal while the program waits
  int64_t wait = longest;
  // A script's incomplete character waits for its next bytes, with no delay of its own.
  if (g_pending_length > 0 && GetSource() == Source::kTerminal) {
    int64_t left = g_pending_since + kEscDelayNs - Now();
    if (left <= 0) return;
    if (wait == kNoTimeout || left < wait) wait = left;
  }
  pollfd p[2] = {{0, POLLIN, 0}, {OwnerDescriptor(), POLLIN, 0}};
  nfds_t count = p[1].fd >= 0 ? 2 : 1;
  timespec ts{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
  sigset_t waking = WakingSignals(), before;
  sigprocmask(SIG_BLOCK, &waking, &before);
  if (!terminal::BreakRaised() && !terminal::ResizePending()) {
    ppoll(p, count, wait == kNoTimeout ? nullptr : &ts, &before);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (p[0].revents & POLLNVAL) machine::Get().input_ended = true;  // no standard input at all
  if (count == 2 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) OwnerEnded();
}

}  // namespace

void Poll() {
  if (GetSource() == Source::kTerminal) {
    // A terminal left in the user's line mode (a line tool that reads no key) keeps what is
    // typed for whoever reads it next; Ctrl-C comes as SIGINT there.
    if (terminal::KeysFromTerminal()) PollTerminal();
  } else {
    PollStream();
  }
}

bool KeyWaiting() {
  machine::Machine& m = Ring();
  return m.key_head != m.key_tail;
}

bool WaitKey(uint16_t& key) {
  if (GetSource() == Source::kTerminal) terminal::TakeKeyboard();
  for (;;) {
    Poll();
    if (terminal::BreakRaised()) return false;
    if (Take(key)) return true;
    if (machine::Get().input_ended) return false;
    if (terminal::ResizePending()) terminal::Present();  // a grown terminal gets the screen now
    WaitForInput();
  }
}

void Idle(int ms) {
  terminal::Send();
  const int64_t end = Now() + static_cast<int64_t>(ms) * 1'000'000;
  for (;;) {
    int64_t left = end - Now();
    if (left <= 0) return;
    Poll();
    // A script's bytes have no timing to keep, and a full type-ahead takes nothing more: the
    // rest of the wait is plain.
    if (GetSource() != Source::kTerminal || !terminal::KeysFromTerminal() ||
        machine::Get().input_ended || FreeSlots() - g_pending_length <= 0) {
      timespec until{static_cast<time_t>(end / 1'000'000'000),
                     static_cast<long>(end % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      }
      return;
    }
    if (terminal::ResizePending()) terminal::Present();  // a grown terminal gets the screen now
    WaitForInput(left);
  }
}

void Discard() {
  machine::Machine& m = Ring();
  m.key_head = m.key_tail;
  g_pending_length = 0;
  // What the terminal sent and we have not read yet was typed before the discard too.
  if (GetSource() == Source::kTerminal && terminal::KeysFromTerminal()) tcflush(0, TCIFLUSH);
}

void RequestBreak() {
  terminal::RaiseBreak();
}
void RequestSignalledBreak(bool shown) {
  terminal::RaiseSignalledBreak(shown);
}
bool BreakPending() {
  return terminal::BreakRaised();
}
bool BreakSignalled() {
  return terminal::BreakRaisedBySignal();
}
bool BreakShown() {
  return terminal::BreakRaisedShown();
}
void ClearBreak() {
  terminal::LowerBreak();
}

bool InputEnded() {
  return machine::Get().input_ended && !KeyWaiting();
}

}  // namespace keyboard
