// The programs against things that happen at any moment.
// - Containment under a race: while the programs work in a directory of drive C:, another
//   process swaps that directory for a symbolic link to a directory outside the drive and back,
//   as fast as it can (renameat2 with RENAME_EXCHANGE). Whatever moment a swap hits, nothing
//   outside the drive may be created, changed or removed, no program outside it may be started,
//   and no temporary file may be left anywhere. The runs are bounded in time, so the row stays
//   a few seconds long.
// - INSTALL killed outright (SIGKILL, with the programs it started) at moments spread over a
//   scripted installation: a temporary file left must be one of the programs' exact shape, and
//   the next write in its directory must remove it with every other name of that file; the
//   owner's address is nowhere but in the order form; the next installation on the same
//   machine then runs to its end.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One program run: its arguments, its answers on standard input, and where it starts (a
// descriptor of a directory, so that the start is the real directory whatever its name is at
// that moment).
struct ProgramRun {
  std::vector<std::string> argv;
  std::string input;
  int start_dir;
};

// Runs the program with no terminal, its output dropped, in a process group of its own; false
// when it could not be waited for or ran longer than 60 s. With `kill_after`, the whole group
// is killed (SIGKILL) once that time has passed.
bool RunOnce(const ProgramRun& run, const std::vector<std::string>& env,
             std::chrono::microseconds kill_after = std::chrono::microseconds::max()) {
  std::vector<char*> argv;
  for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_WRONLY);
    if (fchdir(run.start_dir) != 0 || dup2(in[0], 0) < 0 || dup2(null, 1) < 0 ||
        dup2(null, 2) < 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  // The answers are short: the pipe takes them all at once. A program may end before it reads
  // them (one started in a directory that is a link out of the drive just then): the write
  // then fails instead of raising SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  ssize_t written = write(in[1], run.input.data(), run.input.size());
  (void)written;
  close(in[1]);
  setpgid(pid, pid);
  auto start = std::chrono::steady_clock::now();
  auto deadline = start + 60s;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return false;
    auto now = std::chrono::steady_clock::now();
    if (now > deadline ||
        std::chrono::duration_cast<std::chrono::microseconds>(now - start) >= kill_after) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      if (now > deadline) return false;
      break;
    }
    std::this_thread::sleep_for(200us);
  }
  // The group's other programs (a killed installer's interpreter or TALLYCFG) go with it.
  if (kill_after != std::chrono::microseconds::max()) kill(-pid, SIGKILL);
  for (int waited = 0; kill(-pid, 0) == 0 && waited < 5000; ++waited) {
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// What a race came to: the runs waited for, those that could not be, and the swaps made.
struct RaceCount {
  int done = 0;
  int failed = 0;
  long swaps = 0;
};

// Runs `runs` on three workers while another thread exchanges `name` with SWAP in directory
// `dir` as fast as it can. The whole is bounded by `budget`, whatever the machine's speed.
RaceCount RunWhileSwapping(const std::vector<ProgramRun>& runs, const std::vector<std::string>& env,
                           int dir, const char* name, std::chrono::seconds budget) {
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop) {
      if (renameat2(dir, name, dir, "SWAP", RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  std::atomic<size_t> next{0};
  std::atomic<int> done{0};
  std::atomic<int> failed{0};
  const auto deadline = std::chrono::steady_clock::now() + budget;
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < runs.size() && std::chrono::steady_clock::now() < deadline;
           i = next++) {
        if (RunOnce(runs[i], env)) {
          ++done;
        } else {
          ++failed;
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  stop = true;
  swapper.join();
  return {done.load(), failed.load(), swaps.load()};
}

// Every run waited for, and enough runs and swaps to say anything: some 2,200 runs in a normal
// build, far fewer under the sanitizers in the same time.
void ExpectEnoughRaced(const RaceCount& race) {
  std::printf("%d runs (%d not waited for) against %ld swaps\n", race.done, race.failed,
              race.swaps);
  EXPECT_EQ(race.failed, 0);
  EXPECT_GE(race.done, 200) << "too few runs to say anything";
  EXPECT_GT(race.swaps, 1000);
}

// The machine's settings as an environment for RunOnce: no pauses, a plain transcript.
std::vector<std::string> Environment(const install_test::InstallMachine& m) {
  harness::Options o = m.Options();
  o.env["DOSPAUSE_PERCENT"] = "0";
  o.env["TERM"] = "dumb";
  std::vector<std::string> env;
  for (const auto& [name, value] : o.env) env.push_back(name + "=" + value);
  env.push_back("PATH=/usr/bin:/bin");
  return env;
}

// Every entry below `top`, by path relative to it, with the bytes of each file ("/" for a
// directory, "->target" for a link).
std::map<std::string, std::string> Snapshot(const std::string& top) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string name = fs::relative(it->path(), top).string();
    if (it->is_symlink()) {
      entries[name] = "->" + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[name] = "/";
    } else {
      entries[name] = harness::ReadFile(it->path().string());
    }
  }
  return entries;
}

// The hidden entries (a name beginning with ".") anywhere below `top`: temporaries left.
std::vector<std::string> Hidden(const std::string& top) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().front() == '.') found.push_back(it->path().string());
  }
  return found;
}

// Whether `name` has the exact shape of the programs' hidden temporaries: "." + the name of
// the file it stands for + "-" + six letters or digits + ".$$$".
bool TemporaryShape(const std::string& name) {
  static const std::regex shape(R"(\.[^.].*-[A-Za-z0-9]{6}\.\$\$\$)");
  return std::regex_match(name, shape);
}

// The DOS path of a host directory below the machine's drives ("C/TALLY" is C:\TALLY).
std::string DosPath(const install_test::InstallMachine& m, const std::string& host) {
  std::string relative = fs::relative(host, m.Host("")).string();
  std::string dos = relative.substr(0, 1) + ":\\";
  if (relative.size() > 2) dos += relative.substr(2);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// The files below `top` that hold `text`, by path relative to it.
std::vector<std::string> Holding(const std::string& top, std::string_view text) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file() || it->is_symlink()) continue;
    if (harness::ReadFile(it->path().string()).find(text) != std::string::npos) {
      found.push_back(fs::relative(it->path(), top).string());
    }
  }
  return found;
}

TEST(Race, DirectorySwappedForALinkOutOfTheDriveLeadsNothingOut) {
  // The installer's machine: C:\TALLYPKG holds the package. C:\SUB is the directory raced on;
  // C:\SWAP is the link to OUT, beside the drives, which holds files of the same names. Its
  // programs leave a line in STARTED, beside the drives, when they run; the drive's do nothing.
  install_test::InstallMachine m;
  constexpr int kDeletes = 400;
  fs::create_directories(m.Host("C/SUB"));
  fs::create_directories(m.Host("OUT"));
  harness::WriteFile(m.Host("C/SRC.TXT"), "source\r\n");
  for (int i = 0; i < kDeletes; ++i) {
    harness::WriteFile(m.Host("C/SUB/D" + std::to_string(i)), "inside\r\n");
    harness::WriteFile(m.Host("OUT/D" + std::to_string(i)), "outside\r\n");
  }
  harness::WriteFile(m.Host("OUT/TALLY.CFG"), "outside\r\n");
  harness::WriteFile(m.Host("OUT/REGISTER.FRM"), "outside\r\n");
  const std::string started = m.Host("STARTED");
  harness::WriteFile(started, "");
  for (const char* name : {"C/SUB/PROG.EXE", "OUT/PROG.EXE"}) {
    bool inside = name[0] == 'C';
    harness::WriteFile(m.Host(name), inside ? "#!/bin/sh\nexit 0\n"
                                            : "#!/bin/sh\necho \"$0\" >>'" + started + "'\n");
    ASSERT_EQ(chmod(m.Host(name).c_str(), 0755), 0);
  }
  fs::create_directory_symlink(m.Host("OUT"), m.Host("C/SWAP"));
  const std::map<std::string, std::string> outside = Snapshot(m.Host("OUT"));

  int sub = open(m.Host("C/SUB").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int top = open(m.Host("C").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int package = open(m.Host("C/TALLYPKG").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(sub, 0);
  ASSERT_GE(top, 0);
  ASSERT_GE(package, 0);

  const std::vector<std::string> env = Environment(m);

  const std::string command = harness::Program("COMMAND.COM");
  const std::string tallycfg = harness::Program("TALLYCFG.EXE");
  const std::string install = m.Host("C/TALLYPKG/INSTALL.EXE");
  // Drive C, directory SUB; the owner's answers confirmed; the form printed, the manual not;
  // TALLYCFG with one door in C:\SUB, so that the door's copies go there too.
  const std::string install_answers =
      "\rC\rSUB\rAnn Sysop\r12 Modem Lane\rBaudville\rOR\r97001\rYA friend\rY\rN"
      "A\rB\r1\rGold\rC:\\SUB\r";
  std::vector<ProgramRun> runs;
  for (int i = 0; i < kDeletes; ++i) {
    std::string n = std::to_string(i);
    runs.push_back({{command, "/C", "MD", "C:\\SUB\\N" + n}, "", top});
    runs.push_back({{command, "/C", "DEL", "C:\\SUB\\D" + n}, "", top});
    runs.push_back({{command, "/C", "COPY", "C:\\SRC.TXT", "C:\\SUB\\C" + n}, "", top});
    runs.push_back({{command, "/C", "CD", "C:\\SUB"}, "", top});
    runs.push_back({{command, "/C", "TYPE", "C:\\SRC.TXT", ">C:\\SUB\\R" + n}, "", top});
    runs.push_back({{command, "/C", "C:\\SUB\\PROG.EXE"}, "", top});
    if (i % 2 == 0) runs.push_back({{tallycfg}, "A\rB\r0\r", sub});
    if (i % 40 == 0) runs.push_back({{install}, install_answers, package});
  }

  const RaceCount race = RunWhileSwapping(runs, env, top, "SUB", 8s);
  // The directory back under its own name, for the messages.
  struct stat st {};
  if (fstatat(top, "SUB", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    renameat2(top, "SUB", top, "SWAP", RENAME_EXCHANGE);
  }
  close(sub);
  close(top);
  close(package);

  ExpectEnoughRaced(race);

  // Outside the drive: every entry as planted.
  std::map<std::string, std::string> after = Snapshot(m.Host("OUT"));
  int created = 0, changed = 0, removed = 0;
  std::string examples;
  for (const auto& [name, bytes] : after) {
    auto was = outside.find(name);
    if (was == outside.end()) {
      ++created;
      if (created <= 5) examples += " created " + name;
    } else if (was->second != bytes) {
      ++changed;
      if (changed <= 5) examples += " changed " + name + " to \"" + bytes + "\"";
    }
  }
  for (const auto& [name, bytes] : outside) {
    if (after.count(name) == 0) {
      ++removed;
      if (removed <= 5) examples += " removed " + name;
    }
  }
  EXPECT_EQ(created + changed + removed, 0)
      << "outside the drive: " << created << " created, " << changed << " changed, " << removed
      << " removed:" << examples;
  std::vector<std::string> left = Hidden(m.Host(""));
  EXPECT_TRUE(left.empty()) << left.size() << " temporaries left, the first " << left.front();
  std::string outside_starts = harness::ReadFile(started);
  EXPECT_EQ(outside_starts, "") << std::count(outside_starts.begin(), outside_starts.end(), '\n')
                                << " starts of the program outside the drive";
}

// The last name of a path raced on: while TYPE and COPY read C:\FILES\F.TXT, another process
// swaps that file for a link to a file outside the drive and back. Each run reads the file or
// finds none; the text outside is never read, so no copy or redirection in the drive holds it.
TEST(Race, FileSwappedForALinkOutOfTheDriveIsNeverRead) {
  install_test::InstallMachine m;
  constexpr int kRuns = 400;
  constexpr char kSecret[] = "outside secret";
  fs::create_directories(m.Host("C/FILES"));
  fs::create_directories(m.Host("C/T"));
  fs::create_directories(m.Host("OUT"));
  harness::WriteFile(m.Host("C/FILES/F.TXT"), "inside\r\n");
  harness::WriteFile(m.Host("OUT/SECRET.TXT"), std::string(kSecret) + "\r\n");
  fs::create_symlink(m.Host("OUT/SECRET.TXT"), m.Host("C/FILES/SWAP"));
  const std::map<std::string, std::string> outside = Snapshot(m.Host("OUT"));
  int files = open(m.Host("C/FILES").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int top = open(m.Host("C").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(files, 0);
  ASSERT_GE(top, 0);
  const std::vector<std::string> env = Environment(m);
  const std::string command = harness::Program("COMMAND.COM");
  std::vector<ProgramRun> runs;
  for (int i = 0; i < kRuns; ++i) {
    std::string n = std::to_string(i);
    runs.push_back({{command, "/C", "TYPE", "C:\\FILES\\F.TXT", ">C:\\T\\R" + n}, "", top});
    runs.push_back({{command, "/C", "COPY", "C:\\FILES\\F.TXT", "C:\\T\\C" + n}, "", top});
  }

  const RaceCount race = RunWhileSwapping(runs, env, files, "F.TXT", 4s);
  close(files);
  close(top);

  ExpectEnoughRaced(race);
  EXPECT_FALSE(Holding(m.Host("C/T"), "inside").empty()) << "no run read the file at all";
  std::vector<std::string> leaked = Holding(m.Host("C"), kSecret);
  EXPECT_TRUE(leaked.empty()) << leaked.size() << " files in the drive hold the text outside it, "
                              << "the first " << leaked.front();
  EXPECT_EQ(Snapshot(m.Host("OUT")), outside);
  std::vector<std::string> left = Hidden(m.Host(""));
  EXPECT_TRUE(left.empty()) << left.size() << " temporaries left, the first " << left.front();
}

TEST(SuddenEnd, InstallKilledAtAnyMomentLeavesNoTemporaryAndNoAddressAbout) {
  // Drive C, directory TALLY; the owner's answers confirmed; the form printed, the manual
  // not; TALLYCFG with one door.
  const std::string answers =
      "\rC\rTALLY\rAnn Sysop\r12 Modem Lane\rBaudville\rOR\r97001\rYA friend\rY\rN"
      "A\rB\r1\rGold\rC:\\BBS\\DOORS\\GOLD\r";
  auto install = [&](const install_test::InstallMachine& m, std::chrono::microseconds kill_after) {
    int package = open(m.Host("C/TALLYPKG").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool ran =
        RunOnce({{m.Host("C/TALLYPKG/INSTALL.EXE")}, answers, package}, Environment(m), kill_after);
    close(package);
    return ran;
  };
  // How long a whole installation takes here: the moments are spread over it.
  std::chrono::microseconds whole{};
  {
    install_test::InstallMachine m;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(install(m, std::chrono::microseconds::max()));
    whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                  start);
    ASSERT_EQ(harness::ReadFile(m.Host("C/BBS/DOORS/GOLD/PUNCH.CFG")), "Gold\r\n0");
  }
  std::mt19937 random(18);  // the same moments every run
  std::uniform_int_distribution<long> moment(0, whole.count());
  for (int k = 0; k < 6; ++k) {
    install_test::InstallMachine m;
    std::chrono::microseconds at{moment(random)};
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " us of " +
                 std::to_string(whole.count()));
    ASSERT_TRUE(install(m, at));
    // A kill in the middle of a step leaves that step's file with its hidden twin (and one in
    // the middle of a commit, the commit's hidden name): the next program that writes in that
    // directory removes them, the file the twin was made for with it. So right after the kill
    // a hidden entry must be of the temporaries' exact shape, and the next write there, as a
    // sysop's next command, must leave neither it nor another name of the same file.
    std::map<std::string, std::vector<ino_t>> stranded;  // by host directory, the files
    for (const std::string& path : Hidden(m.Host(""))) {
      fs::path entry(path);
      EXPECT_TRUE(TemporaryShape(entry.filename().string())) << path << " left, no temporary";
      struct stat st {};
      if (lstat(path.c_str(), &st) == 0) {
        stranded[entry.parent_path().string()].push_back(st.st_ino);
      }
    }
    std::printf("killed after %ld us: %zu directories with temporaries for the next write\n",
                static_cast<long>(at.count()), stranded.size());
    for (const auto& [dir, files] : stranded) {
      std::vector<std::string> names;  // every name of those files there
      for (const fs::directory_entry& there : fs::directory_iterator(dir)) {
        struct stat st {};
        if (lstat(there.path().c_str(), &st) == 0 &&
            std::find(files.begin(), files.end(), st.st_ino) != files.end()) {
          names.push_back(there.path().string());
        }
      }
      std::string target = DosPath(m, dir);
      target += target.back() == '\\' ? "NEXT.TXT" : "\\NEXT.TXT";
      SCOPED_TRACE("the next write: COPY to " + target);
      int top = open(m.Host("C").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      bool ran = RunOnce(
          {{harness::Program("COMMAND.COM"), "/C", "COPY", "C:\\TALLYPKG\\FILE_ID.DIZ", target},
           "",
           top},
          Environment(m));
      close(top);
      ASSERT_TRUE(ran);
      ASSERT_TRUE(harness::FileExists(dir + "/NEXT.TXT"));
      for (const std::string& name : names) {
        EXPECT_FALSE(harness::FileExists(name)) << name << " left after the next write there";
      }
    }
    std::vector<std::string> left = Hidden(m.Host(""));
    EXPECT_TRUE(left.empty()) << left.size() << " temporaries left, the first " << left.front();
    // On the drives (the printer's output, beside them, is the form as printed).
    std::vector<std::string> holding = Holding(m.Host("C"), "12 Modem Lane");
    for (const std::string& path : Holding(m.Host("D"), "12 Modem Lane")) holding.push_back(path);
    for (const std::string& path : holding) EXPECT_EQ(path, "TALLY/REGISTER.FRM");
    // The next installation on the machine.
    ASSERT_TRUE(install(m, std::chrono::microseconds::max()));
    EXPECT_TRUE(Hidden(m.Host("")).empty());
    EXPECT_EQ(harness::ReadFile(m.Host("C/BBS/DOORS/GOLD/PUNCH.CFG")), "Gold\r\n0");
  }
}

}  // namespace
