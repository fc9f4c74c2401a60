// The destination questions, the target directory and the eight copies, run with the real
// interpreter on a temporary machine (through the recording stand-in where the tails are
// checked). Each test ends once the copy screen with "Done!" has been checked: what follows
// belongs to later stages.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"

namespace install_test {
namespace {

namespace fs = std::filesystem;
using harness::CellInfo;
using harness::Screen;

const std::string kEdge(33, '\xC4');
const std::string kCopied = "        1 file(s) copied";  // the interpreter's report

// The eight MD and COPY tails for the target path as it appears in them.
std::vector<std::string> Tails(const std::string& target) {
  return {"/CMD " + target,
          "/C COPY TALLY.EXE " + target,
          "/C COPY TALLYCFG.EXE " + target,
          "/C COPY PUNCH.EXE " + target,
          "/C COPY PUNCHCFG.EXE " + target,
          "/C COPY TALLY.DOC " + target,
          "/C COPY INSTALL.EXE " + target,
          "/C COPY FILE_ID.DIZ " + target,
          "/C COPY REGISTER.FRM " + target};
}

// The progress bar: `length` medium shades in cyan from column 25, asterisks in white after
// them to column 57, the dark grey edges at 24 and 58.
void ExpectBar(Screen& s, int length, harness::Where where = {}) {
  SCOPED_TRACE("bar of length " + std::to_string(length));
  EXPECT_EQ(s.Row(8), std::string(23, ' ') + "\xB3" + std::string(length, '\xB1') +
                          std::string(33 - length, '*') + "\xB3" + std::string(22, ' '));
  ExpectCells(s, 24, 8, "\xB3", 8, 0, false, where);
  ExpectCells(s, 25, 8, std::string(length, '\xB1'), 3, 0, false, where);
  ExpectCells(s, 25 + length, 8, std::string(33 - length, '*'), 15, 0, false, where);
  ExpectCells(s, 58, 8, "\xB3", 8, 0, false, where);
}

void ExpectTopAndBottomEdges(Screen& s) {
  EXPECT_EQ(s.Row(7), std::string(23, ' ') + "\xDA" + kEdge + "\xBF" + std::string(22, ' '));
  ExpectCells(s, 24, 7, "\xDA" + kEdge + "\xBF", 8, 0, false);
  EXPECT_EQ(s.Row(9), std::string(23, ' ') + "\xC0" + kEdge + "\xD9" + std::string(22, ' '));
  ExpectCells(s, 24, 9, "\xC0" + kEdge + "\xD9", 8, 0, false);
}

// One copy as the screen shows it: the label on row 6 from column 23 (blanks, the name,
// blanks), the row at whose column 26 the command's report starts, the bar after it.
struct CopyStep {
  int blanks_before;
  std::string file;
  int blanks_after;
  int row;
  int bar;
};
const std::vector<CopyStep> kSteps = {
    {14, "TALLY.EXE", 19, 12, 10},   {13, "TALLYCFG.EXE", 19, 12, 12},
    {13, "PUNCH.EXE", 19, 13, 15},   {13, "PUNCHCFG.EXE", 17, 14, 19},
    {13, "TALLY.DOC", 16, 15, 22},   {13, "INSTALL.EXE", 16, 16, 26},
    {13, "FILE_ID.DIZ", 16, 17, 30}, {13, "REGISTER.FRM", 15, 18, 33},
};

void ExpectLabel(Screen& s, const CopyStep& step) {
  SCOPED_TRACE("label of " + step.file);
  std::string label =
      std::string(step.blanks_before, ' ') + step.file + std::string(step.blanks_after, ' ');
  EXPECT_EQ(s.Row(6), std::string(22, ' ') + label + std::string(58 - label.size(), ' '));
  ExpectCells(s, 23, 6, label, 15, 0, false);
  EXPECT_EQ(s.Text(23 + step.blanks_before, 6, static_cast<int>(step.file.size())), step.file);
}

void ExpectBanner(Screen& s) {
  EXPECT_EQ(s.Text(33, 1, 17), std::string(17, '\xC4'));
  EXPECT_EQ(s.Text(37, 2, 10), "TALLY v1.0");
  EXPECT_EQ(s.Text(36, 4, 12), "Installation");
  EXPECT_EQ(s.Text(23, 23, 37), "Shareware - please register your copy");
}

// Step by step with both defaults: every command waits in the recorder until the screen
// before it has been checked, so that each label, bar length and cursor place is seen.
TEST(InstallDestination, DefaultsStepByStep) {
  InstallMachine m;
  m.RecordCommands();
  m.HoldCommands(0);
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(s.WaitForText("Enter = Continue"));
  s.Key("Enter");

  // The drive question on a freshly drawn banner screen, after one alert beep.
  ASSERT_TRUE(WaitCursor(s, 51, 12));
  s.Settle();
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorShape(), 2);  // the PC's underline cursor
  EXPECT_EQ(s.Bells(), 1);
  ExpectBanner(s);
  EXPECT_EQ(s.Row(12),
            std::string(21, ' ') + "Copy Program Files To Drive: C" + std::string(29, ' '));
  ExpectCells(s, 22, 12, "Copy Program Files To Drive: ", 14, 0, false);
  ExpectCells(s, 51, 12, "C", 15, 0, false);
  EXPECT_EQ(s.Row(16), std::string(28, ' ') + "Hit Enter To Accept Default" + std::string(25, ' '));
  ExpectCells(s, 29, 16, "Hit Enter To Accept Default", 15, 0, true);
  for (int row : {5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20, 21, 22, 24, 25}) {
    EXPECT_EQ(s.Row(row), std::string(80, ' ')) << "row " << row;
  }

  s.Key("Enter");
  ASSERT_TRUE(WaitCursor(s, 51, 13));
  s.Settle();
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.Row(13), std::string(34, ' ') + "Directory Name: TALLY" + std::string(25, ' '));
  ExpectCells(s, 35, 13, "Directory Name: ", 14, 0, false);
  ExpectCells(s, 51, 13, "TALLY", 15, 0, false);
  EXPECT_EQ(s.Text(51, 12, 1), "C");
  ExpectCells(s, 29, 16, "Hit Enter To Accept Default", 15, 0, true);

  // The MD command waits: the box with a bar of 1, the bottom edge blanked up to column 28
  // and the cursor, shown, at column 29 of row 9 where the interpreter will write.
  s.Key("Enter");
  ASSERT_TRUE(WaitCommands(s, m, 1));
  s.Settle();
  EXPECT_EQ(m.Commands(), std::vector<std::string>{"/CMD C:\\TALLY"});
  ExpectBanner(s);
  EXPECT_EQ(s.Row(7), std::string(23, ' ') + "\xDA" + kEdge + "\xBF" + std::string(22, ' '));
  ExpectBar(s, 1);
  EXPECT_EQ(s.Row(9),
            std::string(28, ' ') + std::string(29, '\xC4') + "\xD9" + std::string(22, ' '));
  ExpectCells(s, 29, 9, std::string(29, '\xC4') + "\xD9", 8, 0, false);
  for (int row : {5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25}) {
    EXPECT_EQ(s.Row(row), std::string(80, ' ')) << "row " << row;
  }
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorColumn(), 29);
  EXPECT_EQ(s.CursorRow(), 9);

  // Each copy waits with its label shown, the bar as the command before it left it, and the
  // cursor, hidden, at column 26 of the copy's row.
  int bar = 4;
  for (size_t k = 0; k < kSteps.size(); ++k) {
    SCOPED_TRACE("while " + kSteps[k].file + " is copied");
    m.HoldCommands(static_cast<int>(k) + 1);
    ASSERT_TRUE(WaitCommands(s, m, k + 2));
    s.Settle();
    EXPECT_EQ(m.Commands().size(), k + 2);
    ExpectLabel(s, kSteps[k]);
    ExpectTopAndBottomEdges(s);
    ExpectBar(s, bar);
    EXPECT_EQ(s.Row(10),
              std::string(24, ' ') + "Please Wait... Installing Tally" + std::string(25, ' '));
    ExpectCells(s, 25, 10, "Please Wait... Installing Tally", 14, 0, true);
    EXPECT_EQ(s.Row(11), std::string(80, ' '));
    for (size_t done = 0; done < k; ++done) {
      EXPECT_EQ(s.Text(26, kSteps[done].row, 24), kCopied) << kSteps[done].file;
    }
    EXPECT_FALSE(s.CursorVisible());
    EXPECT_EQ(s.CursorColumn(), 26);
    EXPECT_EQ(s.CursorRow(), kSteps[k].row);
    bar = kSteps[k].bar;
  }

  // Done: the full bar, "Done!" in white over "Please Wait...", the seven reports at column
  // 26 of rows 12 to 18, the cursor hidden at column 1 of row 24.
  m.ReleaseCommands();
  ASSERT_TRUE(WaitDone(s));
  s.Settle();  // "Done!" is drawn before the cursor moves to row 24
  EXPECT_EQ(m.Commands(), Tails("C:\\TALLY"));
  ExpectLabel(s, kSteps.back());
  ExpectTopAndBottomEdges(s);
  ExpectBar(s, 33);
  EXPECT_EQ(s.Row(10), std::string(39, ' ') + "Done!" + std::string(36, ' '));
  ExpectCells(s, 1, 10, std::string(39, ' ') + "Done!" + std::string(29, ' '), 15, 0, false);
  EXPECT_EQ(s.Row(11), std::string(80, ' '));
  for (int row = 12; row <= 18; ++row) {
    EXPECT_EQ(s.Row(row), std::string(25, ' ') + kCopied + std::string(31, ' ')) << row;
  }
  for (int row : {5, 19, 20, 21, 22, 24, 25}) {
    EXPECT_EQ(s.Row(row), std::string(80, ' ')) << "row " << row;
  }
  ExpectBanner(s);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(s.Bells(), 1);
  ExpectPackageIn(m, "C/TALLY");
}

// The alert beep before the questions is a 3000 Hz tone of 100 ms: on the Linux console, which
// can be told a bell's pitch and length, it is sent as exactly that.
TEST(InstallDestination, TheAlertIsA3000HzToneOf100Ms) {
  InstallMachine m;
  harness::Options o = m.Options();
  o.env["TERM"] = "linux";
  Screen s(m.Installer(), o);
  ASSERT_TRUE(s.WaitForText("Enter = Continue"));
  s.Settle();
  EXPECT_EQ(s.Bells(), 0);
  s.Key("Enter");
  ASSERT_TRUE(WaitCursor(s, 51, 12));
  s.Settle();
  EXPECT_EQ(s.Bells(), 1);
  const std::string& out = s.Output();
  size_t tone = out.find("\x1b[10;3000]\x1b[11;100]\a");
  EXPECT_NE(tone, std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(out.find("\x1b[10;", tone + 1), std::string::npos);
}

// A Ctrl-Break while a copy runs ends that command, as a Ctrl-Break on DOS ends the program
// in the foreground, and not the installer: the copy's report is the interpreter's ^C, and
// the remaining copies, "Done!" and the next stage follow.
TEST(InstallDestination, CtrlBreakDuringACopyEndsOnlyThatCommand) {
  InstallMachine m;
  m.RecordCommands();
  m.HoldCommands(3);  // the PUNCH.EXE copy waits
  Screen s(m.Installer(), m.Options());
  AcceptDefaults(s);
  ASSERT_TRUE(WaitCommands(s, m, 4));
  s.Type("\x03");
  s.Settle(100ms);
  m.ReleaseCommands();
  ASSERT_TRUE(WaitDone(s));
  EXPECT_EQ(s.Row(13), std::string(25, ' ') + "^C" + std::string(53, ' '));
  for (int row : {12, 14, 15, 16, 17, 18}) EXPECT_EQ(s.Text(26, row, 24), kCopied) << row;
  EXPECT_EQ(m.Commands(), Tails("C:\\TALLY"));
  ASSERT_TRUE(WaitUntil(
      s, [&] { return s.Text(40, 10, 5) != "Done!" || !s.Running(); }, "the next stage"));
  if (!s.Running()) {
    EXPECT_NE(s.WaitExit(), 255);
  }
}

// The copy screen stays for two seconds, with the pauses at their real length.
TEST(InstallDestination, DoneStaysForTwoSeconds) {
  InstallMachine m;
  harness::Options o = m.Options();
  o.env["DOSPAUSE_PERCENT"] = "100";
  Screen s(m.Installer(), o);
  AcceptDefaults(s);
  ASSERT_TRUE(WaitDone(s));
  auto seen = std::chrono::steady_clock::now();
  s.Settle(1000ms);
  while (std::chrono::steady_clock::now() - seen < 1000ms) s.Settle(50ms);
  EXPECT_EQ(s.Text(40, 10, 5), "Done!") << "the copy screen went within a second";
  ASSERT_TRUE(WaitUntil(
      s, [&] { return s.Text(40, 10, 5) != "Done!"; }, "the copy screen to go", 10s));
  EXPECT_GE(std::chrono::steady_clock::now() - seen, 1000ms);
}

TEST(InstallDestination, EnterTwiceInstallsIntoCTally) {
  InstallMachine m;
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  AcceptDefaults(s);
  ASSERT_TRUE(WaitDone(s));
  EXPECT_EQ(m.Commands(), (std::vector<std::string>{
                              "/CMD C:\\TALLY",
                              "/C COPY TALLY.EXE C:\\TALLY",
                              "/C COPY TALLYCFG.EXE C:\\TALLY",
                              "/C COPY PUNCH.EXE C:\\TALLY",
                              "/C COPY PUNCHCFG.EXE C:\\TALLY",
                              "/C COPY TALLY.DOC C:\\TALLY",
                              "/C COPY INSTALL.EXE C:\\TALLY",
                              "/C COPY FILE_ID.DIZ C:\\TALLY",
                              "/C COPY REGISTER.FRM C:\\TALLY",
                          }));
  ExpectPackageIn(m, "C/TALLY");
  // The package itself is left as it was.
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLY/", "TALLYPKG/"}));
  for (std::string_view name : kCheckOrder) {
    EXPECT_TRUE(harness::ReadFile(m.Host("C/TALLYPKG/" + std::string(name))) == PackageBytes(name))
        << name;
  }
}

// The two answers typed at the destination questions, and the target as it must appear in the
// commands' tails.
struct Answers {
  std::string name;
  std::string drive;
  std::string directory;
  std::string target;
};

// A case by the two answers it types, in failure messages.
void PrintTo(const Answers& a, std::ostream* os) {
  *os << "drive \"" << a.drive << "\", directory \"" << a.directory << "\"";
}

// INSTALL on `m`, its commands recorded, with the two answers typed, up to "Done!" (null when
// it does not come); the commands' tails must name the target.
std::unique_ptr<Screen> InstallWith(InstallMachine& m, const Answers& a) {
  m.RecordCommands();
  auto s = std::make_unique<Screen>(m.Installer(), m.Options());
  AnswerDestination(*s, a.drive, a.directory);
  if (!WaitDone(*s)) return nullptr;
  EXPECT_EQ(m.Commands(), Tails(a.target));
  return s;
}

// The answers are taken as typed: a lower-case drive stays lower case, "D:" is used whole.
struct AnswerCase {
  Answers answers;
  std::string installed;                // the host directory that gets the package, or ""
  std::vector<std::string> d_contents;  // drive D: afterwards
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  PrintTo(c.answers, os);
}

class InstallAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(InstallAnswers, AreUsedAsTyped) {
  const AnswerCase& c = GetParam();
  InstallMachine m;
  std::unique_ptr<Screen> s = InstallWith(m, c.answers);
  ASSERT_TRUE(s);
  if (!c.installed.empty()) ExpectPackageIn(m, c.installed);
  EXPECT_EQ(m.List("D"), c.d_contents);
  EXPECT_EQ(s->Row(11), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Destination, InstallAnswers,
    testing::Values(AnswerCase{{"LowerCase", "d", "tally", "d:\\tally"}, "D/TALLY", {"TALLY/"}},
                    AnswerCase{{"DriveWithColon", "D:", "", "D::\\TALLY"}, "", {}},
                    AnswerCase{{"Subdirectory", "D", "GAMES\\TALLY", "D:\\GAMES\\TALLY"}, "", {}},
                    AnswerCase{{"NoSuchDrive", "Q", "", "Q:\\TALLY"}, "", {}}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.answers.name; });

// An installation directory that the copies could not reach: MD and the copies fail with the
// interpreter's messages, their tails as always; then an error screen names the directory and
// the run ends with exit code 1, before anything else is asked, written or run. The target
// as it appears in the tails is the one on the error screen.
class InstallNotInstalled : public testing::TestWithParam<Answers> {};

TEST_P(InstallNotInstalled, HaltsWithAnErrorScreen) {
  const Answers& c = GetParam();
  InstallMachine m;
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  AnswerDestination(s, c.drive, c.directory);
  const std::string message = "Could not install into " + c.target + ". Program has been halted.";
  ASSERT_TRUE(s.WaitForTextAt(10, 12, message, 15s));
  EXPECT_EQ(s.WaitExit(), 1);
  s.Settle();
  ExpectHaltScreen(s, message);
  EXPECT_EQ(m.Commands(), Tails(c.target));
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(m.List("C/BBS"), std::vector<std::string>{"DOORS/"});
  EXPECT_EQ(m.List("D"), std::vector<std::string>{});
  EXPECT_EQ(m.PrinterOutput(), "");
  EXPECT_EQ(m.List("C/TALLYPKG"),
            (std::vector<std::string>{"FILE_ID.DIZ", "INSTALL.EXE", "PUNCH.DOC", "PUNCH.EXE",
                                      "PUNCHCFG.EXE", "REGISTER.FRM", "TALLY.DOC", "TALLY.EXE",
                                      "TALLYCFG.EXE"}));
  for (std::string_view name : kCheckOrder) {
    EXPECT_TRUE(harness::ReadFile(m.Host("C/TALLYPKG/" + std::string(name))) == PackageBytes(name))
        << name;
  }
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

INSTANTIATE_TEST_SUITE_P(Halted, InstallNotInstalled,
                         testing::Values(Answers{"DriveWithColon", "C:", "", "C::\\TALLY"},
                                         Answers{"ParentMissing", "", "NEW\\SUB", "C:\\NEW\\SUB"},
                                         Answers{"NoSuchDrive", "Q", "", "Q:\\TALLY"}),
                         [](const testing::TestParamInfo<Answers>& info) {
                           return info.param.name;
                         });

// A directory answer shorter than the shown TALLY leaves the rest of it visible; the answer
// alone is used. C:\BBS exists already: MD fails without a word from the installer, its
// message covered by the redrawn bottom edge, and the copies go into the existing directory.
TEST(InstallDestination, ShorterAnswerOverTheDefaultIntoAnExistingDirectory) {
  InstallMachine m;
  m.RecordCommands();
  m.HoldCommands(1);
  Screen s(m.Installer(), m.Options());
  AnswerDestination(s, "", "BBS");
  ASSERT_TRUE(WaitCommands(s, m, 2));
  s.Settle();
  EXPECT_EQ(m.Commands()[0], "/CMD C:\\BBS");
  ExpectTopAndBottomEdges(s);
  EXPECT_EQ(s.Row(11), std::string(80, ' '));
  m.ReleaseCommands();
  ASSERT_TRUE(WaitDone(s));
  EXPECT_EQ(m.Commands(), Tails("C:\\BBS"));
  EXPECT_EQ(m.List("C/BBS"), (std::vector<std::string>{"DOORS/", "FILE_ID.DIZ", "INSTALL.EXE",
                                                       "PUNCH.EXE", "PUNCHCFG.EXE", "REGISTER.FRM",
                                                       "TALLY.DOC", "TALLY.EXE", "TALLYCFG.EXE"}));
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
}

TEST(InstallDestination, TheTypedDirectoryLeavesTheRestOfTheDefaultVisible) {
  InstallMachine m;
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(s.WaitForText("Enter = Continue"));
  s.Key("Enter");
  ASSERT_TRUE(WaitCursor(s, 51, 12));
  s.Type("\r");
  ASSERT_TRUE(WaitCursor(s, 51, 13));
  s.Type("BBS");
  ASSERT_TRUE(WaitCursor(s, 54, 13));
  EXPECT_EQ(s.Text(35, 13, 21), "Directory Name: BBSLY");
  ExpectCells(s, 51, 13, "BBSLY", 15, 0, false);
}

// A target directory that exists already: the copies replace the package's files in it and
// leave the others; the installer says nothing of the failed MD.
TEST(InstallDestination, AnExistingTargetKeepsItsOtherFiles) {
  InstallMachine m;
  fs::create_directories(m.Host("C/TALLY"));
  harness::WriteFile(m.Host("C/TALLY/TALLY.EXE"), "an older TALLY.EXE");
  harness::WriteFile(m.Host("C/TALLY/TALLY.CFG"), "7 March 1994\r\n");
  Screen s(m.Installer(), m.Options());
  AcceptDefaults(s);
  ASSERT_TRUE(WaitDone(s));
  EXPECT_EQ(harness::ReadFile(m.Host("C/TALLY/TALLY.CFG")), "7 March 1994\r\n");
  fs::remove(m.Host("C/TALLY/TALLY.CFG"));
  ExpectPackageIn(m, "C/TALLY");
  ExpectTopAndBottomEdges(s);
  EXPECT_EQ(s.Row(11), std::string(80, ' '));
  for (int row = 12; row <= 18; ++row) EXPECT_EQ(s.Text(26, row, 24), kCopied) << row;
}

// Without an interpreter to start, the MD step says so and the copies fail without a word;
// the run goes on. With COMSPEC unset the machine names Z:\COMMAND.COM, and Z: is then the
// installer's own directory, which holds none.
struct NoInterpreterCase {
  std::string name;
  bool unset;
  std::string comspec;
};

void PrintTo(const NoInterpreterCase& c, std::ostream* os) {
  *os << (c.unset ? std::string("COMSPEC unset") : "COMSPEC=" + c.comspec);
}

class InstallNoInterpreter : public testing::TestWithParam<NoInterpreterCase> {};

TEST_P(InstallNoInterpreter, SaysCouldNotExecuteAndGoesOn) {
  InstallMachine m;
  harness::Options o = m.Options();
  if (GetParam().unset) {
    o.env.erase("COMSPEC");
    o.env.erase("DOSDRIVE_Z");
    o.unset_env = {"COMSPEC", "DOSDRIVE_Z"};
  } else {
    o.env["COMSPEC"] = GetParam().comspec;
  }
  Screen s(m.Installer(), o);
  AcceptDefaults(s);
  ASSERT_TRUE(WaitDone(s));
  EXPECT_EQ(s.Row(11), "Could not execute COMMAND.COM" + std::string(51, ' '));
  ExpectCells(s, 1, 11, "Could not execute COMMAND.COM", 14, 0, true);
  for (int row = 12; row <= 22; ++row) {
    EXPECT_EQ(s.Row(row), std::string(80, ' ')) << "row " << row;
  }
  ExpectTopAndBottomEdges(s);
  ExpectBar(s, 33);
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  ASSERT_TRUE(WaitUntil(
      s, [&] { return s.Text(40, 10, 5) != "Done!" || !s.Running(); }, "the next stage"));
}

INSTANTIATE_TEST_SUITE_P(
    Comspec, InstallNoInterpreter,
    testing::Values(NoInterpreterCase{"Unset", true, ""},
                    NoInterpreterCase{"NamesNoFile", false, "C:\\DOS\\COMMAND.COM"},
                    NoInterpreterCase{"NamesADirectory", false, "C:\\BBS"}),
    [](const testing::TestParamInfo<NoInterpreterCase>& info) { return info.param.name; });

// A directory answer of 110 characters: the MD tail (118 characters) is whole, every COPY
// tail passes 126 characters and is cut there, so the copies name shortened paths: files
// whose names are the answer's last name cut to fit, each holding the last file copied to it.
// The answer runs through twelve directories of eight-character names that are there already
// (a DOS name is cut to 8.3 anyway): the cuts fall inside the twelfth.
TEST(InstallDestination, TailsLongerThan126AreCut) {
  std::string directory;
  std::string host = "C";
  for (int i = 0; i < 12; ++i) {
    directory += "01234567\\";
    host += "/01234567";
  }
  directory += "01";
  ASSERT_EQ(directory.size(), 110u);
  InstallMachine m;
  std::filesystem::create_directories(m.Host(host));
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  AnswerDestination(s, "", directory);
  ASSERT_TRUE(WaitDone(s));
  const std::string cut105 = directory.substr(0, 105);  // after a 9-character name
  const std::string cut103 = directory.substr(0, 103);  // after an 11-character name
  const std::string cut102 = directory.substr(0, 102);  // after a 12-character name
  const std::vector<std::string> expected = {
      "/CMD C:\\" + directory,
      "/C COPY TALLY.EXE C:\\" + cut105,
      "/C COPY TALLYCFG.EXE C:\\" + cut102,
      "/C COPY PUNCH.EXE C:\\" + cut105,
      "/C COPY PUNCHCFG.EXE C:\\" + cut102,
      "/C COPY TALLY.DOC C:\\" + cut105,
      "/C COPY INSTALL.EXE C:\\" + cut103,
      "/C COPY FILE_ID.DIZ C:\\" + cut103,
      "/C COPY REGISTER.FRM C:\\" + cut102,
  };
  ASSERT_EQ(m.Commands(), expected);
  EXPECT_EQ(expected[0].size(), 118u);
  for (size_t i = 1; i < expected.size(); ++i) EXPECT_EQ(expected[i].size(), 126u) << i;
  const std::string eleventh = host.substr(0, host.size() - 9);
  EXPECT_EQ(m.List(eleventh), (std::vector<std::string>{"012", "0123", "012345", "01234567/"}));
  EXPECT_EQ(m.List(host), std::vector<std::string>{"01/"});
  EXPECT_EQ(m.List(host + "/01"), std::vector<std::string>{});
  EXPECT_TRUE(harness::ReadFile(m.Host(eleventh + "/012345")) == PackageBytes("TALLY.DOC"));
  EXPECT_TRUE(harness::ReadFile(m.Host(eleventh + "/0123")) == PackageBytes("FILE_ID.DIZ"));
  EXPECT_TRUE(harness::ReadFile(m.Host(eleventh + "/012")) == PackageBytes("REGISTER.FRM"));
}

// A typed answer holding < > or | would act as a redirection or a pipe in the commands'
// tails ("BBS>X" would create C:\BBS and a file X). Such a target goes into the tails in
// quotes, each quote in it doubled, so that it stays one word that DOS refuses as a name.
class InstallRedirection : public testing::TestWithParam<Answers> {};

TEST_P(InstallRedirection, StaysOneRefusedName) {
  InstallMachine m;
  std::unique_ptr<Screen> screen = InstallWith(m, GetParam());
  ASSERT_TRUE(screen);
  Screen& s = *screen;
  // Nothing made, nothing written, nothing printed: every command was refused.
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(m.List("C/BBS"), std::vector<std::string>{"DOORS/"});
  EXPECT_EQ(m.List("C/TALLYPKG").size(), 9u);
  EXPECT_EQ(m.List("D"), std::vector<std::string>{});
  EXPECT_EQ(m.PrinterOutput(), "");
  // The interpreter's refusals stand at column 26 of the copies' rows.
  for (int row = 12; row <= 18; ++row) {
    EXPECT_EQ(s.Text(25, row, 1), " ") << row;
    EXPECT_NE(s.Text(26, row, 1), " ") << row << "\n" << s.Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mended, InstallRedirection,
    testing::Values(Answers{"OutputToAFile", "", "BBS>X", "\"C:\\BBS>X\""},
                    Answers{"AppendToPrinter", "", "BBS>>PRN", "\"C:\\BBS>>PRN\""},
                    Answers{"Input", "", "BBS<X", "\"C:\\BBS<X\""},
                    Answers{"Pipe", "", "BBS|X", "\"C:\\BBS|X\""},
                    Answers{"QuoteInside", "", "A\" >X", "\"C:\\A\"\" >X\""},
                    Answers{"InTheDrive", "C>X", "", "\"C>X:\\TALLY\""}),
    [](const testing::TestParamInfo<Answers>& info) { return info.param.name; });

// Quoted and then cut to 126 characters, a tail loses its closing quote; the rest of it is
// still inside the quotes, so it is still one refused name.
TEST(InstallRedirection, StaysOneRefusedNameWhenTheTailIsCut) {
  const std::string directory = "BBS>" + std::string(120, 'A');
  InstallMachine m;
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  AnswerDestination(s, "", directory);
  ASSERT_TRUE(WaitDone(s));
  std::vector<std::string> tails = m.Commands();
  ASSERT_EQ(tails.size(), 9u);
  EXPECT_EQ(tails[0], "/CMD \"C:\\BBS>" + std::string(113, 'A'));
  EXPECT_EQ(tails[1], "/C COPY TALLY.EXE \"C:\\BBS>" + std::string(100, 'A'));
  for (const std::string& tail : tails) EXPECT_EQ(tail.size(), 126u) << tail;
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(m.List("C/BBS"), std::vector<std::string>{"DOORS/"});
  EXPECT_EQ(m.List("C/TALLYPKG").size(), 9u);
}

}  // namespace
}  // namespace install_test
