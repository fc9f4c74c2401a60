// One interpreter command against the host command it stands for: COMMAND.COM /C MD X beside
// a bare mkdir X and beside dash -c "mkdir X", each started from outside under the terminal
// and timed from just before the fork to its reaping. The three take turns, a new directory
// name every time, so that all meet the same state of the machine.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

namespace bench {
namespace {

constexpr int kRounds = 200;

double RunMs(const SpawnOptions& options, const std::string& made, bool& ok) {
  PtySession s(options);
  int code = s.WaitExit(10s);
  struct stat st {};
  ok = ok && code == 0 && stat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return Ms(s.Ended() - s.Started());
}

}  // namespace

void MakeDirectory(Context& c) {
  ScratchDir dir;
  std::string mkdir = HostTool("mkdir"), dash = HostTool("dash");
  std::vector<double> ours, bare, shell;
  bool ok = true;
  for (int i = 0; i < kRounds; ++i) {
    std::string n = std::to_string(i);
    ours.push_back(RunMs({.argv = {c.Program("COMMAND.COM"), "/C", "MD", "D" + n},
                          .cwd = dir.Path(),
                          .feed_screen = false},
                         dir / ("D" + n), ok));
    bare.push_back(RunMs({.argv = {mkdir, "B" + n}, .cwd = dir.Path(), .feed_screen = false},
                         dir / ("B" + n), ok));
    shell.push_back(
        RunMs({.argv = {dash, "-c", "mkdir S" + n}, .cwd = dir.Path(), .feed_screen = false},
              dir / ("S" + n), ok));
  }
  Table& t = *c.table;
  t.Section("5. One interpreter command (ms from fork to exit)");
  if (!ok) {
    t.Add(
        {"COMMAND.COM /C MD X", "not measured: a directory was not made", "", "", "", "", c.where});
    return;
  }
  std::string runs = std::to_string(kRounds) + " each";
  double m = Median(ours), b = Median(bare), s = Median(shell);
  t.Add({"/C MD X vs bare mkdir X, median", Fixed(m, 2), Fixed(b, 2), Fixed(m / b, 2),
         Goal(m / b, 1.2, true), runs, c.where});
  double m9 = Percentile(ours, 90), b9 = Percentile(bare, 90);
  t.Add({"/C MD X vs bare mkdir X, 90th percentile", Fixed(m9, 2), Fixed(b9, 2), Fixed(m9 / b9, 2),
         "", runs, c.where});
  t.Add({"/C MD X vs dash -c \"mkdir X\", median", Fixed(m, 2), Fixed(s, 2), Fixed(m / s, 2), "",
         runs, c.where});
}

}  // namespace bench
