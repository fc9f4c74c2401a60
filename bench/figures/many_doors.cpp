// TALLYCFG answered by a script of 3,000 doors (standard input a file), its screen drawn on the
// pseudo-terminal against the same run with its output going to a file (a plain-text log):
// what drawing costs when the keys come faster than anyone could look. Each run is timed from
// its start to its end (the child made ready first); five of each, taking turns.
#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

#include <filesystem>
#include <fstream>

namespace bench {

void ManyDoors(Context& c) {
  constexpr int kDoors = 3000;
  constexpr int kRuns = 5;
  ScratchDir dir;
  std::filesystem::create_directories(dir / "BBS");
  std::filesystem::create_directories(dir / "DOORS/GOLD");
  std::string script = "C:\\BBS\\BULL5.ANS\rC:\\BBS\\BULL5.ASC\r" + std::to_string(kDoors) + "\r";
  for (int i = 1; i <= kDoors; ++i) script += "Door " + std::to_string(i) + "\rC:\\DOORS\\GOLD\r";
  std::ofstream(dir / "DOORS.TXT") << script;
  std::vector<double> drawn, logged;
  size_t drawn_bytes = 0;
  bool ok = true;
  auto run = [&](bool to_file) {
    PtySession s({.argv = {c.Program("TALLYCFG.EXE")},
                  .cwd = dir / "BBS",
                  .env = {{"DOSDRIVE_C", dir.Path()}},
                  .feed_screen = false,
                  .held = true,
                  .stdin_file = dir / "DOORS.TXT",
                  .stdout_file = to_file ? dir / "LOG.TXT" : ""});
    int code = s.WaitExit(120s);
    std::ifstream cfg(dir / "BBS/TALLY.CFG");
    int lines = 0;
    for (std::string line; std::getline(cfg, line);) ++lines;
    ok = ok && code == 0 && lines == 4 + 2 * kDoors;
    (to_file ? logged : drawn).push_back(Ms(s.Ended() - s.Started()));
    if (!to_file) drawn_bytes = s.Output().size();
  };
  for (int i = 0; i < kRuns && ok; ++i) {
    run(i % 2 != 0);
    run(i % 2 == 0);
  }
  Table& t = *c.table;
  t.Section("9. TALLYCFG answered by a script of 3,000 doors (ms from start to end)");
  if (!ok) {
    t.Add({"TALLYCFG, 3,000 doors", "not measured: a run failed", "", "", "", "", c.where});
    return;
  }
  Spread sp = RoundSpread(drawn, logged, kRuns);
  double d = Median(drawn), l = Median(logged);
  t.Add({"drawn on a pty vs its output to a file", Fixed(d, 1), Fixed(l, 1), Fixed(d / l, 2),
         GoalOfRounds(sp.low, sp.high, 3.0), RoundsText(kRuns, sp.low, sp.high), c.where});
  t.Add({"bytes written to the pty", std::to_string(drawn_bytes), "", "", "", "1 run", c.where});
}

}  // namespace bench
