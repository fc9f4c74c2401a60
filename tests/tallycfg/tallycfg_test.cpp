// TALLYCFG run as a sysop runs it: under a pseudo-terminal, with drives C: and D: on scratch
// directories. The screen is checked cell by cell and TALLY.CFG byte for byte, its date line
// against today's date as the host clock gives it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"

namespace {

using namespace std::chrono_literals;
using harness::Screen;
using harness::WaitPrompt;

using harness::Today;

// Line 1 of TALLY.CFG when it is written today.
std::string DateLine() {
  return Today() + "\r\n";
}

constexpr char kAnsiPrompt[] = "Path & Name Of Ansi Bulletin: ";
constexpr char kAsciiPrompt[] = "Path & Name Of Ascii Bulletin: ";
constexpr char kCountPrompt[] = "Number Of Doors On Your System: ";
constexpr char kNamePrompt[] = "Door Name: ";
constexpr char kPathPrompt[] = "Door Full Path: ";

// A small BBS machine: drive C: with C:\BBS (where TALLYCFG runs), C:\BBS\DOORS\GOLD,
// C:\DOORS\GOLD, C:\DOORS\GOLDMINE and C:\GAMES\SPACE (spelt games/Space on the host);
// drive D: with D:\GAMES\SPACE\SUB. Neither C:\BBS\GAMES nor D:\SUB exists. Beside them,
// host directories whose names are no DOS names: C/DOORS/Gold Mine and C/DOORS/SpaceTrader.
class Machine : public harness::ScratchMachine {
 public:
  Machine()
      : ScratchMachine({"C/BBS/DOORS/GOLD", "C/DOORS/GOLD", "C/DOORS/GOLDMINE", "D/GAMES/SPACE/SUB",
                        "C/games/Space", "C/DOORS/Gold Mine", "C/DOORS/SpaceTrader"}) {}
  std::string ConfigPath() const { return Host("C/BBS/TALLY.CFG"); }
  std::string Config() const { return harness::ReadFile(ConfigPath()); }

  harness::Options Options() const { return ScratchMachine::Options("C/BBS"); }

  // The directories must be usable by an unprivileged user (see AsUnprivileged).
  void OpenToAll() const {
    for (const char* dir : {"", "C", "C/BBS"}) chmod(Host(dir).c_str(), 0777);
  }
};

std::vector<std::string> Tallycfg() {
  return {harness::Program("TALLYCFG.EXE")};
}

// Waits until the cursor stands at the column and row given.
bool WaitCursor(Screen& s, int column, int row, std::chrono::milliseconds timeout = 10s) {
  if (s.WaitUntil([&] { return s.CursorColumn() == column && s.CursorRow() == row; }, timeout)) {
    return true;
  }
  ADD_FAILURE() << "the cursor did not reach column " << column << ", row " << row << "\n"
                << s.Dump();
  return false;
}

void Answer(Screen& s, std::string_view prompt, std::string_view answer) {
  if (WaitPrompt(s, prompt)) s.Type(std::string(answer) + "\r");
}

// One try at a door: what is typed, and whether TALLYCFG can enter that directory.
struct Attempt {
  std::string name;
  std::string path;
  bool accepted;
};
using Door = std::vector<Attempt>;  // the rejected tries, then the accepted one

// Answers the three questions and every door, and returns the file TALLYCFG should write.
std::string Dialogue(Screen& s, std::string_view count_answer, std::string_view count_line,
                     const std::vector<Door>& doors) {
  Answer(s, kAnsiPrompt, "C:\\BBS\\BULL5.ANS");
  Answer(s, kAsciiPrompt, "C:\\BBS\\BULL5.ASC");
  Answer(s, kCountPrompt, count_answer);
  std::string expected = DateLine() + "C:\\BBS\\BULL5.ANS\r\nC:\\BBS\\BULL5.ASC\r\n" +
                         std::string(count_line) + "\r\n";
  for (const Door& door : doors) {
    for (const Attempt& attempt : door) {
      Answer(s, kNamePrompt, attempt.name);
      Answer(s, kPathPrompt, attempt.path);
      if (attempt.accepted) expected += attempt.name + "\r\n" + attempt.path + "\r\n";
    }
  }
  return expected;
}

// Where "Done!" stands (columns 38-42) on the row given, blinking white on black.
void ExpectDone(Screen& s, int row) {
  EXPECT_EQ(s.Text(38, row, 5), "Done!") << s.Dump();
  for (int column = 38; column <= 42; ++column) {
    EXPECT_EQ(s.Cell(column, row), (harness::CellInfo{"Done!"[column - 38], 15, 0, true}))
        << "column " << column << "\n"
        << s.DumpColors();
  }
}

void ExpectRestored(Screen& s) {
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  EXPECT_TRUE(s.CursorVisible());
}

int Count(const std::string& text, std::string_view what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TallycfgWorkedExample, WritesThe109ByteFileAndDrawsEveryRow) {
  Machine m;
  Screen s(Tallycfg(), m.Options());
  std::string expected = Dialogue(
      s, "2", "2",
      {{{"Gold Mine", "C:\\DOORS\\GOLD", true}}, {{"Space Trader", "D:\\GAMES\\SPACE", true}}});
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  // The worked example's file is 109 bytes on 7 March 1994, 14 of them its date line; today
  // it starts with today's date.
  EXPECT_EQ(m.Config(), DateLine() +
                            "C:\\BBS\\BULL5.ANS\r\nC:\\BBS\\BULL5.ASC\r\n2\r\n"
                            "Gold Mine\r\nC:\\DOORS\\GOLD\r\nSpace Trader\r\nD:\\GAMES\\SPACE\r\n");
  EXPECT_EQ(m.Config().size(), 95 + DateLine().size());
  EXPECT_EQ(m.Config(), expected);

  // The header: bars and title in columns 33-47, "Configuration" in 34-46, row 5 empty.
  for (int column = 1; column <= 80; ++column) {
    bool in_title = column >= 33 && column <= 47;
    for (int row : {1, 3}) {
      EXPECT_EQ(s.Cell(column, row).ch, in_title ? 196 : ' ') << column << "," << row;
      if (in_title) {
        EXPECT_EQ(s.Cell(column, row).fg, 3) << column << "," << row;
      }
    }
    if (in_title) {
      EXPECT_EQ(s.Cell(column, 2).fg, 15) << column;
    }
  }
  EXPECT_EQ(s.Row(2), std::string(32, ' ') + "TALLY v1.0 bETA" + std::string(33, ' '));
  EXPECT_EQ(s.Row(4), std::string(33, ' ') + "Configuration" + std::string(34, ' '));
  for (int column = 34; column <= 46; ++column) EXPECT_EQ(s.Cell(column, 4).fg, 15);
  EXPECT_EQ(s.Row(5), std::string(80, ' '));

  // The questions: prompts from column 8 in white, answers in yellow at 38, 39 and 40.
  struct Question {
    int row;
    const char* prompt;  // from column 8
    int answer_column;
    const char* answer;
  };
  for (const Question& q : {Question{6, "Path & Name Of Ansi Bulletin:", 38, "C:\\BBS\\BULL5.ANS"},
                            Question{7, "Path & Name Of Ascii Bulletin:", 39, "C:\\BBS\\BULL5.ASC"},
                            Question{8, "Number Of Doors On Your System:", 40, "2"}}) {
    const int answer_length = static_cast<int>(std::string_view(q.answer).size());
    EXPECT_EQ(s.Text(1, q.row, 7), std::string(7, ' ')) << "row " << q.row;
    EXPECT_EQ(s.Text(8, q.row, q.answer_column - 8), std::string(q.prompt) + " ")
        << "row " << q.row << "\n"
        << s.Dump();
    EXPECT_EQ(s.Text(q.answer_column, q.row, answer_length), q.answer) << "row " << q.row;
    EXPECT_EQ(s.Cell(q.answer_column + answer_length, q.row).ch, ' ') << "row " << q.row;
    for (int column = 8; column < q.answer_column - 1; ++column) {
      EXPECT_EQ(s.Cell(column, q.row).fg, 15) << column << "," << q.row;
    }
    for (int column = q.answer_column; column < q.answer_column + answer_length; ++column) {
      EXPECT_EQ(s.Cell(column, q.row).fg, 14) << column << "," << q.row;
    }
  }

  // Each door: an empty line, the frame edge in columns 22-36, the name from column 22 and
  // the path from column 27, both in yellow.
  for (int first : {9, 13}) {
    EXPECT_EQ(s.Row(first), std::string(80, ' '));
    EXPECT_EQ(s.Cell(22, first + 1).ch, 218);
    for (int column = 23; column <= 35; ++column) EXPECT_EQ(s.Cell(column, first + 1).ch, 196);
    EXPECT_EQ(s.Cell(36, first + 1).ch, 191);
    EXPECT_EQ(s.Cell(37, first + 1).ch, ' ');
    for (int column = 22; column <= 36; ++column) EXPECT_EQ(s.Cell(column, first + 1).fg, 15);
    EXPECT_EQ(s.Text(11, first + 2, 11), "Door Name: ");
    EXPECT_EQ(s.Text(11, first + 3, 16), "Door Full Path: ");
    EXPECT_EQ(s.Cell(22, first + 2).fg, 14);
    EXPECT_EQ(s.Cell(27, first + 3).fg, 14);
  }
  EXPECT_EQ(s.Text(22, 11, 10), "Gold Mine ");
  EXPECT_EQ(s.Text(27, 12, 14), "C:\\DOORS\\GOLD ");
  EXPECT_EQ(s.Text(22, 15, 13), "Space Trader ");
  EXPECT_EQ(s.Text(27, 16, 15), "D:\\GAMES\\SPACE ");

  EXPECT_EQ(s.Row(17), std::string(80, ' '));
  ExpectDone(s, 18);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 24);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.Cell(column, row).bg, 0);
  }
  EXPECT_EQ(s.Bells(), 0);
  ExpectRestored(s);
}

// The door count as typed, what line 4 holds, and how many doors are then asked.
struct CountCase {
  std::string typed;
  std::string line;
  int doors;
};

TEST(TallycfgDoorCount, IsWrittenAsAPlainNumberAndAsksThatManyDoors) {
  const std::vector<CountCase> cases = {
      {"0", "0", 0},      {"-5", "-5", 0},     {"   1", "1", 1},
      {"+3", "3", 3},     {"$2", "2", 2},      {"65537", "1", 1},
      {"65535", "-1", 0}, {"2 doors", "2", 2}, {"-32768", "-32768", 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE("door count typed as \"" + c.typed + "\"");
    Machine m;
    Screen s(Tallycfg(), m.Options());
    std::vector<Door> doors;
    for (int k = 1; k <= c.doors; ++k) doors.push_back({{"Door " + std::to_string(k), "", true}});
    std::string expected = Dialogue(s, c.typed, c.line, doors);
    ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
    EXPECT_EQ(m.Config(), expected);
    EXPECT_EQ(Count(s.Dump(), kNamePrompt), c.doors);
    ExpectDone(s, 10 + 4 * c.doors);
    EXPECT_EQ(s.CursorRow(), 24);
    ExpectRestored(s);
  }
}

TEST(TallycfgDoorCount, EnterAloneReadsTheNextLinesWithoutAskingAgain) {
  Machine m;
  Screen s(Tallycfg(), m.Options());
  Answer(s, kAnsiPrompt, "");
  Answer(s, kAsciiPrompt, "");
  ASSERT_TRUE(WaitPrompt(s, kCountPrompt));
  s.Type("\r");
  ASSERT_TRUE(WaitCursor(s, 1, 9));
  s.Type("\r");
  ASSERT_TRUE(WaitCursor(s, 1, 10));
  s.Type("1\r");
  Answer(s, kNamePrompt, "Gold Mine");
  Answer(s, kPathPrompt, "C:\\DOORS\\GOLD");
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(m.Config(), DateLine() + "\r\n\r\n1\r\nGold Mine\r\nC:\\DOORS\\GOLD\r\n");
  EXPECT_EQ(Count(s.Dump(), kCountPrompt), 1);
  EXPECT_EQ(s.Row(9), std::string(80, ' '));
  EXPECT_EQ(s.Text(1, 10, 2), "1 ");
  EXPECT_EQ(s.Cell(1, 10).fg, 14);
  ExpectDone(s, 16);
  ExpectRestored(s);
}

// A count that is not a number is refused with the invalid-entry tone and asked again on the
// next line; TALLY.CFG gets its line 4 only from a number.
TEST(TallycfgDoorCount, NotANumberIsRefusedWithAToneAndAskedAgain) {
  Machine m;
  Screen s(Tallycfg(), m.Options());
  Answer(s, kAnsiPrompt, "A");
  Answer(s, kAsciiPrompt, "B");
  Answer(s, kCountPrompt, "many");
  ASSERT_TRUE(s.WaitForTextAt(8, 9, kCountPrompt));
  EXPECT_EQ(s.Bells(), 1);
  Answer(s, kCountPrompt, "2x");
  ASSERT_TRUE(s.WaitForTextAt(8, 10, kCountPrompt));
  EXPECT_EQ(s.Bells(), 2);
  Answer(s, kCountPrompt, "1");
  Answer(s, kNamePrompt, "Gold Mine");
  Answer(s, kPathPrompt, "C:\\DOORS\\GOLD");
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(m.Config(), DateLine() + "A\r\nB\r\n1\r\nGold Mine\r\nC:\\DOORS\\GOLD\r\n");

  // The refused answers stay where they were typed; each new prompt is white from column 8,
  // its answer yellow from column 40.
  EXPECT_EQ(s.Text(1, 8, 43), std::string(7, ' ') + kCountPrompt + "many");
  EXPECT_EQ(s.Text(1, 9, 41), std::string(7, ' ') + kCountPrompt + "2x");
  EXPECT_EQ(s.Text(1, 10, 40), std::string(7, ' ') + kCountPrompt + "1");
  for (int row : {9, 10}) {
    EXPECT_EQ(s.Cell(8, row).fg, 15);
    EXPECT_EQ(s.Cell(39, row).fg, 15);
    EXPECT_EQ(s.Cell(40, row).fg, 14);
  }
  ExpectDone(s, 16);
  EXPECT_EQ(s.Bells(), 2);
  ExpectRestored(s);
}

// Door directories: what is proven where, and what the file receives.
struct DoorCase {
  std::string what;
  std::vector<Door> doors;
};

TEST(TallycfgDoors, DirectoriesAreProvenAndWrittenAsTyped) {
  const std::vector<DoorCase> cases = {
      {"an empty path is accepted", {{{"Empty", "", true}}}},
      {"a relative path is tried from the start directory, not from the root",
       {{{"Rel", "BBS", false}, {"Rel", "DOORS\\GOLD", true}}}},
      {"a drive alone is accepted when the drive exists",
       {{{"Drive", "Q:", false}, {"Drive", "D:", true}}}},
      {"another drive keeps the door's directory as its own",
       {{{"Space", "D:\\GAMES\\SPACE", true}}, {{"Sub", "D:SUB", true}}}},
      {"a rejected path on another drive leaves that drive current",
       {{{"X", "D:\\NOPE", false}, {"X", "GAMES", true}}, {{"Gold", "DOORS\\GOLD", true}}}},
      {"lower case and blanks are kept", {{{" gold mine ", "c:\\doors\\gold", true}}}},
      {"a host directory in lower and mixed case is found by any spelling",
       {{{"Upper", "C:\\GAMES\\SPACE", true}},
        {{"Lower", "c:\\games\\space", true}},
        {{"Mixed", "..\\gAMES\\sPACE", true}}}},
      {"a name with a blank is no DOS name, though a host directory has it",
       {{{"Gold Mine", "C:\\DOORS\\Gold Mine", false}, {"Gold Mine", "C:\\DOORS\\GOLD", true}}}},
      {"a name longer than 8.3 is the directory of its DOS form, and written as typed",
       {{{"Gold Mine", "C:\\DOORS\\GOLDMINEDOOR", true}},
        {{"Gold", "C:\\DOORS\\GOLD.DOOR", false}, {"Gold", "C:\\DOORS\\GOLD", true}}}},
      {"a host directory whose name is longer than 8.3 is reached by no DOS path",
       {{{"Space Trader", "C:\\DOORS\\SpaceTrader", false},
         {"Space Trader", "C:\\GAMES\\SPACE", true}}}},
  };
  for (const DoorCase& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    Screen s(Tallycfg(), m.Options());
    std::string count = std::to_string(c.doors.size());
    std::string expected = Dialogue(s, count, count, c.doors);
    ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
    EXPECT_EQ(m.Config(), expected);
    int rejected = 0;
    for (const Door& door : c.doors) rejected += static_cast<int>(door.size()) - 1;
    EXPECT_EQ(Count(s.Dump(), "Invalid Directory!"), rejected) << s.Dump();
    EXPECT_EQ(s.Bells(), rejected);
    EXPECT_FALSE(std::filesystem::exists(m.Host("D/TALLY.CFG")));
    EXPECT_FALSE(std::filesystem::exists(m.Host("D/GAMES/SPACE/TALLY.CFG")));
    EXPECT_EQ(s.Text(38, 10 + 4 * static_cast<int>(c.doors.size()) + 5 * rejected, 5), "Done!")
        << s.Dump();
    ExpectRestored(s);
  }
}

TEST(TallycfgDoors, TwoRejectedEntriesThenAnAcceptedOne) {
  Machine m;
  Screen s(Tallycfg(), m.Options());
  std::string expected = Dialogue(s, "1", "1",
                                  {{{"Nope", "C:\\NOPE", false},
                                    {"Nowhere", "NOWHERE", false},
                                    {"Gold Mine", "C:\\DOORS\\GOLD", true}}});
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(m.Config(), expected);
  EXPECT_EQ(m.Config(), DateLine() +
                            "C:\\BBS\\BULL5.ANS\r\nC:\\BBS\\BULL5.ASC\r\n1\r\n"
                            "Gold Mine\r\nC:\\DOORS\\GOLD\r\n");
  // Three frames (rows 10, 15, 20), a blinking light red message after each rejected path.
  for (int frame : {10, 15, 20}) EXPECT_EQ(s.Cell(22, frame).ch, 218) << frame;
  EXPECT_EQ(s.Text(22, 11, 4), "Nope");
  EXPECT_EQ(s.Text(22, 16, 7), "Nowhere");
  EXPECT_EQ(s.Text(22, 21, 9), "Gold Mine");
  for (int row : {13, 18}) {
    EXPECT_EQ(s.Text(1, row, 28), std::string(10, ' ') + "Invalid Directory!") << row;
    for (int column = 11; column <= 28; ++column) {
      EXPECT_EQ(s.Cell(column, row).fg, 12) << column << "," << row;
      EXPECT_TRUE(s.Cell(column, row).blink) << column << "," << row;
    }
    EXPECT_EQ(s.Row(row + 1), std::string(80, ' '));
  }
  EXPECT_EQ(s.Bells(), 2);
  ExpectDone(s, 24);
  // The run ends on the fresh row below "Done!", not on its row.
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 25);
  ExpectRestored(s);
}

// Run as root, the new file keeps the old one's owner and group.
TEST(TallycfgFile, AnExistingFileIsReplacedNeverExtended) {
  for (int doors : {0, 1}) {
    SCOPED_TRACE(std::to_string(doors) + " doors");
    Machine m;
    harness::WriteFile(m.ConfigPath(), std::string(600, 'x') + "\r\n\x1A");
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(m.ConfigPath().c_str(), 65534, 65534), 0);
    }
    Screen s(Tallycfg(), m.Options());
    std::vector<Door> asked;
    if (doors == 1) asked.push_back({{"Gold Mine", "C:\\DOORS\\GOLD", true}});
    std::string expected = Dialogue(s, std::to_string(doors), std::to_string(doors), asked);
    ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
    EXPECT_EQ(m.Config(), expected);
    struct stat st {};
    ASSERT_EQ(stat(m.ConfigPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, root ? 65534u : geteuid());
    EXPECT_EQ(st.st_gid, root ? 65534u : getegid());
  }
}

// TALLY.CFG cannot be made: the run-time error report on the cleared screen, before the
// header, with the code as exit code. As root a read-only file does not stop anyone, so that
// case runs as an unprivileged user.
TEST(TallycfgFile, AConfigFileThatCannotBeWrittenEndsTheRunBeforeTheHeader) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory named TALLY.CFG" : "a read-only TALLY.CFG");
    Machine m;
    std::vector<std::string> argv = {harness::Program("TALLYCFG.EXE")};
    if (directory) {
      std::filesystem::create_directory(m.ConfigPath());
    } else {
      harness::WriteFile(m.ConfigPath(), "old\r\n");
      chmod(m.ConfigPath().c_str(), 0444);
      if (geteuid() == 0) {
        m.OpenToAll();
        argv.insert(argv.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
      }
    }
    Screen s(argv, m.Options());
    ASSERT_EQ(s.WaitExit(), 5) << s.Dump();
    std::string screen = s.Dump();
    EXPECT_NE(screen.find("Runtime error 005 at "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("TALLY v1.0 bETA"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Path & Name"), std::string::npos) << screen;
    if (!directory) {
      EXPECT_EQ(m.Config(), "old\r\n");
    }
    ExpectRestored(s);
  }
}

// A drive root that can be entered and written but not listed (a drop box, mode 733): the
// start directory is still the one TALLYCFG goes back to, so the doors reach the TALLY.CFG it
// made there and not one in the root. Runs as an unprivileged user, whom the mode stops.
TEST(TallycfgFile, ARootThatCannotBeListedKeepsTheDoorsInTheStartDirectory) {
  Machine m;
  m.OpenToAll();
  harness::WriteFile(m.Host("C/TALLY.CFG"), "root\r\n");
  chmod(m.Host("C/TALLY.CFG").c_str(), 0666);
  chmod(m.Host("C").c_str(), 0733);
  std::vector<std::string> argv = Tallycfg();
  if (geteuid() == 0) {
    argv.insert(argv.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  Screen s(argv, m.Options());
  std::string expected = Dialogue(s, "1", "1", {{{"Gold Mine", "C:\\DOORS\\GOLD", true}}});
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  chmod(m.Host("C").c_str(), 0755);
  EXPECT_EQ(m.Config(), expected);
  EXPECT_EQ(harness::ReadFile(m.Host("C/TALLY.CFG")), "root\r\n");
}

// A disk that fills while a door is appended. After any door but the last, the next door's
// first line reports it; after the last door it is reported the same way (not lost, with an
// exit code of 0 and a cut file), and so is a disk that fills as lines 1 to 4 are closed when
// no door is asked. The disk is "filled" with a file size limit, SIGXFSZ ignored so that the
// write fails instead of killing the program.
TEST(TallycfgFile, ADiskThatFillsWhileADoorIsAppendedIsReported) {
  struct FullCase {
    std::string what;
    int doors;
    int full_on;  // the door whose lines do not fit, 0 for lines 1 to 4
    int limit;    // the file size the disk takes
  };
  const std::vector<FullCase> cases = {
      {"the last of one door", 1, 1, 64},
      {"the last of two doors", 2, 2, 64},
      {"the first of two doors", 2, 1, 64},
      {"lines 1 to 4, no door asked", 0, 0, 10},
  };
  // Lines 1-4 take 21 to 28 bytes, by the length of the date; a door with a short name and an
  // empty path 6 more.
  const std::string long_name(100, 'L');
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (c.full_on == 0) harness::WriteFile(m.ConfigPath(), "old\r\n");
    std::vector<std::string> argv = {"/bin/sh",
                                     "-c",
                                     "trap '' XFSZ; exec \"$@\"",
                                     "sh",
                                     "/usr/bin/prlimit",
                                     "--fsize=" + std::to_string(c.limit),
                                     harness::Program("TALLYCFG.EXE")};
    Screen s(argv, m.Options());
    Answer(s, kAnsiPrompt, "A");
    Answer(s, kAsciiPrompt, "B");
    Answer(s, kCountPrompt, std::to_string(c.doors));
    for (int k = 1; k <= c.full_on; ++k) {
      Answer(s, kNamePrompt, k == c.full_on ? long_name : "D" + std::to_string(k));
      Answer(s, kPathPrompt, "");
    }
    ASSERT_EQ(s.WaitExit(), 101) << s.Dump();
    std::string screen = s.Dump();
    EXPECT_NE(screen.find("Runtime error 101 at "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Done!"), std::string::npos) << screen;
    // The next door is not asked: the report comes at its first line.
    EXPECT_EQ(Count(screen, kNamePrompt), c.full_on) << screen;
    std::string file = m.Config();
    if (c.full_on == 0) {
      // Lines 1 to 4 never made a whole file: the old one stays as it was.
      EXPECT_EQ(file, "old\r\n");
      ExpectRestored(s);
      continue;
    }
    std::string head = DateLine() + "A\r\nB\r\n" + std::to_string(c.doors) + "\r\n";
    // What fitted of lines 1 to 4 is on disk.
    size_t kept = std::min(head.size(), static_cast<size_t>(c.limit));
    EXPECT_EQ(file.substr(0, kept), head.substr(0, kept));
    EXPECT_LE(file.size(), static_cast<size_t>(c.limit));
    ExpectRestored(s);
  }
}

// The package's TALLY.EXE stand-in reads the file back the way the statistics program does:
// what TALLYCFG writes passes, a file cut short or with a bad line is refused.
TEST(TallyReadsTheFile, WhatTallycfgWroteIsRead) {
  Machine m;
  {
    Screen s(Tallycfg(), m.Options());
    Dialogue(
        s, "2", "2",
        {{{"Gold Mine", "C:\\DOORS\\GOLD", true}}, {{"Space Trader", "D:\\GAMES\\SPACE", true}}});
    ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  }
  Screen tally({harness::Program("TALLY.EXE")}, m.Options());
  ASSERT_EQ(tally.WaitExit(), 0) << tally.Dump();
  std::string screen = tally.Dump();
  for (const std::string& line : std::vector<std::string>{
           Today(), "C:\\BBS\\BULL5.ANS", "C:\\BBS\\BULL5.ASC",
           "Door 1: Gold Mine in C:\\DOORS\\GOLD", "Door 2: Space Trader in D:\\GAMES\\SPACE"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
}

TEST(TallyReadsTheFile, AMissingOrMalformedFileIsRefused) {
  struct BadFile {
    std::string what;
    std::string bytes;  // "" with no file at all
    std::string message;
  };
  const std::string head = "7 March 1994\r\nA\r\nB\r\n";
  const std::vector<BadFile> cases = {
      {"no TALLY.CFG", "", "cannot open TALLY.CFG"},
      {"three lines, no door count", head, "line 4"},
      {"a door count that is not a number", head + "two\r\n", "line 4"},
      {"a door pair missing", head + "2\r\nGold\r\nC:\\G\r\n", "ends after 6"},
      {"a door path missing", head + "1\r\nGold\r\n", "ends after 5"},
      {"no date", "\r\nA\r\nB\r\n0\r\n", "line 1"},
      {"a month that does not exist", "7 Marchember 1994\r\nA\r\nB\r\n0\r\n", "line 1"},
      {"a day after the 31st", "32 January 2027\r\nA\r\nB\r\n0\r\n", "line 1"},
      {"a day before the 1st", "0 March 2028\r\nA\r\nB\r\n0\r\n", "line 1"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    if (!c.bytes.empty()) harness::WriteFile(m.ConfigPath(), c.bytes);
    Screen tally({harness::Program("TALLY.EXE")}, m.Options());
    EXPECT_EQ(tally.WaitExit(), 1) << tally.Dump();
    std::string screen = tally.Dump();
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    ExpectRestored(tally);
  }
}

// The dates that TALLYCFG writes on the first and last days of months, and of February in a
// leap year and in another, are all read as dates.
TEST(TallyReadsTheFile, DatesAtTheEdgesOfMonthsAreRead) {
  const char* const dates[] = {
      "1 January 2027", "31 January 2027",  "28 February 2027", "1 March 2027",   "30 April 2027",
      "1 May 2027",     "29 February 2028", "31 December 2099", "1 January 2100",
  };
  for (const char* date : dates) {
    SCOPED_TRACE(date);
    Machine m;
    harness::WriteFile(m.ConfigPath(), std::string(date) + "\r\nA\r\nB\r\n0\r\n");
    Screen tally({harness::Program("TALLY.EXE")}, m.Options());
    EXPECT_EQ(tally.WaitExit(), 0) << tally.Dump();
    EXPECT_NE(tally.Dump().find(std::string("Configured on:  ") + date), std::string::npos)
        << tally.Dump();
    ExpectRestored(tally);
  }
}

// TALLYCFG that cannot work where it was started, or whose TALLY.CFG leads out of the drive:
// it ends with a message and an exit code of its own, and no TALLY.CFG is made anywhere.
struct StartCase {
  const char* label;
  // Run by bash (whose cd goes deeper than a full path reaches) in C:\BBS with TALLYCFG as $0;
  // "" runs TALLYCFG itself.
  const char* script;
  const char* link;  // TALLY.CFG made a link to this (below the scratch area); "" for none
  int code;
  const char* message;
};

// Directories with names of 200 characters, entered one by one: 24 of them are beyond what
// getcwd can give, 6 beyond what the drive table holds. The tree goes afterwards.
#define DT_DEEP_SCRIPT(levels)                                                        \
  "top=$(pwd); n=0; while [ $n -lt " #levels                                          \
  " ]; do "                                                                           \
  "d=$(printf '%0200d' $n); mkdir $d && cd $d || exit 99; n=$((n+1)); done; \"$0\"; " \
  "code=$?; cd \"$top\" && rm -rf 0000*; exit $code"

const StartCase kStartCases[] = {
    {"DeletedStartDirectory", "mkdir GONE && cd GONE && rmdir ../GONE && exec \"$0\"", "", 253,
     "TALLYCFG.EXE: cannot work in the directory it was started in: it no longer exists."},
    {"StartPathTooLongForGetcwd", DT_DEEP_SCRIPT(24), "", 253,
     "TALLYCFG.EXE: cannot work in the directory it was started in: its path is too long."},
    {"StartPathTooLongForTheDrives", DT_DEEP_SCRIPT(6), "", 253,
     "TALLYCFG.EXE: cannot work in the directory it was started in: its path is too long."},
    {"ConfigLinkDanglingOutside", "", "OUTSIDE/NEW.CFG", 2, "Runtime error 002 at "},
    {"ConfigLinkToSystemFile", "", "/etc/passwd", 2, "Runtime error 002 at "},
};

class TallycfgStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(TallycfgStart, EndsWithAMessageAndMakesNoFile) {
  const StartCase& c = GetParam();
  Machine m;
  std::filesystem::create_directory(m.Host("OUTSIDE"));
  if (*c.link != '\0') {
    std::string target = c.link[0] == '/' ? c.link : m.Host(c.link);
    ASSERT_EQ(symlink(target.c_str(), m.ConfigPath().c_str()), 0);
  }
  std::vector<std::string> argv = Tallycfg();
  if (*c.script != '\0') argv.insert(argv.begin(), {"/bin/bash", "-c", c.script});
  Screen s(argv, m.Options());
  ASSERT_EQ(s.WaitExit(30s), c.code) << s.Dump();
  std::string screen = s.Dump();
  if (c.code == 253) {
    // Said on standard error, before anything is drawn.
    EXPECT_NE(s.Stderr().find(c.message), std::string::npos) << s.Stderr();
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(s.Row(row), std::string(80, ' ')) << screen;
    }
  } else {
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
  }
  EXPECT_EQ(screen.find("Path & Name"), std::string::npos) << screen;
  EXPECT_FALSE(harness::FileExists(m.Host("C/TALLY.CFG")));
  EXPECT_FALSE(harness::FileExists(m.Host("OUTSIDE/NEW.CFG")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m.Host("C/BBS")),
                          std::filesystem::directory_iterator()),
            (*c.link != '\0' ? 2 : 1))
      << "only DOORS (and the link) in C:\\BBS";
  ExpectRestored(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, TallycfgStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           return std::string(info.param.label);
                         });

// A run cut short at the first questions, before TALLY.CFG is closed for the first time, leaves
// the previous TALLY.CFG whole and nothing else behind.
enum class Cut { kSigterm, kSighup, kSigint, kCtrlC, kInputEnds };

struct CutCase {
  const char* label;
  Cut cut;
  int answered;  // questions answered before the cut (0: at the ANSI bulletin's)
  int code;
};

const CutCase kCutCases[] = {
    {"SigtermAtTheAnsiBulletin", Cut::kSigterm, 0, 128 + SIGTERM},
    {"SighupAtTheAsciiBulletin", Cut::kSighup, 1, 128 + SIGHUP},
    {"SigintAtTheDoorCount", Cut::kSigint, 2, 255},
    {"CtrlCAtTheAnsiBulletin", Cut::kCtrlC, 0, 255},
    {"CtrlCAtTheDoorCount", Cut::kCtrlC, 2, 255},
    {"InputEndsAtTheAnsiBulletin", Cut::kInputEnds, 0, 254},
    {"InputEndsAtTheDoorCount", Cut::kInputEnds, 2, 254},
};

class TallycfgCutShort : public ::testing::TestWithParam<CutCase> {};

TEST_P(TallycfgCutShort, KeepsThePreviousFileWhole) {
  const CutCase& c = GetParam();
  Machine m;
  const std::string old = "4 July 2026\r\nOLD.ANS\r\nOLD.ASC\r\n1\r\nGold\r\nC:\\DOORS\\GOLD\r\n";
  harness::WriteFile(m.ConfigPath(), old);
  const char* answers[] = {"NEW.ANS\r", "NEW.ASC\r"};
  if (c.cut == Cut::kInputEnds) {
    std::string input;
    for (int i = 0; i < c.answered; ++i) input += answers[i];
    harness::RunResult r = harness::RunPiped(Tallycfg(), input, m.Options());
    EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
  } else {
    Screen s(Tallycfg(), m.Options());
    const char* prompts[] = {kAnsiPrompt, kAsciiPrompt, kCountPrompt};
    for (int i = 0; i < c.answered; ++i) Answer(s, prompts[i], std::string(answers[i], 7));
    ASSERT_TRUE(WaitPrompt(s, prompts[c.answered]));
    switch (c.cut) {
      case Cut::kSigterm:
        s.Signal(SIGTERM);
        break;
      case Cut::kSighup:
        s.Signal(SIGHUP);
        break;
      case Cut::kSigint:
        s.Signal(SIGINT);
        break;
      default:
        s.Type("\x03");
        break;
    }
    EXPECT_EQ(s.WaitExit(), c.code) << s.Dump();
    ExpectRestored(s);
  }
  EXPECT_EQ(m.Config(), old);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m.Host("C/BBS"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DOORS", "TALLY.CFG"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TallycfgCutShort, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                           return std::string(info.param.label);
                         });

// Two runs in one directory at once: the second cannot write the TALLY.CFG that the first
// holds (access denied, before its header), and the file is the first run's alone.
TEST(TallycfgFile, ASecondRunAtOnceIsRefusedTheFile) {
  Machine m;
  harness::WriteFile(m.ConfigPath(), "old\r\n");
  Screen first(Tallycfg(), m.Options());
  ASSERT_TRUE(WaitPrompt(first, kAnsiPrompt));
  {
    Screen second(Tallycfg(), m.Options());
    ASSERT_EQ(second.WaitExit(), 5) << second.Dump();
    EXPECT_NE(second.Dump().find("Runtime error 005 at "), std::string::npos) << second.Dump();
    EXPECT_EQ(second.Dump().find("Path & Name"), std::string::npos) << second.Dump();
  }
  EXPECT_EQ(m.Config(), "old\r\n");
  std::string expected = Dialogue(first, "1", "1", {{{"Gold Mine", "C:\\DOORS\\GOLD", true}}});
  ASSERT_EQ(first.WaitExit(), 0) << first.Dump();
  EXPECT_EQ(m.Config(), expected);

  // Once the first run has ended, the file is free again.
  Screen third(Tallycfg(), m.Options());
  std::string again = Dialogue(third, "0", "0", {});
  ASSERT_EQ(third.WaitExit(), 0) << third.Dump();
  EXPECT_EQ(m.Config(), again);
}

// TALLYCFG started in C:\Bbs with a C:\BBS beside it: each door's check leaves the start
// directory and comes back to it by the name GetCurrentDir gave ("C:\BBS"), and every line
// lands in the one TALLY.CFG of the directory it was started in.
TEST(TallycfgFile, TheStartDirectoryBesideOneDifferingInCaseGetsEveryLine) {
  Machine m;
  std::filesystem::create_directory(m.Host("C/Bbs"));
  harness::Options options = m.Options();
  options.cwd = m.Host("C/Bbs");
  Screen s(Tallycfg(), options);
  std::string expected =
      Dialogue(s, "2", "2",
               {{{"Gold Mine", "C:\\DOORS\\GOLD", true}}, {{"Space", "D:\\GAMES\\SPACE", true}}});
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(harness::ReadFile(m.Host("C/Bbs/TALLY.CFG")), expected);
  EXPECT_FALSE(harness::FileExists(m.ConfigPath()));
}

// A TALLY.CFG that may be written in a directory that takes no new file (no room for the new
// file beside the old one): it is written in place, as before. Runs as an unprivileged user,
// whom the directory's mode stops.
TEST(TallycfgFile, AWritableFileInAClosedDirectoryIsWrittenInPlace) {
  Machine m;
  m.OpenToAll();
  harness::WriteFile(m.ConfigPath(), "old\r\n");
  chmod(m.ConfigPath().c_str(), 0666);
  chmod(m.Host("C/BBS").c_str(), 0555);
  std::vector<std::string> argv = Tallycfg();
  if (geteuid() == 0) {
    argv.insert(argv.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  Screen s(argv, m.Options());
  std::string expected = Dialogue(s, "0", "0", {});
  EXPECT_EQ(s.WaitExit(), 0) << s.Dump();
  chmod(m.Host("C/BBS").c_str(), 0755);
  EXPECT_EQ(m.Config(), expected);
}

}  // namespace

namespace {

// The whole dialogue pasted at once (every key waiting before the first is read) draws what
// typing it key by key draws: while keys wait, the program sends its screen only when it would
// wait, as one difference of all that the keys did, so the screen a person sees at the end of
// the paste must be the same, cell by cell, colours and cursor too. The paste holds rejected
// doors (a tone and a message each), doors enough to scroll the screen, and stops inside an
// answer.
TEST(TallycfgKeys, APasteDrawsWhatTypingKeyByKeyDraws) {
  std::string keys = "C:\\BBS\\BULL5.ANS\rC:\\BBS\\BULL5.ASC\r6\r";
  for (int door = 1; door <= 5; ++door) {
    keys += "Door " + std::to_string(door) + "\r";
    keys += door % 2 == 0 ? "C:\\NOPE\r" : "C:\\DOORS\\GOLD\r";
  }
  keys += "Last\rC:\\DO";
  Machine typed_machine, pasted_machine;
  Screen typed(Tallycfg(), typed_machine.Options());
  Screen pasted(Tallycfg(), pasted_machine.Options());
  ASSERT_TRUE(WaitPrompt(typed, kAnsiPrompt));
  ASSERT_TRUE(WaitPrompt(pasted, kAnsiPrompt));
  for (char key : keys) {
    typed.Type(std::string(1, key));
    typed.WaitInputTaken();
    typed.Settle(5ms);
  }
  pasted.Type(keys);
  for (Screen* s : {&typed, &pasted}) {
    s->WaitInputTaken();
    s->Settle(150ms);
  }
  EXPECT_EQ(pasted.Dump(), typed.Dump());
  EXPECT_EQ(pasted.DumpColors(), typed.DumpColors());
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(pasted.Cell(column, row).blink, typed.Cell(column, row).blink)
          << column << "," << row;
    }
  }
  EXPECT_EQ(pasted.CursorColumn(), typed.CursorColumn());
  EXPECT_EQ(pasted.CursorRow(), typed.CursorRow());
  EXPECT_EQ(pasted.CursorVisible(), typed.CursorVisible());
  EXPECT_EQ(pasted.Bells(), typed.Bells());
  EXPECT_NE(typed.Dump().find("Door Full Path: C:\\DO"), std::string::npos) << typed.Dump();
}

}  // namespace
