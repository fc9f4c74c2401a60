// The plain parts of the harness: where the programs are, scratch directories, whole files,
// the environment a program under test gets, and running a program with piped input.
#include "tests/harness/harness.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/harness/process.hpp"

// Finds the built programs, prepares and inspects scratch files, and runs a program over three
// pipes. RunPiped ties the last part together: CheckRunnable refuses a bad path, ExecArgs gathers
// arguments and environment before the fork, ExecInChild turns the child into the program, and
// ExitCodeFromStatus translates its end. Problems in the test process become test failures, while
// those in the child come back as a message on standard error and exit code 127.
extern char** environ;

namespace harness {

namespace fs = std::filesystem;

std::string BinDir() {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("DT_BIN_DIR"); dir != nullptr && *dir != '\0') return dir;
  // Tests are built into build/tests, the programs into build/bin.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "build/bin";
  // For /x/build/tests/a_test the two parent steps give /x/build, hence /x/build/bin.
  return (self.parent_path().parent_path() / "bin").string();
}

std::string TestBinDir() {
  if (const char* dir = std::getenv("DT_TEST_BIN_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  // The test programs are built into build/tests/bin, beside the tests.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "build/tests/bin";
  return (self.parent_path() / "bin").string();
}

std::string Program(std::string_view name) {
  std::string for_tests = TestBinDir() + "/" + std::string(name);
  std::error_code ec;
  // The BinDir() path below is returned without a look at the disk; RunPiped finds a missing
  // program through CheckRunnable.
  if (fs::exists(for_tests, ec)) return for_tests;
  return BinDir() + "/" + std::string(name);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dt-XXXXXX";
  // mkdtemp replaces the six X's in place, so afterwards pattern holds the real directory name.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory from " << pattern << ": "
                  << std::strerror(errno);
    // path_ stays empty, which tells the destructor that there is nothing to remove.
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // A test may have left read-only directories behind; make everything removable first.
  std::error_code ec;
  // The iterator enters a directory only at the next increment, so the body can add the owner's
  // permissions just before the descent needs them.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Links are skipped because fs::permissions follows them and would change a target outside the
    // scratch tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void OpenToEveryone(const std::string& path) {
  std::error_code ec;
  auto open = [&](const fs::path& p) {
    if (fs::is_symlink(p, ec)) return;
    if (fs::is_directory(p, ec)) {
      fs::permissions(p, fs::perms::all, fs::perm_options::add, ec);
    } else {
      // The bits are added, so a file that was executable stays executable.
      fs::permissions(p,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                      fs::perm_options::add, ec);
    }
  };
  // The root is opened before the walk lists it, and the loop likewise opens each directory before
  // going into it.
  open(path);
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    open(it->path());
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read the file " << path;
    return {};
  }
  std::ostringstream bytes;
  // An empty file inserts nothing and yields "", the same value as a failed open but without a
  // test failure.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Today() {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900: 24, 11 and 126 give "24 December 2026".
  return std::to_string(local.tm_mday) + " " + kMonths[local.tm_mon] + " " +
         std::to_string(local.tm_year + 1900);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      // One CR at most is dropped per line, and empty lines are kept: "a\r\n\nb" gives "a", "" and
      // "b".
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write the file " << path;
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts, as does a directory.
  return lstat(path.c_str(), &st) == 0;
}

bool HoldsUnnamedFile(pid_t pid, const std::string& dir) {
  std::error_code ec;
  // Linux shows an O_TMPFILE descriptor as "<dir>/#<inode> (deleted)" with the directory's
  // resolved path, so dir is made canonical before the comparison.
  std::string prefix = std::filesystem::canonical(dir, ec).string() + "/#";
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
    std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.starts_with(prefix) && target.ends_with(" (deleted)")) return true;
  }
  return false;
}

std::vector<std::string> ChildEnvironment(const Options& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // Only the first '=' separates, so a value may itself contain '='.
    size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // A test runner may itself run inside a session; the program under test boots its own.
  env.erase("DOSMACHINE");
  env["TERM"] = "xterm-256color";
  env["COLORTERM"] = "truecolor";
  env["LANG"] = "C.UTF-8";
  // LC_ALL and LC_CTYPE take precedence over LANG and would undo the UTF-8 setting above.
  env.erase("LC_ALL");
  env.erase("LC_CTYPE");
  // The test's own values come after the defaults and so replace them; removal comes last, so a
  // name in both lists ends up unset.
  for (const auto& [name, value] : options.env) env[name] = value;
  for (const auto& name : options.unset_env) env.erase(name);
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

ExecArgs::ExecArgs(const std::vector<std::string>& argv, const Options& options)
    : args_(argv),
      env_(ChildEnvironment(options)),
      cwd_(options.cwd),
      uid_(options.uid),
      gid_(options.gid) {
  // The pointers refer to this object's own strings, so args_ and env_ must not change once these
  // lists are built. Each list ends with the null pointer that execve requires.
  for (auto& a : args_) argp_.push_back(a.data());
  argp_.push_back(nullptr);
  for (auto& e : env_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

// Does not return: either the program replaces the child or the child leaves with 127. _exit keeps
// it from running the test process's exit handlers and flushing its copied buffers.
void ExecArgs::ExecInChild() const {
  // Signal dispositions and the mask are inherited through exec; give the program defaults.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Exec keeps an ignored signal ignored, and RunPiped leaves SIGPIPE ignored in the test process,
  // so later programs would otherwise start that way.
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU}) {
    signal(sig, SIG_DFL);
  }
  // The group first: once the user is dropped, it may no longer be changed.
  if (gid_ >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(gid_)) != 0)) {
    dprintf(2, "harness: cannot become group %d: %s\n", gid_, std::strerror(errno));
    _exit(127);
  }
  if (uid_ >= 0 && setuid(static_cast<uid_t>(uid_)) != 0) {
    dprintf(2, "harness: cannot become user %d: %s\n", uid_, std::strerror(errno));
    _exit(127);
  }
  // This happens as the new user, who therefore needs access to the directory.
  if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) {
    dprintf(2, "harness: cannot change to %s: %s\n", cwd_.c_str(), std::strerror(errno));
    _exit(127);
  }
  // The closing null counts as one entry, so fewer than two means no program name.
  if (argp_.size() < 2) _exit(127);
  execve(argp_[0], argp_.data(), envp_.data());
  dprintf(2, "harness: cannot run %s: %s\n", argp_[0], std::strerror(errno));
  _exit(127);
}

// An empty result means the program can be started; otherwise it is the reason for the failure
// message.
std::string CheckRunnable(const std::vector<std::string>& argv) {
  if (argv.empty()) return "no program given";
  if (access(argv[0].c_str(), X_OK) != 0) {
    return "the program " + argv[0] + " cannot be run (" + std::strerror(errno) + "); is it built?";
  }
  return {};
}

// Exit code 3 stays 3, while death by SIGKILL (9) gives 137.
int ExitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

RunResult RunPiped(std::vector<std::string> argv, std::string_view input, Options options,
                   Where where) {
  RunResult result{-1, {}, {}};
  if (std::string why = CheckRunnable(argv); !why.empty()) {
    ADD_FAILURE_AT(where.file, where.line) << why;
    return result;
  }
  ExecArgs exec(argv, options);
  int in[2], out[2], err[2];
  // Exec closes these descriptors, but not the copies made by dup2. Otherwise the program would
  // hold the write end of its own input and never see it end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE_AT(where.file, where.line) << "pipe: " << std::strerror(errno);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: the program must not find one to draw on
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    exec.ExecInChild();
  }
  // The parent must drop the child's ends: while it held a write end itself, reading the output
  // would never reach the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    ADD_FAILURE_AT(where.file, where.line) << "fork: " << std::strerror(errno);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return result;
  }
  // A blocking write to a full pipe could deadlock with a program that is itself waiting for its
  // output to be read.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);  // the program may end before reading all of its input
  size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool timed_out = false;
  // The loop runs until both outputs reach their end, even if some input was never taken.
  while (out[0] >= 0 || err[0] >= 0) {
    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    // Closed streams get no slot; their index stays -1, which the code after poll checks.
    if (out[0] >= 0) fds[out_i = n++] = {out[0], POLLIN, 0};
    if (err[0] >= 0) fds[err_i = n++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[in_i = n++] = {in[1], POLLOUT, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    // On a timeout poll returns 0 with no events set, so nothing is read and the next pass sees
    // the deadline.
    int ready = poll(fds, n, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    char buf[4096];
    auto drain = [&](int index, int& fd, std::string& to) {
      // Any event counts, including a hang-up: read then delivers what is left and finally 0,
      // which closes the stream.
      if (index < 0 || fds[index].revents == 0) return;
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        to.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fd);
        fd = -1;
      }
    };
    drain(out_i, out[0], result.out);
    drain(err_i, err[0], result.err);
    if (in_i >= 0 && fds[in_i].revents != 0) {
      ssize_t put = write(in[1], input.data() + written, input.size() - written);
      // A write may take only part of the input; the next pass goes on from this offset.
      if (put > 0) written += static_cast<size_t>(put);
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        // Closing after the last byte gives the program its end of input; an error such as EPIPE
        // means that nobody reads it any more.
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  if (out[0] >= 0) close(out[0]);
  if (err[0] >= 0) close(err[0]);
  int status = 0;
  if (timed_out) {
    kill(pid, SIGKILL);
    // The killed child is still collected so that no zombie remains; exit_code keeps its initial
    // -1.
    waitpid(pid, &status, 0);
    ADD_FAILURE_AT(where.file, where.line)
        << argv[0] << " still ran after " << options.timeout.count()
        << " ms with piped input; killed.\nstdout so far:\n"
        << result.out << "\nstderr so far:\n"
        << result.err;
    return result;
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = ExitCodeFromStatus(status);
  return result;
}

}  // namespace harness
