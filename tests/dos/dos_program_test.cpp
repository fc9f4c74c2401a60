// The DOS services as a whole program shows them, through the probe DOSPROBE.EXE under a
// pseudo-terminal: the run-time error report and exit code, the console's pending-error rule
// and number input, and RunCommand's children.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/dos/dos_fixture.hpp"

namespace {

// A host shell script under a DOS program name.
void WriteScript(const std::string& path, const std::string& body) {
  harness::WriteFile(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

class ProbeTest : public ::testing::Test {
 protected:
  // The probe started on drive C: (the scratch directory) with `steps` as its argument.
  // `before` goes ahead of the probe on the command line (a program that starts it).
  std::unique_ptr<harness::Screen> Start(const std::string& steps,
                                         std::map<std::string, std::string> env = {},
                                         std::vector<std::string> before = {}) {
    env.emplace("DOSDRIVE_C", c.Path());
    // Z: holds the system's programs (the interpreter, PUNCHCFG), T: the probe.
    env.emplace("DOSDRIVE_Z", harness::BinDir());
    env.emplace("DOSDRIVE_T", harness::TestBinDir());
    env.emplace("DOSPROBE_OUT", log.Path() + "/log");
    harness::Options options;
    options.cwd = c.Path();
    options.env = env;
    options.unset_env = {"COMSPEC"};
    before.push_back(harness::Program("DOSPROBE.EXE"));
    before.push_back(steps);
    return std::make_unique<harness::Screen>(before, options);
  }
  std::string Log() {
    std::error_code ec;
    if (!std::filesystem::exists(log.Path() + "/log", ec)) return "";
    return harness::ReadFile(log.Path() + "/log");
  }
  harness::TempDir c;
  harness::TempDir log;
};

TEST_F(ProbeTest, AFailedStopReportsTheRunTimeErrorAndEndsWithItsCode) {
  struct {
    const char* steps;
    int code;  // expected exit code, and the code in the report; 0: no report
  } cases[] = {
      {"open:MISSING.TXT check", 2},
      {"open:NODIR\\X.TXT check", 3},
      {"cd:Q: check", 15},
      {"open:MISSING.TXT create:NEW.TXT check", 2},  // a stop reports an earlier failure
      {"close check", 103},
      {"open:MISSING.TXT err check", 0},  // LastIoError cleared it
      {"create:NEW.TXT check close check", 0},
  };
  const std::regex report("Runtime error ([0-9]{3}) at 00F0:[0-9A-F]{4}\\. *");
  for (const auto& c : cases) {
    auto s = Start(c.steps);
    int exit_code = s->WaitExit();
    EXPECT_EQ(exit_code, c.code) << c.steps;
    std::string row = s->Row(1);
    if (c.code != 0) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(row, m, report)) << c.steps << ": row 1 is \"" << row << "\"";
      if (!m.empty()) {
        EXPECT_EQ(std::stoi(m[1]), c.code) << c.steps;
      }
      EXPECT_EQ(s->CursorRow(), 2) << c.steps << ": the report ends with CR LF";
      EXPECT_EQ(s->CursorColumn(), 1) << c.steps;
      EXPECT_NE(s->Output().find("Runtime error"), std::string::npos);
    } else {
      EXPECT_EQ(s->Output().find("Runtime error"), std::string::npos) << c.steps;
    }
    EXPECT_EQ(s->TerminalModes(), s->InitialModes()) << c.steps << ": terminal not restored";
  }
}

TEST_F(ProbeTest, TheReportNamesTheLineOfTheStop) {
  // The probe's "check" step is one IoCheck call; its line is the offset of the place.
  std::string source = harness::ReadFile(std::string(DT_SOURCE_DIR) + "/tests/dos/dos_probe.cpp");
  size_t at = source.find("dos::IoCheck();");
  ASSERT_NE(at, std::string::npos);
  int line = 1 + static_cast<int>(std::count(source.begin(), source.begin() + at, '\n'));
  char expected[64];
  std::snprintf(expected, sizeof expected, "Runtime error 002 at 00F0:%04X.", line);
  auto s = Start("open:MISSING.TXT check");
  EXPECT_EQ(s->WaitExit(), 2);
  EXPECT_EQ(s->Text(1, 1, 31), expected);
}

TEST_F(ProbeTest, TerminateEndsWithItsCodeAndNoReport) {
  auto s = Start("conwrite:bye exit:7");
  EXPECT_EQ(s->WaitExit(), 7);
  EXPECT_EQ(s->Text(1, 1, 3), "bye");
  EXPECT_EQ(s->TerminalModes(), s->InitialModes());
}

// Reads give 0 and "" at once, without a key.
TEST_F(ProbeTest, ConsoleReadsAndWritesDoNothingWhileACodeIsPending) {
  auto s = Start(
      "conwrite:A open:MISSING.TXT conwrite:HIDDEN conwriteln conreadint conreadline err "
      "conwrite:B");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->Text(1, 1, 3), "AB ");
  // The line end did nothing: the run ends on the fresh row right below "AB".
  EXPECT_EQ(s->CursorRow(), 2);
  EXPECT_EQ(Log(), "int=0\nline=\nerr=2\n");
}

TEST_F(ProbeTest, ConsoleReadIntegerAsksFurtherLinesAndLeavesTheRestForReadLine) {
  auto s = Start("conwrite:> conreadint conreadline conreadint conreadline conreadint err");
  s->WaitForText(">");  // the console is up: keys now reach the line editor
  s->Type("\r");        // a line without a number: asks for another, no prompt repeated
  s->Settle();
  EXPECT_EQ(s->CursorRow(), 2);
  EXPECT_EQ(s->CursorColumn(), 1) << s->Dump();
  s->Type("   \r");
  s->Type(" 42 doors\r");  // the number, then " doors" stays for the ReadLine
  s->Type("$1F\r");        // the ReadLine after it takes the empty rest of this line
  s->Type("abc\r");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Log(), "int=42\nline= doors\nint=31\nline=\nint=0\nerr=106\n");
  EXPECT_EQ(s->Text(1, 3, 9), " 42 doors") << s->Dump();
}

TEST_F(ProbeTest, ConsoleReadLineReadsAFreshLineWhenNothingIsHeld) {
  auto s = Start("conwrite:> conreadline:3 conreadline");
  s->WaitForText(">");
  s->Type("abcdef\r");
  s->Type("second\r");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Log(), "line=abc\nline=second\n");
}

TEST_F(ProbeTest, BootSetsComspecToTheInterpreterOnDriveZ) {
  auto s = Start("env:COMSPEC cwd:26 cwd:0", {{"DOSDRIVE_Z", ""}});
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Log(), "env=Z:\\COMMAND.COM\ncwd=Z:\\\ncwd=C:\\\n");
}

TEST_F(ProbeTest, RunCommandReportsWhyAProgramCouldNotStart) {
  harness::WriteFile(c / "PLAIN.EXE", "not a program");
  ASSERT_EQ(chmod((c / "PLAIN.EXE").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((c / "ADIR.EXE").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/bin/true", (c / "TRUE.EXE").c_str()), 0);
  ASSERT_EQ(mkfifo((c / "PIPE.EXE").c_str(), 0755), 0);  // never opened, never waited for
  struct {
    const char* steps;
    const char* result;
  } cases[] = {
      {"run:C:\\NONE.EXE", "run=2\n"},
      {"run:", "run=2\n"},
      {"run:NODIR\\X.EXE", "run=3\n"},
      {"run:Q:\\X.EXE", "run=15\n"},
      {"run:PLAIN.EXE", "run=5\n"},
      {"run:ADIR.EXE", "run=5\n"},
      {"run:PIPE.EXE", "run=5\n"},
      {"run:true.exe", "run=0\n"},                      // a host program that does not attach
      {"setenv:COMSPEC= runcomspec:/C_CD", "run=2\n"},  // an empty COMSPEC names nothing
      {"setenv:COMSPEC=T:\\DOSPROBE.EXE runcomspec:", "run=0\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(log.Path() + "/log");
    auto s = Start(c.steps);
    EXPECT_EQ(s->WaitExit(), 0) << c.steps;
    EXPECT_EQ(Log(), c.result) << c.steps;
  }
}

TEST_F(ProbeTest, RunCommandPassesTheTailCutTo126AsOneArgument) {
  std::string tail(200, 'x');
  tail.replace(10, 1, "_");  // a blank in the tail
  auto s = Start("setenv:DOSPROBE_ECHO=1 run:T:\\DOSPROBE.EXE|" + tail + " run:T:\\DOSPROBE.EXE|");
  EXPECT_EQ(s->WaitExit(), 0);
  std::string expected_tail = std::string(10, 'x') + " " + std::string(115, 'x');
  EXPECT_EQ(Log(), "argc=2\nargv1=" + expected_tail + "\nrun=0\nargc=1\nrun=0\n");
}

TEST_F(ProbeTest, AChildsDriveAndDirectoryChangesStayInForce) {
  harness::TempDir d;
  ASSERT_EQ(mkdir((d / "sub").c_str(), 0755), 0);
  auto s = Start("run:T:\\DOSPROBE.EXE|cd:D:\\SUB_cwd:0_conwrite:child cwd:0 hostcwd conwrite:!",
                 {{"DOSDRIVE_D", d.Path()}});
  EXPECT_EQ(s->WaitExit(), 0);
  std::string host = std::filesystem::canonical(d / "sub").string();
  EXPECT_EQ(Log(), "cwd=D:\\SUB\nrun=0\ncwd=D:\\SUB\nhostcwd=" + host + "\n");
  EXPECT_EQ(s->Text(1, 1, 6), "child!");  // the child's output at the cursor, then ours
}

// The interpreter run as a child, as INSTALL runs it: its drive change and CD stay in force.
TEST_F(ProbeTest, AChildInterpretersDriveChangeAndCdStayInForce) {
  if (!std::filesystem::exists(harness::Program("COMMAND.COM"))) {
    GTEST_SKIP() << "COMMAND.COM is not built";
  }
  harness::TempDir d;
  ASSERT_EQ(mkdir((d / "doors").c_str(), 0755), 0);
  auto s = Start("run:Z:\\COMMAND.COM|/C_D: cwd:0 run:Z:\\COMMAND.COM|/C_CD\\DOORS cwd:0 hostcwd",
                 {{"DOSDRIVE_D", d.Path()}});
  EXPECT_EQ(s->WaitExit(), 0);
  std::string host = std::filesystem::canonical(d / "doors").string();
  EXPECT_EQ(Log(), "run=0\ncwd=D:\\\nrun=0\ncwd=D:\\DOORS\nhostcwd=" + host + "\n");
}

// A Ctrl-Break typed while the program is busy just before it starts a child is its own: the
// child runs, and the program ends with "^C" at its next screen write.
TEST_F(ProbeTest, ACtrlBreakTypedJustBeforeAChildStartsIsNotLost) {
  auto s = Start("conwrite:A sleep:300 run:T:\\DOSPROBE.EXE|conwrite:child conwrite:B");
  ASSERT_TRUE(s->WaitForText("A"));
  s->Key("Ctrl-C");
  EXPECT_EQ(s->WaitExit(), 255);
  EXPECT_EQ(s->Text(1, 1, 9), "Achild^C ") << s->Dump();
  EXPECT_EQ(Log(), "run=0\n");
}

// Ended by SIGTERM while a child waits for a key, the program that booted the machine ends the
// child (and its child) before it gives the terminal back: nothing draws on the terminal after
// that. A shell stands in front of it, as at a prompt, so that no hang-up from the end of the
// session leader ends the children instead.
TEST_F(ProbeTest, TermWhileAChildRunsEndsTheChildBeforeTheTerminalIsGivenBack) {
  if (!std::filesystem::exists(harness::Program("COMMAND.COM"))) {
    GTEST_SKIP() << "COMMAND.COM is not built";
  }
  auto s = Start("run:Z:\\COMMAND.COM|/C_Z:\\PUNCHCFG.EXE", {},
                 {"/bin/sh", "-c", "\"$@\"; echo ended $?; sleep 5", "sh"});
  ASSERT_TRUE(s->WaitForText("Door Name:"));
  pid_t booter = 0;
  std::string shell = std::to_string(s->Pid());
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  ASSERT_TRUE(children >> booter);
  s->Settle();
  ASSERT_EQ(kill(booter, SIGTERM), 0);
  ASSERT_TRUE(s->WaitForText("ended 143"));
  EXPECT_EQ(s->TerminalModes(), s->InitialModes());
  EXPECT_TRUE(s->CursorVisible());
  size_t given_back = s->Output().size();
  s->Type("Gold Mine\r");  // no program of the session is left to take it
  s->Settle(std::chrono::milliseconds(200));
  EXPECT_EQ(s->Output().find('\x1b', given_back), std::string::npos) << s->Dump();
}

// A host program run by an interpreter under a parent's machine, as INSTALL runs its commands:
// it can be answered by typing (echo, line editing and Ctrl-C as the user's terminal gives
// them), and what it showed stays on the parent's screen, at the rows where it was written.
TEST_F(ProbeTest, AHostProgramUnderAParentIsAnsweredByTypingAndItsOutputStays) {
  WriteScript(c / "ASK.EXE",
              "printf 'Your name? '\n"
              "read name\n"
              "echo \"Hello, $name.\"\n"
              "printf 'caf\\303\\251\\tend\\n'\n"  // UTF-8 and a tab
              // Control sequences: colours, a window title.
              "printf '\\033[1;31mred\\033[0m \\033]0;title\\007plain\\n'\n"
              "echo \"to standard error\" >&2\n");
  WriteScript(c / "WAIT.EXE", "printf 'Waiting: '\nread line\necho never\n");
  auto s = Start(
      "conwrite:Before moveto:1,3 runcomspec:/C_ASK runcomspec:/C_WAIT conwrite:back "
      "conreadline");
  ASSERT_TRUE(s->WaitForText("Your name? "));
  EXPECT_EQ(s->Text(1, 3, 11), "Your name? ") << "at the parent's cursor\n" << s->Dump();
  s->Type("Bxb");
  s->Key("Backspace");
  s->Key("Backspace");
  s->Type("ob\r");
  ASSERT_TRUE(s->WaitForText("Waiting: "));
  s->Key("Ctrl-C");
  ASSERT_TRUE(s->WaitForText("back"));
  // The line discipline echoes ^C; the script ends without a line end, as at a terminal.
  const char* const rows[] = {
      "Before",         "",          "Your name? Bob",    "Hello, Bob.",
      "caf\x82    end", "red plain", "to standard error", "Waiting: ^Cback",
  };
  for (int row = 1; row <= 8; ++row) {
    std::string expected = rows[row - 1];
    expected.resize(80, ' ');
    EXPECT_EQ(s->Row(row), expected) << "row " << row << "\n" << s->Dump();
  }
  s->Type("x\r");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->Text(1, 4, 11), "Hello, Bob.") << "the parent's screen keeps it\n" << s->Dump();
  EXPECT_EQ(Log(), "run=0\nrun=0\nline=x\n");
}

// A host program that the program which booted the machine (and draws it whole) starts itself
// lands on its screen too, and stays there.
TEST_F(ProbeTest, AHostProgramOfAFullScreenBooterStaysOnItsScreen) {
  WriteScript(c / "HELLO.EXE", "echo \"straight from the booter\"\n");
  auto s = Start("conwrite:Before moveto:1,5 run:HELLO.EXE conwrite:after");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->Text(1, 1, 6), "Before") << s->Dump();
  EXPECT_EQ(s->Text(1, 5, 24), "straight from the booter") << s->Dump();
  EXPECT_EQ(s->Text(1, 6, 5), "after") << s->Dump();
  EXPECT_EQ(Log(), "run=0\n");
}

// A program of ours that a host program starts under the relay draws on the screen as ever:
// none of its drawing shows as text, and its output lands at the shared cursor.
TEST_F(ProbeTest, OurProgramStartedByAHostProgramUnderAParentDrawsAsEver) {
  WriteScript(c / "NEST.EXE", "echo first\n\"$CMD\" '/C CD'\necho last\n");
  auto s = Start("runcomspec:/C_NEST conwrite:back conreadline",
                 {{"CMD", harness::Program("COMMAND.COM")}});
  ASSERT_TRUE(s->WaitForText("back"));
  s->Settle();
  // The script's lines and the interpreter's reach the screen by different ways, so only
  // their order after the interpreter has ended is certain.
  int cd = 0, last = 0;
  for (int r = 1; r <= 24; ++r) {
    if (s->Text(1, r, 4) == "C:\\ ") cd = r;
    if (s->Text(1, r, 5) == "last ") last = r;
  }
  ASSERT_NE(cd, 0) << s->Dump();
  EXPECT_GT(last, cd) << s->Dump();
  EXPECT_EQ(s->Text(1, last + 1, 5), "back ") << s->Dump();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(s->Row(r).find('\x1b'), std::string::npos) << "row " << r << "\n" << s->Dump();
    EXPECT_EQ(s->Row(r).find("[?"), std::string::npos) << "row " << r << "\n" << s->Dump();
  }
  s->Type("\r");
  EXPECT_EQ(s->WaitExit(), 0);
}

// A host program that writes without pause still takes the keys typed meanwhile: Ctrl-C ends
// it, and the parent goes on.
TEST_F(ProbeTest, AHostProgramThatWritesWithoutPauseStillTakesCtrlC) {
  WriteScript(c / "SPEW.EXE", "while :; do echo spam; done\n");
  auto s = Start("runcomspec:/C_SPEW conwrite:back conreadline");
  ASSERT_TRUE(s->WaitForText("spam"));
  s->Key("Ctrl-C");
  ASSERT_TRUE(s->WaitForText("back", std::chrono::seconds(20)));
  s->Type("\r");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Log(), "run=0\nline=\n");
}

// Redirected, a host program's standard output goes to the file, and only its standard error
// to the parent's screen.
TEST_F(ProbeTest, AHostProgramUnderAParentRedirectedLeavesTheScreenAlone) {
  WriteScript(c / "HELLO.EXE", "echo \"hello from the host\"\necho \"a problem\" >&2\n");
  auto s = Start("runcomspec:/C_HELLO_>_OUT.TXT conwrite:done");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(harness::ReadFile(c / "OUT.TXT"), "hello from the host\n");
  EXPECT_EQ(s->Text(1, 1, 9), "a problem") << s->Dump();
  EXPECT_EQ(s->Text(1, 2, 4), "done") << s->Dump();
  EXPECT_EQ(s->Dump().find("hello"), std::string::npos) << s->Dump();
}

}  // namespace
