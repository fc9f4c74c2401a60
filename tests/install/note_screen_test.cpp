// The installer's first screen: the banner and the note, and its only two ways on, run on a
// temporary machine with the real interpreter.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"

namespace install_test {
namespace {

using harness::Screen;

constexpr char kKeysLine[] = "Enter = Continue     Esc = Quit";

// 17 horizontal bars.
const std::string kBars(17, '\xC4');

// Waits until the note screen waits for its key.
bool WaitNote(Screen& s) {
  if (!s.WaitForTextAt(26, 20, kKeysLine)) return false;
  s.Settle();
  return true;
}

TEST(InstallNote, BannerAndNoteCellByCell) {
  InstallMachine m;
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(WaitNote(s));

  // The banner: bars light cyan at columns 33-49 of rows 1 and 3, the title white.
  ExpectCells(s, 33, 1, kBars, 11, 0, false);
  ExpectCells(s, 33, 2, "    TALLY v1.0 ", 15, 0, false);
  ExpectCells(s, 33, 3, kBars, 11, 0, false);
  ExpectCells(s, 36, 4, "Installation", 15, 0, false);
  ExpectCells(s, 23, 23, "Shareware - please register your copy", 11, 0, false);
  EXPECT_EQ(s.Row(1), std::string(32, ' ') + kBars + std::string(31, ' '));
  EXPECT_EQ(s.Row(2), std::string(36, ' ') + "TALLY v1.0" + std::string(34, ' '));
  EXPECT_EQ(s.Row(4), std::string(35, ' ') + "Installation" + std::string(33, ' '));
  EXPECT_EQ(s.Row(23),
            std::string(22, ' ') + "Shareware - please register your copy" + std::string(21, ' '));

  // The note: "Note!" blinking yellow, rows 9 and 10 empty, the text white from column 5.
  ExpectCells(s, 40, 8, "Note!", 14, 0, true);
  EXPECT_EQ(s.Row(8), std::string(39, ' ') + "Note!" + std::string(36, ' '));
  for (int row : {5, 6, 7, 9, 10, 17, 18, 19, 21, 22, 24, 25}) {
    EXPECT_EQ(s.Row(row), std::string(80, ' ')) << "row " << row;
  }
  const std::vector<std::string> note = {
      "This installation program  will copy all files needed to run TALLY  v1.0",
      "to the directory of your choice. Prior to installation you need to know",
      "path and name of  all your doors.  This program will also put a copy  of",
      "PUNCH.EXE PUNCHCFG.EXE and PUNCH.CFG in each door directory. These files",
      "are needed  for keeping  track of door usage.  Read  PUNCH.DOC  for more",
      "information on this program.",
  };
  for (int i = 0; i < 6; ++i) {
    int row = 11 + i;
    EXPECT_EQ(s.Row(row), "    " + note[i] + std::string(76 - note[i].size(), ' '))
        << "row " << row;
    ExpectCells(s, 5, row, note[i], 15, 0, false);
  }
  ExpectCells(s, 26, 20, kKeysLine, 14, 0, false);

  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Bells(), 0);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.Cell(column, row).bg, 0);
  }
}

TEST(InstallNote, EscEndsTheRunWithCode1BeforeAnythingIsTouched) {
  InstallMachine m;
  m.RecordCommands();
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(WaitNote(s));
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(s.Row(row));
  s.Key("Esc");
  EXPECT_EQ(s.WaitExit(), 1);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 24);
  // The note stays on the screen, and no command has run.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.Row(row), before[row - 1]) << "row " << row;
  EXPECT_EQ(m.Commands(), std::vector<std::string>{});
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(m.List("D"), std::vector<std::string>{});
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

// Keys that are neither Enter nor Esc: nothing is drawn or sounded, the note keeps waiting,
// and Enter then goes on to the destination questions.
TEST(InstallNote, OtherKeysAreIgnoredUntilEnter) {
  InstallMachine m;
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(WaitNote(s));
  const std::string screen = s.Dump();
  const std::string colours = s.DumpColors();
  for (const char* key : {"a", "Q", "y", "n", "0", "7", " ", "\t", "\b", "\x7f"}) {
    s.Type(key);
  }
  for (const char* key :
       {"F1", "F10", "F12", "Up", "Down", "Home", "PgDn", "Del", "Alt-X", "Shift-F3", "Ctrl-F5",
        // Their codes wrap round to those of Enter (141 + 128) and Esc (155 + 128).
        "Ctrl-Up", "Alt-Left"}) {
    s.Key(key);
  }
  s.Type("\x11\x1a");  // Ctrl-Q, Ctrl-Z
  ASSERT_TRUE(s.WaitInputTaken());
  s.Settle(100ms);
  EXPECT_TRUE(s.Running());
  EXPECT_EQ(s.Dump(), screen);
  EXPECT_EQ(s.DumpColors(), colours);
  EXPECT_EQ(s.Bells(), 0);
  EXPECT_FALSE(s.CursorVisible());

  s.Key("Enter");
  ASSERT_TRUE(WaitCursor(s, 51, 12));
  EXPECT_TRUE(s.CursorVisible());
}

// In a terminal too small for the screen only the notice shows: keys typed meanwhile answer
// nothing they could not see. Three Enters there make nothing on the host, and once the
// terminal is 80 x 25 the note screen shows, waiting for its key still.
TEST(InstallNote, KeysTypedWhileTheTerminalIsTooSmallAreNoAnswers) {
  InstallMachine m;
  harness::Options o = m.Options();
  o.columns = 70;
  o.rows = 20;
  Screen s(m.Installer(), o);
  ASSERT_TRUE(s.WaitForText("Please make the terminal at least 80 x 25 (it is 70 x 20)."));
  s.Type("\r\r\r");
  ASSERT_TRUE(s.WaitInputTaken());
  s.Settle(300ms);
  EXPECT_TRUE(s.Running());
  s.Resize(80, 25);
  ASSERT_TRUE(WaitNote(s));
  EXPECT_EQ(s.Text(26, 20, 31), kKeysLine) << s.Dump();
  EXPECT_EQ(m.List("C"), (std::vector<std::string>{"BBS/", "TALLYPKG/"}));
  EXPECT_EQ(m.List("D"), std::vector<std::string>{});
  // Keys typed now that the screen shows are answers again.
  s.Key("Enter");
  ASSERT_TRUE(WaitCursor(s, 51, 12));
}

}  // namespace
}  // namespace install_test
