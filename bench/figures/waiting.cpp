// A program waiting at a question, left alone for three seconds: how often the kernel wakes
// it and how much CPU it uses meanwhile, from outside (/proc/<pid>/status counts every switch
// into the process, /proc/<pid>/schedstat its run time in nanoseconds: a process that makes no
// system call and runs no instruction adds to neither). Beside dialog waiting in an input box.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

namespace bench {
namespace {

constexpr auto kWatch = 3s;
constexpr int kRuns = 3;

struct Sample {
  long switches = -1;  // voluntary and involuntary context switches so far
  double run_us = -1;  // CPU time so far
};

Sample Take(pid_t pid) {
  Sample s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long total = 0;
  int seen = 0;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      total += std::stol(line.substr(line.find(':') + 1));
      ++seen;
    }
  }
  if (seen == 2) s.switches = total;
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  if (sched >> ns) s.run_us = ns / 1000;
  return s;
}

// The first child of a process, as /proc lists it; 0 when none.
pid_t FirstChild(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  in >> child;
  return child;
}

struct Quiet {
  double wakeups = -1;  // in the three seconds
  double cpu_us = -1;
};

// Starts the program, waits until `text` shows and the output has stopped, then watches the
// process that `which` picks (the program itself, or its child) for three seconds.
Quiet Watch(const SpawnOptions& options, const std::string& text,
            const std::function<pid_t(pid_t)>& which) {
  Quiet q;
  PtySession s(options);
  if (!s.WaitFor([&] { return s.Screen().Shows(text); }, 10s)) return q;
  s.WaitQuiet(300ms, 10s);
  pid_t pid = which(s.Pid());
  if (pid <= 0) return q;
  Sample before = Take(pid);
  auto end = Clock::now() + kWatch;
  while (Clock::now() < end)
    s.Pump(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
  Sample after = Take(pid);
  s.Kill();
  if (before.switches < 0 || after.switches < 0) return q;
  q.wakeups = static_cast<double>(after.switches - before.switches);
  q.cpu_us = after.run_us - before.run_us;
  return q;
}

}  // namespace

void WaitingQuiet(Context& c) {
  ScratchDir dir;
  std::vector<std::pair<std::string, std::string>> env = {{"DOSDRIVE_C", dir.Path()},
                                                          {"DOSDRIVE_Z", c.bin}};
  auto self = [](pid_t pid) { return pid; };
  struct Subject {
    std::string name;
    SpawnOptions options;
    std::string text;
    std::function<pid_t(pid_t)> which;
  };
  std::vector<Subject> ours = {
      {"TALLYCFG at its first question",
       {.argv = {c.Program("TALLYCFG.EXE")}, .cwd = dir.Path(), .env = env},
       "Path & Name Of Ansi Bulletin:",
       self},
      {"TALLYCFG below the interpreter (watching its owner)",
       {.argv = {c.Program("COMMAND.COM"), "/C Z:\\TALLYCFG.EXE"}, .cwd = dir.Path(), .env = env},
       "Path & Name Of Ansi Bulletin:",
       FirstChild},
  };
  if (c.install_whole) {
    ours.push_back({"INSTALL at its note screen",
                    {.argv = {c.Program("INSTALL.EXE")}, .cwd = c.package, .env = env},
                    "Enter = Continue     Esc = Quit",
                    self});
  }
  Subject dialog{
      "dialog --inputbox",
      {.argv = {HostTool("dialog"), "--inputbox", "Path & Name Of Ansi Bulletin:", "8", "60"},
       .cwd = dir.Path()},
      "Path & Name Of Ansi Bulletin:",
      self};
  std::vector<double> peer_wakeups, peer_cpu;
  std::vector<std::vector<double>> wakeups(ours.size()), cpu(ours.size());
  bool ok = true;
  for (int run = 0; run < kRuns && ok; ++run) {
    for (size_t i = 0; i < ours.size(); ++i) {
      Quiet q = Watch(ours[i].options, ours[i].text, ours[i].which);
      ok = ok && q.wakeups >= 0;
      wakeups[i].push_back(q.wakeups);
      cpu[i].push_back(q.cpu_us);
    }
    Quiet q = Watch(dialog.options, dialog.text, dialog.which);
    ok = ok && q.wakeups >= 0;
    peer_wakeups.push_back(q.wakeups);
    peer_cpu.push_back(q.cpu_us);
  }
  Table& t = *c.table;
  t.Section("8. Waiting for a key, three seconds left alone (per second, from /proc)");
  if (!ok) {
    t.Add(
        {"waiting", "not measured: a program did not reach its question", "", "", "", "", c.where});
    return;
  }
  std::string runs = std::to_string(kRuns) + " + " + std::to_string(kRuns);
  double seconds = std::chrono::duration<double>(kWatch).count();
  for (size_t i = 0; i < ours.size(); ++i) {
    double most = *std::max_element(wakeups[i].begin(), wakeups[i].end());
    t.Add({ours[i].name + ": wake-ups vs " + dialog.name, Fixed(Median(wakeups[i]) / seconds, 2),
           Fixed(Median(peer_wakeups) / seconds, 2), "",
           most == 0 ? "0 in 3 s: met" : "0 in 3 s: MISSED (" + Fixed(most, 0) + ")", runs,
           c.where});
    t.Add({ours[i].name + ": CPU (us) vs " + dialog.name, Fixed(Median(cpu[i]) / seconds, 1),
           Fixed(Median(peer_cpu) / seconds, 1), "", "", runs, c.where});
  }
}

}  // namespace bench
