// Start to the first complete screen: TALLYCFG's header with its first question, PUNCHCFG's
// shaded field and INSTALL's note screen, beside Debian's dialog drawing a message box of the
// same size (80 x 25) with the note's text. Each run ends at the last byte the program writes
// before it waits for a key, as a user sees the screen finished. The cost of starting any
// process at all, /bin/true under the same driver, is measured in the same rounds and taken
// off both before they are compared.
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

namespace bench {

double FirstScreenMs(const SpawnOptions& options, const std::string& text, double* cpu_ms) {
  PtySession s(options);
  if (!s.WaitFor([&] { return s.Screen().Shows(text); }, 10s)) return -1;
  // 150 ms without a byte: the program waits for its key. Under load a pause of the program
  // itself that long would end a run early and show it faster than it is; the median of many
  // rounds keeps such a run from deciding the figure.
  s.WaitQuiet(150ms, 10s);
  double ms = Ms(s.LastOutput() - s.Started());
  if (cpu_ms != nullptr) {
    std::ifstream sched("/proc/" + std::to_string(s.Pid()) + "/schedstat");
    double ns = -1;
    *cpu_ms = sched >> ns ? ns / 1e6 : -1;
  }
  s.Kill();
  return ms;
}

namespace {

constexpr int kRounds = 15;
constexpr int kGroups = 5;  // rounds of three runs each, for the spread

const char* kNoteText =
    "Note!\n\n"
    "This installation program  will copy all files needed to run TALLY  v1.0\n"
    "to the directory of your choice. Prior to installation you need to know\n"
    "path and name of  all your doors.  This program will also put a copy  of\n"
    "PUNCH.EXE PUNCHCFG.EXE and PUNCH.CFG in each door directory. These files\n"
    "are needed  for keeping  track of door usage.  Read  PUNCH.DOC  for more\n"
    "information on this program.";

double TrueMs() {
  PtySession s({.argv = {"/bin/true"}, .feed_screen = false});
  s.WaitExit(10s);
  return Ms(s.Ended() - s.Started());
}

}  // namespace

void StartTime(Context& c) {
  ScratchDir dir;
  std::vector<std::pair<std::string, std::string>> env = {{"DOSDRIVE_C", dir.Path()},
                                                          {"DOSDRIVE_Z", c.bin}};
  struct Subject {
    std::string name;
    SpawnOptions options;
    std::string text;
    std::vector<double> ms;
    std::vector<double> cpu{};
  };
  std::vector<Subject> ours = {
      {"TALLYCFG header and first question",
       {.argv = {c.Program("TALLYCFG.EXE")}, .cwd = dir.Path(), .env = env},
       "Path & Name Of Ansi Bulletin:",
       {}},
      {"PUNCHCFG shaded field",
       {.argv = {c.Program("PUNCHCFG.EXE")}, .cwd = dir.Path(), .env = env},
       "Door Name: ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       {}},
  };
  if (c.install_whole) {
    ours.push_back({"INSTALL note screen",
                    {.argv = {c.Program("INSTALL.EXE")}, .cwd = c.package, .env = env},
                    "Enter = Continue     Esc = Quit",
                    {}});
  }
  Subject dialog{
      "dialog --msgbox 80 x 25",
      {.argv = {HostTool("dialog"), "--msgbox", kNoteText, "25", "80"}, .cwd = dir.Path()},
      "information on this program.",
      {}};
  std::vector<double> base;
  for (int round = 0; round < kRounds; ++round) {
    base.push_back(TrueMs());
    for (Subject& s : ours) {
      double cpu = -1;
      s.ms.push_back(FirstScreenMs(s.options, s.text, &cpu));
      s.cpu.push_back(cpu);
    }
    double cpu = -1;
    dialog.ms.push_back(FirstScreenMs(dialog.options, dialog.text, &cpu));
    dialog.cpu.push_back(cpu);
  }
  double start = Median(base);
  double peer = Median(dialog.ms) - start;
  Table& t = *c.table;
  t.Section("1. Start to the first complete screen (ms, median, less /bin/true)");
  t.Add({"/bin/true under the same driver (taken off both)", Fixed(start, 2), "", "", "",
         std::to_string(kRounds), c.where});
  for (Subject& s : ours) {
    bool failed = false;
    for (double v : s.ms) failed = failed || v < 0;
    if (failed) {
      t.Add({s.name, "not measured: the screen never showed", "", "", "", "", c.where});
      continue;
    }
    double mine = Median(s.ms) - start;
    // INSTALL's note screen is held to 0.45 of dialog's time, the two others to 0.50.
    double bound = s.name.starts_with("INSTALL") ? 0.45 : 0.5;
    Spread sp = RoundSpread(s.ms, dialog.ms, kGroups, start, start);
    t.Add({s.name + " vs " + dialog.name, Fixed(mine, 2), Fixed(peer, 2), Fixed(mine / peer, 2),
           GoalOfRounds(sp.low, sp.high, bound), RoundsText(kGroups, sp.low, sp.high), c.where});
    // The CPU the process used up to that screen (its own, from the kernel's count in ns).
    Spread cs = RoundSpread(s.cpu, dialog.cpu, kGroups);
    double mc = Median(s.cpu), pc = Median(dialog.cpu);
    t.Add({s.name + ": CPU to it (ms) vs " + dialog.name, Fixed(mc, 2), Fixed(pc, 2),
           Fixed(mc / pc, 2), GoalOfRounds(cs.low, cs.high, bound),
           RoundsText(kGroups, cs.low, cs.high), c.where});
  }
  if (!c.install_whole) {
    t.Add({"INSTALL note screen vs " + dialog.name, "not measured: INSTALL not built", "", "", "",
           "", c.where});
  }
}

}  // namespace bench
