// One interpreter command against the host command it stands for: COMMAND.COM /C MD X beside
// a bare mkdir X and beside dash -c "mkdir X", each started from outside under the terminal
// and timed from its start (the child made ready under its terminal first, then let go) to its
// end, seen through a pidfd. The three take turns, a new directory name every time, so that
// all meet the same state of the machine. Then the same commands, and COPY, among 0, 1,000 and
// 10,000 files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

namespace bench {
namespace {

constexpr int kRounds = 200;

double RunMs(SpawnOptions options, const std::string& made, bool& ok) {
  options.held = true;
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
  t.Section("5. One interpreter command from a shell (ms from its start to its end)");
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

// The file the COPY rows copy, A.BIN in `dir`: `size` bytes of a fixed pattern.
void WriteSource(const ScratchDir& dir, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  FILE* f = std::fopen((dir / "A.BIN").c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

double CopyMs(SpawnOptions options, const std::string& made, size_t size, bool& ok) {
  options.held = true;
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
  WriteSource(dir, kSize);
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

namespace {

// A name of eleven letters, as an 8.3 name can have: `lead` and seven letters from `n`, with
// the extension DAT. Every spelling of it in another case is a name to look for.
std::string LongName(char lead, int n) {
  std::string name(1, lead);
  for (int i = 0; i < 7; ++i) {
    name += static_cast<char>('A' + n % 26);
    n /= 26;
  }
  return name + ".DAT";
}

void FillDirectory(const std::string& dir, int files) {
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%07d.TXT", i);
    int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
}

}  // namespace

// COPY of 20 KB to a new name and MD of a new name among 0, 1,000 and 10,000 other files,
// beside cp and mkdir making the same kind of name, taking turns (the one to go first
// alternating), each target removed again after its run (not timed) so that the directory
// keeps its size. Two kinds of name: one letter and digits (two spellings in all), and eleven
// letters (2,048 spellings: the dearest an 8.3 name can be for a lookup in any case).
void AmongFiles(Context& c) {
  constexpr size_t kSize = 20 * 1024;
  constexpr int kRuns = 100;
  constexpr int kGroups = 5;
  std::string cp = HostTool("cp"), mkdir = HostTool("mkdir");
  Table& t = *c.table;
  t.Section("5b. COPY and MD to a new name among other files (ms from start to end, median)");
  for (int files : {0, 1000, 10000}) {
    ScratchDir dir;
    FillDirectory(dir.Path(), files);
    WriteSource(dir, kSize);
    std::vector<std::pair<std::string, std::string>> env = {{"DOSDRIVE_C", dir.Path()}};
    for (bool long_names : {false, true}) {
      std::vector<double> ours_md, peer_md, ours_copy, peer_copy;
      bool ok = true;
      // Ten rounds first that are not counted: the machine settles into the figure.
      for (int i = -10; i < kRuns && ok; ++i) {
        std::string mine = long_names ? LongName('O', i + 10) : "O" + std::to_string(i + 10);
        std::string theirs = long_names ? LongName('P', i + 10) : "P" + std::to_string(i + 10);
        auto ours_md_run = [&] {
          ours_md.push_back(RunMs({.argv = {c.Program("COMMAND.COM"), "/C", "MD", mine},
                                   .cwd = dir.Path(),
                                   .env = env,
                                   .feed_screen = false},
                                  dir / mine, ok));
          rmdir((dir / mine).c_str());
        };
        auto peer_md_run = [&] {
          peer_md.push_back(
              RunMs({.argv = {mkdir, theirs}, .cwd = dir.Path(), .feed_screen = false},
                    dir / theirs, ok));
          rmdir((dir / theirs).c_str());
        };
        auto ours_copy_run = [&] {
          ours_copy.push_back(
              CopyMs({.argv = {c.Program("COMMAND.COM"), "/C", "COPY", "A.BIN", mine},
                      .cwd = dir.Path(),
                      .env = env,
                      .feed_screen = false},
                     dir / mine, kSize, ok));
          unlink((dir / mine).c_str());
        };
        auto peer_copy_run = [&] {
          peer_copy.push_back(
              CopyMs({.argv = {cp, "A.BIN", theirs}, .cwd = dir.Path(), .feed_screen = false},
                     dir / theirs, kSize, ok));
          unlink((dir / theirs).c_str());
        };
        if (i == 0) {
          for (auto* v : {&ours_md, &peer_md, &ours_copy, &peer_copy}) v->clear();
        }
        if (i % 2 == 0) {
          ours_md_run();
          peer_md_run();
          ours_copy_run();
          peer_copy_run();
        } else {
          peer_md_run();
          ours_md_run();
          peer_copy_run();
          ours_copy_run();
        }
      }
      std::string among =
          files == 0 ? "in an empty directory" : "among " + std::to_string(files) + " files";
      std::string kind = long_names ? ", 11-letter name" : ", 1-letter name";
      if (!ok) {
        t.Add({"COPY and MD " + among + kind, "not measured: a command failed", "", "", "", "",
               c.where});
        continue;
      }
      // Goals: 1.0 in an empty directory, 1.3 among 10,000 files.
      double bound = files == 0 ? 1.0 : files == 10000 ? 1.3 : 0;
      auto row = [&](const std::string& what, const std::vector<double>& o,
                     const std::vector<double>& p) {
        Spread sp = RoundSpread(o, p, kGroups);
        double mo = Median(o), mp = Median(p);
        t.Add({what + " " + among + kind, Fixed(mo, 2), Fixed(mp, 2), Fixed(mo / mp, 2),
               bound > 0 ? GoalOfRounds(sp.low, sp.high, bound) : "",
               RoundsText(kGroups, sp.low, sp.high), c.where});
      };
      row("/C MD vs mkdir", ours_md, peer_md);
      row("/C COPY of 20 KB vs cp", ours_copy, peer_copy);
    }
  }
}

}  // namespace bench
