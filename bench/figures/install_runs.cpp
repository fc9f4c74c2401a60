// The figures of whole scripted installations. A scratch drive C: holds the package in
// C:\TALLYPKG and the doors' directories; INSTALL is started there as a sysop would start it,
// and every answer is typed into its terminal once the screen that asks for it shows: Enter at
// the note, the drive and the directory, five owner fields, Y at "Is This Correct?", where the
// copy came from, N and N at the printing offers, then TALLYCFG's bulletins, the door count and
// each door's name and directory.
//
// Two doors: the bytes of each screen, and of the whole run, beside ncurses painting the same
// screens. A screen is taken whenever the run waits for a key and wherever it pauses between
// two writes, so ncurses gets a refresh for every state a user sees, no more. 200 doors: the bytes
// per scrolled line of the deployment, beside ncurses writing the same lines at the bottom of a
// scrolling screen, and the time and CPU per door of the deployment, beside dash making the same
// three copies per door with cp.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/ncurses_painter.hpp"
#include "bench/lib/stats.hpp"

namespace bench {
namespace {

namespace fs = std::filesystem;

struct Step {
  std::string screen;  // the label of the screen in the table
  std::string shows;   // text that shows once the step's screen is complete
  std::vector<std::string> answers;
};

std::string DoorName(int i) {
  return i == 1 ? "Gold Mine" : i == 2 ? "Space Trader" : "Door " + std::to_string(i);
}
std::string DoorDir(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "D%03d", i);
  return name;
}

std::vector<Step> Script(int doors) {
  std::vector<Step> steps = {
      {"note", "Enter = Continue     Esc = Quit", {"\r"}},
      {"destination", "Copy Program Files To Drive:", {"\r"}},
      {"destination", "Directory Name:", {"\r"}},
      {"progress box and copies", "Done!", {}},
      {"owner details",
       "Complete The Following Information",
       {"Pat Sysop\r", "1 Main Street\r", "Springfield\r", "IL\r", "62701\r"}},
      {"owner details", "Is This Correct?", {"Y"}},
      {"copy source", "Where Did You Get Your Copy Of Tally?", {"A friendly BBS\r"}},
      {"printing offers", "Do You Want To Print The Registration Form?", {"N"}},
      {"printing offers", "Do You Want To Print Users Manual?", {"N"}},
  };
  Step config{"TALLYCFG",
              "Path & Name Of Ansi Bulletin:",
              {"C:\\BBS\\BULL5.ANS\r", "C:\\BBS\\BULL5.ASC\r", std::to_string(doors) + "\r"}};
  for (int i = 1; i <= doors; ++i) {
    config.answers.push_back(DoorName(i) + "\r");
    config.answers.push_back("C:\\DOORS\\" + DoorDir(i) + "\r");
  }
  steps.push_back(config);
  return steps;
}

// Drive C: with the package in C:\TALLYPKG and `doors` door directories in C:\DOORS, and as
// many empty ones in C:\DASH and C:\FLOOR for the peers, so that they too write fresh targets.
void StageMachine(const Context& c, const ScratchDir& dir, int doors) {
  fs::create_directories(dir / "TALLYPKG");
  fs::create_directories(dir / "BBS");
  for (const auto& entry : fs::directory_iterator(c.package)) {
    fs::copy_file(entry.path(), dir / ("TALLYPKG/" + entry.path().filename().string()),
                  fs::copy_options::overwrite_existing);
  }
  for (int i = 1; i <= doors; ++i) {
    for (const char* root : {"DOORS/", "DASH/", "FLOOR/"}) {
      fs::create_directories(dir / (root + DoorDir(i)));
    }
  }
}

SpawnOptions Installer(const Context& c, const ScratchDir& dir, bool pauses) {
  SpawnOptions o{
      .argv = {dir / "TALLYPKG/INSTALL.EXE"},
      .cwd = dir / "TALLYPKG",
      .env = {{"DOSDRIVE_C", dir.Path()}, {"DOSDRIVE_Z", c.bin}, {"DOSPRN", dir / "PRINTER.OUT"}}};
  if (!pauses) o.env.push_back({"DOSPAUSE_PERCENT", "0"});
  return o;
}

struct Marker {
  std::string screen;
  size_t offset;  // bytes written when the run fell quiet on this screen
};

// Types every answer key by key, marking the output whenever the run waits for a key.
bool RunTwoDoors(const Context& c, std::vector<Marker>& markers, std::vector<Chunk>& chunks,
                 std::string& output, double& kib) {
  ScratchDir dir;
  StageMachine(c, dir, 2);
  SpawnOptions options = Installer(c, dir, true);
  std::string peak_file = dir / "PEAK.RSS";
  options.argv.insert(options.argv.begin(), {c.peers + "/peak_rss", peak_file});
  PtySession s(options);
  auto mark = [&](const std::string& screen) { markers.push_back({screen, s.Output().size()}); };
  for (const Step& step : Script(2)) {
    if (!s.WaitFor([&] { return s.Screen().Shows(step.shows); }, 20s)) return false;
    s.WaitQuiet(150ms, 20s);
    mark(step.screen);
    std::string keys;
    for (const std::string& a : step.answers) keys += a;
    for (size_t k = 0; k < keys.size(); ++k) {
      size_t before = s.Output().size();
      s.Type(keys.substr(k, 1));
      if (k + 1 == keys.size()) break;  // the next step marks what the last key brings
      s.WaitFor([&] { return s.Output().size() > before; }, 2s);
      s.WaitQuiet(30ms, 5s);
      mark(step.screen);
    }
  }
  if (s.WaitExit(30s) != 0) return false;
  mark("deployment and closing");
  output = s.Output();
  chunks = s.Chunks();
  std::ifstream peak(peak_file);
  kib = -1;
  peak >> kib;
  return s.Screen().Shows("Installation Complete");
}

// The states a user saw: the output cut wherever the run waited for a key and wherever it
// paused for half a millisecond or more between two writes (a command started, a pause), with the
// screen each state belongs to.
struct State {
  std::string screen;
  size_t end;
};

std::vector<State> States(const std::vector<Marker>& markers, const std::vector<Chunk>& chunks) {
  std::vector<size_t> cuts;
  for (const Marker& m : markers) cuts.push_back(m.offset);
  for (size_t i = 0; i + 1 < chunks.size(); ++i) {
    if (chunks[i + 1].at - chunks[i].at >= 500us) cuts.push_back(chunks[i].end);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<State> states;
  size_t m = 0;
  for (size_t cut : cuts) {
    if (cut == 0) continue;
    while (m + 1 < markers.size() && markers[m].offset < cut) ++m;
    states.push_back({markers[m].screen, cut});
  }
  return states;
}

std::string Bytes(long n) {
  return std::to_string(n);
}

}  // namespace

void ScreenBytes(Context& c) {
  Table& t = *c.table;
  t.Section("2. Bytes to the terminal, whole scripted installation (two doors)");
  if (!c.install_whole) {
    t.Add({"every screen, the whole run, per scrolled line", "not measured: INSTALL not built", "",
           "", "", "", c.where});
    return;
  }
  std::vector<Marker> markers;
  std::vector<Chunk> chunks;
  std::string output;
  double kib = 0;
  bool ok = RunTwoDoors(c, markers, chunks, output, kib);
  if (!ok) {
    t.Add({"whole installation",
           "not measured: INSTALL not built (the scripted run did not reach its end)", "", "", "",
           "", c.where});
    return;
  }
  if (kib > 0) c.install_peak_kib.push_back(kib);
  std::vector<State> states = States(markers, chunks);
  if (const char* dump = std::getenv("BENCH_DEBUG"); dump != nullptr && *dump == '/') {
    std::ofstream out(dump);
    size_t from = 0;
    for (const State& st : states) {
      out << "== " << st.screen << " " << (st.end - from) << "\n"
          << output.substr(from, st.end - from) << "\n";
      from = st.end;
    }
  }
  std::vector<Snapshot> screens;
  VirtualTerminal vt;
  size_t before = 0;
  for (const State& st : states) {
    vt.Feed(std::string_view(output).substr(before, st.end - before));
    screens.push_back(vt.Take());
    before = st.end;
  }
  long wrong_cells = 0;
  std::vector<long> theirs = NcursesScreens(screens, &wrong_cells);
  // Sum both sides per screen, in the order the screens come.
  std::vector<std::string> order;
  std::vector<long> ours_sum, theirs_sum;
  std::vector<int> counts;
  before = 0;
  for (size_t i = 0; i < states.size(); ++i) {
    if (order.empty() || order.back() != states[i].screen) {
      order.push_back(states[i].screen);
      ours_sum.push_back(0);
      theirs_sum.push_back(0);
      counts.push_back(0);
    }
    ours_sum.back() += static_cast<long>(states[i].end - before);
    theirs_sum.back() += theirs[i];
    counts.back() += 1;
    before = states[i].end;
  }
  long ours_total = 0, theirs_total = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    double r = static_cast<double>(ours_sum[i]) / static_cast<double>(theirs_sum[i]);
    t.Add({"screen: " + order[i] + " vs ncurses", Bytes(ours_sum[i]), Bytes(theirs_sum[i]),
           Fixed(r, 2), Goal(r, 1.0, true),
           "1 run, " + std::to_string(counts[i]) + (counts[i] == 1 ? " state" : " states"),
           c.where});
    ours_total += ours_sum[i];
    theirs_total += theirs_sum[i];
  }
  double r = static_cast<double>(ours_total) / static_cast<double>(theirs_total);
  t.Add({"whole run vs ncurses", Bytes(ours_total), Bytes(theirs_total), Fixed(r, 2),
         Goal(r, 1.0, true), "1 run, " + std::to_string(states.size()) + " states", c.where});
  t.Add({"peer check: cells of ncurses' screens that differ from ours", "0",
         std::to_string(wrong_cells), "", wrong_cells == 0 ? "0: met" : "0: MISSED",
         std::to_string(states.size()) + " states of 2000 cells", c.where});
  // 8 data bits, a start and a stop bit per byte.
  double ours_s = static_cast<double>(ours_total) * 10 / 9600;
  double theirs_s = static_cast<double>(theirs_total) * 10 / 9600;
  t.Add({"whole run's output on a 9600-baud line (s)", Fixed(ours_s, 1), Fixed(theirs_s, 1),
         Fixed(ours_s / theirs_s, 2), "", "1 run", c.where});
}

namespace {

// How many rows the screen moved up from `a` to `b`, whether the terminal scrolled or the
// whole screen was drawn again one row higher; -1 when that cannot be told (too little of both
// screens is finished). Only rows above each screen's cursor count as finished: a screen being
// drawn again from the top is blank below the cursor, and the bottom rows hold the line being
// written.
int Shift(const Snapshot& a, const Snapshot& b) {
  int rows = static_cast<int>(a.rows.size());
  for (int k = 0; k < rows; ++k) {
    int limit = std::min({rows - 2 - k, a.cursor_row - k, b.cursor_row});
    if (limit < 6) return -1;
    bool same = true;
    for (int i = 0; i < limit && same; ++i) same = a.rows[i + k] == b.rows[i];
    if (same) return k;
  }
  return -1;
}

struct Deployment {
  double ms = -1;      // from the first door's line to the closing text
  double cpu_ms = -1;  // the installer's tree over the same stretch
  std::string output;
  std::vector<Chunk> chunks;
  double kib = -1;
};

double CpuMsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  double ticks = 0;
  // Fields after the name: state is the 3rd of the line; utime, stime, cutime, cstime are
  // the 14th to 17th.
  for (int i = 3; i <= 17 && fields >> f; ++i) {
    if (i >= 14) ticks += std::stod(f);
  }
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double UsageMs(const rusage& u) {
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000) +
         (static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000);
}

Deployment RunManyDoors(const Context& c, const ScratchDir& dir, int doors) {
  Deployment d;
  PtySession s(Installer(c, dir, false));
  // The deployment starts with the first door's line and ends where the closing text starts;
  // the installer's CPU (with its reaped children) is read the moment the first line comes.
  bool started = false, ended = false;
  Clock::time_point start, end;
  double cpu_start = 0;
  size_t scanned = 0;
  s.OnOutput([&] {
    const std::string& out = s.Output();
    size_t from = scanned > 32 ? scanned - 32 : 0;
    scanned = out.size();
    if (!started && out.find("Working on", from) != std::string::npos) {
      started = true;
      start = s.LastOutput();
      cpu_start = CpuMsOf(s.Pid());
    }
    if (started && !ended && out.find("Installation Complete", from) != std::string::npos) {
      ended = true;
      end = s.LastOutput();
    }
  });
  for (const Step& step : Script(doors)) {
    if (step.answers.empty()) continue;  // without pauses the copy screen goes at once
    if (!s.WaitFor([&] { return s.Screen().Shows(step.shows); }, 30s)) {
      if (std::getenv("BENCH_DEBUG") != nullptr) {
        std::fprintf(stderr, "\nbench: the 200-door run never showed \"%s\"; its screen:\n",
                     step.shows.c_str());
        for (int r = 0; r < 25; ++r) std::fprintf(stderr, "|%s|\n", s.Screen().RowText(r).c_str());
      }
      return d;
    }
    s.WaitQuiet(100ms, 30s);
    // One answer at a time, each once the last has been echoed: the keyboard buffer holds
    // 256 keys, fewer than 200 doors' answers.
    for (const std::string& a : step.answers) {
      size_t before = s.Output().size();
      s.Type(a);
      s.WaitFor([&] { return s.Output().size() > before; }, 5s);
      s.WaitQuiet(5ms, 5s);
    }
  }
  if (!s.WaitFor([&] { return ended; }, 120s)) return d;
  rusage usage{};
  if (s.WaitExit(30s, &usage) != 0) return d;
  d.ms = Ms(end - start);
  d.cpu_ms = UsageMs(usage) - cpu_start;
  d.output = s.Output();
  d.chunks = s.Chunks();
  d.kib = static_cast<double>(usage.ru_maxrss);
  return d;
}

// The same work in dash: per door the PUNCH.CFG, the same lines on the terminal, three cp (into
// door directories of its own, empty, as ours were), and the PUNCH.CFG removed again.
std::string DashDeployment(int doors) {
  std::string script =
      "m=$(printf '\\342\\226\\240')\n"
      "i=1\n"
      "while [ $i -le " +
      std::to_string(doors) +
      " ]; do\n"
      "  d=../DASH/$(printf 'D%03d' $i)\n"
      "  printf '%s Working on Door %s Located In %s\\n' \"$m\" $i \"$d\"\n"
      "  printf 'Door %s\\r\\n0' $i >PUNCH.CFG\n"
      "  echo \"$m Writing PUNCH.CFG\"\n"
      "  for f in PUNCH.CFG PUNCH.EXE PUNCHCFG.EXE; do\n"
      "    echo \"$m Copying $f to: $d\"\n"
      "    cp $f \"$d\" && echo '        1 file(s) copied'\n"
      "  done\n"
      "  rm PUNCH.CFG\n"
      "  i=$((i + 1))\n"
      "done\n";
  return script;
}

}  // namespace

void DoorDeployment(Context& c) {
  constexpr int kDoors = 200;
  constexpr int kRounds = 5;
  Table& t = *c.table;
  t.Section("3. Door deployment, scripted installation with 200 doors");
  if (!c.install_whole) {
    t.Add({"deployment time and CPU per door, bytes per scrolled line",
           "not measured: INSTALL not built", "", "", "", "", c.where});
    return;
  }
  std::vector<double> ours_ms, ours_cpu, dash_ms, dash_cpu, floor_ms, floor_cpu;
  std::string output;
  std::vector<Chunk> chunks;
  std::string dash = HostTool("dash");
  for (int round = 0; round < kRounds; ++round) {
    ScratchDir dir;
    StageMachine(c, dir, kDoors);
    Deployment d = RunManyDoors(c, dir, kDoors);
    if (d.ms < 0) {
      t.Add({"200-door installation",
             "not measured: INSTALL not built (the scripted run did not reach its end)", "", "", "",
             "", c.where});
      return;
    }
    ours_ms.push_back(d.ms);
    ours_cpu.push_back(d.cpu_ms);
    if (output.empty()) {
      output = d.output;
      chunks = d.chunks;
    }
    // dash in the installation directory that the run just made, into doors of its own.
    PtySession s({.argv = {dash, "-c", DashDeployment(kDoors)},
                  .cwd = dir / "TALLY",
                  .feed_screen = false,
                  .held = true});
    rusage usage{};
    if (s.WaitExit(120s, &usage) != 0) {
      t.Add({"dash deployment", "not measured: the dash script failed", "", "", "", "", c.where});
      return;
    }
    dash_ms.push_back(Ms(s.Ended() - s.Started()));
    dash_cpu.push_back(UsageMs(usage));
    // The floor: three static process starts a door, one copy each, into doors of its own.
    std::ofstream(dir / "TALLY/PUNCH.CFG") << "Door\r\n0";
    PtySession f({.argv = {c.peers + "/floor_deploy", c.peers + "/floor_copy",
                           std::to_string(kDoors), "../FLOOR/D"},
                  .cwd = dir / "TALLY",
                  .feed_screen = false,
                  .held = true});
    rusage floor_usage{};
    if (f.WaitExit(120s, &floor_usage) != 0) {
      t.Add(
          {"floor deployment", "not measured: the floor's copies failed", "", "", "", "", c.where});
      return;
    }
    floor_ms.push_back(Ms(f.Ended() - f.Started()));
    floor_cpu.push_back(UsageMs(floor_usage));
  }
  double om = Median(ours_ms) / kDoors, dm = Median(dash_ms) / kDoors;
  double oc = Median(ours_cpu) / kDoors, dc = Median(dash_cpu) / kDoors;
  double fm = Median(floor_ms) / kDoors, fc = Median(floor_cpu) / kDoors;
  auto row = [&](const std::string& figure, double mine, double peer, const std::vector<double>& a,
                 const std::vector<double>& b, double bound) {
    Spread sp = RoundSpread(a, b, kRounds);
    t.Add({figure, Fixed(mine, 2), Fixed(peer, 2), Fixed(mine / peer, 2),
           GoalOfRounds(sp.low, sp.high, bound), RoundsText(kRounds, sp.low, sp.high), c.where});
  };
  row("DeployDoors time per door vs dash + 3 cp (ms)", om, dm, ours_ms, dash_ms, 0.8);
  row("DeployDoors time per door vs the floor: 3 static process starts, one copy each (ms)", om, fm,
      ours_ms, floor_ms, 2.0);
  row("DeployDoors CPU per door vs dash + 3 cp (ms)", oc, dc, ours_cpu, dash_cpu, 0.8);
  row("DeployDoors CPU per door vs the floor (ms)", oc, fc, ours_cpu, floor_cpu, 2.0);
  t.Add({"floor: dash + 3 cp vs 3 static process starts (ms per door)", Fixed(dm, 2), Fixed(fm, 2),
         Fixed(dm / fm, 2), "", std::to_string(kRounds) + " + " + std::to_string(kRounds),
         c.where});

  // Bytes per scrolled line: the deployment's stretch of the first run's output, from the end
  // of TALLYCFG's "Done!" to the last copy's report.
  size_t first = output.find("Working on");
  size_t done = output.rfind("Done!", first);
  size_t last = output.rfind("file(s) copied");
  if (first == std::string::npos || done == std::string::npos || last == std::string::npos) {
    t.Add({"bytes per scrolled line", "not measured: no deployment in the output", "", "", "", "",
           c.where});
    return;
  }
  size_t from = done + 5, to = last + 14;
  VirtualTerminal vt;
  vt.Feed(std::string_view(output).substr(0, from));
  Snapshot start = vt.Take();
  std::vector<ScreenLine> stream;
  long scrolled = 0;
  Snapshot ref = start;
  size_t fed = from;
  for (const Chunk& chunk : chunks) {
    if (chunk.end <= from) continue;
    size_t end = std::min(chunk.end, to);
    vt.Feed(std::string_view(output).substr(fed, end - fed));
    fed = end;
    Snapshot now = vt.Take();
    int k = Shift(ref, now);
    if (k < 0) continue;  // half drawn: compare the next one
    stream.insert(stream.end(), ref.rows.begin(), ref.rows.begin() + k);
    scrolled += k;
    ref = now;
    if (end == to) break;
  }
  stream.insert(stream.end(), ref.rows.begin(), ref.rows.end());
  std::vector<ScreenLine> lines(stream.begin() + start.cursor_row, stream.end());
  long theirs = NcursesScrolling(start, start.cursor_row, lines);
  long ours = static_cast<long>(to - from);
  double o = static_cast<double>(ours) / static_cast<double>(scrolled);
  double p = static_cast<double>(theirs) / static_cast<double>(scrolled);
  t.Add({"deployment bytes per scrolled line vs ncurses scrollok", Fixed(o, 1), Fixed(p, 1),
         Fixed(o / p, 2), Goal(o / p, 1.2, true), "1 run, " + std::to_string(scrolled) + " lines",
         c.where});
}

}  // namespace bench
