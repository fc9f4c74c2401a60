// Door deployment from TALLY.CFG: INSTALL run to its end on the installer tests' machine with
// a TALLYCFG.EXE that is a script leaving a chosen TALLY.CFG in the installation directory, so
// that every shape of the file can be tried: no doors, too few door lines, relative paths, the
// installation directory itself as a door's directory, paths too long for a command tail, and
// the failures that end the run.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

using harness::Screen;

// Runs INSTALL with defaults and plain answers, N at both offers; TALLYCFG leaves `config`.
// The screen is left for the test to wait on.
void RunToDeployment(Screen& s) {
  ASSERT_TRUE(ReachOwnerDetails(s));
  OwnerAndNoPrints(s, PlainOwner());
}

// Commands up to TALLYCFG: MD, the eight copies, drive change and CD twice (the order form's
// and the hand-off's), and TALLYCFG itself.
constexpr size_t kCommandsBeforeDoors = 14;

std::vector<std::string> DoorCommands(const InstallMachine& m) {
  std::vector<std::string> all = m.Commands();
  if (all.size() < kCommandsBeforeDoors) return {};
  EXPECT_EQ(all[kCommandsBeforeDoors - 1], "/C TALLYCFG");
  return std::vector<std::string>(all.begin() + kCommandsBeforeDoors, all.end());
}

struct NoDoorCase {
  std::string label;
  std::string config;
};

// The case by its label, in test names and failure messages.
void PrintTo(const NoDoorCase& c, std::ostream* os) {
  *os << c.label;
}

class NothingDeployed : public testing::TestWithParam<NoDoorCase> {};

TEST_P(NothingDeployed, WithoutAnError) {
  InstallMachine m;
  m.RecordCommands();
  ScriptTallycfg(m, GetParam().config);
  Screen s(m.Installer(), m.Options());
  RunToDeployment(s);
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 20s));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(DoorCommands(m), std::vector<std::string>{});
  EXPECT_EQ(s.Dump().find("Working on"), std::string::npos) << s.Dump();
  EXPECT_FALSE(Exists(m, "C/TALLY/PUNCH.CFG"));
  EXPECT_EQ(m.List("C/BBS/DOORS/GOLD"), std::vector<std::string>{});
  EXPECT_EQ(m.List("C/TALLY"),
            (std::vector<std::string>{"FILE_ID.DIZ", "INSTALL.EXE", "PUNCH.EXE", "PUNCHCFG.EXE",
                                      "REGISTER.FRM", "TALLY.CFG", "TALLY.DOC", "TALLY.EXE",
                                      "TALLYCFG.EXE"}));
}

INSTANTIATE_TEST_SUITE_P(
    Config, NothingDeployed,
    testing::Values(NoDoorCase{"CountZero", CfgLines({"1 May 1995", "A", "B", "0", "Gold Mine",
                                                      "C:\\BBS\\DOORS\\GOLD"})},
                    NoDoorCase{"CountNegative", CfgLines({"1 May 1995", "A", "B", "-3", "Gold Mine",
                                                          "C:\\BBS\\DOORS\\GOLD"})},
                    NoDoorCase{"ThreeLines", CfgLines({"1 May 1995", "A", "B"})},
                    NoDoorCase{"Empty", ""}),
    LabelOf<NoDoorCase>);

struct FailureCase {
  std::string label;
  bool write;
  std::string config;
  std::string more;  // further shell text for the TALLYCFG script
  int code;
  std::string report;    // the run-time error report's start
  bool door_line_shown;  // the first door's first line came before the failure
};

// The case by its label, in test names and failure messages.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.label;
}

class DeploymentStops : public testing::TestWithParam<FailureCase> {};

TEST_P(DeploymentStops, WithTheRunTimeError) {
  InstallMachine m;
  ScriptTallycfg(m, GetParam().config, GetParam().write, GetParam().more);
  Screen s(m.Installer(), m.Options());
  RunToDeployment(s);
  EXPECT_EQ(s.WaitExit(20s), GetParam().code) << s.Dump();
  s.Settle();
  EXPECT_NE(s.Dump().find(GetParam().report), std::string::npos) << s.Dump();
  // No closing text, and nothing of the doors unless the failure came in a door's pass.
  bool door_line = false;
  for (int row = 1; row <= 25; ++row) {
    door_line = door_line || s.Text(1, row, 22) == "\xFE Working on Gold Mine";
  }
  EXPECT_EQ(door_line, GetParam().door_line_shown) << s.Dump();
  EXPECT_EQ(s.Dump().find("Installation Complete"), std::string::npos) << s.Dump();
  EXPECT_EQ(m.List("C/BBS/DOORS/GOLD"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Config, DeploymentStops,
    testing::Values(
        FailureCase{"MissingTallyCfg", false, "", "", 2, "Runtime error 002 at 0009:", false},
        FailureCase{"CountNotANumber", true,
                    CfgLines({"1 May 1995", "A", "B", "two", "Gold Mine", "C:\\BBS\\DOORS\\GOLD"}),
                    "", 106, "Runtime error 106 at 0009:", false},
        // A directory named PUNCH.CFG in the installation directory: the create is refused.
        FailureCase{"PunchCfgCannotBeCreated", true,
                    CfgLines({"1 May 1995", "A", "B", "1", "Gold Mine", "C:\\BBS\\DOORS\\GOLD"}),
                    "mkdir PUNCH.CFG\n", 5, "Runtime error 005 at 0009:", true}),
    LabelOf<FailureCase>);

// One pass on the screen, for Gold Mine in C:\DOORS\GOLD: the lines from where TALLYCFG left
// the cursor (here the cleared screen's top), then the closing text.
TEST(DoorPass, ScreenLinesAndFilesForGoldMine) {
  InstallMachine m;
  std::filesystem::create_directories(m.Host("C/DOORS/GOLD"));
  ScriptTallycfg(m, CfgLines({"7 March 1994", "C:\\BBS\\BULL5.ANS", "C:\\BBS\\BULL5.ASC", "1",
                              "Gold Mine", "C:\\DOORS\\GOLD"}));
  Screen s(m.Installer(), m.Options());
  RunToDeployment(s);
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 20s));
  ASSERT_EQ(s.WaitExit(), 0);

  const std::string square = "\xFE";
  ExpectCells(s, 1, 1, square + " Working on ", 15, 0, false);
  ExpectCells(s, 14, 1, "Gold Mine", 14, 0, false);
  ExpectCells(s, 23, 1, " Located In ", 15, 0, false);
  ExpectCells(s, 35, 1, "C:\\DOORS\\GOLD", 14, 0, false);
  ExpectCells(s, 1, 2, square + " Writing PUNCH.CFG", 15, 0, false);
  const char* const copied[] = {"PUNCH.CFG", "PUNCH.EXE", "PUNCHCFG.EXE"};
  int row = 3;
  for (const char* file : copied) {
    std::string message = square + " Copying " + file + " to: ";
    ExpectCells(s, 1, row, message, 15, 0, false);
    ExpectCells(s, 1 + static_cast<int>(message.size()), row, "C:\\DOORS\\GOLD", 9, 0, false);
    EXPECT_EQ(s.Row(row + 1), "        1 file(s) copied" + std::string(56, ' ')) << s.Dump();
    row += 2;
  }
  // The closing text follows after a line end.
  EXPECT_EQ(s.Row(9), std::string(80, ' '));
  EXPECT_EQ(s.Text(1, 10, 22), "Installation Complete.");

  EXPECT_EQ(Read(m, "C/DOORS/GOLD/PUNCH.CFG"), "Gold Mine\r\n0");
  EXPECT_EQ(Read(m, "C/DOORS/GOLD/PUNCH.EXE"), PackageBytes("PUNCH.EXE"));
  EXPECT_EQ(Read(m, "C/DOORS/GOLD/PUNCHCFG.EXE"), PackageBytes("PUNCHCFG.EXE"));
  EXPECT_FALSE(Exists(m, "C/TALLY/PUNCH.CFG"));
}

// What each door directory holds after the run, as (host directory, PUNCH.CFG bytes);
// "" bytes: no PUNCH.CFG there.
struct DoorResult {
  std::string dir;
  std::string punch_cfg;
};

struct DeployCase {
  std::string label;
  std::string config;
  std::vector<std::string> door_commands;  // the tails after TALLYCFG, byte for byte
  std::vector<DoorResult> results;
  bool punch_cfg_left_in_install_dir;
  std::string left_punch_cfg;
  // 252 when a door is left without its three files: the installation is not complete.
  int exit_code = 0;
};

// The case by its label, in test names and failure messages.
void PrintTo(const DeployCase& c, std::ostream* os) {
  *os << c.label;
}

class Deployment : public testing::TestWithParam<DeployCase> {};

TEST_P(Deployment, PutsTheLoggerIntoEachDoor) {
  const DeployCase& c = GetParam();
  InstallMachine m;
  std::filesystem::create_directories(m.Host("D/GAMES/SPACE"));
  m.RecordCommands();
  ScriptTallycfg(m, c.config);
  Screen s(m.Installer(), m.Options());
  RunToDeployment(s);
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 30s));
  EXPECT_EQ(s.WaitExit(), c.exit_code);
  EXPECT_EQ(DoorCommands(m), c.door_commands);
  for (const DoorResult& door : c.results) {
    SCOPED_TRACE(door.dir);
    EXPECT_EQ(Read(m, door.dir + "/PUNCH.CFG"), door.punch_cfg);
    EXPECT_EQ(Read(m, door.dir + "/PUNCH.EXE"), PackageBytes("PUNCH.EXE"));
    EXPECT_EQ(Read(m, door.dir + "/PUNCHCFG.EXE"), PackageBytes("PUNCHCFG.EXE"));
  }
  EXPECT_EQ(Exists(m, "C/TALLY/PUNCH.CFG"), c.punch_cfg_left_in_install_dir);
  if (c.punch_cfg_left_in_install_dir) {
    EXPECT_EQ(Read(m, "C/TALLY/PUNCH.CFG"), c.left_punch_cfg);
  }
}

std::vector<std::string> Copies(const std::string& target) {
  return {"/C COPY PUNCH.CFG " + target, "/C COPY PUNCH.EXE " + target,
          "/C COPY PUNCHCFG.EXE " + target};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const std::string kHeader = CfgLines({"7 March 1994", "C:\\BBS\\BULL5.ANS", "C:\\BBS\\BULL5.ASC"});

INSTANTIATE_TEST_SUITE_P(
    Config, Deployment,
    testing::Values(DeployCase{"TwoDoorsOnTwoDrives",
                               kHeader + CfgLines({"2", "Gold Mine", "C:\\BBS\\DOORS\\GOLD",
                                                   "Space Trader", "D:\\GAMES\\SPACE"}),
                               Join({Copies("C:\\BBS\\DOORS\\GOLD"), Copies("D:\\GAMES\\SPACE")}),
                               {{"C/BBS/DOORS/GOLD", "Gold Mine\r\n0"},
                                {"D/GAMES/SPACE", "Space Trader\r\n0"}},
                               false,
                               ""},
                    DeployCase{"EmptyNameGivesThreeBytes",
                               kHeader + CfgLines({"1", "", "D:\\GAMES\\SPACE"}),
                               Copies("D:\\GAMES\\SPACE"),
                               {{"D/GAMES/SPACE", "\r\n0"}},
                               false,
                               ""},
                    DeployCase{"RelativePathFromTheInstallationDirectory",
                               kHeader + CfgLines({"1", "Gold Mine", "..\\BBS\\DOORS\\GOLD"}),
                               Copies("..\\BBS\\DOORS\\GOLD"),
                               {{"C/BBS/DOORS/GOLD", "Gold Mine\r\n0"}},
                               false,
                               ""},
                    // Door lines past the end of the file: empty names and directories, still three
                    // copies each; the PUNCH.CFG made for them is erased again.
                    DeployCase{"FewerDoorLinesThanTheCount",
                               kHeader + CfgLines({"3", "Gold Mine", "C:\\BBS\\DOORS\\GOLD"}),
                               Join({Copies("C:\\BBS\\DOORS\\GOLD"), Copies(""), Copies("")}),
                               {{"C/BBS/DOORS/GOLD", "Gold Mine\r\n0"}},
                               false,
                               ""},
                    DeployCase{"TheInstallationDirectoryKeepsItsDoorsPunchCfg",
                               kHeader + CfgLines({"1", "Local Door", "C:\\TALLY"}),
                               Copies("C:\\TALLY"),
                               {},
                               true,
                               "Local Door\r\n0"},
                    DeployCase{"TheInstallationDirectorySpelledRelative",
                               kHeader + CfgLines({"1", "Local Door", "."}),
                               Copies("."),
                               {},
                               true,
                               "Local Door\r\n0"},
                    // A later door's pass writes and erases its own PUNCH.CFG in the installation
                    // directory; the one of the door that lives there is written back.
                    DeployCase{"TheInstallationDirectoryFirstThenAnotherDoor",
                               kHeader + CfgLines({"2", "Local Door", "\\tally", "Gold Mine",
                                                   "C:\\BBS\\DOORS\\GOLD"}),
                               Join({Copies("\\tally"), Copies("C:\\BBS\\DOORS\\GOLD")}),
                               {{"C/BBS/DOORS/GOLD", "Gold Mine\r\n0"}},
                               true,
                               "Local Door\r\n0"},
                    // A typed ">" goes into the tails quoted, so that it cannot redirect a copy.
                    DeployCase{"RedirectionInAPathStaysInTheWord",
                               kHeader + CfgLines({"1", "Gold Mine", "C:\\BBS>GOLD"}),
                               Copies("\"C:\\BBS>GOLD\""),
                               {},
                               false,
                               "",
                               252}),
    LabelOf<DeployCase>);

// A door directory so long that the third copy's tail passes 126 characters: RunCommand cuts
// it, the message line still shows the whole path. The path runs through ten directories of
// eight-character names to one of three; the cut drops the last letter of that.
TEST(DoorPass, TailPast126IsCutTheMessageIsWhole) {
  InstallMachine m;
  std::string name;  // C:\BBS\DOORS\ and 93 characters: 106
  for (int i = 0; i < 10; ++i) name += "LLLLLLLL\\";
  name += "LLL";
  const std::string path = "C:\\BBS\\DOORS\\" + name;
  ASSERT_EQ(path.size(), 106u);
  std::string host_name = name;
  std::replace(host_name.begin(), host_name.end(), '\\', '/');
  std::filesystem::create_directories(m.Host("C/BBS/DOORS/" + host_name));
  m.RecordCommands();
  ScriptTallycfg(m, kHeader + CfgLines({"1", "Long Door", path}));
  Screen s(m.Installer(), m.Options());
  RunToDeployment(s);
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 30s));
  // The cut copy of PUNCHCFG.EXE went elsewhere: the door lacks it.
  EXPECT_EQ(s.WaitExit(), 252);
  EXPECT_NE(s.Stderr().find("    " + path + "\\PUNCHCFG.EXE\n"), std::string::npos) << s.Stderr();

  std::vector<std::string> tails = DoorCommands(m);
  ASSERT_EQ(tails.size(), 3u);
  EXPECT_EQ(tails[0], "/C COPY PUNCH.CFG " + path);  // 124
  EXPECT_EQ(tails[1], "/C COPY PUNCH.EXE " + path);
  EXPECT_EQ(tails[2], "/C COPY PUNCHCFG.EXE " + path.substr(0, 105));  // 126
  EXPECT_EQ(tails[2].size(), 126u);
  EXPECT_EQ(Read(m, "C/BBS/DOORS/" + host_name + "/PUNCH.CFG"), "Long Door\r\n0");
  EXPECT_TRUE(Exists(m, "C/BBS/DOORS/" + host_name + "/PUNCH.EXE"));
  EXPECT_FALSE(Exists(m, "C/BBS/DOORS/" + host_name + "/PUNCHCFG.EXE"));
  // The third copy went to the name the cut left, beside the door's directory.
  const std::string beside = "C/BBS/DOORS/" + host_name.substr(0, host_name.size() - 1);
  EXPECT_TRUE(harness::ReadFile(m.Host(beside)) == PackageBytes("PUNCHCFG.EXE"));

  // The third message: 27 characters, then the 106 of the path over two rows.
  const std::string screen = s.Dump();
  const std::string message = "\xFE Copying PUNCHCFG.EXE to: " + path;
  bool found = false;
  for (int row = 1; row < 25 && !found; ++row) {
    if (s.Text(1, row, 27) != "\xFE Copying PUNCHCFG.EXE to: ") continue;
    found = true;
    EXPECT_EQ(s.Text(28, row, 53), path.substr(0, 53));
    EXPECT_EQ(s.Text(1, row + 1, 53), path.substr(53));
    ExpectCells(s, 28, row, path.substr(0, 53), 9, 0, false);
    ExpectCells(s, 1, row + 1, path.substr(53), 9, 0, false);
  }
  EXPECT_TRUE(found) << screen;
}

// The closing text names InstallDir, the directory the interpreter entered, with "\TALLY"
// appended: at a drive's root (the directory answer "." makes the root the target) the two
// backslashes stand side by side; an answer longer than 8.3 is the directory of its DOS form,
// as DOS makes and enters it, and the closing text names that one.
TEST(Closing, NamesTheDirectoryEntered) {
  const struct {
    const char* answer;
    const char* closing;
    const char* installed;  // the host directory that holds the order form and TALLY.CFG
  } cases[] = {
      {".", "C:\\\\TALLY", "C"},
      {"TALLYPROGRAM", "C:\\TALLYPRO\\TALLY", "C/TALLYPRO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    InstallMachine m;
    ScriptTallycfg(m, kHeader + CfgLines({"0"}));
    Screen s(m.Installer(), m.Options());
    AnswerDestination(s, "", c.answer);
    ASSERT_TRUE(WaitCursor(s, 21, 12, 30s));
    OwnerAndNoPrints(s, PlainOwner());
    ASSERT_TRUE(s.WaitForText("Installation Complete.", 20s));
    EXPECT_EQ(s.WaitExit(), 0);
    s.Settle();
    // The last line, then the cursor on the row below it.
    int row = s.CursorRow() - 1;
    ExpectCells(s, 1, row, std::string(32, ' ') + c.closing, 14, 0, false);
    EXPECT_TRUE(Exists(m, std::string(c.installed) + "/REGISTER.FRM"));
    EXPECT_TRUE(Exists(m, std::string(c.installed) + "/TALLY.CFG"));
    EXPECT_TRUE(Exists(m, std::string(c.installed) + "/TALLY.EXE"));
  }
}

// A directory answer holding ">" can name no directory (DOS refuses the character), so the
// quoted MD and copies make nothing: the run halts after them, before the order form, and no
// redirection has created a file anywhere.
TEST(EnterTargetDir, ADirectoryAnswerWithARedirectionIsNeverEntered) {
  InstallMachine m;
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  AnswerDestination(s, "", "A>B");
  EXPECT_EQ(s.WaitExit(15s), 1);

  std::vector<std::string> tails = m.Commands();
  ASSERT_EQ(tails.size(), 9u);
  EXPECT_EQ(tails.front(), "/CMD \"C:\\A>B\"");
  EXPECT_EQ(tails.back(), "/C COPY REGISTER.FRM \"C:\\A>B\"");
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(m.List("C/TALLYPKG").size(), 9u);
  EXPECT_EQ(Read(m, "C/TALLYPKG/REGISTER.FRM"), PackageBytes("REGISTER.FRM"));
}

// The hand-off: the screen cleared in light grey on black with the cursor shown at the top,
// the installation directory made current by two commands, then TALLYCFG run there (held
// here until the screen has been looked at).
TEST(RunConfigUtility, ClearsTheScreenAndRunsTallycfgInTheInstallationDirectory) {
  InstallMachine m;
  ScriptTallycfg(m, CfgLines({"1 May 1995", "A", "B", "0"}));
  m.RecordCommands();
  m.HoldCommands(static_cast<int>(kCommandsBeforeDoors) - 1);
  Screen s(m.Installer(), m.Options());
  RunToDeployment(s);
  ASSERT_TRUE(WaitCommands(s, m, kCommandsBeforeDoors));
  s.Settle(100ms);
  std::vector<std::string> tails = m.Commands();
  EXPECT_EQ(std::vector<std::string>(tails.end() - 3, tails.end()),
            (std::vector<std::string>{"/CC:", "/C CD\\TALLY", "/C TALLYCFG"}));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(s.Cell(column, row), (harness::CellInfo{' ', 7, 0, false}))
          << "column " << column << ", row " << row << "\n"
          << s.Dump();
    }
  }
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(Exists(m, "C/TALLY/TALLY.CFG"));
  m.ReleaseCommands();
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 20s));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(Read(m, "C/TALLY/TALLY.CFG"), CfgLines({"1 May 1995", "A", "B", "0"}));
}

}  // namespace
}  // namespace install_test
