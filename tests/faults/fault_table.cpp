// The machinery of the fault tables (see fault_table.hpp).
#include "tests/faults/fault_table.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

namespace faults {
namespace {

namespace fs = std::filesystem;

// The rows of the screen that hold anything, blanks at the end cut.
std::vector<std::string> FilledRows(harness::Screen& s) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    std::string text = s.Row(row);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased to "".
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Blank rows above or between the others stay as empty strings, so index i is still screen row i
  // + 1, the number CheckAfterwards reports.
  return rows;
}

// For "Runtime error 005 at *" the first 21 characters are compared and the rest of the row is
// ignored. A seen row shorter than the prefix does not match, and "*" alone matches any row.
bool LineMatches(const std::string& seen, const std::string& expected) {
  if (!expected.empty() && expected.back() == '*') {
    return seen.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
  }
  return seen == expected;
}

// The parameters of the last SGR sequence in the output, or "(none)".
std::string LastSgr(const std::string& output) {
  std::string last = "(none)";
  for (size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    // Parameters are digits and ";" only: "\x1b[0;1m" yields "0;1" and "\x1b[m" yields "", while
    // "\x1b[?7h" stops at the "?" and is passed over.
    size_t end = at + 2;
    while (end < output.size() &&
           (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';')) {
      ++end;
    }
    if (end < output.size() && output[end] == 'm') last = output.substr(at + 2, end - at - 2);
  }
  return last;
}

void ExpectTerminalGivenBack(harness::Screen& s, bool restore_shown) {
  EXPECT_EQ(s.TerminalModes(), s.InitialModes()) << "the terminal's modes were not given back";
  if (!restore_shown) return;
  const std::string& out = s.Output();
  size_t wrap_on = out.rfind("\x1b[?7h");
  size_t wrap_off = out.rfind("\x1b[?7l");
  // Only the last switch each way counts: output that never turned autowrap off passes, and
  // otherwise an "on" must follow the last "off".
  EXPECT_TRUE(wrap_off == std::string::npos || (wrap_on != std::string::npos && wrap_on > wrap_off))
      << "autowrap was left off";
  std::string sgr = LastSgr(out);
  // An SGR without parameters means the same as "0", a full reset; "(none)" means that no
  // attribute was ever set.
  EXPECT_TRUE(sgr == "0" || sgr.empty() || sgr == "(none)")
      << "colours (blink among them) were left set: the last SGR is " << sgr;
  EXPECT_TRUE(s.CursorVisible()) << "the cursor was left hidden";
}

}  // namespace

SmallDisk::SmallDisk(std::string dir, size_t bytes) : dir_(std::move(dir)) {
  // The mounted root has permissions of its own, so mode=0777 is what lets a program running as
  // another user write there.
  std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (geteuid() != 0) {
    problem_ = "not running as root";
  } else if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    problem_ = std::string("mount: ") + std::strerror(errno);
  } else {
    mounted_ = true;
  }
}

// MNT_DETACH takes the mount out of the tree even while a process still has a file open on it,
// where a plain unmount would fail as busy.
SmallDisk::~SmallDisk() {
  // On every way out of the test, failed assertions included: the tree below goes with the
  // scratch directory once the disk is off it.
  if (mounted_ && umount2(dir_.c_str(), MNT_DETACH) != 0) {
    ADD_FAILURE() << "cannot unmount " << dir_ << ": " << std::strerror(errno);
  }
}

void SmallDisk::Fill() const {
  int fd = open((dir_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A failed ASSERT returns from Fill only: the caller goes on, with the failure recorded.
  ASSERT_GE(fd, 0) << std::strerror(errno);
  std::string block(65536, 'F');
  // Large blocks take most of the space quickly, then smaller ones take what a larger write could
  // not. With 262144 bytes free, four writes of 65536 use it up. A short or failed write ends each
  // size's loop.
  for (size_t size : {block.size(), size_t{4096}, size_t{1}}) {
    while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  close(fd);
}

Bbs::Bbs(bool small_disk) {
  // The mount comes before Make, since directories made earlier would lie hidden beneath it.
  if (small_disk) disk_ = std::make_unique<SmallDisk>(Host("C"));
  Make({"C/BBS", "C/DOORS/GOLD", "D/GAMES"});
}

Bbs::~Bbs() {
  disk_.reset();  // before the scratch directory goes
}

harness::Options Bbs::Options(std::string_view start) const {
  harness::Options o = ScratchMachine::Options(start);
  o.env["DOSPAUSE_PERCENT"] = "0";
  return o;
}

void Bbs::FillDisk() const {
  if (disk_) disk_->Fill();
}

void RunRow(const FaultRow& row, const std::vector<std::string>& program) {
  Bbs m(row.small_disk);
  if (row.small_disk && !m.Mounted()) {
    GTEST_SKIP() << "a full disk is a small tmpfs that the test mounts, and it cannot ("
                 << m.MountProblem() << "); run the tests as root for this row";
  }
  harness::Options options = m.Options();
  // Without root the test's own user already meets the permission checks, so no switch is needed.
  // Opening the tree comes before plant, so the permissions a row plants are not changed by it.
  if (row.as_nobody && geteuid() == 0) {
    harness::OpenToEveryone(m.Host(""));
    options.uid = harness::kNobody;
    options.gid = harness::kNobody;
  }
  row.plant(m, options);
  // Filling comes after plant, while there is still room for the files a row plants, and before
  // the program starts.
  if (row.small_disk) m.FillDisk();
  std::vector<std::string> argv = row.argv ? row.argv(m) : program;

  harness::Screen s(argv, options);
  row.act(s, m);
  int code = s.WaitExit(20s);
  s.Settle(20ms);
  CheckAfterwards(s, code, row, [&m](std::string_view path) { return m.Host(path); });
}

// The checks record failures without returning, so one run reports everything that is wrong with a
// row.
void CheckAfterwards(harness::Screen& s, int code, const FaultRow& row,
                     const std::function<std::string(std::string_view)>& host_path) {
  EXPECT_EQ(code, row.exit_code) << s.Dump();

  std::vector<std::string> rows = FilledRows(s);
  if (row.lines_anywhere) {
    // Cut the rows after the last place where the lines all match.
    size_t n = row.last_lines.size();
    // Searches from the bottom up, so the lowest match wins. With 10 rows and 2 lines matching at
    // indexes 4 and 5, end stops at 6 and the rows are cut to 6, which lets the bottom-row check
    // below serve both cases. Without a match the rows stay whole and that check reports the
    // difference.
    for (size_t end = rows.size(); end >= n && end > 0; --end) {
      bool all = true;
      for (size_t i = 0; i < n && all; ++i) all = LineMatches(rows[end - n + i], row.last_lines[i]);
      if (all) {
        rows.resize(end);
        break;
      }
    }
  }
  // This test also keeps the unsigned subtraction below from wrapping.
  if (rows.size() < row.last_lines.size()) {
    ADD_FAILURE() << "the screen holds fewer lines than expected\n" << s.Dump();
  } else {
    size_t first = rows.size() - row.last_lines.size();
    for (size_t i = 0; i < row.last_lines.size(); ++i) {
      EXPECT_TRUE(LineMatches(rows[first + i], row.last_lines[i]))
          << "row " << first + i + 1 << ": expected \"" << row.last_lines[i] << "\", seen \""
          << harness::Utf8FromCp437(rows[first + i]) << "\"\n"
          << s.Dump();
    }
  }

  for (const auto& [path, bytes] : row.files) {
    std::string host = host_path(path);
    // nullopt and "" differ: the first demands that nothing is there, the second an empty file.
    // For a path ending in "/" the bytes are not looked at.
    if (!bytes) {
      EXPECT_FALSE(harness::FileExists(host)) << path << " should not exist";
    } else if (!path.empty() && path.back() == '/') {
      EXPECT_TRUE(fs::is_directory(host)) << path << " should be a directory";
    } else if (!harness::FileExists(host)) {
      ADD_FAILURE() << path << " is missing";
    } else {
      // A large file that differs is told by its size: its bytes would flood the report.
      std::string text = harness::ReadFile(host);
      if (text.size() > 65536 || bytes->size() > 65536) {
        EXPECT_TRUE(text == *bytes) << path << " holds " << text.size() << " bytes, not the "
                                    << bytes->size() << " expected";
      } else {
        EXPECT_EQ(text, *bytes) << path;
      }
    }
  }
  // No hidden temporary file (a file replaced at close, a copy under way) is left anywhere.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(host_path(""), ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->path().filename().string().front() == '.') {
      ADD_FAILURE() << "a temporary file is left: " << it->path();
    }
  }
  if (!row.killed) ExpectTerminalGivenBack(s, row.restore_shown);
}

std::vector<FaultRow> AlsoAsNobody(std::vector<FaultRow> rows) {
  // The copy is taken before the loop renames anything, so rows A, B become A, B, AAsNobody,
  // BAsNobody, each with a distinct test name.
  std::vector<FaultRow> out = rows;
  for (FaultRow& row : rows) {
    row.name += "AsNobody";
    row.as_nobody = true;
    out.push_back(std::move(row));
  }
  return out;
}

void Answer(harness::Screen& s, std::string_view prompt, std::string_view answer) {
  if (harness::WaitPrompt(s, prompt)) s.Type(std::string(answer) + "\r");
}

std::string StuckPrintCommand(const std::string& pid_file) {
  // The closing ":" keeps sleep from being the last command, which some shells run in place of
  // themselves. The newline echo adds is what WaitPid waits for.
  return "|echo $$ >'" + pid_file + "'; sleep 600; :";
}

pid_t WaitPid(harness::Screen& s, const std::string& file) {
  pid_t pid = -1;
  s.WaitUntil(
      [&] {
        if (!harness::FileExists(file)) return false;
        std::string text = harness::ReadFile(file);
        // Without the line end the number may be only half written, and stoi would accept the part
        // as a pid.
        if (text.empty() || text.back() != '\n') return false;
        pid = std::stoi(text);
        return true;
      },
      15s);
  return pid;
}

pid_t WaitJob(harness::Screen& s, const std::string& pid_file) {
  pid_t job = WaitPid(s, pid_file);
  if (job <= 0) ADD_FAILURE() << "the print command did not start\n" << s.Dump();
  return job;
}

// A file of /proc; "" when it cannot be read (the process may be gone by now, and a read of
// its record then fails).
std::string ProcessRecord(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  // One read of at most 1024 bytes: longer records are cut, which is enough for the early fields
  // used here.
  char buffer[1024];
  ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
}

bool WaitPolling(pid_t pid) {
  // wchan names the kernel function the process sleeps in, so any name containing "poll" counts.
  std::string path = "/proc/" + std::to_string(pid) + "/wchan";
  return harness::WaitUntil([&] { return ProcessRecord(path).find("poll") != std::string::npos; });
}

bool Stopped(pid_t pid) {
  std::string stat = ProcessRecord("/proc/" + std::to_string(pid) + "/stat");
  // A program's name may itself contain ")", so the last one ends it: in "12 (a) b) T 1" the state
  // is two characters after it, "T".
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

bool WaitStopped(pid_t pid) {
  return harness::WaitUntil([&] { return Stopped(pid); });
}

bool GroupRuns(pid_t group, std::string_view program) {
  return GroupMember(group, program) != 0;
}

// The processes of the group, by /proc.
std::vector<std::pair<pid_t, std::string>> GroupProcesses(pid_t group) {
  std::vector<std::pair<pid_t, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = ProcessRecord(entry.path() / "stat");
    size_t open = stat.find('(');
    size_t close = stat.rfind(')');
    // A process that ended since the listing gives an empty record and is skipped here.
    if (open == std::string::npos || close == std::string::npos) continue;
    char state = 0;
    int ppid = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    // A zombie keeps its record until its parent reaps it; leaving it out lets WaitGone succeed
    // for a killed program that is never reaped.
    if (pgrp == group && state != 'Z') {
      found.emplace_back(std::stoi(name), stat.substr(open + 1, close - open - 1));
    }
  }
  return found;
}

// The kernel keeps only the first 15 characters of a name, so a longer `program` matches nothing.
pid_t GroupMember(pid_t group, std::string_view program) {
  for (const auto& [pid, name] : GroupProcesses(group)) {
    if (name == program) return pid;
  }
  return 0;
}

// Waits until no process of the group runs the program.
bool WaitGone(pid_t group, std::string_view program) {
  return harness::WaitUntil([&] { return !GroupRuns(group, program); });
}

bool GroupGone(pid_t group, std::chrono::milliseconds timeout) {
  // Signal 0 delivers nothing and only tests for members. ESRCH alone means none is left; a
  // refusal for lack of permission means some remain. Unreaped zombies still count here, unlike in
  // GroupProcesses. The group must be above 1, as kill gives 0 and -1 wider meanings.
  return harness::WaitUntil([&] { return kill(-group, 0) != 0 && errno == ESRCH; }, timeout);
}

}  // namespace faults
