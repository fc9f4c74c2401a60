// `make bench`: runs every figure against its peer and prints one table, which it also writes
// as Markdown (bench/RESULTS.md).
//
//   bench <bin dir> <package dir> <peer dir> <results file> [notes file]
//
// The notes file (bench/NOTES.md) is copied under the table.
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/figures/figures.hpp"

namespace bench {

// Sets up the benchmark, runs its steps in a fixed order and reports the results. The main
// function fills a Context with absolute paths, the host's file system type and a pointer to one
// Table, then passes it to each selected step. The header is composed before the steps, so its
// load figure shows the starting state, and the closing load is put in afterwards. Missed goals
// become notes before the table is printed. HostTool takes the first executable match along PATH
// and returns an empty string when there is none, which stops the run if a needed tool is absent.
std::string HostTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

namespace {

// The type of the file system that holds `path`: the longest mount point above it.
std::string FileSystemOf(const std::string& path) {
  std::error_code ec;
  // If the path cannot be resolved, real is empty and only the root mount matches.
  std::string real = std::filesystem::canonical(path, ec).string();
  std::ifstream mounts("/proc/self/mounts");
  std::string device, point, type, rest, best_type = "unknown";
  size_t best = 0;
  // The getline takes the remaining fields of the line, so the next extraction starts at a new
  // device.
  while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
    // The character after the mount point must be a slash: /tmp holds /tmp/a but not /tmpfoo.
    bool above =
        real == point || point == "/" ||
        (real.rfind(point, 0) == 0 && real.size() > point.size() && real[point.size()] == '/');
    // On equal lengths the later entry wins, because a later mount on the same point covers the
    // earlier one.
    if (above && point.size() >= best) {
      best = point.size();
      best_type = type;
    }
  }
  return best_type;
}

// Returns what follows the colon and one blank on the first line that starts with `key`, or the
// whole line if it has no colon. A missing file or key gives an empty string.
std::string FirstLine(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) {
      size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  }
  return "";
}

// An executable file is not enough: the program must also show its opening prompt within five
// seconds. It is then killed, since only that screen matters here.
bool InstallWhole(const Context& c) {
  if (access(c.Program("INSTALL.EXE").c_str(), X_OK) != 0) return false;
  ScratchDir dir;
  PtySession s({.argv = {c.Program("INSTALL.EXE")},
                .cwd = c.package,
                .env = {{"DOSDRIVE_C", c.package}, {"DOSDRIVE_Z", c.bin}}});
  bool shown = s.WaitFor([&] { return s.Screen().Shows("Enter = Continue     Esc = Quit"); }, 5s);
  s.Kill();
  return shown;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: bench <bin dir> <package dir> <peer dir> <results file> [notes file]\n");
    return 2;
  }
  Table table;
  Context c;
  // The paths are made absolute because a session changes directory before it executes, and a
  // relative program path would then be looked up from there.
  c.bin = std::filesystem::absolute(argv[1]).string();
  c.package = std::filesystem::absolute(argv[2]).string();
  c.peers = std::filesystem::absolute(argv[3]).string();
  c.table = &table;
  {
    // A real scratch directory is made to learn which file system the measurements will use. The
    // inner scope removes it at once.
    ScratchDir probe;
    c.where = FileSystemOf(probe.Path()) + ", xterm-256color";
  }
  if (HostTool("dialog").empty() || HostTool("dash").empty()) {
    std::fprintf(stderr, "bench: dialog and dash are needed (make deps installs them)\n");
    return 1;
  }
  c.install_whole = InstallWhole(c);
  std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  utsname u{};
  uname(&u);
  double load[3] = {};
  getloadavg(load, 3);
  const char* commit = std::getenv("BENCH_COMMIT");
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  std::string pinned = "not pinned";
  // An affinity mask smaller than the number of online processors counts as pinned. With
  // processors 2 and 3 allowed out of 8, the text is "pinned to 2 of them (2,3)".
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 &&
      CPU_COUNT(&cpus) < sysconf(_SC_NPROCESSORS_ONLN)) {
    pinned = "pinned to " + std::to_string(CPU_COUNT(&cpus)) + " of them (";
    bool first = true;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (!CPU_ISSET(i, &cpus)) continue;
      pinned += (first ? "" : ",") + std::to_string(i);
      first = false;
    }
    pinned += ")";
  }
  std::string header =
      std::string("# Benchmark results\n\nOne run of `make bench` (release build), ") + date +
      ", commit " + (commit != nullptr ? commit : "unknown") + ".\n" +
      "Machine: " + FirstLine("/proc/cpuinfo", "model name") + ", " +
      std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores, " + pinned + ", Linux " + u.release +
      ", load average " + std::to_string(load[0]).substr(0, 4) +
      " at the start and LOAD_AT_END at the end (the machine is shared: other builds and tests "
      "may run beside the benchmark). Every program runs under a pseudo-terminal of 80 x 25 " +
      "with TERM=xterm-256color, LANG=C.UTF-8 and no COLORTERM (256 colours for " +
      "ours and for the peers alike); the scratch files lie in " +
      (std::getenv("BENCH_TMPDIR") ? std::getenv("BENCH_TMPDIR") : "/tmp") +
      ". Ratios are ours / peer (for throughput ours / peer too, higher is better).\n\n";
  std::fprintf(stderr, "bench: INSTALL %s\n", c.install_whole ? "is whole" : "is not built");
  struct Step {
    const char* name;
    void (*run)(Context&);
  } steps[] = {{"start to first screen", StartTime},
               {"bytes per screen", ScreenBytes},
               {"door deployment", DoorDeployment},
               {"COPY", CopySpeed},
               {"MD", MakeDirectory},
               {"COPY from a shell", CopyFromShell},
               {"among files", AmongFiles},
               {"keys", KeyLatency},
               {"peak memory", PeakMemory},
               {"waiting", WaitingQuiet},
               {"many doors", ManyDoors}};
  // BENCH_ONLY="COPY,keys" runs only the named figures (while working on one of them).
  const char* only = std::getenv("BENCH_ONLY");
  // Steps run in the order listed, whatever the order of the names in BENCH_ONLY.
  for (const Step& s : steps) {
    if (only != nullptr && *only != '\0') {
      bool wanted = false;
      std::stringstream items(only);
      std::string item;
      while (std::getline(items, item, ',')) {
        // Any part of a name matches, case included, so "COPY" selects both "COPY" and "COPY from
        // a shell". Empty items are ignored, because an empty string would match every step and a
        // stray comma would run them all.
        wanted = wanted || (!item.empty() && std::string(s.name).find(item) != std::string::npos);
      }
      if (!wanted) continue;
    }
    auto t0 = std::chrono::steady_clock::now();
    std::fprintf(stderr, "bench: %s ...", s.name);
    s.run(c);
    std::fprintf(stderr, " %.1f s\n", Ms(std::chrono::steady_clock::now() - t0) / 1000);
  }
  for (const Row& r : table.Rows()) {
    // The search relies on the exact text ": MISSED" in the goal. What stands before it is the
    // goal itself, which the note repeats.
    size_t missed = r.goal.find(": MISSED");
    if (missed == std::string::npos) continue;
    table.Note("Missed: " + r.figure + ": ours " + r.ours + ", peer " + r.peer + ", ratio " +
               r.ratio + " against a goal of " + r.goal.substr(0, missed) + ".");
  }
  double end_load[3] = {};
  getloadavg(end_load, 3);
  // The marker must appear in the header exactly as spelled here, since replace throws if find
  // fails, and 11 is its length. The load is cut to four characters: 0.523438 becomes 0.52 and
  // 12.340000 becomes 12.3.
  header.replace(header.find("LOAD_AT_END"), 11, std::to_string(end_load[0]).substr(0, 4));
  table.Print();
  // This return must come before the output file is opened, because opening it would empty the
  // results of the last full run.
  if (only != nullptr && *only != '\0') {
    std::fprintf(stderr, "bench: BENCH_ONLY is set, so %s is left as it was\n", argv[4]);
    return 0;
  }
  std::ofstream out(argv[4]);
  out << table.Markdown(header);
  // The notes kept with the benchmarks: how each figure is taken, and where the misses of the
  // recorded run come from.
  std::ifstream notes(argc > 5 ? argv[5] : "");
  // Without a readable notes file, the results hold only the header and the table's own Markdown.
  if (notes) out << "\n" << notes.rdbuf();
  // A results file that could not be opened gives exit code 1, though the table has already been
  // printed.
  return out ? 0 : 1;
}
