// COPY of a 256 MiB file of random bytes through COMMAND.COM beside the host's cp, to a new
// target and over an existing one. Both read the source from the page cache; before every
// copy the dirty pages of the one before are written out (sync, not timed), so that neither
// pays for the other's write-back. Each copy is timed from just before the fork to the
// reaping, and the order of the two alternates from round to round. Medians.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures/figures.hpp"
#include "bench/lib/stats.hpp"

namespace bench {
namespace {

constexpr int kRounds = 15;
constexpr double kMiB = 256;

bool MakeSource(const std::string& path) {
  int in = open("/dev/urandom", O_RDONLY);
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return false;
  std::vector<char> buf(1 << 20);
  bool ok = true;
  for (int i = 0; i < static_cast<int>(kMiB) && ok; ++i) {
    ok = read(in, buf.data(), buf.size()) == static_cast<ssize_t>(buf.size()) &&
         write(out, buf.data(), buf.size()) == static_cast<ssize_t>(buf.size());
  }
  close(in);
  close(out);
  return ok;
}

bool SameFile(const std::string& a, const std::string& b) {
  FILE* fa = std::fopen(a.c_str(), "rb");
  FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa != nullptr && fb != nullptr;
  std::vector<char> x(1 << 20), y(1 << 20);
  while (same) {
    size_t n = std::fread(x.data(), 1, x.size(), fa), m = std::fread(y.data(), 1, y.size(), fb);
    same = n == m && std::equal(x.begin(), x.begin() + static_cast<long>(n), y.begin());
    if (n == 0) break;
  }
  if (fa != nullptr) std::fclose(fa);
  if (fb != nullptr) std::fclose(fb);
  return same;
}

double CopyMs(const SpawnOptions& options) {
  sync();
  PtySession s(options);
  if (s.WaitExit(60s) != 0) return -1;
  return Ms(s.Ended() - s.Started());
}

}  // namespace

void CopySpeed(Context& c) {
  ScratchDir dir;
  Table& t = *c.table;
  t.Section("4. COPY of 256 MiB through COMMAND.COM vs cp (MiB/s, median)");
  if (!MakeSource(dir / "SOURCE.DAT")) {
    t.Add({"COPY", "not measured: no room for the source file", "", "", "", "", c.where});
    return;
  }
  std::string cp = HostTool("cp");
  SpawnOptions ours{.argv = {c.Program("COMMAND.COM"), "/C", "COPY", "SOURCE.DAT", "OURS.DAT"},
                    .cwd = dir.Path(),
                    .feed_screen = false};
  SpawnOptions theirs{
      .argv = {cp, "SOURCE.DAT", "CP.DAT"}, .cwd = dir.Path(), .feed_screen = false};
  std::vector<double> ours_new, cp_new, ours_over, cp_over;
  bool ok = true;
  for (int round = 0; round < kRounds && ok; ++round) {
    unlink((dir / "OURS.DAT").c_str());
    unlink((dir / "CP.DAT").c_str());
    bool ours_first = round % 2 == 0;
    // To a new target, then over the file that copy made.
    for (int pass = 0; pass < 2; ++pass) {
      auto& o = pass == 0 ? ours_new : ours_over;
      auto& p = pass == 0 ? cp_new : cp_over;
      if (ours_first) {
        o.push_back(CopyMs(ours));
        p.push_back(CopyMs(theirs));
      } else {
        p.push_back(CopyMs(theirs));
        o.push_back(CopyMs(ours));
      }
      ok = ok && o.back() > 0 && p.back() > 0;
    }
    if (round == 0 || round == kRounds - 1)
      ok = ok && SameFile(dir / "SOURCE.DAT", dir / "OURS.DAT");
  }
  if (!ok) {
    t.Add({"COPY", "not measured: a copy failed or differs from its source", "", "", "", "",
           c.where});
    return;
  }
  std::string runs = std::to_string(kRounds) + " + " + std::to_string(kRounds);
  auto row = [&](const char* what, const std::vector<double>& o, const std::vector<double>& p) {
    double ours_rate = kMiB / (Median(o) / 1000), cp_rate = kMiB / (Median(p) / 1000);
    t.Add({what, Fixed(ours_rate, 0) + " (" + Fixed(Median(o), 1) + " ms)",
           Fixed(cp_rate, 0) + " (" + Fixed(Median(p), 1) + " ms)", Fixed(ours_rate / cp_rate, 2),
           Goal(ours_rate / cp_rate, 0.95, false), runs, c.where});
  };
  row("COPY SOURCE.DAT to a new target vs cp", ours_new, cp_new);
  row("COPY SOURCE.DAT over an existing target vs cp", ours_over, cp_over);
}

}  // namespace bench
