// PUNCHCFG run as a sysop runs it in a door's directory: under a pseudo-terminal (the screen
// checked cell by cell) and with its keys piped in; PUNCH.CFG checked byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"

namespace {

using namespace std::chrono_literals;
using harness::Screen;

// A door directory, drive C: of its own.
class DoorDir : public harness::ScratchMachine {
 public:
  std::string Path() const { return Host("C"); }
  std::string ConfigPath() const { return Host("C/PUNCH.CFG"); }
  std::string Config() const { return harness::ReadFile(ConfigPath()); }
  harness::Options Options() const { return ScratchMachine::Options("C"); }
};

std::vector<std::string> Punchcfg() {
  return {harness::Program("PUNCHCFG.EXE")};
}

// Waits until the program waits for the name (the cursor on the shaded field, column 25).
void WaitField(Screen& s) {
  ASSERT_TRUE(s.WaitForTextAt(14, 5, "Door Name: "));
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.CursorColumn() == 25 && s.CursorRow() == 5 && s.Cell(25, 5).ch == 177;
  })) << s.Dump();
}

// Types the name once the program waits for it.
void TypeName(Screen& s, std::string_view name) {
  WaitField(s);
  s.Type(std::string(name) + "\r");
}

void ExpectRestored(Screen& s) {
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  EXPECT_TRUE(s.CursorVisible());
}

TEST(PunchcfgWorkedExample, WritesTheNameAndZeroAndDrawsTheScreen) {
  DoorDir door;
  Screen s(Punchcfg(), door.Options());
  TypeName(s, "Gold Mine");
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(door.Config(), std::string("\x47\x6F\x6C\x64\x20\x4D\x69\x6E\x65\x0D\x0A\x30\x0D\x0A"));

  // The three title lines.
  EXPECT_EQ(s.Row(1), std::string(32, ' ') + "Punch v1.0 bETA" + std::string(33, ' '));
  for (int column = 33; column <= 47; ++column) EXPECT_EQ(s.Cell(column, 1).fg, 15) << column;
  for (int column = 1; column <= 80; ++column) {
    bool bar = column >= 32 && column <= 46;
    EXPECT_EQ(s.Cell(column, 2).ch, bar ? 196 : ' ') << column;
    if (bar) {
      EXPECT_EQ(s.Cell(column, 2).fg, 3) << column;
    }
  }
  EXPECT_EQ(s.Row(3),
            std::string(21, ' ') + "Individual Door Configuration Utility" + std::string(22, ' '));
  for (int column = 22; column <= 58; ++column) EXPECT_EQ(s.Cell(column, 3).fg, 9) << column;
  EXPECT_EQ(s.Row(4), std::string(80, ' '));

  // The question: white prompt in 14-24, the name in yellow over the blue shade of 25-40.
  EXPECT_EQ(s.Text(1, 5, 24), std::string(13, ' ') + "Door Name: ");
  for (int column = 14; column <= 24; ++column) EXPECT_EQ(s.Cell(column, 5).fg, 15) << column;
  EXPECT_EQ(s.Text(25, 5, 9), "Gold Mine");
  for (int column = 25; column <= 33; ++column) EXPECT_EQ(s.Cell(column, 5).fg, 14) << column;
  for (int column = 34; column <= 40; ++column) {
    EXPECT_EQ(s.Cell(column, 5), (harness::CellInfo{177, 1, 0, false})) << column;
  }
  EXPECT_EQ(s.Cell(41, 5).ch, ' ');

  // "Done!" blinking white in 37-41 of row 7 after an empty row 6; the run ends with the
  // terminal's cursor at the start of row 8, where the shell's prompt comes.
  EXPECT_EQ(s.Row(6), std::string(80, ' '));
  EXPECT_EQ(s.Text(1, 7, 41), std::string(36, ' ') + "Done!");
  for (int column = 37; column <= 41; ++column) {
    EXPECT_EQ(s.Cell(column, 7), (harness::CellInfo{"Done!"[column - 37], 15, 0, true})) << column;
  }
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 8);
  EXPECT_EQ(s.Row(8), std::string(80, ' '));
  // No background colour is ever set.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(s.Cell(column, row).bg, 0);
  }
  ExpectRestored(s);
}

// What is typed, and the file's first line.
struct NameCase {
  std::string what;
  std::string typed;
  std::string line;
};

TEST(PunchcfgNames, AreWrittenExactlyAsTyped) {
  const std::vector<NameCase> cases = {
      {"Enter alone", "", ""},
      {"blanks before and after", "  Gold Mine  ", "  Gold Mine  "},
      {"case kept", "gOLD mINE", "gOLD mINE"},
      {"longer than the field", "The Gold Mine Of Sorrows", "The Gold Mine Of Sorrows"},
      {"16 characters fill the field", "Sixteen Chars 16", "Sixteen Chars 16"},
      {"130 typed, the line editor keeps 126", std::string(130, 'n'), std::string(126, 'n')},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDir door;
    Screen s(Punchcfg(), door.Options());
    TypeName(s, c.typed);
    ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
    EXPECT_EQ(door.Config(), c.line + "\r\n0\r\n");
    EXPECT_EQ(door.Config().size(), c.line.size() + 5);
    // The name from column 25 on, wrapping after column 80; the shade where it does not reach.
    std::string shown = s.Text(25, 5, 56) + s.Text(1, 6, 80) + s.Text(1, 7, 80);
    EXPECT_EQ(shown.substr(0, c.line.size()), c.line);
    for (int column = 25 + static_cast<int>(c.line.size()); column <= 40; ++column) {
      EXPECT_EQ(s.Cell(column, 5), (harness::CellInfo{177, 1, 0, false})) << column;
    }
    if (c.line.size() <= 56) {
      EXPECT_EQ(s.Text(37, 7, 5), "Done!") << s.Dump();
    }
    ExpectRestored(s);
  }
}

// Over a slow link a cursor or function key's bytes come apart: ESC alone, long enough to be
// the Esc key, and the rest ("[A", or the SS3 forms "OA" and "OP") some milliseconds later. The
// Esc clears the field; the rest is the key (which the line editor ignores), never text. The
// pause between the two writes is the input itself, as the link delivers it.
TEST(PunchcfgNames, AKeySplitBySlowLinkTypesNoText) {
  const struct {
    const char* rest;
    std::chrono::milliseconds pause;
  } cases[] = {{"[A", 6ms}, {"[A", 15ms}, {"OA", 15ms}, {"OP", 15ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ESC, a pause of ") + std::to_string(c.pause.count()) + " ms, " +
                 c.rest);
    DoorDir door;
    Screen s(Punchcfg(), door.Options());
    WaitField(s);
    s.Type("ab");
    s.Type("\x1b");
    ASSERT_TRUE(s.WaitInputTaken());
    std::this_thread::sleep_for(c.pause);
    s.Type(c.rest);
    ASSERT_TRUE(s.WaitInputTaken());
    s.Type("x\r");
    ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
    // Esc cleared "ab" and the key did nothing; on a machine too busy to see the Esc alone the
    // whole sequence was the key, and "ab" stays.
    const std::string config = door.Config();
    EXPECT_TRUE(config == "x\r\n0\r\n" || config == "abx\r\n0\r\n") << config;
    EXPECT_EQ(s.Text(25, 5, 16).find_first_of("[OAP"), std::string::npos) << s.Dump();
  }
}

// Run as root (a sysop's maintenance), the new file keeps the old one's owner and group: the
// door, run as its own user, can still rewrite it.
TEST(PunchcfgFile, AnExistingFileIsReplacedNeverExtended) {
  DoorDir door;
  harness::WriteFile(door.ConfigPath(), std::string(300, 'x') + "\r\n0\r\n");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(door.ConfigPath().c_str(), 65534, 65534), 0);
  }
  Screen s(Punchcfg(), door.Options());
  TypeName(s, "Space Trader");
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(door.Config(), "Space Trader\r\n0\r\n");
  struct stat st {};
  ASSERT_EQ(stat(door.ConfigPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, root ? 65534u : geteuid());
  EXPECT_EQ(st.st_gid, root ? 65534u : getegid());
}

// PUNCH.CFG cannot be made: the run-time error report after the name was typed, no "Done!",
// the code as exit code. As root a read-only file does not stop anyone, so that case runs as
// an unprivileged user.
TEST(PunchcfgFile, AConfigFileThatCannotBeWrittenEndsTheRun) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory named PUNCH.CFG" : "a read-only PUNCH.CFG");
    DoorDir door;
    std::vector<std::string> argv = Punchcfg();
    if (directory) {
      std::filesystem::create_directory(door.ConfigPath());
    } else {
      harness::WriteFile(door.ConfigPath(), "Old Name\r\n0\r\n");
      chmod(door.ConfigPath().c_str(), 0444);
      if (geteuid() == 0) {
        chmod(door.Host("").c_str(), 0777);
        chmod(door.Path().c_str(), 0777);
        argv.insert(argv.begin(),
                    {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
      }
    }
    Screen s(argv, door.Options());
    TypeName(s, "Gold Mine");
    ASSERT_EQ(s.WaitExit(), 5) << s.Dump();
    std::string screen = s.Dump();
    EXPECT_NE(screen.find("Runtime error 005 at "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Done!"), std::string::npos) << screen;
    if (!directory) {
      EXPECT_EQ(door.Config(), "Old Name\r\n0\r\n");
    }
    ExpectRestored(s);
  }
}

// The disk fills as PUNCH.CFG is closed: the name and "0" reach the file only then, so the
// report comes after the name was typed, with no "Done!".
TEST(PunchcfgFile, ADiskThatFillsAsTheFileIsClosedEndsTheRun) {
  DoorDir door;
  std::vector<std::string> argv = {
      "/bin/sh",          "-c",        "trap '' XFSZ; exec \"$@\"",     "sh",
      "/usr/bin/prlimit", "--fsize=5", harness::Program("PUNCHCFG.EXE")};
  Screen s(argv, door.Options());
  TypeName(s, "Gold Mine");
  ASSERT_EQ(s.WaitExit(), 101) << s.Dump();
  std::string screen = s.Dump();
  EXPECT_NE(screen.find("Runtime error 101 at "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Done!"), std::string::npos) << screen;
  ExpectRestored(s);
}

TEST(PunchcfgScripted, PipedKeysWriteTheSameFile) {
  DoorDir door;
  harness::RunResult r = harness::RunPiped(Punchcfg(), "Gold Mine\r", door.Options());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(door.Config(), "Gold Mine\r\n0\r\n");
}

// A glyph whose only CP437 code is a control code (a smiley, an arrow, a note, the section
// sign) is no key: typed or piped into the name, it is dropped, and neither clears the line,
// nor ends it, nor acts as Esc.
TEST(PunchcfgNames, GlyphsOfControlCodesAreDropped) {
  for (const char* glyph : {"\xE2\x98\xBA", "\xE2\x86\x90", "\xE2\x99\xAA", "\xC2\xA7"}) {
    SCOPED_TRACE(glyph);
    DoorDir piped;
    harness::RunResult r =
        harness::RunPiped(Punchcfg(), std::string("ab") + glyph + "cd\r", piped.Options());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(piped.Config(), "abcd\r\n0\r\n");

    DoorDir typed;
    Screen s(Punchcfg(), typed.Options());
    TypeName(s, std::string("ab") + glyph + "cd");
    EXPECT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(typed.Config(), "abcd\r\n0\r\n");
    EXPECT_EQ(s.Text(25, 5, 6), "abcd\xB1\xB1");
  }
}

// Started with a standard descriptor closed: no input is the end of the input, no output is
// output to nowhere, and neither lets the keys or the screen touch the machine's memory.
TEST(PunchcfgScripted, AClosedStandardDescriptorIsNoInputOrNoOutput) {
  const struct {
    const char* redirection;
    int exit_code;
    const char* config;  // nullptr: no PUNCH.CFG
    const char* err;  // standard error: the end of input told there too, output being no terminal
  } cases[] = {
      {"<&-", 254, nullptr, "Input ended while the program was waiting for a key.\n"},
      {">&-", 0, "Gold Mine\r\n0\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirection);
    DoorDir door;
    std::vector<std::string> argv = {"/bin/sh", "-c", std::string("exec \"$@\" ") + c.redirection,
                                     "sh", harness::Program("PUNCHCFG.EXE")};
    harness::RunResult r = harness::RunPiped(argv, "Gold Mine\r", door.Options());
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(r.err, c.err);
    if (c.config != nullptr) {
      EXPECT_EQ(door.Config(), c.config);
    } else {
      EXPECT_FALSE(harness::FileExists(door.ConfigPath()));
    }
  }
}

// The package's PUNCH.EXE stand-in reads PUNCH.CFG as the door logger does: PUNCHCFG's file
// and the installer's (no line end after the "0") both pass; others are refused.
TEST(PunchReadsTheFile, AcceptsBothVariantsAndRefusesOthers) {
  struct Case {
    std::string what;
    std::string bytes;  // "" with no file at all
    int exit_code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"PUNCHCFG's file", "Gold Mine\r\n0\r\n", 0, "\"Gold Mine\""},
      {"the installer's file", "Gold Mine\r\n0", 0, "\"Gold Mine\""},
      {"no PUNCH.CFG", "", 1, "cannot open PUNCH.CFG"},
      {"the 0 line missing", "Gold Mine\r\n", 1, "line 2"},
      {"another number", "Gold Mine\r\n1\r\n", 1, "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDir door;
    if (!c.bytes.empty()) harness::WriteFile(door.ConfigPath(), c.bytes);
    Screen punch({harness::Program("PUNCH.EXE")}, door.Options());
    EXPECT_EQ(punch.WaitExit(), c.exit_code) << punch.Dump();
    EXPECT_NE(punch.Dump().find(c.message), std::string::npos) << punch.Dump();
    ExpectRestored(punch);
  }
}

}  // namespace
