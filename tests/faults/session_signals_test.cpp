// A whole session of programs (the process group that a shell makes a job: INSTALL, the
// interpreter it starts and TALLYCFG below that) under the host's job control and interrupt:
// `kill -TSTP -<group>` stops every program of it, every time, and the shell's `fg` (SIGCONT
// to the group) gives the screen back only once the terminal is raw again; SIGINT to the
// group, Ctrl-C at the shell's terminal, ends every program of it even when its output goes
// into a pipe that nobody reads any more.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/fault_table.hpp"
#include "tests/install_stages/stages.hpp"

namespace faults {
namespace {

using harness::Screen;
using install_test::InstallMachine;

constexpr char kAnsiPrompt[] = "Path & Name Of Ansi Bulletin: ";
constexpr char kAsciiPrompt[] = "Path & Name Of Ascii Bulletin: ";
constexpr char kCountPrompt[] = "Number Of Doors On Your System: ";

// A session on the installer's machine, started and brought to TALLYCFG's first question.
struct Session {
  const char* label;
  // The program (and arguments) that boots the session, and the directory it starts in.
  std::function<std::vector<std::string>(const InstallMachine&)> argv;
  const char* start;
  // Keys that bring it to TALLYCFG (typed at the terminal, or all at once into a script).
  std::function<void(Screen&)> reach;
  std::string script;
  const char* config;  // where TALLYCFG writes TALLY.CFG, below the machine
};

std::vector<std::string> Tallycfg(const InstallMachine&) {
  return {harness::Program("TALLYCFG.EXE")};
}

std::vector<std::string> InterpreterRunningTallycfg(const InstallMachine&) {
  return {harness::Program("COMMAND.COM"), "/C Z:\\TALLYCFG.EXE"};
}

std::vector<std::string> Installer(const InstallMachine& m) {
  return m.Installer();
}

void Nothing(Screen&) {}

void InstallerToTallycfg(Screen& s) {
  if (install_test::ReachOwnerDetails(s)) {
    install_test::OwnerAndNoPrints(s, install_test::PlainOwner());
  }
}

std::string InstallerScript() {
  const install_test::Owner o = install_test::PlainOwner();
  return "\r\r\r" + o.name + "\r" + o.address + "\r" + o.city + "\r" + o.state + "\r" + o.zip +
         "\rY" + o.source + "\rNN";
}

const Session kTwoLevels[] = {
    {"InterpreterAndTallycfg", InterpreterRunningTallycfg, "C/BBS", Nothing, "", "C/BBS/TALLY.CFG"},
    {"InstallerInterpreterAndTallycfg", Installer, "C/TALLYPKG", InstallerToTallycfg, "",
     "C/TALLY/TALLY.CFG"},
};

void PrintTo(const Session& session, std::ostream* os) {
  *os << session.label;
}

std::string LabelOf(const ::testing::TestParamInfo<Session>& info) {
  return info.param.label;
}

// The text in a terminal's output, its control sequences left out (a sequence may come
// between two letters of a word).
std::string TextOf(std::string_view output) {
  std::string text;
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && (output[i] < 0x40 || output[i] > 0x7e)) ++i;
    } else if (static_cast<unsigned char>(output[i]) >= 0x20) {
      text += output[i];
    }
  }
  return text;
}

// Each program of the group with its state and where it sleeps, for failure messages.
std::string States(pid_t group) {
  std::string text;
  for (const auto& [pid, name] : GroupProcesses(group)) {
    std::string base = "/proc/" + std::to_string(pid);
    text += name + " " + (Stopped(pid) ? "stopped" : "running") + " in " +
            harness::ReadFile(base + "/wchan") + "\n";
  }
  return text;
}

// How the stopped session is sent on: the whole group, as the shell's `fg` does, or TALLYCFG
// alone, as when it happens to run again before the program that booted the session.
enum class GoOn { kGroup, kTallycfgAlone };

// Stops the session `tries` times at TALLYCFG's first question and sends it on. Each time
// every program of it stops, the one that booted it last, and the terminal has the user's
// modes; once the question is drawn again, the terminal is raw, and the key typed right then
// is taken as typed: a letter joins the answer, unechoed, and the last key, CR, is Enter.
void StopAndGoOn(Screen& s, GoOn go_on, int tries, std::string& typed) {
  std::string raw = s.TerminalModes();
  pid_t tallycfg = GroupMember(s.Pid(), "TALLYCFG.EXE");
  ASSERT_NE(tallycfg, 0);
  for (int i = 0; i < tries; ++i) {
    SCOPED_TRACE("stop " + std::to_string(i + 1) + " of " + std::to_string(tries));
    ASSERT_EQ(kill(-s.Pid(), SIGTSTP), 0);
    ASSERT_TRUE(WaitStopped(s.Pid())) << "the session did not stop";
    for (const auto& [pid, name] : GroupProcesses(s.Pid())) {
      EXPECT_TRUE(Stopped(pid)) << name << " runs on while the shell has the terminal";
    }
    EXPECT_EQ(s.TerminalModes(), s.InitialModes()) << "the modes were not given back";
    size_t before = s.Output().size();
    ASSERT_EQ(kill(go_on == GoOn::kGroup ? -s.Pid() : tallycfg, SIGCONT), 0);
    auto drawn_anew = [&] {
      return TextOf(s.Output().substr(before)).find(kAnsiPrompt) != std::string::npos;
    };
    ASSERT_TRUE(s.WaitUntil(drawn_anew)) << "the screen was not drawn anew\n"
                                         << States(s.Pid()) << s.Dump();
    ASSERT_EQ(s.TerminalModes(), raw) << "the question came back before the terminal was raw";
    if (i + 1 == tries) {
      s.Type("\r");
    } else {
      typed += static_cast<char>('A' + i % 26);
      s.Type(typed.substr(typed.size() - 1));
      ASSERT_TRUE(s.WaitForText(kAnsiPrompt + typed));
      EXPECT_EQ(s.Text(s.CursorColumn() - static_cast<int>(typed.size()) - 1, s.CursorRow(),
                       static_cast<int>(typed.size()) + 2),
                " " + typed + " ")
          << "the key was echoed by the terminal\n"
          << s.Dump();
    }
  }
}

class SessionStop : public ::testing::TestWithParam<Session> {};

TEST_P(SessionStop, StopsWholeEveryTimeAndGoesOnRaw) {
  const Session& session = GetParam();
  for (GoOn go_on : {GoOn::kGroup, GoOn::kTallycfgAlone}) {
    SCOPED_TRACE(go_on == GoOn::kGroup ? "the group sent on" : "TALLYCFG sent on alone");
    InstallMachine m;
    harness::Options o = m.Options();
    o.cwd = m.Host(session.start);
    Screen s(session.argv(m), o);
    session.reach(s);
    ASSERT_TRUE(harness::WaitPrompt(s, kAnsiPrompt, 20s));
    std::string typed;
    StopAndGoOn(s, go_on, go_on == GoOn::kGroup ? 20 : 3, typed);
    if (HasFatalFailure()) return;
    Answer(s, kAsciiPrompt, "B");
    Answer(s, kCountPrompt, "0");
    EXPECT_EQ(s.WaitExit(20s), 0) << s.Dump();
    EXPECT_EQ(harness::ReadFile(m.Host(session.config)),
              Today() + "\r\n" + typed + "\r\nB\r\n0\r\n");
    EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, SessionStop, ::testing::ValuesIn(kTwoLevels), LabelOf);

const Session kEveryLevel[] = {
    {"Tallycfg", Tallycfg, "C/BBS", Nothing, "", "C/BBS/TALLY.CFG"},
    {"InterpreterAndTallycfg", InterpreterRunningTallycfg, "C/BBS", Nothing, "", "C/BBS/TALLY.CFG"},
    {"InstallerInterpreterAndTallycfg", Installer, "C/TALLYPKG", Nothing, InstallerScript(),
     "C/TALLY/TALLY.CFG"},
};

// Reads what the pipe holds now, and forgets it.
void Drain(int fd) {
  char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

class UnreadOutput : public ::testing::TestWithParam<Session> {};

// An unattended session, its keys from a script (a named pipe) and its log into a named pipe,
// is sent SIGINT while TALLYCFG waits for its first answer, once the log has stopped being read
// and its pipe is full. Every program of the session ends, bounded as at SIGTERM; the program
// that booted the session ends by Ctrl-Break, with exit code 255.
TEST_P(UnreadOutput, SigintToTheSessionEndsEveryProgram) {
  const Session& session = GetParam();
  InstallMachine m;
  const std::string keys = m.Host("D/KEYS");
  const std::string log = m.Host("D/LOG");
  ASSERT_EQ(mkfifo(keys.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  // Both ends of the keys' pipe, so that the program's open of it does not wait and its input
  // never ends; the log's read end, which the test reads as long as it likes.
  int keys_fd = open(keys.c_str(), O_RDWR | O_CLOEXEC);
  int log_fd = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(keys_fd, 0);
  ASSERT_GE(log_fd, 0);
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" <'" + keys + "' >'" + log + "'",
                                   "sh"};
  for (std::string& arg : session.argv(m)) argv.push_back(std::move(arg));
  harness::Options o = m.Options();
  o.cwd = m.Host(session.start);
  Screen s(argv, o);
  ASSERT_EQ(write(keys_fd, session.script.data(), session.script.size()),
            static_cast<ssize_t>(session.script.size()));
  pid_t tallycfg = 0;
  s.WaitUntil(
      [&] {
        Drain(log_fd);
        return (tallycfg = GroupMember(s.Pid(), "TALLYCFG.EXE")) != 0;
      },
      20s);
  ASSERT_NE(tallycfg, 0) << "TALLYCFG was not started";
  Drain(log_fd);
  ASSERT_TRUE(WaitPolling(tallycfg)) << "TALLYCFG did not wait for its answer";
  Drain(log_fd);
  int filler = open(log.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  close(filler);

  ASSERT_EQ(kill(-s.Pid(), SIGINT), 0);
  EXPECT_EQ(s.WaitExit(15s), 255);
  EXPECT_TRUE(GroupGone(s.Pid(), 15s)) << "a program of the session is left";
  kill(-s.Pid(), SIGKILL);
  close(keys_fd);
  close(log_fd);
}

INSTANTIATE_TEST_SUITE_P(Sessions, UnreadOutput, ::testing::ValuesIn(kEveryLevel), LabelOf);

}  // namespace
}  // namespace faults
