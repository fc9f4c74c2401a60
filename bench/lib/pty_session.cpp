// The pseudo-terminal driver of the benchmarks. The child gets the slave side as its
// controlling terminal and as standard input, output and error, sized 80 x 25 before it starts.
// The parent reads the master side without blocking, so a program that writes a lot never
// stalls on a full terminal while it is timed.
#include "bench/lib/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

// Runs one program on a pseudo-terminal and collects what it writes. The constructor builds the
// environment and argument arrays, forks, and leaves the parent with a non-blocking master
// descriptor. Input passes through Type, and output through Pump, which the waiting calls use and
// which updates the stored output, the chunk times and the emulated screen together. Reap is the
// one place where the end is recorded, and running_ guards it, so the pid is not signalled again
// once it has been collected. A held child stays at its gate until Go, which Pump and WaitExit
// also call.
extern char** environ;

namespace bench {
namespace {

std::vector<std::string> Environment(const SpawnOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    // These are dropped so that the caller's shell cannot change a measurement. LINES and COLUMNS,
    // for instance, would override the pseudo-terminal's own size in an ncurses program.
    if (name == "DOSMACHINE" || name == "COLORTERM" || name == "TERM" || name == "LANG" ||
        name == "LC_ALL" || name == "ESCDELAY" || name == "LINES" || name == "COLUMNS") {
      continue;
    }
    bool replaced = false;
    for (const auto& [key, value] : options.env) replaced = replaced || key == name;
    if (!replaced) env.emplace_back(entry);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);
  return env;
}

}  // namespace

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

PtySession::PtySession(const SpawnOptions& options) : options_(options) {
  std::vector<std::string> env = Environment(options);
  std::vector<char*> argp, envp;
  // The pointers refer to the strings in options_ and env, so neither may change before the fork.
  // The arrays end in a null pointer, as execve requires.
  for (auto& a : options_.argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int gate[2] = {-1, -1};
  // Close-on-exec keeps the gate's descriptors out of the measured program.
  if (options_.held && pipe2(gate, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  started_ = Clock::now();
  last_output_ = started_;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    // In the child, a failed set-up step exits with 126 and a failed execve with 127. The
    // directory is changed first, so relative file names and a relative argv[0] are resolved from
    // cwd. execve does not search PATH.
    if (!options_.cwd.empty() && chdir(options_.cwd.c_str()) != 0) _exit(126);
    if (!options_.stdin_file.empty()) {
      int in = open(options_.stdin_file.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
    }
    if (!options_.stdout_file.empty()) {
      int out = open(options_.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || dup2(out, 1) < 0) _exit(126);
    }
    if (gate[0] >= 0) {
      char go = 0;
      if (read(gate[0], &go, 1) != 1) _exit(126);
    }
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  running_ = true;
  // If no pidfd can be had, this stays negative and WaitExit falls back to short polls.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (gate[0] >= 0) {
    close(gate[0]);
    gate_ = gate[1];
  }
  // Pump reads until nothing is left, and without O_NONBLOCK its last read would block.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtySession::Go() {
  if (gate_ < 0) return;
  // The clock is reset before the byte is written, so the command cannot start ahead of its own
  // start time. Later calls find gate_ at -1 and do nothing.
  started_ = Clock::now();
  last_output_ = started_;
  (void)!write(gate_, "g", 1);
  close(gate_);
  gate_ = -1;
}

PtySession::~PtySession() {
  Kill();
  if (master_ >= 0) close(master_);
  if (gate_ >= 0) close(gate_);
  if (pidfd_ >= 0) close(pidfd_);
}

void PtySession::Kill() {
  if (!running_) return;
  kill(pid_, SIGKILL);
  Reap(0);
}

bool PtySession::Reap(int flags) {
  int status = 0;
  pid_t r = wait4(pid_, &status, flags, &usage_);
  // With WNOHANG, wait4 returns 0 while the child still runs, and then no state changes. A child
  // ended by SIGKILL gives 128 + 9 = 137.
  if (r != pid_) return false;
  ended_ = Clock::now();
  running_ = false;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

void PtySession::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      Pump(1ms);  // the terminal's input queue is full: let the program read
    } else {
      return;
    }
  }
}

bool PtySession::Pump(Clock::duration wait) {
  Go();  // a held command starts at the first look at it
  pollfd p{master_, POLLIN, 0};
  // The wait is cut to whole milliseconds, so 0.4 ms becomes an immediate look. It must not be
  // negative, since poll would then wait without limit. It bounds only the poll: reading goes on
  // while bytes are there.
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count());
  if (poll(&p, 1, ms) <= 0) return false;
  char buf[65536];
  bool got = false;
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    last_output_ = Clock::now();
    got = true;
    output_.append(buf, static_cast<size_t>(n));
    // Ends are running totals: reads of 100 and then 50 bytes record 100 and 150. The hook comes
    // last, so it sees the chunk and the updated screen.
    chunks_.push_back({output_.size(), last_output_});
    if (options_.feed_screen) screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    if (hook_) hook_();
  }
  return got;
}

bool PtySession::WaitFor(const std::function<bool()>& done, Clock::duration timeout) {
  auto deadline = Clock::now() + timeout;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    // Output written just before the exit may still be in the terminal, so it is read once more
    // before the condition gets its final test.
    if (!Pump(5ms) && running_ && Reap(WNOHANG)) {
      Pump(0ms);
      return done();
    }
    if (!running_ && !Pump(0ms)) return done();
  }
  return true;
}

bool PtySession::WaitQuiet(Clock::duration quiet, Clock::duration timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto now = Clock::now();
    // Silence is counted from the start until the first output arrives.
    if (now - last_output_ >= quiet) return true;
    if (now > deadline) return false;
    Pump(quiet - (now - last_output_));
  }
}

int PtySession::WaitExit(Clock::duration timeout, rusage* usage) {
  Go();
  auto deadline = Clock::now() + timeout;
  while (running_) {
    // The end is seen the moment it comes (the pidfd), not at the next look.
    if (pidfd_ >= 0) {
      pollfd p[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
      poll(p, 2, 100);
      if (p[0].revents != 0) Pump(0ms);
    } else {
      Pump(2ms);
    }
    if (Reap(WNOHANG)) break;
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      Reap(0);
      if (usage != nullptr) *usage = usage_;
      return -1;
    }
  }
  // The child is gone, but its last output may still be queued, so it is drained before returning.
  // The timeout path above returns without this.
  while (Pump(0ms)) {
  }
  if (usage != nullptr) *usage = usage_;
  return exit_code_;
}

ScratchDir::ScratchDir() {
  const char* base = std::getenv("BENCH_TMPDIR");
  if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bench.XXXXXX";
  // mkdtemp replaces the X characters in place, so tmpl holds the real name afterwards. The base
  // directory must already exist.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp " + tmpl);
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code form is used so that a failed removal does not throw from the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace bench
