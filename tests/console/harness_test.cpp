// Checks of the test harness itself, with plain host programs (printf under a shell), so
// that a failing screen test can be trusted to be about the program under test.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "tests/harness/harness.hpp"

namespace {

using harness::Screen;
using namespace std::chrono_literals;

// Small shell scripts with known output, exit codes and modes take the place of the console
// program, and what Screen and RunPiped report is compared with them. The script goes to sh as one
// argument, so its quotes and dollar signs reach the shell unchanged. A doubled backslash in the
// C++ text leaves one for printf, which makes the escape byte from it. Many checks come after
// WaitExit, when the output is complete, while those on a running script first wait for text it
// prints.
std::vector<std::string> Shell(const std::string& script) {
  return {"/bin/sh", "-c", script};
}

TEST(Harness, TextLandsAtItsCells) {
  // The escape sequence gives the row before the column, while the harness's methods take the
  // column first: 5;10 is checked as 10, 5.
  Screen s(Shell("printf 'hello\\033[5;10Hworld'; sleep 0.1"));
  ASSERT_TRUE(s.WaitForTextAt(10, 5, "world"));
  EXPECT_EQ(s.Text(1, 1, 5), "hello");
  EXPECT_EQ(s.Cell(10, 5).ch, 'w');
  // "world" fills columns 10 to 14.
  EXPECT_EQ(s.CursorColumn(), 15);
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Harness, TruecolorAndIndexedColoursBecomeVga) {
  // 38;2 exact RGB of VGA light red on VGA blue, blinking; then ANSI 16-colour forms;
  // then the default colours.
  Screen s(
      Shell("printf '\\033[5;38;2;255;85;85;48;2;0;0;170mA\\033[0;33;41mB\\033[0;94mC"
            "\\033[0mD'"));
  ASSERT_TRUE(s.WaitForText("ABCD"));
  EXPECT_EQ(s.Cell(1, 1), (harness::CellInfo{'A', 12, 1, true}));
  // ANSI and VGA number red and blue the other way round: 33 and 41, ANSI colours 3 and 1, are VGA
  // 6 and 4. In the same way 94, bright blue, becomes 9.
  EXPECT_EQ(s.Cell(2, 1), (harness::CellInfo{'B', 6, 4, false}));
  EXPECT_EQ(s.Cell(3, 1), (harness::CellInfo{'C', 9, 0, false}));
  EXPECT_EQ(s.Cell(4, 1), (harness::CellInfo{'D', 7, 0, false}));
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Harness, GlyphsReadBackAsCp437) {
  // The octal bytes are the UTF-8 forms of a horizontal line, a medium shade, a black square and a
  // smiling face.
  Screen s(Shell("printf '\\342\\224\\200\\342\\226\\222\\342\\226\\240\\342\\230\\272x'"));
  ASSERT_TRUE(s.WaitForText("x"));
  EXPECT_EQ(s.Cell(1, 1).ch, 196);
  EXPECT_EQ(s.Cell(2, 1).ch, 177);
  EXPECT_EQ(s.Cell(3, 1).ch, 254);
  EXPECT_EQ(s.Cell(4, 1).ch, 1);
  EXPECT_EQ(s.Text(1, 1, 5), "\xC4\xB1\xFE\x01x");
  // Each code must survive the way to its glyph and back, so no two of them may share a glyph.
  // Code 0 is left out.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(harness::Cp437FromGlyph(harness::GlyphFromCp437(static_cast<uint8_t>(code))), code)
        << "code " << code;
  }
}

TEST(Harness, CursorVisibilityBellsAndExitCodes) {
  Screen s(Shell("printf '\\033[?25l\\a\\a'; printf done; exit 3"));
  EXPECT_EQ(s.WaitExit(), 3);
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Bells(), 2);

  Screen killed(Shell("printf ready; sleep 10"));
  ASSERT_TRUE(killed.WaitForText("ready"));
  killed.Signal(SIGTERM);
  // A death by signal is reported as the shell does it, 128 plus the signal's number: 143 for
  // SIGTERM.
  EXPECT_EQ(killed.WaitExit(), 128 + SIGTERM);
}

TEST(Harness, KeysArriveAsXtermSendsThem) {
  struct Case {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"F1", "\x1bOP"},         {"F5", "\x1b[15~"},       {"F12", "\x1b[24~"},
      {"Up", "\x1b[A"},         {"Home", "\x1b[H"},       {"Del", "\x1b[3~"},
      {"Alt-x", "\x1bx"},       {"Alt-X", "\x1bx"},       {"Ctrl-C", "\x03"},
      {"Esc", "\x1b"},          {"Backspace", "\x7f"},    {"Shift-F1", "\x1b[1;2P"},
      {"Ctrl-Up", "\x1b[1;5A"}, {"Alt-F5", "\x1b[15;3~"},
  };
  // od prints what the program received, byte by byte, once its input ends.
  for (const Case& c : cases) {
    // od stops after exactly as many bytes as the key should send, which ends the script. Echo is
    // off, so the terminal does not show the typed bytes themselves.
    Screen s(Shell("stty raw -echo; od -An -tx1 -N" + std::to_string(std::strlen(c.bytes)) +
                   "; stty sane"));
    // The key must not be sent before stty has set raw mode, or the terminal's line handling could
    // change it: Ctrl-C, for one, would become a signal.
    s.Settle(100ms);
    s.Key(c.name);
    EXPECT_EQ(s.WaitExit(), 0) << c.name;
    std::string expected;
    // Builds the text od prints: Up, the bytes 1b 5b 41, becomes " 1b 5b 41".
    for (const char* p = c.bytes; *p != '\0'; ++p) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*p));
      expected += std::string(" ") + hex;
    }
    EXPECT_NE(s.Output().find(expected), std::string::npos)
        << c.name << ": expected" << expected << ", output:\n"
        << s.Output();
  }
}

TEST(Harness, CursorKeysFollowTheApplicationCursorMode) {
  // Mode ?1 is the application cursor mode, where Up is ESC O A and not ESC [ A. Two keys of three
  // bytes each make the 6 that od waits for.
  Screen s(Shell("printf '\\033[?1h'; stty raw -echo; od -An -tx1 -N6; stty sane"));
  s.Settle(100ms);
  s.Key("Up");
  s.Key("Home");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_NE(s.Output().find("1b 4f 41 1b 4f 48"), std::string::npos) << s.Output();
}

TEST(Harness, TerminalModesShowWhatTheProgramLeft) {
  Screen s(Shell("stty raw -echo; printf changed; sleep 10"));
  ASSERT_TRUE(s.WaitForText("changed"));
  EXPECT_NE(s.TerminalModes(), s.InitialModes());
  EXPECT_NE(s.InitialModes().find("ICANON"), std::string::npos) << s.InitialModes();
  // SIGKILL cannot be caught, so the script gets no chance to put the modes back.
  s.Signal(SIGKILL);
  s.WaitExit();
  EXPECT_NE(s.TerminalModes(), s.InitialModes());  // nobody restored them

  // A program that puts back what it found leaves the modes as they were, flag for flag.
  Screen tidy(Shell("saved=$(stty -g); stty raw -echo; stty \"$saved\"; printf x"));
  EXPECT_EQ(tidy.WaitExit(), 0);
  EXPECT_EQ(tidy.TerminalModes(), tidy.InitialModes());
  // The blanks around the name keep longer flags such as ECHOE from matching.
  EXPECT_NE(tidy.TerminalModes().find(" ECHO "), std::string::npos) << tidy.TerminalModes();
  EXPECT_NE(tidy.TerminalModes().find(" ICANON "), std::string::npos) << tidy.TerminalModes();
}

TEST(Harness, EnvironmentDefaultsAndOverrides) {
  // Set in the test's own environment to show that the harness does not pass it on. In the script
  // ${DOSMACHINE-none} gives "none" only if the variable is not set at all; an empty one would
  // print nothing.
  setenv("DOSMACHINE", "7", 1);
  Screen s(Shell("printf '[%s|%s|%s|%s|%s]' \"$TERM\" \"$COLORTERM\" \"$LANG\" "
                 "\"${DOSMACHINE-none}\" \"$EXTRA\"; pwd"),
           {.cwd = "/tmp", .env = {{"EXTRA", "yes"}}});
  ASSERT_TRUE(s.WaitForText("[xterm-256color|truecolor|C.UTF-8|none|yes]"));
  EXPECT_TRUE(s.WaitForText("/tmp"));
  unsetenv("DOSMACHINE");
}

TEST(Harness, StderrIsShownApart) {
  Screen s(Shell("echo oops >&2; printf screen"));
  EXPECT_EQ(s.WaitExit(), 0);
  // The line end is still a bare LF, since this output did not pass through the terminal.
  EXPECT_EQ(s.Stderr(), "oops\n");
  EXPECT_EQ(s.Row(1).substr(0, 6), "screen");
}

TEST(Harness, RunPipedFeedsInputAndCapturesOutput) {
  auto r = harness::RunPiped(Shell("tr a-z A-Z; echo err >&2; exit 4"), "gold mine\n");
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, "GOLD MINE\n");
  EXPECT_EQ(r.err, "err\n");
  // No controlling terminal.
  auto tty = harness::RunPiped(Shell("(: </dev/tty) 2>/dev/null && echo has-tty || echo none"), "");
  EXPECT_NE(tty.out.find("none"), std::string::npos) << tty.out;
}

TEST(Harness, TempDirIsFreshAndRemoved) {
  // Declared outside the block because the path is still needed after the directory object is
  // gone.
  std::string path;
  {
    harness::TempDir dir;
    path = dir.Path();
    ASSERT_TRUE(harness::FileExists(path));
    // The CR, LF and byte 1A must come back unchanged, so reading and writing may not translate
    // line ends or stop at 1A.
    harness::WriteFile(dir / "A.TXT", std::string("a\r\nb\x1a", 5));
    EXPECT_EQ(harness::ReadFile(dir / "A.TXT"), std::string("a\r\nb\x1a", 5));
  }
  EXPECT_FALSE(harness::FileExists(path));
}

}  // namespace
