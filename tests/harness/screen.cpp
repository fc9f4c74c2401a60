// A program under a pseudo-terminal, its output fed to libvterm, read back cell by cell.
//
// The harness opens the terminal pair itself and keeps its own descriptor of the terminal
// (slave) side for the program's whole life. That gives three things: the modes of the fresh
// terminal can be read before the program touches them, the modes can still be read after
// the program has ended (TerminalModes after WaitExit shows what it left behind), and the
// number of typed bytes the program has not read yet is known (WaitInputTaken). The end of
// the program is seen through waitpid, not through a hang-up on the master side.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/harness/process.hpp"
#include "tests/harness/virtual_terminal.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

// The 16 VGA colours as exact RGB, in VGA order.
constexpr std::array<uint32_t, 16> kVgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ANSI colour index (0 black, 1 red, 2 green, 3 yellow, 4 blue ...) to VGA (1 blue, 4 red).
constexpr std::array<int, 8> kVgaFromAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Returns the VGA index with the smallest squared RGB distance. An exact match returns at once,
// and on a tie the lower index stays, since only a strictly smaller distance replaces it. Grey
// 0x808080 is 3 * 42^2 = 5292 from 0xAAAAAA and 3 * 43^2 = 5547 from 0x555555, so it becomes 7.
int NearestVga(uint8_t r, uint8_t g, uint8_t b) {
  uint32_t rgb = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  int best = 0;
  // -1 means that nothing has been compared yet, so the first colour is taken whatever its
  // distance.
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    if (kVgaRgb[i] == rgb) return i;
    long dr = static_cast<long>(r) - static_cast<long>((kVgaRgb[i] >> 16) & 0xFF);
    long dg = static_cast<long>(g) - static_cast<long>((kVgaRgb[i] >> 8) & 0xFF);
    long db = static_cast<long>(b) - static_cast<long>(kVgaRgb[i] & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

std::string Milliseconds(std::chrono::milliseconds ms) {
  return std::to_string(ms.count()) + " ms";
}

}  // namespace

struct Screen::Impl {
  explicit Impl(const Options& options) : vt(options.rows, options.columns) {}
  VirtualTerminal vt;
  int slave = -1;
  int err_pipe = -1;  // read end of the program's standard error
  std::string err;
  std::string program;
  bool application_cursor = false;  // DECCKM, as the program last set it
  bool exited = false;
  std::function<void(std::string_view)> on_output;
};

Screen::Screen(std::vector<std::string> argv, Options options) : impl_(new Impl(options)) {
  // Answers to the program's queries (cursor position report, device attributes) go back
  // to it as a real terminal's would.
  impl_->vt.OnAnswer([this](const char* bytes, size_t length) {
    if (master_ < 0) return;
    while (length > 0) {
      ssize_t n = write(master_, bytes, length);
      if (n <= 0) return;
      bytes += n;
      length -= static_cast<size_t>(n);
    }
  });

  if (std::string why = CheckRunnable(argv); !why.empty()) {
    ADD_FAILURE() << why;
    exit_code_ = 127;
    impl_->exited = true;
    return;
  }
  impl_->program = argv[0];
  impl_->on_output = options.on_output;
  ExecArgs exec(argv, options);

  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    impl_->exited = true;
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  initial_modes_ = DescribeModes(slave);
  int err[2] = {-1, -1};
  if (options.capture_stderr && pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
  }

  pid_ = fork();
  if (pid_ == 0) {
    int tty = dup(slave);  // login_tty closes its argument; keep the CLOEXEC one alone
    if (tty < 0 || login_tty(tty) != 0) _exit(127);
    if (err[1] >= 0) dup2(err[1], 2);
    exec.ExecInChild();
  }
  if (err[1] >= 0) close(err[1]);
  impl_->err_pipe = err[0];
  impl_->slave = slave;
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    impl_->exited = true;
    return;
  }
  fcntl(master_, F_SETFL, O_NONBLOCK);
  if (impl_->err_pipe >= 0) fcntl(impl_->err_pipe, F_SETFL, O_NONBLOCK);
}

Screen::~Screen() {
  if (pid_ > 0 && !impl_->exited) {
    kill(pid_, SIGKILL);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (impl_->slave >= 0) close(impl_->slave);
  if (impl_->err_pipe >= 0) close(impl_->err_pipe);
  delete impl_;
}

void Screen::Pump(std::chrono::milliseconds wait) {
  auto deadline = Clock::now() + wait;
  for (;;) {
    bool got_any = false;
    char buf[8192];
    for (;;) {
      if (master_ < 0) break;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      size_t from = output_.size() < 7 ? 0 : output_.size() - 7;
      output_.append(buf, static_cast<size_t>(n));
      if (impl_->on_output) impl_->on_output(std::string_view(buf, static_cast<size_t>(n)));
      impl_->vt.Feed(std::string_view(buf, static_cast<size_t>(n)));
      got_any = true;
      // libvterm keeps the cursor key mode to itself; follow it in the bytes, so that keys
      // are typed as xterm would send them in that mode.
      for (size_t at = from; (at = output_.find("\x1b[?1", at)) != std::string::npos; ++at) {
        if (at + 4 < output_.size() && (output_[at + 4] == 'h' || output_[at + 4] == 'l')) {
          impl_->application_cursor = output_[at + 4] == 'h';
        }
      }
    }
    for (;;) {
      if (impl_->err_pipe < 0) break;
      ssize_t n = read(impl_->err_pipe, buf, sizeof buf);
      if (n <= 0) break;
      impl_->err.append(buf, static_cast<size_t>(n));
    }
    if (!impl_->exited && pid_ > 0) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        impl_->exited = true;
        exit_code_ = ExitCodeFromStatus(status);
        continue;  // take in whatever it wrote last
      }
    }
    if (got_any) {
      impl_->vt.Flush();
      return;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    // The end of the program shows in waitpid only, so look again at least every 5 ms.
    pollfd fds[2] = {{master_, POLLIN, 0}, {impl_->err_pipe, POLLIN, 0}};
    int timeout = impl_->exited ? static_cast<int>(left.count())
                                : static_cast<int>(std::min<long>(left.count(), 5));
    poll(fds, impl_->err_pipe >= 0 ? 2 : 1, timeout);
  }
}

// Writes to the non-blocking master, which may take only part of the bytes, and pumps between
// attempts. The 10 seconds are for the whole text and are not renewed when some of it is accepted.
void Screen::Type(std::string_view bytes) {
  if (master_ < 0) return;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program took no input for 10 s; " << bytes.size()
                    << " bytes not typed\n"
                    << Dump();
      return;
    }
    Pump(5ms);  // the program may be blocked writing to us
  }
}

// Picks the cursor key form from the mode Pump saw last, so a program's mode switch counts only
// once its output has been taken in.
void Screen::Key(std::string_view name, Where where) {
  std::string bytes = KeyBytes(name, impl_->application_cursor);
  if (bytes.empty()) {
    ADD_FAILURE_AT(where.file, where.line) << "the harness knows no key named \"" << name << "\"";
    return;
  }
  Type(bytes);
  if (bytes == "\x1b") {
    // A lone Esc is told from the start of a sequence by the time with nothing behind it, and
    // a '[' or 'O' that follows it within 50 ms is still taken as the rest of a key. The byte
    // can reach the program's side of the pseudo-terminal a little after the queue looks
    // empty from here (the kernel moves it in a work item of its own, late on a loaded
    // machine), so the wait is three times that window.
    WaitInputTaken(5s, where);
    auto until = Clock::now() + 150ms;
    while (Clock::now() < until) Pump(5ms);
  }
}

bool Screen::WaitInputTaken(std::chrono::milliseconds timeout, Where where) {
  return WaitInputLeft(0, timeout, where);
}

// Succeeds when at most `unread` bytes still wait on the terminal's side of the program. The count
// is tested before `exited`, so a program that read its input and then ended still passes. With 5
// bytes pending and `unread` 2, the failure message speaks of 3.
bool Screen::WaitInputLeft(int unread, std::chrono::milliseconds timeout, Where where) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    int pending = 0;
    // Without a terminal, or without an answer from it, there is nothing to wait for, and that
    // counts as success.
    if (impl_->slave < 0 || ioctl(impl_->slave, FIONREAD, &pending) != 0 || pending <= unread) {
      return true;
    }
    if (impl_->exited || Clock::now() >= deadline) {
      ADD_FAILURE_AT(where.file, where.line)
          << "the program did not read " << pending - unread << " typed byte(s) within "
          << Milliseconds(timeout) << "\n"
          << Dump();
      return false;
    }
    Pump(5ms);
  }
}

bool Screen::WaitForText(std::string_view text, std::chrono::milliseconds timeout, Where where) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    Pump(0ms);
    int rows = impl_->vt.Rows();
    for (int row = 1; row <= rows; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    bool ended = impl_->exited;
    if (ended || Clock::now() >= deadline) {
      Pump(0ms);
      for (int row = 1; row <= rows; ++row) {
        if (Row(row).find(text) != std::string::npos) return true;
      }
      ADD_FAILURE_AT(where.file, where.line)
          << "\"" << Utf8FromCp437(text) << "\" did not appear on the screen"
          << (ended ? " before the program ended (exit code " + std::to_string(exit_code_) + ")"
                    : " within " + Milliseconds(timeout))
          << "\n"
          << Dump();
      return false;
    }
    Pump(10ms);
  }
}

// Searches the raw bytes since the program started, escape sequences included, so it also finds
// text that has been erased from the screen or was written before the call. No extra look is
// needed after the end: the Pump that notices it drains the terminal once more before returning.
bool Screen::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout, Where where) {
  auto deadline = Clock::now() + timeout;
  Pump(0ms);
  while (output_.find(text) == std::string::npos) {
    if (impl_->exited || Clock::now() >= deadline) {
      std::string why = impl_->exited ? "it ended with exit code " + std::to_string(exit_code_)
                                      : Milliseconds(timeout) + " passed";
      ADD_FAILURE_AT(where.file, where.line)
          << "the program did not write \"" << text << "\" (" << why << ")\n"
          << Dump();
      return false;
    }
    Pump(10ms);
  }
  return true;
}

bool Screen::WaitForTextAt(int column, int row, std::string_view text,
                           std::chrono::milliseconds timeout, Where where) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    Pump(0ms);
    // Text stops at the right edge, so a text that does not fit never matches: 5 bytes at column
    // 79 of 80 are compared with only 2.
    if (Text(column, row, static_cast<int>(text.size())) == text) return true;
    bool ended = impl_->exited;
    if (ended || Clock::now() >= deadline) {
      Pump(0ms);
      std::string seen = Text(column, row, static_cast<int>(text.size()));
      if (seen == text) return true;
      ADD_FAILURE_AT(where.file, where.line)
          << "expected \"" << Utf8FromCp437(text) << "\" at column " << column << ", row " << row
          << ", seen \"" << Utf8FromCp437(seen) << "\""
          << (ended ? " (the program ended, exit code " + std::to_string(exit_code_) + ")"
                    : " after " + Milliseconds(timeout))
          << "\n"
          << Dump();
      return false;
    }
    Pump(10ms);
  }
}

// Returns once the terminal output has not grown for `quiet`. Reaching the limit is no failure;
// the test simply goes on with the screen as it is.
void Screen::Settle(std::chrono::milliseconds quiet) {
  // Bounded, so that a program that never stops drawing cannot hang a test.
  auto give_up = Clock::now() + std::chrono::seconds(10);
  auto last = Clock::now();
  size_t seen = output_.size();
  while (Clock::now() < give_up) {
    Pump(5ms);
    if (output_.size() != seen) {
      seen = output_.size();
      last = Clock::now();
    } else if (Clock::now() - last >= quiet) {
      return;
    }
  }
}

// Returns -1 on a timeout and leaves the program running; the destructor then ends it. A program
// ended by a signal gives 128 plus its number, 137 for SIGKILL.
int Screen::WaitExit(std::chrono::milliseconds timeout, Where where) {
  auto deadline = Clock::now() + timeout;
  while (!impl_->exited) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE_AT(where.file, where.line)
          << impl_->program << " did not end within " << Milliseconds(timeout) << "\n"
          << Dump();
      return -1;
    }
    Pump(10ms);
  }
  Pump(0ms);
  return exit_code_;
}

bool Screen::Running() {
  // Only Pump sets `exited`, so without this a finished program would still seem to run.
  Pump(0ms);
  return !impl_->exited;
}

void Screen::Signal(int sig) {
  // Until Pump has reaped the program its number cannot be reused, so the signal goes to it or to
  // nothing.
  if (pid_ > 0 && !impl_->exited) kill(pid_, sig);
}

void Screen::Resize(int columns, int rows) {
  Pump(0ms);
  impl_->vt.Resize(rows, columns);
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void Screen::StopOutput() {
  // Suspends output as Ctrl-S would: the program's writes come to wait until ResumeOutput.
  if (impl_->slave >= 0) tcflow(impl_->slave, TCOOFF);
}

void Screen::ResumeOutput() {
  if (impl_->slave >= 0) tcflow(impl_->slave, TCOON);
}

CellInfo Screen::Cell(int column, int row) {
  CellInfo info;
  int rows = impl_->vt.Rows(), cols = impl_->vt.Columns();
  if (column < 1 || column > cols || row < 1 || row > rows) {
    ADD_FAILURE() << "Cell(" << column << ", " << row << ") lies outside the " << cols << " x "
                  << rows << " screen";
    return info;
  }
  VTermScreenCell cell = impl_->vt.Cell(row - 1, column - 1);
  info.ch = Cp437FromGlyph(cell.chars[0]);
  if (cell.width == 0 && cell.chars[0] == 0) info.ch = ' ';
  auto colour = [&](VTermColor c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
      return foreground ? 7 : 0;
    }
    if (VTERM_COLOR_IS_INDEXED(&c)) {
      if (c.indexed.idx < 16) return kVgaFromAnsi[c.indexed.idx & 7] + (c.indexed.idx & 8);
      c = impl_->vt.Rgb(c);
    }
    return NearestVga(c.rgb.red, c.rgb.green, c.rgb.blue);
  };
  info.fg = colour(cell.fg, true);
  info.bg = colour(cell.bg, false);
  if (cell.attrs.reverse) std::swap(info.fg, info.bg);
  info.blink = cell.attrs.blink != 0;
  info.bold = cell.attrs.bold != 0;
  return info;
}

std::string Screen::Row(int row) {
  return Text(1, row, impl_->vt.Columns());
}

std::string Screen::Text(int column, int row, int length) {
  int rows = impl_->vt.Rows(), cols = impl_->vt.Columns();
  std::string out;
  if (row < 1 || row > rows) return out;
  for (int c = column; c < column + length && c <= cols; ++c) {
    if (c < 1) continue;
    int ch = Cell(c, row).ch;
    out += static_cast<char>(ch < 0 ? '?' : ch);
  }
  return out;
}

std::string Screen::Dump() {
  int rows = impl_->vt.Rows(), cols = impl_->vt.Columns();
  std::string out = "Screen (" + std::to_string(cols) + " x " + std::to_string(rows) +
                    "), cursor at column " + std::to_string(CursorColumn()) + ", row " +
                    std::to_string(CursorRow()) +
                    (impl_->vt.CursorVisible() ? " (shown)" : " (hidden)") + ":\n";
  std::string ruler = "     ";
  for (int c = 1; c <= cols; ++c)
    ruler += c % 10 == 0 ? static_cast<char>('0' + (c / 10) % 10) : c % 5 == 0 ? '+' : '.';
  out += ruler + "\n";
  for (int r = 1; r <= rows; ++r) {
    char number[16];
    std::snprintf(number, sizeof number, "%3d |", r);
    out += number + Utf8FromCp437(Row(r)) + "|\n";
  }
  if (impl_->exited)
    out += "The program has ended, exit code " + std::to_string(exit_code_) + ".\n";
  const std::string& err = impl_->err;
  if (!err.empty()) out += "Its standard error:\n" + err + (err.back() == '\n' ? "" : "\n");
  return out;
}

std::string Screen::DumpColors() {
  int rows = impl_->vt.Rows(), cols = impl_->vt.Columns();
  const char* hex = "0123456789ABCDEF";
  std::string out = "Colours per cell as foreground/background (blink shown as *):\n";
  for (int r = 1; r <= rows; ++r) {
    char number[16];
    std::snprintf(number, sizeof number, "%3d ", r);
    out += number;
    for (int c = 1; c <= cols; ++c) {
      CellInfo cell = Cell(c, r);
      out += hex[cell.fg & 15];
      out += hex[cell.bg & 15];
      out += cell.blink ? '*' : ' ';
    }
    out += '\n';
  }
  return out;
}

int Screen::CursorColumn() {
  return impl_->vt.Cursor().col + 1;
}

int Screen::CursorRow() {
  return impl_->vt.Cursor().row + 1;
}

bool Screen::CursorVisible() {
  return impl_->vt.CursorVisible();
}
int Screen::CursorShape() {
  return impl_->vt.CursorShape();
}
bool Screen::AltScreen() {
  return impl_->vt.AltScreen();
}
int Screen::Bells() {
  return impl_->vt.Bells();
}

// Returns a reference to the collected text, which later pumping can extend; copy it to compare
// two moments.
const std::string& Screen::Stderr() {
  Pump(0ms);
  return impl_->err;
}

std::string Screen::TerminalModes() {
  Pump(0ms);
  return impl_->slave >= 0 ? DescribeModes(impl_->slave) : std::string("(no terminal)");
}

// Waits until the prompt stands directly before the cursor, which shows that the program is now
// asking and not just that the text is somewhere on the screen. For a 4-character prompt and the
// cursor at column 10 it compares columns 6 to 9. The column check keeps the start at 1 or more.
bool WaitPrompt(Screen& s, std::string_view prompt, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int length = static_cast<int>(prompt.size());
    int column = s.CursorColumn();
    if (column > length && s.Text(column - length, s.CursorRow(), length) == prompt) return true;
    if (!s.Running() || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the program did not ask \"" << prompt << "\"\n" << s.Dump();
      return false;
    }
    s.Settle(20ms);
  }
}

}  // namespace harness
