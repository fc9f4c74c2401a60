// One interpreter command against the host command it stands for: COMMAND.COM /C MD X beside
// a bare mkdir X and beside dash -c "mkdir X", each started from outside under the terminal
// and timed from just before the fork to its reaping. The three take turns, a new directory
// name every time, so that all meet the same state of the machine.
#include <sys/stat.h>

#include <cstdio>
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
  t.Section("5. One interpreter command from a shell (ms from fork to exit)");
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

namespace {

double CopyMs(const SpawnOptions& options, const std::string& made, size_t size, bool& ok) {
  PtySession s(options);
  int code = s.WaitExit(10s);
  struct stat st {};
  ok = ok && code == 0 && stat(made.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == size;
  return Ms(s.Ended() - s.Started());
}

}  // namespace

// One interpreter command from a shell: COMMAND.COM /C COPY of a 20 KB file to a new name, as a
// sysop types it at the terminal (the interpreter a line tool, the terminal in its own modes),
// beside cp and beside the floor: a static program that opens, copies inside the kernel and
// closes. Taking turns, a new target name every time.
void CopyFromShell(Context& c) {
  constexpr size_t kSize = 20 * 1024;
  constexpr int kGroups = 5;
  ScratchDir dir;
  {
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    FILE* f = std::fopen((dir / "A.BIN").c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  std::string cp = HostTool("cp");
  std::vector<double> ours, host, floor;
  bool ok = true;
  std::vector<std::pair<std::string, std::string>> env = {{"DOSDRIVE_C", dir.Path()}};
  for (int i = 0; i < kRounds; ++i) {
    std::string n = std::to_string(i);
    ours.push_back(CopyMs({.argv = {c.Program("COMMAND.COM"), "/C", "COPY", "A.BIN", "O" + n},
                           .cwd = dir.Path(),
                           .env = env,
                           .feed_screen = false},
                          dir / ("O" + n), kSize, ok));
    host.push_back(CopyMs({.argv = {cp, "A.BIN", "C" + n}, .cwd = dir.Path(), .feed_screen = false},
                          dir / ("C" + n), kSize, ok));
    floor.push_back(CopyMs({.argv = {c.peers + "/floor_copy", "A.BIN", "F" + n},
                            .cwd = dir.Path(),
                            .feed_screen = false},
                           dir / ("F" + n), kSize, ok));
  }
  Table& t = *c.table;
  if (!ok) {
    t.Add({"COMMAND.COM /C COPY from a shell", "not measured: a copy was not made", "", "", "", "",
           c.where});
    return;
  }
  double m = Median(ours), h = Median(host), f = Median(floor);
  Spread to_floor = RoundSpread(ours, floor, kGroups);
  Spread to_cp = RoundSpread(ours, host, kGroups);
  t.Add(
      {"/C COPY of 20 KB from a shell vs the floor: static open + copy_file_range + close, "
       "median",
       Fixed(m, 2), Fixed(f, 2), Fixed(m / f, 2), GoalOfRounds(to_floor.low, to_floor.high, 1.3),
       RoundsText(kGroups, to_floor.low, to_floor.high), c.where});
  t.Add({"/C COPY of 20 KB from a shell vs the floor, 90th percentile",
         Fixed(Percentile(ours, 90), 2), Fixed(Percentile(floor, 90), 2),
         Fixed(Percentile(ours, 90) / Percentile(floor, 90), 2), "",
         std::to_string(kRounds) + " each", c.where});
  t.Add({"/C COPY of 20 KB from a shell vs cp, median", Fixed(m, 2), Fixed(h, 2), Fixed(m / h, 2),
         "", RoundsText(kGroups, to_cp.low, to_cp.high), c.where});
}

}  // namespace bench
