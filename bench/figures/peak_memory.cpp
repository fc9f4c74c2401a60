// Peak memory: the maximum resident set of each program over a whole scripted run, as wait4
// reports it for the process (and any children it reaped) to a small starter (peers/peak_rss),
// beside Debian's dialog asking for one line in an 80 x 25 input box, answered the same way. The
// answers are typed once the first screen shows. Medians of a few runs; the figures are whole
// kilobytes, so they barely vary.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

namespace bench {
namespace {

constexpr int kRounds = 3;

// Peak resident set in KiB, or -1 when the run did not end normally.
double PeakKiB(const Context& c, SpawnOptions options, const std::string& ready,
               const std::string& keys) {
  ScratchDir result;
  std::string file = result / "PEAK.RSS";
  options.argv.insert(options.argv.begin(), {c.peers + "/peak_rss", file});
  PtySession s(options);
  if (!ready.empty() && !s.WaitFor([&] { return s.Screen().Shows(ready); }, 10s)) return -1;
  if (!ready.empty()) s.WaitQuiet(50ms, 5s);
  s.Type(keys);
  if (s.WaitExit(30s) != 0) return -1;
  std::ifstream in(file);
  double kib = -1;
  in >> kib;
  return kib;
}

}  // namespace

void PeakMemory(Context& c) {
  ScratchDir dir;
  mkdir((dir / "GOLD").c_str(), 0755);
  mkdir((dir / "SPACE").c_str(), 0755);
  std::vector<std::pair<std::string, std::string>> env = {{"DOSDRIVE_C", dir.Path()},
                                                          {"DOSDRIVE_Z", c.bin}};
  struct Subject {
    std::string name;
    SpawnOptions options;
    std::string ready, keys;
    std::vector<double> kib;
  };
  std::vector<Subject> ours = {
      {"TALLYCFG, two doors",
       {.argv = {c.Program("TALLYCFG.EXE")}, .cwd = dir.Path(), .env = env},
       "Path & Name Of Ansi Bulletin:",
       "C:\\BBS\\BULL5.ANS\rC:\\BBS\\BULL5.ASC\r2\rGold Mine\rC:\\GOLD\rSpace Trader\rC:\\SPACE\r",
       {}},
      {"PUNCHCFG, one name",
       {.argv = {c.Program("PUNCHCFG.EXE")}, .cwd = dir.Path(), .env = env},
       "Door Name:",
       "Gold Mine\r",
       {}},
      {"COMMAND.COM /C COPY",
       {.argv = {c.Program("COMMAND.COM"), "/C", "COPY", "TALLY.CFG", "COPY.CFG"},
        .cwd = dir.Path(),
        .env = env},
       "",
       "",
       {}},
      {"COMMAND.COM /C MD",
       {.argv = {c.Program("COMMAND.COM"), "/C", "MD", "NEWDIR"}, .cwd = dir.Path(), .env = env},
       "",
       "",
       {}},
  };
  Subject dialog{
      "dialog --inputbox 80 x 25",
      {.argv = {HostTool("dialog"), "--inputbox", "Door Name:", "25", "80"}, .cwd = dir.Path()},
      "Door Name:",
      "Gold Mine\r",
      {}};
  for (int round = 0; round < kRounds; ++round) {
    for (Subject& s : ours) {
      s.kib.push_back(PeakKiB(c, s.options, s.ready, s.keys));
      rmdir((dir / "NEWDIR").c_str());
    }
    dialog.kib.push_back(PeakKiB(c, dialog.options, dialog.ready, dialog.keys));
  }
  Table& t = *c.table;
  t.Section("7. Peak memory, maximum resident set of a scripted run (KiB, median)");
  double peer = Median(dialog.kib);
  auto row = [&](const std::string& name, const std::vector<double>& kib) {
    for (double v : kib) {
      if (v < 0) {
        t.Add({name, "not measured: the run did not end normally", "", "", "", "", c.where});
        return;
      }
    }
    double mine = Median(kib);
    t.Add({name + " vs " + dialog.name, Fixed(mine, 0), Fixed(peer, 0), Fixed(mine / peer, 2),
           Goal(mine / peer, 1.0, true),
           std::to_string(kib.size()) + " + " + std::to_string(kRounds), c.where});
  };
  if (c.install_whole && !c.install_peak_kib.empty()) {
    row("INSTALL, two doors (largest process of its tree)", c.install_peak_kib);
  } else {
    t.Add(
        {"INSTALL vs " + dialog.name, "not measured: INSTALL not built", "", "", "", "", c.where});
  }
  for (Subject& s : ours) row(s.name, s.kib);
}

}  // namespace bench
