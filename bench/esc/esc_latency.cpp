// Esc key latency: a lone ESC byte is written to a pseudo-terminal whose other side is this
// program's standard input, and the time until keyboard::WaitKey hands over the Esc key is
// measured. The figure to beat is the 10 ms goal; the peer is ncurses' getch with its default
// ESCDELAY (1000 ms), measured for a few trials on the same pseudo-terminal. A whole arrow
// sequence is measured too: it must come at once, not after the Esc delay.
//
//   esc_latency [trials] [ncurses trials]     (defaults 200 and 3)
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/keyboard.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void Report(const char* what, std::vector<double> ms, const char* beside) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto within = std::count_if(ms.begin(), ms.end(), [](double v) { return v <= 10.0; });
  std::printf("  %-34s min %8.3f  median %8.3f  max %8.3f ms  %3ld%% <= 10 ms (%zu trials)  %s\n",
              what, ms.front(), ms[ms.size() / 2], ms.back(),
              static_cast<long>(100 * within / static_cast<long>(ms.size())), ms.size(), beside);
}

void Drain(int fd) {
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

bool Send(int fd, const char* bytes, size_t n) {
  return write(fd, bytes, n) == static_cast<ssize_t>(n);
}

}  // namespace

int main(int argc, char** argv) {
  int trials = argc > 1 ? std::atoi(argv[1]) : 200;
  int curses_trials = argc > 2 ? std::atoi(argv[2]) : 3;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  termios modes{};
  tcgetattr(slave, &modes);
  cfmakeraw(&modes);
  tcsetattr(slave, TCSANOW, &modes);
  int saved_stdin = dup(0);
  dup2(slave, 0);
  unsetenv("DOSMACHINE");

  std::vector<double> esc, arrow;
  int wrong = 0;
  for (int i = 0; i < trials; ++i) {
    uint16_t key = 0;
    if (!Send(master, "\x1B", 1)) return 1;
    auto sent = Clock::now();
    if (!keyboard::WaitKey(key)) return 1;
    esc.push_back(Ms(Clock::now() - sent));
    if (key != 0x011B) ++wrong;
    if (!Send(master, "\x1B[A", 3)) return 1;
    sent = Clock::now();
    if (!keyboard::WaitKey(key)) return 1;
    arrow.push_back(Ms(Clock::now() - sent));
    if (key != 0x4800) ++wrong;
  }

  std::vector<double> peer;
  if (curses_trials > 0) {
    // ncurses on the same pseudo-terminal; its output goes to the master side and is drained.
    FILE* in = fdopen(dup(slave), "r");
    FILE* out = fdopen(dup(slave), "w");
    SCREEN* screen = in && out ? newterm("xterm", out, in) : nullptr;
    if (screen != nullptr) {
      raw();
      noecho();
      keypad(stdscr, TRUE);
      Drain(master);
      for (int i = 0; i < curses_trials; ++i) {
        if (!Send(master, "\x1B", 1)) break;
        auto sent = Clock::now();
        int ch = getch();
        peer.push_back(Ms(Clock::now() - sent));
        if (ch != 27) ++wrong;
        Drain(master);
      }
      endwin();
      delscreen(screen);
      Drain(master);
    }
  }
  dup2(saved_stdin, 0);

  std::printf("Esc key latency: lone ESC written to a pty until the key is delivered\n");
  Report("ours, keyboard::WaitKey, Esc", esc, "goal: <= 10 ms");
  Report("peer, ncurses getch, ESCDELAY 1000", peer, "ncurses default");
  Report("ours, Up arrow (ESC [ A) at once", arrow, "no Esc delay expected");
  if (wrong > 0) std::printf("  %d keys came out wrong\n", wrong);
  return wrong > 0 ? 1 : 0;
}
