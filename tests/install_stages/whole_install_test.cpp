// Whole installations: INSTALL from its note screen to its closing text on the installer
// tests' machine, with the real interpreter and the real TALLYCFG, two doors (one on drive
// D:) and the printer going to a file. Once under a pseudo-terminal with every stage's screen
// looked at, once unattended with every answer from a pipe; both leave the same files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

using harness::Screen;

// The two doors, as typed into TALLYCFG.
constexpr char kGoldName[] = "Gold Mine";
constexpr char kGoldPath[] = "C:\\BBS\\DOORS\\GOLD";
constexpr char kSpaceName[] = "Space Trader";
constexpr char kSpacePath[] = "D:\\GAMES\\SPACE";

void MakeDoors(const InstallMachine& m) {
  std::filesystem::create_directories(m.Host("D/GAMES/SPACE"));
}

// The files that every whole installation leaves, whichever way its answers came.
void ExpectInstalled(const InstallMachine& m) {
  EXPECT_EQ(m.List("C/TALLY"),
            (std::vector<std::string>{"FILE_ID.DIZ", "INSTALL.EXE", "PUNCH.EXE", "PUNCHCFG.EXE",
                                      "REGISTER.FRM", "TALLY.CFG", "TALLY.DOC", "TALLY.EXE",
                                      "TALLYCFG.EXE"}));
  for (std::string_view name : kCopyOrder) {
    if (name == "REGISTER.FRM") continue;
    EXPECT_EQ(Read(m, "C/TALLY/" + std::string(name)), PackageBytes(name)) << name;
  }
  EXPECT_EQ(Read(m, "C/TALLY/REGISTER.FRM"), ExpectedForm(PlainOwner()));
  std::string config = Read(m, "C/TALLY/TALLY.CFG");
  std::string after_date = config.substr(config.find("\r\n") + 2);
  EXPECT_EQ(after_date,
            "C:\\BBS\\BULL5.ANS\r\nC:\\BBS\\BULL5.ASC\r\n2\r\n"
            "Gold Mine\r\nC:\\BBS\\DOORS\\GOLD\r\nSpace Trader\r\nD:\\GAMES\\SPACE\r\n");

  struct Door {
    std::string dir;
    std::string punch_cfg;
    std::string logged;
  };
  const Door doors[] = {
      {"C/BBS/DOORS/GOLD", "Gold Mine\r\n0",
       "PUNCH stand-in: logging the use of the door \"Gold Mine\""},
      {"D/GAMES/SPACE", "Space Trader\r\n0",
       "PUNCH stand-in: logging the use of the door \"Space Trader\""},
  };
  for (const Door& door : doors) {
    SCOPED_TRACE(door.dir);
    EXPECT_EQ(m.List(door.dir),
              (std::vector<std::string>{"PUNCH.CFG", "PUNCH.EXE", "PUNCHCFG.EXE"}));
    EXPECT_EQ(Read(m, door.dir + "/PUNCH.CFG"), door.punch_cfg);
    EXPECT_EQ(Read(m, door.dir + "/PUNCHCFG.EXE"), PackageBytes("PUNCHCFG.EXE"));
    // The logger copied there reads its PUNCH.CFG back.
    harness::Options here;
    here.cwd = m.Host(door.dir);
    harness::RunResult punch = harness::RunPiped({m.Host(door.dir + "/PUNCH.EXE")}, "", here);
    EXPECT_EQ(punch.exit_code, 0) << punch.out << punch.err;
    EXPECT_NE(punch.out.find(door.logged), std::string::npos) << punch.out;
  }
  // The printer got the form, then the manual, byte for byte.
  EXPECT_EQ(m.PrinterOutput(), ExpectedForm(PlainOwner()) + PackageBytes("TALLY.DOC"));
  EXPECT_EQ(m.PrinterOutput().substr(ExpectedForm(PlainOwner()).size() - 3, 3), "\f\r\n");
  // The shipped order form is as it was.
  EXPECT_EQ(Read(m, "C/TALLYPKG/REGISTER.FRM"), PackageBytes("REGISTER.FRM"));
}

// The closing lines, from the line end that starts them; the last is followed by the cursor.
const char* const kClosing[] = {
    "",
    "Installation Complete. All you have to do is add the following line to the",
    "batch file you use to run each door:",
    "",
    "                                TALLY",
    "",
    "And add the following line to the Batch file your BBS calls each time it",
    "recycles:",
    "",
    "                                C:\\TALLY\\TALLY",
};

std::string Padded(std::string_view text) {
  return std::string(text) + std::string(80 - text.size(), ' ');
}

// What TALLYCFG asks, answered as in its worked example; waits for each prompt.
void AnswerTallycfg(Screen& s) {
  struct Step {
    const char* prompt;
    const char* answer;
  };
  const Step steps[] = {
      {"Path & Name Of Ansi Bulletin: ", "C:\\BBS\\BULL5.ANS"},
      {"Path & Name Of Ascii Bulletin: ", "C:\\BBS\\BULL5.ASC"},
      {"Number Of Doors On Your System: ", "2"},
      {"Door Name: ", kGoldName},
      {"Door Full Path: ", kGoldPath},
      {"Door Name: ", kSpaceName},
      {"Door Full Path: ", kSpacePath},
  };
  for (const Step& step : steps) {
    const std::string prompt = step.prompt;
    bool asked = WaitUntil(
        s,
        [&] {
          int length = static_cast<int>(prompt.size());
          int column = s.CursorColumn();
          return column > length && s.Text(column - length, s.CursorRow(), length) == prompt;
        },
        "TALLYCFG to ask \"" + prompt + "\"");
    if (!asked) return;
    s.Type(std::string(step.answer) + "\r");
  }
}

TEST(WholeInstallation, UnderATerminalFromTheNoteToTheClosingText) {
  InstallMachine m;
  MakeDoors(m);
  Screen s(m.Installer(), m.Options());

  // The note screen, with the cursor hidden; then the destination, the copies.
  ASSERT_TRUE(s.WaitForText("Enter = Continue"));
  ExpectCells(s, 40, 8, "Note!", 14, 0, true);
  EXPECT_FALSE(s.CursorVisible());
  ASSERT_TRUE(ReachOwnerDetails(s));

  // Owner details: the cursor shown, the first screen, then the copy source.
  EXPECT_TRUE(s.CursorVisible());
  ExpectCells(s, 24, 9, "Complete The Following Information", 14, 0, false);
  ExpectCells(s, 10, 12, "Full Name: ", 12, 0, false);
  TypeAddress(s, PlainOwner());
  ExpectCells(s, 21, 12, "Ann Sysop", 15, 0, false);
  ExpectCells(s, 33, 19, "Is This Correct? ", 15, 0, false);
  ExpectCells(s, 50, 19, "\xB1", 11, 0, false);
  ConfirmAndTypeSource(s, PlainOwner());

  // Both offers taken, the printer prompt between.
  ASSERT_TRUE(WaitFormQuestion(s));
  EXPECT_TRUE(s.CursorVisible());
  ExpectCells(s, 19, 12, "Do You Want To Print The Registration Form? ", 15, 0, false);
  ExpectCells(s, 63, 12, "\xB1", 11, 0, false);
  s.Type("Y");
  ASSERT_TRUE(WaitCursor(s, 1, 22));
  ExpectCells(s, 31, 21, "Hit Enter To Continue", 14, 0, true);
  s.Type("\r");
  ASSERT_TRUE(WaitManualQuestion(s));
  ExpectCells(s, 23, 12, "Do You Want To Print Users Manual? ", 15, 0, false);
  ExpectCells(s, 58, 12, "\xB1", 11, 0, false);
  s.Type("y");
  ASSERT_TRUE(WaitUntil(
      s, [&] { return s.CursorColumn() == 1 && s.CursorRow() == 22; }, "the printer prompt"));
  ExpectCells(s, 23, 12, "Ensure That Printer Is On And On Line", 15, 0, false);
  s.Type("\r");

  // TALLYCFG on the shared screen, cleared in light grey first.
  ASSERT_TRUE(s.WaitForText("TALLY v1.0 bETA", 15s));
  EXPECT_TRUE(s.CursorVisible());
  AnswerTallycfg(s);

  ASSERT_TRUE(s.WaitForText("C:\\TALLY\\TALLY", 30s));
  ASSERT_EQ(s.WaitExit(), 0);
  s.Settle();

  // TALLYCFG's last screen ended with "Done!" and the cursor at column 1 of row 24; the door
  // lines and the closing text went on from there, 26 lines and the cursor's row below them,
  // so the screen scrolled 26 rows: row 1 now holds the first door's third line.
  const std::string sq = "\xFE";
  const std::vector<std::string> door_lines = {
      sq + " Working on Gold Mine Located In C:\\BBS\\DOORS\\GOLD",
      sq + " Writing PUNCH.CFG",
      sq + " Copying PUNCH.CFG to: C:\\BBS\\DOORS\\GOLD",
      "        1 file(s) copied",
      sq + " Copying PUNCH.EXE to: C:\\BBS\\DOORS\\GOLD",
      "        1 file(s) copied",
      sq + " Copying PUNCHCFG.EXE to: C:\\BBS\\DOORS\\GOLD",
      "        1 file(s) copied",
      sq + " Working on Space Trader Located In D:\\GAMES\\SPACE",
      sq + " Writing PUNCH.CFG",
      sq + " Copying PUNCH.CFG to: D:\\GAMES\\SPACE",
      "        1 file(s) copied",
      sq + " Copying PUNCH.EXE to: D:\\GAMES\\SPACE",
      "        1 file(s) copied",
      sq + " Copying PUNCHCFG.EXE to: D:\\GAMES\\SPACE",
      "        1 file(s) copied",
  };
  std::vector<std::string> expected(door_lines.begin() + 2, door_lines.end());
  for (const char* line : kClosing) expected.push_back(line);
  ASSERT_EQ(expected.size(), 24u);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(s.Row(row), Padded(expected[row - 1])) << "row " << row << "\n" << s.Dump();
  }
  EXPECT_EQ(s.Row(25), std::string(80, ' '));
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_TRUE(s.CursorVisible());

  // Colours of the second door's lines (rows 7 to 14) and of the closing text.
  ExpectCells(s, 1, 7, sq + " Working on ", 15, 0, false);
  ExpectCells(s, 14, 7, "Space Trader", 14, 0, false);
  ExpectCells(s, 26, 7, " Located In ", 15, 0, false);
  ExpectCells(s, 38, 7, "D:\\GAMES\\SPACE", 14, 0, false);
  ExpectCells(s, 1, 8, sq + " Writing PUNCH.CFG", 15, 0, false);
  ExpectCells(s, 1, 9, sq + " Copying PUNCH.CFG to: ", 15, 0, false);
  ExpectCells(s, 25, 9, "D:\\GAMES\\SPACE", 9, 0, false);
  ExpectCells(s, 1, 13, sq + " Copying PUNCHCFG.EXE to: ", 15, 0, false);
  ExpectCells(s, 28, 13, "D:\\GAMES\\SPACE", 9, 0, false);
  ExpectCells(s, 1, 16, "Installation Complete.", 12, 0, false);
  ExpectCells(s, 33, 19, "TALLY", 14, 0, false);
  ExpectCells(s, 1, 21, "And add the following line", 12, 0, false);
  ExpectCells(s, 33, 24, "C:\\TALLY\\TALLY", 14, 0, false);
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());

  ExpectInstalled(m);
}

// Every answer of the whole installation, the defaults taken, as a script gives them.
std::string DefaultAnswers() {
  return ScriptedAnswers("", "", {{kGoldName, kGoldPath}, {kSpaceName, kSpacePath}});
}

TEST(WholeInstallation, UnattendedFromAPipe) {
  InstallMachine m;
  MakeDoors(m);
  harness::Options options = m.Options();
  options.timeout = 60s;
  harness::RunResult r = harness::RunPiped(m.Installer(), DefaultAnswers(), options);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The transcript ends with the closing text.
  EXPECT_NE(r.out.find("Installation Complete."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("C:\\TALLY\\TALLY"), std::string::npos) << r.out;
  ExpectInstalled(m);
}

// A package that no one may write (a CD-ROM, an archive unpacked with mode 0555), installed by
// a sysop who is not root: the copies are the sysop's to write, so the order form is written
// over the copied blank one and every door gets its three files. Root passes every permission
// check, so a test run as root installs as nobody.
TEST(WholeInstallation, FromAReadOnlyPackageAsAnUnprivilegedUser) {
  InstallMachine m;
  MakeDoors(m);
  harness::Options options = m.Options();
  options.timeout = 60s;
  if (geteuid() == 0) {
    harness::OpenToEveryone(m.Host(""));
    options.uid = harness::kNobody;
    options.gid = harness::kNobody;
  }
  for (const auto& entry : std::filesystem::directory_iterator(m.Host("C/TALLYPKG"))) {
    ASSERT_EQ(chmod(entry.path().c_str(), 0555), 0) << entry.path();
  }
  ASSERT_EQ(chmod(m.Host("C/TALLYPKG").c_str(), 0555), 0);
  harness::RunResult r = harness::RunPiped(m.Installer(), DefaultAnswers(), options);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Installation Complete."), std::string::npos) << r.out;
  ExpectInstalled(m);
  for (std::string_view dir : {"C/TALLY", "C/BBS/DOORS/GOLD", "D/GAMES/SPACE"}) {
    for (const auto& entry : std::filesystem::directory_iterator(m.Host(dir))) {
      struct stat st {};
      ASSERT_EQ(stat(entry.path().c_str(), &st), 0) << entry.path();
      EXPECT_NE(st.st_mode & S_IWUSR, 0u) << entry.path() << " is read-only";
      if (entry.path().extension() == ".EXE") {
        EXPECT_NE(st.st_mode & S_IXUSR, 0u) << entry.path() << " cannot be run";
      }
    }
  }
  chmod(m.Host("C/TALLYPKG").c_str(), 0755);  // for the machine's removal
}

// A script that runs out of answers inside TALLYCFG (the second door is never given): TALLYCFG
// ends for want of input, and so does the installation, with the same message and exit code,
// instead of deploying what TALLYCFG left and reporting it complete.
TEST(WholeInstallation, UnattendedWithTooFewAnswers) {
  InstallMachine m;
  MakeDoors(m);
  const Owner o = PlainOwner();
  const std::string answers = "\r\r\r" + o.name + "\r" + o.address + "\r" + o.city + "\r" +
                              o.state + "\r" + o.zip + "\r" + "Y" + o.source + "\r" + "NN" +
                              "C:\\BBS\\BULL5.ANS\rC:\\BBS\\BULL5.ASC\r2\r" + kGoldName + "\r" +
                              kGoldPath + "\r";
  harness::Options options = m.Options();
  options.timeout = 60s;
  harness::RunResult r = harness::RunPiped(m.Installer(), answers, options);
  const std::string message = "Input ended while the program was waiting for a key.";
  EXPECT_EQ(r.exit_code, 254) << r.out << r.err;
  // Said once, by TALLYCFG, in the log and on standard error.
  size_t said = r.out.find(message);
  EXPECT_NE(said, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(message, said + 1), std::string::npos) << r.out;
  EXPECT_EQ(r.err, message + "\n");
  EXPECT_EQ(r.out.find("Installation Complete."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Working on"), std::string::npos) << r.out;
  EXPECT_EQ(m.List("C/BBS/DOORS/GOLD"), std::vector<std::string>{});
  EXPECT_EQ(m.List("D/GAMES/SPACE"), std::vector<std::string>{});
  EXPECT_FALSE(Exists(m, "C/TALLY/PUNCH.CFG"));
}

}  // namespace
}  // namespace install_test
