// Key echo and the lone Esc, from outside: a byte is written into the terminal and the time
// runs until the program's answer arrives on the terminal, the typed glyph for a character,
// any redraw for Esc (in a line input Esc clears the line). Ours is TALLYCFG at its first
// question (its line input); the peer is a line input written with ncurses, with ESCDELAY=10
// (the quickest setting commonly used), with ESCDELAY=5 (the same window as ours) and with its
// default of 1000 ms. Then keys split by a slow link: how often an arrow whose ESC came alone
// leaves its "[A" in the line as text. Each press waits for
// the program to fall quiet before the next, so a press never meets the tail of the last.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

namespace bench {
namespace {

struct Latencies {
  std::vector<double> echo, esc;
  bool ok = false;
};

Latencies Measure(const SpawnOptions& options, int presses) {
  Latencies l;
  PtySession s(options);
  if (!s.WaitFor([&] { return s.Screen().Shows("Path & Name Of Ansi Bulletin:"); }, 10s)) return l;
  s.WaitQuiet(100ms, 5s);
  for (int i = 0; i < presses; ++i) {
    size_t before = s.Output().size();
    auto sent = Clock::now();
    s.Type("x");
    if (!s.WaitFor([&] { return s.Output().find('x', before) != std::string::npos; }, 5s)) return l;
    l.echo.push_back(Ms(s.LastOutput() - sent));
    s.WaitQuiet(3ms, 1s);
    before = s.Output().size();
    sent = Clock::now();
    s.Type("\x1b");
    if (!s.WaitFor([&] { return s.Output().size() > before; }, 5s)) return l;
    l.esc.push_back(Ms(s.LastOutput() - sent));
    s.WaitQuiet(3ms, 1s);
  }
  l.ok = true;
  return l;
}

// Keys split by a slow link: ESC alone, then the rest of Up ("[A") 6 ms later, in a line that
// holds "x". How many of `trials` left text other than the "x" in the line (the "[A" typed as
// text): the count that must be 0.
int SplitArrowsTyped(const SpawnOptions& options, int trials, bool& ok) {
  PtySession s(options);
  ok = s.WaitFor([&] { return s.Screen().Shows("Path & Name Of Ansi Bulletin:"); }, 10s);
  if (!ok) return -1;
  s.WaitQuiet(100ms, 5s);
  int typed = 0;
  for (int i = 0; i < trials; ++i) {
    s.Type("x");
    s.WaitQuiet(10ms, 1s);
    size_t before = s.Output().size();
    auto sent = Clock::now();
    s.Type("\x1b");
    // The rest comes 6 ms after the ESC (the link's delay: the input itself), and never before
    // the program has taken the ESC alone as the Esc key (its line cleared): on a busy machine
    // a program that read the ESC late would get the whole sequence at once, no split at all.
    s.WaitFor([&] { return s.Output().size() > before; }, 2s);
    std::this_thread::sleep_until(std::max(Clock::now(), sent + 6ms));
    s.Type("[A");
    s.WaitQuiet(60ms, 2s);
    if (s.Screen().Shows("[A")) ++typed;
    s.Type("\x1b");  // the line cleared for the next trial
    s.WaitQuiet(60ms, 2s);
  }
  return typed;
}

std::string Within(double value, double bound) {
  return "≤ " + Fixed(bound, 0) + " ms" + (value <= bound ? ": met" : ": MISSED");
}

}  // namespace

void KeyLatency(Context& c) {
  constexpr int kPresses = 1000, kSlowPresses = 10;
  ScratchDir dir;
  SpawnOptions ours{.argv = {c.Program("TALLYCFG.EXE")},
                    .cwd = dir.Path(),
                    .env = {{"DOSDRIVE_C", dir.Path()}, {"DOSDRIVE_Z", c.bin}}};
  SpawnOptions quick{
      .argv = {c.peers + "/ncurses_readline"}, .cwd = dir.Path(), .env = {{"ESCDELAY", "10"}}};
  SpawnOptions equal{
      .argv = {c.peers + "/ncurses_readline"}, .cwd = dir.Path(), .env = {{"ESCDELAY", "5"}}};
  SpawnOptions plain{.argv = {c.peers + "/ncurses_readline"}, .cwd = dir.Path()};
  Latencies o = Measure(ours, kPresses);
  Latencies q = Measure(quick, kPresses);
  Latencies e = Measure(equal, kPresses);
  Latencies p = Measure(plain, kSlowPresses);
  Table& t = *c.table;
  t.Section("6. Keys from outside, during a line input (ms)");
  if (!o.ok || !q.ok || !e.ok || !p.ok) {
    t.Add(
        {"key echo and Esc",
         std::string("not measured: ") + (!o.ok ? "TALLYCFG" : "ncurses") + " did not answer a key",
         "", "", "", "", c.where});
    return;
  }
  std::string runs = std::to_string(kPresses) + " + " + std::to_string(kPresses);
  auto row = [&](const std::string& what, const std::vector<double>& a,
                 const std::vector<double>& b, double pct, double bound, const std::string& n) {
    double x = pct == 50 ? Median(a) : Percentile(a, pct);
    double y = pct == 50 ? Median(b) : Percentile(b, pct);
    t.Add({what, Fixed(x, 3), Fixed(y, 3), Fixed(x / y, 2), bound > 0 ? Within(x, bound) : "", n,
           c.where});
  };
  row("key echo, median, vs ncurses ESCDELAY=10", o.echo, q.echo, 50, 1, runs);
  row("key echo, 99.9th percentile, vs ncurses ESCDELAY=10", o.echo, q.echo, 99.9, 1, runs);
  row("lone Esc, median, vs ncurses ESCDELAY=10", o.esc, q.esc, 50, 10, runs);
  row("lone Esc, 99.9th percentile, vs ncurses ESCDELAY=10", o.esc, q.esc, 99.9, 10, runs);
  row("lone Esc, median, vs ncurses ESCDELAY=5 (the same window)", o.esc, e.esc, 50, 10, runs);
  row("lone Esc, 99.9th percentile, vs ncurses ESCDELAY=5", o.esc, e.esc, 99.9, 10, runs);
  row("key echo, median, vs ncurses ESCDELAY=5", o.echo, e.echo, 50, 1, runs);
  std::string slow = std::to_string(kPresses) + " + " + std::to_string(kSlowPresses);
  row("lone Esc, median, vs ncurses default ESCDELAY", o.esc, p.esc, 50, 0, slow);
  row("lone Esc, 99.9th percentile, vs ncurses default ESCDELAY", o.esc, p.esc, 99.9, 0, slow);
  constexpr int kTrials = 50;
  bool split_ok = true, ok5 = true, ok10 = true;
  int ours_typed = SplitArrowsTyped(ours, kTrials, split_ok);
  int five_typed = SplitArrowsTyped(equal, kTrials, ok5);
  int ten_typed = SplitArrowsTyped(quick, kTrials, ok10);
  if (split_ok && ok5 && ok10) {
    std::string n = std::to_string(kTrials) + " + " + std::to_string(kTrials);
    t.Add(
        {"Up split by a slow link (Esc, \"[A\" 6 ms later): lines with \"[A\" typed, vs "
         "ncurses ESCDELAY=5",
         std::to_string(ours_typed), std::to_string(five_typed), "",
         ours_typed == 0 ? "0: met" : "0: MISSED", n, c.where});
    t.Add({"the same vs ncurses ESCDELAY=10", std::to_string(ours_typed), std::to_string(ten_typed),
           "", "", n, c.where});
  }
  t.Note("Keys: the slowest of " + std::to_string(kPresses) + " presses took " +
         Fixed(Percentile(o.echo, 100), 3) + " ms to echo and " + Fixed(Percentile(o.esc, 100), 3) +
         " ms for Esc (ncurses with ESCDELAY=10: " + Fixed(Percentile(q.echo, 100), 3) + " and " +
         Fixed(Percentile(q.esc, 100), 3) + " ms).");
}

}  // namespace bench
