// The console as a person sees it: CONPROBE.EXE performs console operations under a real
// pseudo-terminal, and the screen is read back cell by cell from a terminal emulator.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "tests/harness/harness.hpp"
#include "tests/keyboard/line_editor_cases.hpp"

namespace {

using harness::CellInfo;
using harness::Screen;
using namespace std::chrono_literals;

// Fixture shared by the tests, which look at the probe from two sides: the terminal emulator shows
// what was drawn, and the log shows what the operations gave back. Many scripts end with a "key"
// operation, which keeps the probe alive while the screen is examined; the test then types a
// character and checks the exit code. That last key is logged too, so "x" adds "key:120" to the
// log.
class ConsoleTest : public ::testing::Test {
 protected:
  // The log path travels in the environment, so a probe started by the "child" operation inherits
  // it and writes to the same log. DOSPAUSE_PERCENT is removed so that a value set where the tests
  // run does not reach the probe, whose beeps and pauses are compared with real milliseconds.
  harness::Options Options() {
    harness::Options o;
    o.env["CONPROBE_LOG"] = log_;
    o.unset_env = {"DOSPAUSE_PERCENT"};
    return o;
  }
  // The program must come first because the probe takes its operations from argv[1] on and runs
  // argv[0] again for "child". The list is taken by value, so a caller can build several command
  // lines from the same operations.
  std::vector<std::string> Probe(std::vector<std::string> ops) {
    ops.insert(ops.begin(), harness::Program("CONPROBE.EXE"));
    return ops;
  }
  std::unique_ptr<Screen> Start(std::vector<std::string> ops) {
    return std::make_unique<Screen>(Probe(std::move(ops)), Options());
  }
  // The values the probe logged, in order: "key:59", "readline:abc", ...
  std::vector<std::string> Logged() {
    std::vector<std::string> lines;
    // The probe creates the log when it first logs a value, so a missing file means that nothing
    // was logged and is not an error. Tests that expect an operation not to return rely on the
    // empty result.
    if (!harness::FileExists(log_)) return lines;
    std::string all = harness::ReadFile(log_), line;
    for (char c : all) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    // Text after the last newline is dropped. The log can be read while the probe still runs, so
    // an entry counts once its newline is there.
    return lines;
  }
  // The value of the only logged entry of that name.
  std::string Value(const std::string& name) {
    std::string found;
    int count = 0;
    for (const auto& l : Logged()) {
      // rfind with position 0 is a prefix test, and the colon makes the whole name match. For
      // "where", the entry "where:1,25" passes and substr(6) leaves "1,25".
      if (l.rfind(name + ":", 0) == 0) {
        found = l.substr(name.size() + 1);
        ++count;
      }
    }
    // ASSERT_EQ cannot be used in a function that returns a value, so the test is marked as failed
    // and goes on, with an empty string if there was no entry or the last value if there were
    // several.
    EXPECT_EQ(count, 1) << "entries named " << name << " in the probe's log";
    return found;
  }

  // Must stay declared before log_, whose initialiser uses it; members are initialised in the
  // order of their declaration.
  harness::TempDir dir_;
  // The probe opens the log for appending, so a test that starts several probes and reads the log
  // has to remove it between them.
  std::string log_ = dir_ / "probe.log";
};

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string Blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// --- Writing -----------------------------------------------------------------------------

TEST_F(ConsoleTest, FieldWidthsPadOnTheLeftAndNeverCut) {
  // Each case has the operations that write and the exact characters expected. The widths cover a
  // field wider than the value, one equal to it, one too small and zero; the empty text must leave
  // the cursor in column 1.
  struct Case {
    std::vector<std::string> ops;
    std::string shown;
  } cases[] = {
      {{"textw", "5", "ab"}, "   ab"},         {{"textw", "2", "abcdef"}, "abcdef"},
      {{"textw", "0", "xyz"}, "xyz"},          {{"text", ""}, ""},
      {{"charw", "3", "65"}, "  A"},           {{"charw", "1", "66"}, "B"},
      {{"numw", "6", "-42"}, "   -42"},        {{"num", "-7"}, "-7"},
      {{"numw", "3", "123456"}, "123456"},     {{"numw", "4", "0"}, "   0"},
      {{"num", "-2147483648"}, "-2147483648"},
  };
  // Every case gets a row of its own from row 1 down and exactly one "where", so the entry for a
  // row is at log[row - 1]. There must be fewer than 25 cases, because row 25 holds "done".
  std::vector<std::string> ops = {"cls"};
  int row = 1;
  for (const Case& c : cases) {
    ops.insert(ops.end(), {"goto", "1", std::to_string(row++)});
    ops.insert(ops.end(), c.ops.begin(), c.ops.end());
    ops.push_back("where");
  }
  ops.insert(ops.end(), {"goto", "1", "25", "text", "done", "key"});
  auto s = Start(ops);
  // "done" is written after the last case, so once it is visible the rows above are drawn and
  // their "where" entries are in the log, although the probe is still running.
  ASSERT_TRUE(s->WaitForText("done"));
  auto log = Logged();
  row = 1;
  for (const Case& c : cases) {
    std::string what = ::testing::PrintToString(c.ops);
    // The whole row is compared, so stray characters after the field would show as well.
    EXPECT_EQ(s->Row(row), c.shown + Blanks(80 - static_cast<int>(c.shown.size()))) << what << "\n"
                                                                                    << s->Dump();
    ASSERT_GE(log.size(), static_cast<size_t>(row));
    // The cursor ends one column past the text: "   ab" has 5 characters, so row 1 logs
    // "where:6,1".
    EXPECT_EQ(log[row - 1],
              "where:" + std::to_string(c.shown.size() + 1) + "," + std::to_string(row))
        << what;
    ++row;
  }
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(ConsoleTest, EightyCharactersOnTheLastRowScrollOneRow) {
  std::string eighty;
  // The digits 0 to 9 repeat eight times, so a shift by a column would be noticed, and the first
  // cell holds '0'.
  for (int i = 0; i < 80; ++i) eighty += static_cast<char>('0' + i % 10);
  auto s =
      Start({"cls",   "goto", "1",    "1", "text", "top", "goto", "1",    "24",   "text",  "above",
             "color", "14",   "back", "1", "goto", "1",   "25",   "text", eighty, "where", "key"});
  // The text is written on row 25 but awaited on row 24: filling column 80 moves the cursor to the
  // next row, and below row 25 that means a scroll.
  ASSERT_TRUE(s->WaitForTextAt(1, 24, eighty));
  s->Settle();
  EXPECT_EQ(s->Row(1), Blanks(80)) << "\"top\" should have scrolled away\n" << s->Dump();
  EXPECT_EQ(s->Text(1, 23, 5), "above") << s->Dump();
  // The scrolled row must keep its colours as well as its characters.
  EXPECT_EQ(s->Cell(1, 24), (CellInfo{'0', 14, 1, false}));
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(s->Cell(col, 25), (CellInfo{' ', 14, 1, false}))
        << "the new row is blank in the current colours, column " << col << "\n"
        << s->DumpColors();
  }
  // These two check where the terminal's cursor really stands; the "where" entry below checks the
  // position that the console itself keeps.
  EXPECT_EQ(s->CursorColumn(), 1);
  EXPECT_EQ(s->CursorRow(), 25);
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Value("where"), "1,25");
}

TEST_F(ConsoleTest, BellBackspaceLineFeedAndCarriageReturn) {
  auto s = Start({"cls",
                  // 7 rings and moves nothing.
                  "goto", "1", "1", "text", "a", "char", "7", "text", "b",
                  // 8 moves left erasing nothing.
                  "goto", "1", "2", "text", "abc", "char", "8", "char", "8", "text", "X",
                  // 8 stops at column 1.
                  "goto", "3", "3", "char", "8", "char", "8", "char", "8", "char", "8", "text", "Z",
                  // 10 goes down a row and keeps the column.
                  "goto", "5", "4", "text", "a", "char", "10", "text", "b",
                  // 13 goes to column 1.
                  "goto", "1", "6", "text", "abcd", "char", "13", "text", "X",
                  // WriteLine is CR LF.
                  "goto", "4", "7", "text", "ab", "line", "text", "c",
                  // 10 on row 25 scrolls.
                  "goto", "1", "25", "text", "last", "char", "10", "text", "n", "where", "key"});
  // "last" leaves the cursor in column 5 of row 25. The line feed scrolls and keeps that column,
  // so "n" lands at 5,25 and the cursor then stands at 6,25.
  ASSERT_TRUE(s->WaitForTextAt(5, 25, "n"));
  s->Settle();
  // Everything above row 25 has moved up a row.
  EXPECT_EQ(s->Text(1, 24, 4), "last");
  // Rows here are one less than in the script. "abc" leaves the cursor in column 4, two backspaces
  // bring it to column 2, and "X" replaces the "b". The "ab" written around the bell on row 1 has
  // scrolled off, so here the bell shows just in the count below.
  EXPECT_EQ(s->Text(1, 1, 4), "aXc ") << s->Dump();
  // The script starts in column 3 and sends four backspaces, two more than are needed to reach
  // column 1.
  EXPECT_EQ(s->Text(1, 2, 2), "Z ") << s->Dump();
  EXPECT_EQ(s->Text(5, 3, 2), "a ") << s->Dump();
  // "a" in column 5 leaves the cursor in column 6, and the line feed keeps it there, so "b"
  // appears in column 6 of the next row.
  EXPECT_EQ(s->Text(5, 4, 2), " b") << s->Dump();
  EXPECT_EQ(s->Text(1, 5, 5), "Xbcd ") << s->Dump();
  EXPECT_EQ(s->Text(4, 6, 3), "ab ") << s->Dump();
  EXPECT_EQ(s->Text(1, 7, 2), "c ") << s->Dump();
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->Bells(), 1);
  EXPECT_EQ(Value("where"), "6,25");
}

// Checks on a screen that does not scroll that "b" directly follows "a", with no cell taken by the
// code 7 between them.
TEST_F(ConsoleTest, BellDoesNotMoveTheCursor) {
  auto s = Start({"cls", "text", "a", "char", "7", "text", "b", "key"});
  ASSERT_TRUE(s->WaitForTextAt(1, 1, "ab "));
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->Bells(), 1);
}

TEST_F(ConsoleTest, OtherControlCodesShowTheirGlyphs) {
  // None of these is 7, 8, 10 or 13, the codes that act instead of being drawn. The list includes
  // both ends of the byte range, and codes such as 9, 12 and 27 that a terminal would obey if they
  // were sent to it raw.
  const int codes[] = {0, 1, 9, 12, 14, 27, 127, 176, 196, 219, 255};
  std::vector<std::string> ops = {"cls"};
  for (int code : codes) ops.insert(ops.end(), {"char", std::to_string(code)});
  ops.insert(ops.end(), {"text", "|end", "key"});
  auto s = Start(ops);
  ASSERT_TRUE(s->WaitForText("|end"));
  int col = 1;
  for (int code : codes) {
    // The cell is compared with the code that was written, not with a Unicode value. Code 0 is the
    // exception, since it looks like a blank.
    EXPECT_EQ(s->Cell(col, 1).ch, code == 0 ? ' ' : code) << "code " << code << "\n" << s->Dump();
    ++col;
  }
  // After eleven codes col is 12, so the marker stands there just if none of them took more or
  // less than one cell.
  EXPECT_EQ(s->Text(col, 1, 4), "|end") << "each code takes one cell\n" << s->Dump();
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(ConsoleTest, TextWrapsAfterColumnEighty) {
  std::string eighty(80, '=');
  // From column 78, "abc" fills columns 78 to 80 and "de" continues on row 4, which gives
  // "where:3,4". The second part fills row 10 exactly: the cursor must move on at once, giving
  // "where:1,11", and not wait for the next character as many terminals do.
  auto s = Start({"cls", "goto", "78", "3", "text", "abcde", "where", "goto", "1", "10", "text",
                  eighty, "where", "text", "next", "key"});
  ASSERT_TRUE(s->WaitForTextAt(1, 11, "next"));
  EXPECT_EQ(s->Text(78, 3, 3), "abc");
  EXPECT_EQ(s->Text(1, 4, 3), "de ") << s->Dump();
  EXPECT_EQ(s->Row(10), eighty);
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  auto log = Logged();
  // Two "where" entries and the key that ended the probe.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "where:3,4");
  EXPECT_EQ(log[1], "where:1,11");
}

TEST_F(ConsoleTest, ColoursBlinkAndBackgroundModEight) {
  // Expected cells list the character, foreground, background and blink. A text colour of 16 or
  // more adds blink to colour mod 16, so 28 is 12 blinking and 31 is 15 blinking. An attribute
  // packs the same parts into a byte: 207 is 128 + 4 * 16 + 15, blinking 15 on 4.
  struct Case {
    std::vector<std::string> ops;
    CellInfo cell;
  } cases[] = {
      {{"color", "28"}, {'A', 12, 0, true}},  // blinking light red
      {{"color", "15", "back", "1"}, {'A', 15, 1, false}},
      {{"back", "9"}, {'A', 7, 1, false}},  // 9 mod 8
      {{"back", "15"}, {'A', 7, 7, false}},
      {{"color", "3", "back", "14"}, {'A', 3, 6, false}},
      {{"back", "2", "color", "14"}, {'A', 14, 2, false}},  // colour keeps the background
      {{"color", "16"}, {'A', 0, 0, true}},
      {{"color", "31", "back", "4"}, {'A', 15, 4, true}},
      {{"color", "8"}, {'A', 8, 0, false}},
      {{"color", "28", "color", "4"}, {'A', 4, 0, false}},  // blink goes with a colour < 16
      {{"attr", "30"}, {'A', 14, 1, false}},
      {{"attr", "207"}, {'A', 15, 4, true}},
  };
  std::vector<std::string> ops = {"cls"};
  int row = 1;
  for (const Case& c : cases) {
    // Going back to attribute 7 makes the cases independent. Without it, the background or blink
    // of one case would carry over into the next, which may set just one of the colours.
    ops.insert(ops.end(), {"attr", "7", "goto", "1", std::to_string(row++)});
    ops.insert(ops.end(), c.ops.begin(), c.ops.end());
    ops.insert(ops.end(), {"text", "A"});
  }
  ops.insert(ops.end(), {"attr", "7", "goto", "1", "25", "text", "done", "key"});
  auto s = Start(ops);
  ASSERT_TRUE(s->WaitForText("done"));
  row = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(s->Cell(1, row), c.cell) << ::testing::PrintToString(c.ops);
    ++row;
  }
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
}

// The SGR parameters in the output that choose a bright foreground or background by number
// (90-97, 100-107), as "90 91 ..."; the colours of 38/48 sequences are skipped.
std::string BrightParameters(const std::string& out) {
  std::string found;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    // A sequence counts if its "m" comes before the next escape character. Otherwise the outer
    // loop moves on and finds that next sequence by itself.
    size_t end = out.find_first_of("m\x1b", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    std::vector<int> params;
    std::string digits;
    for (size_t i = at + 2; i <= end; ++i) {
      if (out[i] >= '0' && out[i] <= '9') {
        digits += out[i];
        continue;
      }
      // Reading stops at a character that is neither a digit nor a separator, so the letters of
      // some other sequence or of plain text are not taken for parameters.
      if (out[i] != ';' && out[i] != 'm') break;
      // An empty parameter stands for 0, as in "ESC[m".
      params.push_back(digits.empty() ? 0 : std::stoi(digits));
      digits.clear();
    }
    for (size_t i = 0; i < params.size(); ++i) {
      int p = params[i];
      if (p == 38 || p == 48) {
        // Steps over the rest of an extended colour: 2;r;g;b is four parameters and 5;n is two. In
        // 38;5;94 the index moves to the 94 and the loop then passes it, so that 94 is not
        // reported as a bright foreground.
        i += i + 1 < params.size() && params[i + 1] == 2 ? 4 : 2;
      } else if ((p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
        found += std::to_string(p) + " ";
      }
    }
  }
  return found;
}

// Every attribute drawn and read back, on each kind of colour terminal: exact 24-bit colour,
// the nearest of 256, the 16 ANSI colours (bright foregrounds as 90-97), a terminal whose
// terminfo entry names eight colours (bright foregrounds as bold, never 90-97) and one that
// names none (plain text; what the PC shows in its background's colour not at all).
TEST_F(ConsoleTest, AllColoursOnEachKindOfTerminal) {
  // Says how a colour pair must read back: with its own numbers, with a bright foreground as the
  // dark one plus bold, or without colours.
  enum class Kind { kExact, kBold, kPlain };
  struct Terminal {
    const char* term;
    const char* colorterm;  // nullptr: not set
    Kind kind;
  } terminals[] = {{"xterm-256color", "truecolor", Kind::kExact},
                   {"xterm-256color", nullptr, Kind::kExact},
                   {"rxvt-unicode", nullptr, Kind::kExact},
                   {"xterm", nullptr, Kind::kBold},
                   {"linux", nullptr, Kind::kBold},
                   {"vt100", nullptr, Kind::kPlain}};
  std::vector<std::string> ops = {"cls"};
  for (int bg = 0; bg < 8; ++bg) {
    ops.insert(ops.end(), {"goto", "1", std::to_string(bg + 1)});
    for (int fg = 0; fg < 16; ++fg) {
      // The shift binds tighter than the OR, so 14 on 1 gives 14 + 16 = 30, drawn at column 15 of
      // row 2. The values stop at 127, so no cell blinks.
      ops.insert(ops.end(), {"attr", std::to_string(fg | bg << 4), "text", "A"});
    }
  }
  ops.insert(ops.end(), {"attr", "7", "goto", "1", "20", "text", "done", "key"});
  for (const Terminal& t : terminals) {
    // Built afresh for each terminal, so that COLORTERM removed for one is not also missing for
    // another.
    harness::Options options = Options();
    options.env["TERM"] = t.term;
    options.env["TERMINFO_DIRS"] = "/lib/terminfo";  // the system's own entries decide
    options.unset_env.push_back("TERMINFO");
    if (t.colorterm == nullptr) options.unset_env.push_back("COLORTERM");
    Screen s(Probe(ops), options);
    std::string what = std::string("TERM=") + t.term +
                       " COLORTERM=" + (t.colorterm != nullptr ? t.colorterm : "(unset)");
    ASSERT_TRUE(s.WaitForText("done")) << what;
    int wrong = 0;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        CellInfo want{'A', fg, bg, false};
        // For example, 12 on 1 must come back as 4 on 1 in bold.
        if (t.kind == Kind::kBold) want = CellInfo{'A', fg & 7, bg, false, fg >= 8};
        // With no colours to use, text in its background's colour can be kept invisible just by
        // drawing a blank; everything else is 7 on 0.
        if (t.kind == Kind::kPlain) want = CellInfo{fg == bg ? ' ' : 'A', 7, 0, false};
        CellInfo cell = s.Cell(fg + 1, bg + 1);
        if (cell != want) {
          ADD_FAILURE() << what << ": foreground " << fg << " on " << bg << " read back as '"
                        << static_cast<char>(cell.ch) << "' " << cell.fg << " on " << cell.bg
                        << (cell.blink ? " blinking" : "") << (cell.bold ? " bold" : "");
          // A terminal that goes wrong tends to do so in many of the 128 cells, so both loops stop
          // after the sixth mismatch and one colour dump follows.
          if (++wrong > 5) break;
        }
      }
      if (wrong > 5) break;
    }
    if (wrong > 0) ADD_FAILURE() << s.DumpColors();
    // Exact terminals are left out because a bright foreground sent as 90-97 is a correct answer
    // there.
    if (t.kind != Kind::kExact) {
      EXPECT_EQ(BrightParameters(s.Output()), "") << what << ": bright colours by number";
    }
    s.Type("x");
    EXPECT_EQ(s.WaitExit(), 0) << what;
  }
}

// Where the locale is not UTF-8, the line-drawing characters become ASCII.
TEST_F(ConsoleTest, AsciiApproximationsWithoutUtf8) {
  harness::Options options = Options();
  options.env["LANG"] = "C";
  Screen s(Probe({"cls", "char", "218", "char", "196", "char", "191", "char", "179", "char", "177",
                  "char", "192", "char", "217", "text", "Ok", "key"}),
           options);
  ASSERT_TRUE(s.WaitForText("Ok"));
  // The three corners and the top-right one all become "+", 196 becomes "-", 179 becomes "|" and
  // the shade 177 becomes "#". Plain letters stay as they are.
  EXPECT_EQ(s.Text(1, 1, 9), "+-+|#++Ok") << s.Dump();
  s.Type("x");
  EXPECT_EQ(s.WaitExit(), 0);
}

// A terminal smaller than 80 x 25: the program asks for 80 x 25 and, once the terminal has
// grown, draws the whole screen at once, even while it waits for a key or pauses.
TEST_F(ConsoleTest, SmallTerminalGetsTheWholeScreenWhenItGrows) {
  harness::Options options = Options();
  // "corner" at 75,24 and "ready" on row 25 both lie outside 70 x 20, so before the resize there
  // is no text to wait for and the test waits for the output to settle.
  options.columns = 70;
  options.rows = 20;
  Screen s(Probe({"cls", "goto", "75", "24", "text", "corner", "goto", "1", "25", "text", "ready",
                  "key", "text", "+more", "key"}),
           options);
  s.Settle(200ms);
  EXPECT_NE(s.Output().find("\x1b[8;25;80t"), std::string::npos)
      << "the xterm window operation asking for 80 x 25";
  s.Resize(80, 25);
  EXPECT_TRUE(s.WaitForTextAt(75, 24, "corner", 3s)) << "drawn while waiting for a key";
  // The first key lets the probe go on, which shows that drawing the screen again did not disturb
  // the cursor: "+more" must follow "ready".
  s.Type("x");
  EXPECT_TRUE(s.WaitForTextAt(1, 25, "ready+more"));
  EXPECT_EQ(s.Text(75, 24, 6), "corner") << s.Dump();
  s.Type("y");
  EXPECT_EQ(s.WaitExit(), 0);

  // A second probe is caught in Pause instead of ReadKey. The text has to appear within 1 s, well
  // before the 2 s pause is over, so a redraw made when the pause ends would come too late. No key
  // is needed to end it.
  Screen p(Probe({"cls", "goto", "75", "24", "text", "corner", "pause", "2000"}), options);
  p.Settle(200ms);
  p.Resize(80, 25);
  EXPECT_TRUE(p.WaitForTextAt(75, 24, "corner", 1s)) << "drawn during a pause";
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST_F(ConsoleTest, MoveToOutsideTheScreenIsIgnored) {
  // Each of the six moves after 5,5 has one coordinate outside 1 to 80 or 1 to 25. A move that was
  // clamped or half applied would change the "where" entry and the place of "X".
  auto s = Start({"cls",  "goto", "5",     "5",    "goto", "0",    "5",    "goto", "81",    "1",
                  "goto", "1",    "0",     "goto", "1",    "26",   "goto", "-3",   "4",     "goto",
                  "80",   "-1",   "where", "text", "X",    "goto", "80",   "25",   "where", "key"});
  ASSERT_TRUE(s->WaitForTextAt(5, 5, "X"));
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  auto log = Logged();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "where:5,5");
  EXPECT_EQ(log[1], "where:80,25");  // the corners themselves are on the screen
}

TEST_F(ConsoleTest, ClearToEolBlanksTheRestOfTheRowInTheCurrentColours) {
  std::string hashes(80, '#');
  // Rows 2 and 4 are filled as well, so that erasing too much would be seen. Erasing from column
  // 30 leaves 29 characters and blanks 51 cells, column 80 included.
  auto s = Start({"cls",  "goto",  "1",    "2",    "text", hashes, "goto",  "1",    "3",
                  "text", hashes,  "goto", "1",    "4",    "text", hashes,  "goto", "30",
                  "3",    "color", "14",   "back", "4",    "eol",  "where", "key"});
  ASSERT_TRUE(s->WaitForTextAt(1, 4, hashes));
  // "eol" comes after the text just awaited and draws no text of its own, so the output must
  // settle before row 3 is read.
  s->Settle();
  EXPECT_EQ(s->Row(2), hashes);
  EXPECT_EQ(s->Row(4), hashes);
  EXPECT_EQ(s->Row(3), std::string(29, '#') + Blanks(51)) << s->Dump();
  EXPECT_EQ(s->Cell(29, 3), (CellInfo{'#', 7, 0, false}));
  for (int col = 30; col <= 80; ++col) {
    EXPECT_EQ(s->Cell(col, 3), (CellInfo{' ', 14, 4, false})) << "column " << col;
  }
  EXPECT_EQ(s->CursorColumn(), 30);
  EXPECT_EQ(s->CursorRow(), 3);
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Value("where"), "30,3");
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColoursAndHomesTheCursor) {
  auto s = Start({"cls", "goto", "10", "10", "text", "old text", "color", "14", "back", "1", "cls",
                  "where", "key"});
  s->WaitInputTaken();
  // An empty terminal shows blanks here too, so this alone does not prove that the second "cls"
  // was drawn; the waits around it are needed as well.
  ASSERT_TRUE(s->WaitForTextAt(1, 1, Blanks(10)));
  s->Settle();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // ASSERT stops at the first wrong cell; otherwise a failure could print the whole screen up
      // to 2000 times.
      ASSERT_EQ(s->Cell(col, row), (CellInfo{' ', 14, 1, false}))
          << "column " << col << ", row " << row << "\n"
          << s->Dump() << s->DumpColors();
    }
  }
  EXPECT_EQ(s->CursorColumn(), 1);
  EXPECT_EQ(s->CursorRow(), 1);
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Value("where"), "1,1");
}

// --- The line editor -----------------------------------------------------------------------

// The editing keys typed at a terminal: what ReadLine gives, as through a pipe, and what the
// editor echoes as it goes, in the current colours, each line on a row of its own.
class LineEditorTest : public ConsoleTest,
                       public ::testing::WithParamInterface<line_editor_cases::Case> {};

TEST_P(LineEditorTest, LinesAndEcho) {
  const line_editor_cases::Case& c = GetParam();
  std::vector<std::string> ops = {"cls", "color", "14", "back", "1", "text", "P>"};
  // One "readline" for each expected line. If the typed keys end fewer lines than that, the
  // "where" after them is not reached and the wait below fails.
  for (size_t i = 0; i < c.lines.size(); ++i) {
    ops.insert(ops.end(), {"readline", std::to_string(c.bound)});
  }
  ops.insert(ops.end(), {"where", "key"});
  auto s = Start(ops);
  ASSERT_TRUE(s->WaitForText("P>"));
  for (const line_editor_cases::Typed& t : c.typed) {
    if (t.key != nullptr) {
      s->Key(t.key);
    } else {
      s->Type(t.bytes);
    }
  }
  // Once every line is read, each line's echo from where the one before left the cursor,
  // across the row's end.
  ASSERT_TRUE(
      s->WaitUntil([&] { return Logged().size() >= c.lines.size() + 1 || !s->Running(); }, 20s))
      << "lines read: " << Logged().size() << "\n"
      << s->Dump();
  s->Settle();
  // The prompt "P>" takes columns 1 and 2, so the first echo starts in column 3; later lines start
  // in column 1. The calculation assumes that the screen does not scroll.
  int column = 3, row = 1;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    // A case without separate echoes expects the screen to show the line just as it is returned.
    const std::string& echo = c.echoed.empty() ? c.lines[i] : c.echoed[i];
    std::string shown;
    // Goes one cell past the echo, which must be blank: a character that was erased in the editor
    // must not stay on the screen.
    for (size_t k = 0; k <= echo.size(); ++k) {
      // A zero-based cell offset from the start of the row. With column 3, character 78 is at
      // offset 80, which is column 1 of the next row.
      const int at = column - 1 + static_cast<int>(k);
      shown += static_cast<char>(s->Cell(at % 80 + 1, row + at / 80).ch);
    }
    EXPECT_EQ(shown, echo + " ") << "line " << i + 1 << "\n" << s->Dump();
    for (size_t k = 0; k < echo.size(); ++k) {
      const int at = column - 1 + static_cast<int>(k);
      EXPECT_EQ(s->Cell(at % 80 + 1, row + at / 80).fg, 14)
          << "line " << i + 1 << ": echoed in the current colours";
      EXPECT_EQ(s->Cell(at % 80 + 1, row + at / 80).bg, 1)
          << "line " << i + 1 << ": echoed in the current colours";
    }
    // An echo of 78 characters from column 3 fills the row, so the cursor has already wrapped and
    // Enter goes down once more: 80 / 80 + 1 = 2 rows. An echo of 5 gives 7 / 80 + 1 = 1.
    row += (column - 1 + static_cast<int>(echo.size())) / 80 + 1;  // Enter writes CR LF
    column = 1;
  }
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  std::vector<std::string> expected;
  for (const std::string& line : c.lines) expected.push_back("readline:" + line);
  expected.push_back("where:1," + std::to_string(row));
  expected.push_back("key:120");
  // Comparing the whole log also proves that no typed key was left over: it would have been read
  // in place of the "x", which is 120.
  EXPECT_EQ(Logged(), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditorTest, ::testing::ValuesIn(line_editor_cases::AtTerminal()),
                         line_editor_cases::Name());

TEST_F(ConsoleTest, ALineHoldsAtMost126Characters) {
  // The bound of 255 is larger than the limit under test, so it is the limit of 126 that cuts the
  // line.
  auto s = Start({"cls", "readline", "255", "key"});
  s->Settle();
  std::string typed;
  for (int i = 0; i < 130; ++i) typed += static_cast<char>('a' + i % 26);
  s->Type(typed);
  s->Settle();
  EXPECT_EQ(s->Row(1), typed.substr(0, 80)) << s->Dump();
  // 126 characters are 80 on the first row and 46 on the second. The last four of the 130 typed
  // must be neither echoed nor returned.
  EXPECT_EQ(s->Row(2), typed.substr(80, 46) + Blanks(34)) << s->Dump();
  // A full line still has to accept Enter.
  s->Key("Enter");
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Value("readline"), typed.substr(0, 126));
}

// --- ReadKey -------------------------------------------------------------------------------

TEST_F(ConsoleTest, ReadKeyGivesBiosCodes) {
  // Keys without a character of their own give two codes, 0 and then the scan code, which take two
  // ReadKey calls. The last case types the UTF-8 form of the medium shade, which is 177 in CP437.
  struct Case {
    const char* key;   // named key, or
    const char* text;  // bytes typed
    std::vector<int> codes;
  } cases[] = {
      {"F1", nullptr, {0, 59}},
      {"F10", nullptr, {0, 68}},
      {"F12", nullptr, {0, 134}},
      {"Up", nullptr, {0, 72}},
      {"Down", nullptr, {0, 80}},
      {"Left", nullptr, {0, 75}},
      {"Right", nullptr, {0, 77}},
      {"Home", nullptr, {0, 71}},
      {"End", nullptr, {0, 79}},
      {"PgUp", nullptr, {0, 73}},
      {"PgDn", nullptr, {0, 81}},
      {"Ins", nullptr, {0, 82}},
      {"Del", nullptr, {0, 83}},
      {"Alt-x", nullptr, {0, 45}},
      {"Alt-a", nullptr, {0, 30}},
      {"Alt-Q", nullptr, {0, 16}},
      {"Esc", nullptr, {27}},
      {"Enter", nullptr, {13}},
      {"Backspace", nullptr, {8}},
      {"Tab", nullptr, {9}},
      {nullptr, "a", {97}},
      {nullptr, "Y", {89}},
      {nullptr, "\xE2\x96\x92", {177}},
  };
  for (const Case& c : cases) {
    std::string what = c.key != nullptr ? c.key : ::testing::PrintToString(std::string(c.text));
    std::vector<std::string> ops = {"cls", "text", "ready"};
    // One "key" for each expected code, then "end" and one more "key". Too few codes keep "end"
    // from appearing; an extra one would be read by the last "key" and logged instead of the 122
    // of "z".
    for (size_t i = 0; i < c.codes.size(); ++i) ops.push_back("key");
    ops.insert(ops.end(), {"text", "end", "key"});
    std::remove(log_.c_str());
    auto s = Start(ops);
    ASSERT_TRUE(s->WaitForText("ready")) << what;
    if (c.key != nullptr) {
      s->Key(c.key);
    } else {
      s->Type(c.text);
    }
    if (!s->WaitForText("end", 3s)) {
      ADD_FAILURE() << what << ": the program still waits for a key after it";
      // Gives up on this case but still runs the others.
      continue;
    }
    s->Type("z");
    EXPECT_EQ(s->WaitExit(), 0) << what;
    std::vector<std::string> expected;
    for (int code : c.codes) expected.push_back("key:" + std::to_string(code));
    expected.push_back("key:122");
    EXPECT_EQ(Logged(), expected) << what;
    EXPECT_EQ(s->Text(1, 1, 9), "readyend ") << what << ": no echo\n" << s->Dump();
  }
}

// Enter as a terminal sends it (CR), and as telnet clients do (CR LF, CR NUL): one Enter for
// ReadKey and for ReadLine, and nothing left over for the next read.
TEST_F(ConsoleTest, EnterFromATelnetClientIsOneKey) {
  const struct {
    const char* name;
    // The length is given for CR NUL because a string built from the bare literal would end at the
    // NUL.
    std::string enter;
  } endings[] = {{"CR", "\r"}, {"CR LF", "\r\n"}, {"CR NUL", std::string("\r\0", 2)}};
  for (const auto& e : endings) {
    for (bool line : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (line ? " ending a line" : " for ReadKey"));
      std::remove(log_.c_str());
      std::vector<std::string> ops = {"cls", "text", "ready"};
      if (line) {
        ops.insert(ops.end(), {"readline", "255"});
      } else {
        ops.push_back("key");
      }
      ops.insert(ops.end(), {"key", "key"});
      auto s = Start(ops);
      ASSERT_TRUE(s->WaitForText("ready"));
      // Sent in one piece, with "xy" right behind the Enter. If the LF or NUL were left over, it
      // would be read as a key before "x", and the log would differ. The probe ends after "y"
      // without a further key.
      s->Type((line ? "abc" : "") + e.enter + "xy");
      EXPECT_EQ(s->WaitExit(), 0);
      if (line) {
        EXPECT_EQ(Logged(), (std::vector<std::string>{"readline:abc", "key:120", "key:121"}));
      } else {
        EXPECT_EQ(Logged(), (std::vector<std::string>{"key:13", "key:120", "key:121"}));
      }
    }
  }
}

// The same three bytes sent together are the Up key; here the time between them must make them
// separate keys.
TEST_F(ConsoleTest, AnEscFollowedLaterByAKeyIsTwoKeys) {
  auto s = Start({"text", "ready", "key", "key", "key"});
  ASSERT_TRUE(s->WaitForText("ready"));
  s->Key("Esc");  // waits until the probe has read it, then 50 ms
  s->Type("[");
  s->Type("A");
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"key:27", "key:91", "key:65"}));
}

// --- Ctrl-Break, signals and the terminal's modes ------------------------------------------

TEST_F(ConsoleTest, CtrlCInReadLineEndsWith255AndRestoresTheTerminal) {
  auto s = Start({"cls", "text", "P>", "readline", "255", "text", "after"});
  ASSERT_TRUE(s->WaitForText("P>"));
  s->Type("ab");
  // Waits for the echo, so that the break arrives in the middle of a line that already holds text.
  ASSERT_TRUE(s->WaitForText("P>ab"));
  s->Key("Ctrl-C");
  EXPECT_EQ(s->WaitExit(), 255);
  EXPECT_EQ(s->Text(1, 1, 7), "P>ab^C ") << s->Dump();
  EXPECT_EQ(s->CursorColumn(), 1) << "a line end after ^C";
  EXPECT_EQ(s->CursorRow(), 2) << "a line end after ^C";
  EXPECT_EQ(s->Row(1).find("after"), std::string::npos) << s->Dump();
  EXPECT_EQ(s->Row(2), Blanks(80)) << s->Dump();
  EXPECT_TRUE(Logged().empty()) << "ReadLine must not return";
  EXPECT_EQ(s->Stderr(), "") << "no run-time error report";
  EXPECT_EQ(s->TerminalModes(), s->InitialModes());
  EXPECT_TRUE(s->CursorVisible());
}

// The signal arrives while ReadKey waits, and must have the same visible result as the key: "^C",
// exit code 255 and restored modes.
TEST_F(ConsoleTest, SigintIsCtrlBreak) {
  auto s = Start({"cls", "text", "P>", "key"});
  ASSERT_TRUE(s->WaitForText("P>"));
  s->Signal(SIGINT);
  EXPECT_EQ(s->WaitExit(), 255);
  EXPECT_EQ(s->Text(1, 1, 5), "P>^C ") << s->Dump();
  EXPECT_EQ(s->TerminalModes(), s->InitialModes());
}

TEST_F(ConsoleTest, TermAndHangupEndTheProgramAndRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    // Shape 32 hides the cursor, so finding it visible afterwards shows that the probe restored
    // it.
    auto s = Start({"cls", "shape", "32", "7", "text", "P>", "readline", "255"});
    ASSERT_TRUE(s->WaitForText("P>")) << strsignal(sig);
    s->Type("ab");
    s->WaitInputTaken();
    // Makes sure that the modes were really changed; without this, finding them equal at the end
    // would prove nothing.
    EXPECT_NE(s->TerminalModes(), s->InitialModes()) << "the program runs in raw mode";
    s->Signal(sig);
    int code = s->WaitExit();
    EXPECT_NE(code, 0) << strsignal(sig);
    EXPECT_NE(code, -1) << strsignal(sig) << ": still running";
    EXPECT_EQ(s->TerminalModes(), s->InitialModes()) << strsignal(sig);
    EXPECT_TRUE(s->CursorVisible()) << strsignal(sig);
  }
}

TEST_F(ConsoleTest, NormalEndRestoresTheTerminal) {
  // There is no "key" at the end, so the probe finishes by itself, with the colours changed and
  // the cursor hidden, and the cleanup has to undo both the modes and the hiding.
  auto s = Start({"cls", "color", "12", "back", "1", "shape", "32", "7", "text", "bye"});
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->TerminalModes(), s->InitialModes());
  EXPECT_TRUE(s->CursorVisible());
  EXPECT_EQ(s->Text(1, 1, 3), "bye") << "the screen stays readable after the end";
  EXPECT_FALSE(s->AltScreen());
}

// --- A child program -----------------------------------------------------------------------

// The child also writes over the parent's "pa"; the parent then writes "pa" there again, which
// must reach the terminal although the parent itself last drew the same characters there.
TEST_F(ConsoleTest, AChildWritesAtTheCursorAndTheParentContinuesAfterIt) {
  // "parent" fills columns 3 to 8 and the child's "+child" columns 9 to 14. The child then ends
  // after "moved" in column 15 of row 7, where the parent's "+back" must start, which leaves the
  // cursor at 20,7.
  auto s = Start({"cls",   "goto", "3",    "2",     "text",  "parent", "child", "text", "+child",
                  "goto",  "3",    "2",    "text",  "XY",    "goto",   "10",    "7",    "text",
                  "moved", "end",  "text", "+back", "where", "goto",   "3",     "2",    "text",
                  "pa",    "goto", "1",    "20",    "text",  "done",   "key"});
  ASSERT_TRUE(s->WaitForText("done"));
  EXPECT_EQ(s->Text(3, 2, 13), "parent+child ") << s->Dump();
  EXPECT_EQ(s->Text(10, 7, 10), "moved+back") << s->Dump();
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  auto log = Logged();
  // The parent logs the child's exit code after waiting for it, hence "child:0" before its own
  // "where".
  EXPECT_EQ(log, (std::vector<std::string>{"child:0", "where:20,7", "key:120"}));
}

TEST_F(ConsoleTest, AChildStartsWithTheColoursUnderTheCursorWithoutBlink) {
  // Colour 30 is 14 with blink. Moving back to 1,1 puts the cursor on the "X" cell, from which the
  // child takes 14 on 2; after its "Y" the parent writes "done" from column 2.
  auto s = Start({"cls", "color", "30", "back", "2", "text", "X", "goto", "1", "1", "child", "text",
                  "Y", "end", "text", "done", "key"});
  ASSERT_TRUE(s->WaitForText("done"));
  EXPECT_EQ(s->Cell(1, 1), (CellInfo{'Y', 14, 2, false})) << s->DumpColors();
  EXPECT_EQ(s->Cell(2, 1), (CellInfo{'d', 14, 2, true})) << "the parent keeps its colours";
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(ConsoleTest, AChildSharesTheKeyboardAndLeavesTheTerminalToTheParent) {
  auto s = Start({"cls", "text", "ready", "key", "child", "text", "C>", "readline", "20", "end",
                  "text", "P>", "readline", "20"});
  ASSERT_TRUE(s->WaitForText("ready"));
  // Taken while the parent waits for a key, to be compared with the modes after the child has
  // ended.
  std::string parent_modes = s->TerminalModes();
  s->Type("k");
  ASSERT_TRUE(s->WaitForText("C>"));
  s->Type("one\r");
  ASSERT_TRUE(s->WaitForText("P>"));
  s->WaitInputTaken();
  EXPECT_EQ(s->TerminalModes(), parent_modes) << "the child must not restore the terminal";
  s->Type("two\r");
  EXPECT_EQ(s->WaitExit(), 0);
  // Both programs append to one log, so the order of the entries is the order in which the parent
  // and the child got the input.
  EXPECT_EQ(Logged(),
            (std::vector<std::string>{"key:107", "readline:one", "child:0", "readline:two"}));
  EXPECT_EQ(s->TerminalModes(), s->InitialModes());
}

// --- Cursor shape ----------------------------------------------------------------------------

TEST_F(ConsoleTest, CursorShapeHidesAndShowsTheCursor) {
  // The log gets the end line, two keys, the end line again and the last key, so the two "endline"
  // entries are at 0 and 3. The final shape hides the cursor again, which makes the check after
  // the exit meaningful.
  auto s = Start({"endline", "cls", "shape", "32", "7", "text", "hidden", "key", "shape", "6", "7",
                  "text", "shown", "key", "shape", "32", "9", "endline", "key"});
  ASSERT_TRUE(s->WaitForText("hidden"));
  s->Settle();
  EXPECT_FALSE(s->CursorVisible());
  s->Type("x");
  ASSERT_TRUE(s->WaitForText("shown"));
  s->Settle();
  EXPECT_TRUE(s->CursorVisible());
  EXPECT_EQ(s->CursorShape(), 2) << "the PC's underline cursor";
  s->Type("x");
  // The last change of shape draws no text to wait for.
  s->Settle();
  EXPECT_FALSE(s->CursorVisible());
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  auto log = Logged();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "endline:7") << "the BIOS end line at start";
  EXPECT_EQ(log[3], "endline:9");
  EXPECT_TRUE(s->CursorVisible()) << "shown again at the end";
}

// --- Speaker and wait ------------------------------------------------------------------------

TEST_F(ConsoleTest, BeepRingsOnceAndWaits) {
  // Of the two beeps, 1000 Hz rings and 10 Hz is below the limit, so exactly one bell is expected,
  // while both must take their 25 ms.
  auto s = Start({"beep", "1000", "25", "beep", "10", "25", "text", "done", "key"});
  ASSERT_TRUE(s->WaitForText("done"));
  EXPECT_EQ(s->Bells(), 1) << "below 19 Hz only the wait";
  s->Type("x");
  EXPECT_EQ(s->WaitExit(), 0);
  auto log = Logged();
  ASSERT_EQ(log.size(), 3u);
  // "beep-ms:" is 8 characters long. There is no upper limit on the time, because a busy machine
  // may take longer.
  EXPECT_GE(std::stoi(log[0].substr(8)), 25) << log[0];
  EXPECT_GE(std::stoi(log[1].substr(8)), 25) << log[1];
}

TEST_F(ConsoleTest, PauseTakesItsTimeAndKeepsKeysTypedMeanwhile) {
  // "q" is typed during the pauses, and the second, longer one leaves time to check the screen
  // before the key is read. The probe then ends without further input.
  auto s = Start({"cls", "text", "waiting", "pause", "300", "pause", "1500", "key"});
  ASSERT_TRUE(s->WaitForText("waiting"));
  s->Type("q");
  s->Settle();
  EXPECT_EQ(s->Text(1, 1, 8), "waiting ") << "keys are not echoed while pausing";
  EXPECT_EQ(s->WaitExit(), 0);
  auto log = Logged();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_GE(std::stoi(log[0].substr(9)), 300) << log[0];
  EXPECT_EQ(log[2], "key:113");
}

// Esc typed during a pause and another key a moment later are two keys, as they were typed.
TEST_F(ConsoleTest, EscTypedDuringAPauseStaysTheEscKey) {
  // Four reads for three keys, because the cursor key gives 0 and then 72. The 600 ms must outlast
  // both 100 ms waits, so that everything is typed before the first read. By then the bytes of Esc
  // and "x" lie side by side and would look like Alt-x if the time between them were not taken
  // into account.
  auto s = Start({"cls", "text", "waiting", "pause", "600", "key", "key", "key", "key"});
  ASSERT_TRUE(s->WaitForText("waiting"));
  s->Type("\x1b");
  s->Settle(100ms);
  s->Type("x");
  s->Settle(100ms);
  s->Type("\x1b[A");  // and a cursor key stays whole
  EXPECT_EQ(s->WaitExit(), 0);
  auto log = Logged();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_GE(std::stoi(log[0].substr(9)), 600) << log[0];
  // Skips the pause entry, whose time varies.
  EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()),
            (std::vector<std::string>{"key:27", "key:120", "key:0", "key:72"}));
}

// --- Scripted input --------------------------------------------------------------------------

TEST_F(ConsoleTest, ScriptedInputFromAPipe) {
  // The three lines end in CR LF, LF and CR, and each must count as one Enter. The bound of 3 cuts
  // "abcdef" to "abc" and the rest must not run into the next line. The input ends with a lone
  // Esc, which has to be given as a key although nothing follows it.
  auto r = harness::RunPiped(
      Probe({"readline", "255", "readline", "3", "readline", "255", "key", "key", "key"}),
      "Gold Mine\r\nabcdef\nlast\rxy\x1b", Options());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Logged(), (std::vector<std::string>{"readline:Gold Mine", "readline:abc",
                                                "readline:last", "key:120", "key:121", "key:27"}))
      << r.out << r.err;
}

// A script types what the keyboard types: UTF-8 text arrives as CP437 (e acute 130; the euro
// sign has no CP437 form and is dropped), and byte 3 is Ctrl-Break.
TEST_F(ConsoleTest, ScriptedTextIsTypedText) {
  auto r = harness::RunPiped(Probe({"readline", "255"}), "caf\xC3\xA9 \xE2\x82\xAC!\r", Options());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Logged(), (std::vector<std::string>{"readline:caf\x82 !"})) << r.out << r.err;

  std::remove(log_.c_str());
  // The literal is split because a hex escape takes all the hex digits that follow: "\x03b" would
  // be the single character 0x3B.
  r = harness::RunPiped(Probe({"key", "key"}),
                        "a\x03"
                        "b",
                        Options());
  EXPECT_EQ(r.exit_code, 255) << r.out << r.err;
  EXPECT_NE(r.out.find("^C"), std::string::npos) << r.out;
  EXPECT_EQ(Logged(), std::vector<std::string>{}) << "the keys typed with the break are discarded";
}

TEST_F(ConsoleTest, ScriptedInputThatRunsOutEndsWithAMessage) {
  for (std::string ops : {"key", "readline"}) {
    std::vector<std::string> script = {"readline", "255", ops};
    // "readline" needs its bound; without it the probe would stop with a usage error before
    // reading anything.
    if (ops == "readline") script.push_back("255");
    std::remove(log_.c_str());
    auto r = harness::RunPiped(Probe(script), "only line\r", Options());
    EXPECT_EQ(r.exit_code, console::kInputEndedExitCode) << ops << ": neither 0, nor a Ctrl-Break";
    // On the screen, which is drawn on standard output here.
    EXPECT_NE(r.out.find("Input ended while the program was waiting for a key."), std::string::npos)
        << ops << ": a message about the input\nstdout:\n"
        << r.out << "\nstderr:\n"
        << r.err;
    // The first read used up the input, so the second operation must end the program without
    // returning and leaves no entry.
    EXPECT_EQ(Logged(), (std::vector<std::string>{"readline:only line"})) << ops;
  }
}

}  // namespace
