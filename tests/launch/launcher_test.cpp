// The sysop's commands stay the parent of the DOS program they start: when the program is
// killed outright (SIGKILL, which it cannot see), the command gives the terminal its modes back
// and ends with 128 + 9; SIGTERM sent to the command reaches the program.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/faults/fault_table.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::Screen;

// An installation below a scratch directory: PREFIX/bin with the three commands and
// PREFIX/lib/tally with the package and the interpreter, and an empty directory to work in.
class Installation {
 public:
  Installation() {
    fs::create_directories(Top() / "usr/bin");
    fs::create_directories(Top() / "usr/lib/tally");
    fs::create_directories(Top() / "WORK");
    for (const char* command : {"tally-install", "tallycfg", "punchcfg"}) {
      fs::copy_file(fs::path(DT_LAUNCH_DIR) / command, Top() / "usr/bin" / command);
    }
    for (const auto& entry : fs::directory_iterator(DT_PACKAGE_DIR)) {
      fs::copy_file(entry.path(), Top() / "usr/lib/tally" / entry.path().filename());
    }
    fs::copy_file(harness::Program("COMMAND.COM"), Top() / "usr/lib/tally/COMMAND.COM");
  }
  std::string Command(const char* name) const { return Top() / "usr/bin" / name; }
  harness::Options Options() const {
    harness::Options o;
    o.cwd = Top() / "WORK";
    o.env["DOSPAUSE_PERCENT"] = "0";
    return o;
  }

 private:
  fs::path Top() const { return tmp_.Path(); }
  harness::TempDir tmp_;
};

struct Launch {
  const char* label;
  const char* command;
  const char* program;
  const char* question;  // the text that shows once the program waits for a key
};

void PrintTo(const Launch& l, std::ostream* os) {
  *os << l.label;
}

const Launch kLaunches[] = {
    {"TallyInstall", "tally-install", "INSTALL.EXE", "Enter = Continue"},
    {"Tallycfg", "tallycfg", "TALLYCFG.EXE", "Path & Name Of Ansi Bulletin: "},
    {"Punchcfg", "punchcfg", "PUNCHCFG.EXE", "Door Name: "},
};

pid_t ParentOf(pid_t pid) {
  std::string stat = harness::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close == std::string::npos ? 0 : std::stoi(stat.substr(close + 4));
}

class LaunchedProgram : public ::testing::TestWithParam<Launch> {};

TEST_P(LaunchedProgram, KilledOutrightLeavesTheTerminalAsItWas) {
  const Launch& l = GetParam();
  Installation installation;
  Screen s({installation.Command(l.command)}, installation.Options());
  ASSERT_TRUE(s.WaitForText(l.question));
  ASSERT_NE(s.TerminalModes(), s.InitialModes()) << "the program never took the terminal";
  pid_t program = faults::GroupMember(s.Pid(), l.program);
  ASSERT_NE(program, 0);
  EXPECT_EQ(ParentOf(program), s.Pid()) << "the command is not the program's parent";
  ASSERT_EQ(kill(program, SIGKILL), 0);
  EXPECT_EQ(s.WaitExit(), 128 + SIGKILL);
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  EXPECT_TRUE(s.CursorVisible());
}

TEST_P(LaunchedProgram, SigtermToTheCommandEndsTheProgram) {
  const Launch& l = GetParam();
  Installation installation;
  Screen s({installation.Command(l.command)}, installation.Options());
  ASSERT_TRUE(s.WaitForText(l.question));
  pid_t program = faults::GroupMember(s.Pid(), l.program);
  ASSERT_NE(program, 0);
  ASSERT_EQ(kill(s.Pid(), SIGTERM), 0);
  EXPECT_EQ(s.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(faults::WaitGone(s.Pid(), l.program)) << "the program runs on";
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

// Stopped as a job (SIGTSTP to the whole group), the command stops after its program, once
// the program has given the terminal back: the shell, which waits for the command, takes the
// terminal only then. Sent on (SIGCONT to the group), the program asks again and runs to its
// end.
TEST(LaunchedProgramStopped, TheCommandStopsAfterItsProgram) {
  Installation installation;
  Screen s({installation.Command("tallycfg")}, installation.Options());
  ASSERT_TRUE(harness::WaitPrompt(s, "Path & Name Of Ansi Bulletin: "));
  pid_t program = faults::GroupMember(s.Pid(), "TALLYCFG.EXE");
  ASSERT_NE(program, 0);
  ASSERT_EQ(kill(-s.Pid(), SIGTSTP), 0);
  // Looked at the moment the command is seen stopped, without a pause in between.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!faults::Stopped(s.Pid()) && std::chrono::steady_clock::now() < deadline) {
  }
  ASSERT_TRUE(faults::Stopped(s.Pid())) << "the command did not stop";
  EXPECT_TRUE(faults::Stopped(program)) << "the command stopped while its program ran";
  EXPECT_EQ(s.TerminalModes(), s.InitialModes())
      << "the command stopped before the modes were back";
  ASSERT_EQ(kill(-s.Pid(), SIGCONT), 0);
  size_t before = s.Output().size();
  s.WaitUntil([&] { return s.Output().find("Bulletin:", before) != std::string::npos; });
  faults::Answer(s, "Path & Name Of Ansi Bulletin: ", "A");
  faults::Answer(s, "Path & Name Of Ascii Bulletin: ", "B");
  faults::Answer(s, "Number Of Doors On Your System: ", "0");
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

INSTANTIATE_TEST_SUITE_P(Commands, LaunchedProgram, ::testing::ValuesIn(kLaunches),
                         [](const ::testing::TestParamInfo<Launch>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
