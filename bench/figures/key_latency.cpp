// Key echo and the lone Esc, from outside: a byte is written into the terminal and the time
// runs until the program's answer arrives on the terminal, the typed glyph for a character,
// any redraw for Esc (in a line input Esc clears the line). Ours is TALLYCFG at its first
// question (its line input); the peer is a line input written with ncurses, with ESCDELAY=10
// (the quickest setting commonly used) and with its default of 1000 ms. Each press waits for
// the program to fall quiet before the next, so a press never meets the tail of the last.
#include <string>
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
  SpawnOptions plain{.argv = {c.peers + "/ncurses_readline"}, .cwd = dir.Path()};
  Latencies o = Measure(ours, kPresses);
  Latencies q = Measure(quick, kPresses);
  Latencies p = Measure(plain, kSlowPresses);
  Table& t = *c.table;
  t.Section("6. Keys from outside, during a line input (ms)");
  if (!o.ok || !q.ok || !p.ok) {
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
  std::string slow = std::to_string(kPresses) + " + " + std::to_string(kSlowPresses);
  row("lone Esc, median, vs ncurses default ESCDELAY", o.esc, p.esc, 50, 0, slow);
  row("lone Esc, 99.9th percentile, vs ncurses default ESCDELAY", o.esc, p.esc, 99.9, 0, slow);
  t.Note("Keys: the slowest of " + std::to_string(kPresses) + " presses took " +
         Fixed(Percentile(o.echo, 100), 3) + " ms to echo and " + Fixed(Percentile(o.esc, 100), 3) +
         " ms for Esc (ncurses with ESCDELAY=10: " + Fixed(Percentile(q.echo, 100), 3) + " and " +
         Fixed(Percentile(q.esc, 100), 3) + " ms).");
}

}  // namespace bench
