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

// A process that the kernel names after the descriptor it was started through (a number)
// takes its file's name again.
TEST_F(ProbeTest, AProgramStartedThroughADescriptorKeepsItsFilesName) {
  auto s = Start("comm", {},
                 {"/bin/bash", "-c", "exec 7<\"$0\"; exec -a \"$0\" /proc/self/fd/7 \"$1\""});
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Log(), "comm=DOSPROBE.EXE\n");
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

// With host directories Bbs and BBS side by side, the directory entered is the one the program
// and its children stay in, whoever entered it, and where its files land.
struct EnteredCase {
  const char* label;
  const char* steps;
  const char* log;   // the probe's log, the drive's host root written as "<C>"
  const char* file;  // where X.TXT must land, below the root
};

const EnteredCase kEnteredCases[] = {
    {"MixedCaseThenProbeChild",
     "cd:\\Bbs run:T:\\DOSPROBE.EXE|hostcwd cwd:0 hostcwd create:X.TXT close",
     "hostcwd=<C>/Bbs\nrun=0\ncwd=C:\\BBS\nhostcwd=<C>/Bbs\n", "Bbs/X.TXT"},
    {"UpperCaseThenProbeChild", "cd:\\BBS run:T:\\DOSPROBE.EXE|hostcwd hostcwd create:X.TXT close",
     "hostcwd=<C>/BBS\nrun=0\nhostcwd=<C>/BBS\n", "BBS/X.TXT"},
    {"MixedCaseThenInterpreterChild",
     "cd:\\Bbs run:Z:\\COMMAND.COM|/C_CD hostcwd create:X.TXT close", "run=0\nhostcwd=<C>/Bbs\n",
     "Bbs/X.TXT"},
    {"InterpreterChildEntersMixedCase",
     "run:Z:\\COMMAND.COM|/C_CD_\\Bbs cwd:0 hostcwd create:X.TXT close",
     "run=0\ncwd=C:\\BBS\nhostcwd=<C>/Bbs\n", "Bbs/X.TXT"},
    {"BackToTheDirectoryGetCurrentDirGave",
     "cd:\\Bbs cwd:0 cd:\\ cd:C:\\BBS hostcwd create:X.TXT close", "cwd=C:\\BBS\nhostcwd=<C>/Bbs\n",
     "Bbs/X.TXT"},
    {"TheLatestOfTwoSpellingsEntered",
     "cd:\\BBS cd:\\Bbs cd:\\ cd:\\BBS hostcwd create:X.TXT close", "hostcwd=<C>/Bbs\n",
     "Bbs/X.TXT"},
    {"UpperCaseAlongAnEnteredSubdirectory",
     "cd:\\Bbs\\Sub cd:\\ cd:\\BBS\\SUB hostcwd create:X.TXT close", "hostcwd=<C>/Bbs/Sub\n",
     "Bbs/Sub/X.TXT"},
    {"UpperCaseAlongAnEnteredPath", "cd:\\Bbs cd:\\ cd:\\BBS\\SUB hostcwd create:X.TXT close",
     "hostcwd=<C>/Bbs/Sub\n", "Bbs/Sub/X.TXT"},
    {"UpperCaseNeverEnteredIsFoundAsTyped", "cd:\\ cd:\\BBS\\SUB hostcwd create:X.TXT close",
     "hostcwd=<C>/BBS/SUB\n", "BBS/SUB/X.TXT"},
    {"MixedCaseTypedIsTaken", "cd:\\BBS cd:\\ cd:\\Bbs hostcwd create:X.TXT close",
     "hostcwd=<C>/Bbs\n", "Bbs/X.TXT"},
    {"GetCurrentDirsSpellingStaysInTheEnteredDirectory",
     "cd:\\Bbs\\Sub cd:C:\\BBS\\SUB hostcwd cd:..\\..\\BBS\\SUB hostcwd create:X.TXT close",
     "hostcwd=<C>/Bbs/Sub\nhostcwd=<C>/Bbs/Sub\n", "Bbs/Sub/X.TXT"},
    {"ChildTypesTheUpperCaseSpelling",
     "cd:\\Bbs run:Z:\\COMMAND.COM|/C_CD_C:\\BBS hostcwd create:X.TXT close",
     "run=0\nhostcwd=<C>/Bbs\n", "Bbs/X.TXT"},
    {"MixedCaseThroughTwoChildren",
     "cd:\\Bbs\\Sub run:T:\\DOSPROBE.EXE|run:T:\\DOSPROBE.EXE|hostcwd hostcwd create:X.TXT close",
     "hostcwd=<C>/Bbs/Sub\nrun=0\nrun=0\nhostcwd=<C>/Bbs/Sub\n", "Bbs/Sub/X.TXT"},
};

class EnteredDirectory : public ProbeTest, public ::testing::WithParamInterface<EnteredCase> {};

TEST_P(EnteredDirectory, StaysTheVeryHostDirectory) {
  const EnteredCase& e = GetParam();
  if (!std::filesystem::exists(harness::Program("COMMAND.COM"))) {
    GTEST_SKIP() << "COMMAND.COM is not built";
  }
  for (const char* name : {"Bbs", "BBS", "Bbs/Sub", "BBS/SUB", "BBS/Sub"}) {
    ASSERT_EQ(mkdir((c / name).c_str(), 0755), 0) << name;
  }
  auto s = Start(e.steps);
  EXPECT_EQ(s->WaitExit(), 0) << s->Dump();
  std::string log = Log();
  std::string root = std::filesystem::canonical(c.Path()).string();
  for (size_t at = log.find(root); at != std::string::npos; at = log.find(root)) {
    log.replace(at, root.size(), "<C>");
  }
  EXPECT_EQ(log, e.log);
  EXPECT_TRUE(harness::FileExists(c / e.file)) << e.file;
  int landed = 0;
  for (const char* dir : {"Bbs", "BBS", "Bbs/Sub", "BBS/SUB", "BBS/Sub", "."}) {
    landed += harness::FileExists(c / (std::string(dir) + "/X.TXT")) ? 1 : 0;
  }
  EXPECT_EQ(landed, 1) << "X.TXT made once, in one directory";
}

INSTANTIATE_TEST_SUITE_P(Cases, EnteredDirectory, ::testing::ValuesIn(kEnteredCases),
                         [](const ::testing::TestParamInfo<EnteredCase>& info) {
                           return std::string(info.param.label);
                         });

// A file made by CreateText takes the old one's place at its CloseText (or at the program's
// normal end): a run cut short before that leaves the old file whole and no hidden temporary.
enum class WayOut { kEnd, kSigterm, kSighup, kSigint, kCtrlBreak };

struct ReplaceCase {
  const char* label;
  const char* steps;  // the way outs but kEnd wait for "ready" on the screen
  WayOut way;
  int code;
  const char* file;  // X.CFG afterwards; it held "old\r\n"
};

const ReplaceCase kReplaceCases[] = {
    {"CloseTextReplaces", "create:X.CFG write:new close", WayOut::kEnd, 0, "new"},
    {"AppendGoesOnTheNewFile", "create:X.CFG write:a append:X.CFG write:b close", WayOut::kEnd, 0,
     "ab"},
    {"NormalEndCloses", "create:X.CFG write:new", WayOut::kEnd, 0, "new"},
    {"RunTimeErrorKeepsTheOld", "create:X.CFG write:new readline check", WayOut::kEnd, 104,
     "old\r\n"},
    {"SigtermKeepsTheOld", "create:X.CFG write:new conwrite:ready conreadline", WayOut::kSigterm,
     128 + SIGTERM, "old\r\n"},
    {"SighupKeepsTheOld", "create:X.CFG write:new conwrite:ready conreadline", WayOut::kSighup,
     128 + SIGHUP, "old\r\n"},
    {"SigintKeepsTheOld", "create:X.CFG write:new conwrite:ready conreadline", WayOut::kSigint, 255,
     "old\r\n"},
    {"CtrlBreakKeepsTheOld", "create:X.CFG write:a append:X.CFG write:b conwrite:ready conreadline",
     WayOut::kCtrlBreak, 255, "old\r\n"},
    {"SigtermAfterAppendKeepsTheOld",
     "create:X.CFG write:a append:X.CFG write:b conwrite:ready conreadline", WayOut::kSigterm,
     128 + SIGTERM, "old\r\n"},
};

class FileReplacement : public ProbeTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(FileReplacement, HappensAtCloseOnly) {
  const ReplaceCase& r = GetParam();
  harness::WriteFile(c / "X.CFG", "old\r\n");
  ASSERT_EQ(chmod((c / "X.CFG").c_str(), 0640), 0);
  auto s = Start(r.steps);
  if (r.way != WayOut::kEnd) {
    ASSERT_TRUE(s->WaitForText("ready"));
    ASSERT_TRUE(s->WaitInputTaken());
    s->Settle();
  }
  switch (r.way) {
    case WayOut::kEnd:
      break;
    case WayOut::kSigterm:
      s->Signal(SIGTERM);
      break;
    case WayOut::kSighup:
      s->Signal(SIGHUP);
      break;
    case WayOut::kSigint:
      s->Signal(SIGINT);
      break;
    case WayOut::kCtrlBreak:
      s->Type("\x03");
      break;
  }
  EXPECT_EQ(s->WaitExit(), r.code) << s->Dump();
  EXPECT_EQ(harness::ReadFile(c / "X.CFG"), r.file);
  struct stat st {};
  ASSERT_EQ(stat((c / "X.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the new file keeps the old one's permissions";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(c.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"X.CFG"}) << "no temporary left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, FileReplacement, ::testing::ValuesIn(kReplaceCases),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) {
                           return std::string(info.param.label);
                         });

// A program that creates a file holds it until it ends: another program (here its child) that
// creates or appends to it gets access denied; one that reads it is not held back.
struct SharingCase {
  const char* label;
  const char* steps;
  const char* log;
  const char* file;  // X.CFG afterwards; it held "old\r\n"
};

const SharingCase kSharingCases[] = {
    {"CreateWhileCreating", "create:X.CFG write:mine run:T:\\DOSPROBE.EXE|create:X.CFG_err close",
     "err=5\nrun=0\n", "mine"},
    {"AppendWhileCreating",
     "create:X.CFG write:mine run:T:\\DOSPROBE.EXE|append:X.CFG_err_write:theirs_close close",
     "err=5\nrun=0\n", "mine"},
    {"ReadWhileCreating",
     "create:X.CFG write:mine run:T:\\DOSPROBE.EXE|open:X.CFG_readline_err close",
     "line=old\nerr=0\nrun=0\n", "mine"},
    {"CreateAfterCloseUntilTheEnd",
     "create:X.CFG write:mine close run:T:\\DOSPROBE.EXE|create:X.CFG_err", "err=5\nrun=0\n",
     "mine"},
    {"AppendAfterCloseUntilTheEnd",
     "create:X.CFG write:mine close run:T:\\DOSPROBE.EXE|append:X.CFG_err", "err=5\nrun=0\n",
     "mine"},
    {"OwnAppendAfterClose", "create:X.CFG write:a close append:X.CFG write:b close err", "err=0\n",
     "ab"},
    {"AppendAloneDoesNotHold",
     "append:X.CFG write:mine close run:T:\\DOSPROBE.EXE|append:X.CFG_err_write:theirs_close",
     "err=0\nrun=0\n", "old\r\nminetheirs"},
};

class FileSharing : public ProbeTest, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(FileSharing, HoldsACreatedFileAgainstOtherWriters) {
  const SharingCase& r = GetParam();
  harness::WriteFile(c / "X.CFG", "old\r\n");
  auto s = Start(r.steps);
  EXPECT_EQ(s->WaitExit(), 0) << s->Dump();
  EXPECT_EQ(Log(), r.log);
  EXPECT_EQ(harness::ReadFile(c / "X.CFG"), r.file);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSharing, ::testing::ValuesIn(kSharingCases),
                         [](const ::testing::TestParamInfo<SharingCase>& info) {
                           return std::string(info.param.label);
                         });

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
