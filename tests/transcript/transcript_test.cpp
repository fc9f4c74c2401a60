// Output that is not a terminal able to position the cursor gets a plain-text transcript: the
// real programs with their answers from a pipe and standard output to a file, and under a
// terminal whose TERM is dumb. And the end of a run on a real terminal: the shell's next line
// starts on a fresh row, and a terminal too small for the screen gets the last screen as text.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"

namespace {

using namespace std::chrono_literals;
using harness::Lines;
using harness::Screen;

const std::string kBar = "\u2500";  // CP437 196 as a UTF-8 terminal shows it

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The log of PUNCHCFG naming a door "Gold Mine": its one screen.
std::vector<std::string> PunchcfgLog() {
  return {
      std::string(32, ' ') + "Punch v1.0 bETA",
      std::string(31, ' ') + Repeat(kBar, 15),
      std::string(21, ' ') + "Individual Door Configuration Utility",
      "",
      std::string(13, ' ') + "Door Name: Gold Mine" + Repeat("\u2592", 7),
      "",
      std::string(36, ' ') + "Done!",
  };
}

// TALLYCFG's answers: the two bulletins, five doors, one of them first given a directory that
// does not exist. The screen scrolls, and every row that leaves it is in the log, once.
constexpr char kTallycfgAnswers[] =
    "C:\\B.ANS\rC:\\B.ASC\r5\rOne\rC:\\\rTwo\rC:\\\rThree\rC:\\\rFour\rNOPE\rFour\rC:\\\r"
    "Five\rC:\\\r";

std::vector<std::string> TallycfgLog() {
  std::vector<std::string> log = {
      std::string(32, ' ') + Repeat(kBar, 15),
      std::string(32, ' ') + "TALLY v1.0 bETA",
      std::string(32, ' ') + Repeat(kBar, 15),
      std::string(33, ' ') + "Configuration",
      "",
      "       Path & Name Of Ansi Bulletin: C:\\B.ANS",
      "       Path & Name Of Ascii Bulletin: C:\\B.ASC",
      "       Number Of Doors On Your System: 5",
  };
  const std::string frame = std::string(21, ' ') + "\u250C" + Repeat(kBar, 13) + "\u2510";
  const struct {
    const char* name;
    const char* path;
    bool rejected;
  } entries[] = {{"One", "C:\\", false}, {"Two", "C:\\", false},  {"Three", "C:\\", false},
                 {"Four", "NOPE", true}, {"Four", "C:\\", false}, {"Five", "C:\\", false}};
  for (const auto& e : entries) {
    log.push_back("");
    log.push_back(frame);
    log.push_back(std::string(10, ' ') + "Door Name: " + e.name);
    log.push_back(std::string(10, ' ') + "Door Full Path: " + e.path);
    if (e.rejected) log.push_back(std::string(10, ' ') + "Invalid Directory!");
  }
  log.push_back("");
  log.push_back(std::string(37, ' ') + "Done!");
  return log;
}

struct Program {
  const char* name;
  const char* exe;
  const char* answers;
  std::vector<std::string> (*log)();
};

const Program kPrograms[] = {
    {"Punchcfg", "PUNCHCFG.EXE", "Gold Mine\r", PunchcfgLog},
    {"Tallycfg", "TALLYCFG.EXE", kTallycfgAnswers, TallycfgLog},
};

void PrintTo(const Program& p, std::ostream* out) {
  *out << p.name;
}

// No escape sequence, no bell, no control byte at all but the line ends.
void ExpectPlainText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    EXPECT_FALSE(c < 0x20 && c != '\n' && c != '\r')
        << "control byte " << int(c) << " at " << i << " in:\n"
        << text;
    if (c < 0x20 && c != '\n' && c != '\r') return;
  }
}

class Transcript : public ::testing::TestWithParam<Program> {
 protected:
  harness::Options Options() const {
    harness::Options o;
    o.cwd = dir_.Path();
    o.env["DOSDRIVE_C"] = dir_.Path();
    o.env["DOSPAUSE_PERCENT"] = "0";
    return o;
  }
  harness::TempDir dir_;
};

// Answers from a pipe, standard output to a file: the log, as the screens read.
TEST_P(Transcript, OfARunWithItsOutputInAFile) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" > RUN.LOG", "sh",
                                   harness::Program(GetParam().exe)};
  harness::RunResult r = harness::RunPiped(argv, GetParam().answers, Options());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string log = harness::ReadFile(dir_ / "RUN.LOG");
  ExpectPlainText(log);
  EXPECT_EQ(Lines(log), GetParam().log());
  EXPECT_EQ(log.back(), '\n');
}

// TERM=dumb, or no TERM at all: a terminal that cannot position the cursor (or that says
// nothing of what it can do) gets the same text.
TEST_P(Transcript, OnATerminalNamedDumbOrUnnamed) {
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(*term ? "TERM=dumb" : "TERM unset");
    harness::Options o = Options();
    if (*term) {
      o.env["TERM"] = term;
    } else {
      o.env.erase("TERM");
      o.unset_env.push_back("TERM");
    }
    Screen s({harness::Program(GetParam().exe)}, o);
    // Nothing shows until a row leaves the screen: the keys go once the terminal is taken over
    // (raw mode), so that their CRs stay CRs.
    s.WaitUntil([&] { return s.TerminalModes() != s.InitialModes() || !s.Running(); });
    ASSERT_NE(s.TerminalModes(), s.InitialModes()) << "the terminal was never taken over";
    s.Type(GetParam().answers);
    ASSERT_EQ(s.WaitExit(), 0) << s.Stderr();
    ExpectPlainText(s.Output());
    EXPECT_EQ(Lines(s.Output()), GetParam().log());
    EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Transcript, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

// TERM=dumb at a terminal (an editor's shell buffer): each question is on the screen, the
// cursor right after it, before any key is typed; what is typed follows as plain text, and
// the log still holds each row once, free of control sequences.
TEST(TranscriptAtADumbTerminal, ShowsEachQuestionBeforeAnyKey) {
  harness::TempDir dir;
  harness::Options o;
  o.cwd = dir.Path();
  o.env = {{"DOSDRIVE_C", dir.Path()}, {"TERM", "dumb"}, {"DOSPAUSE_PERCENT", "0"}};
  {
    Screen s({harness::Program("PUNCHCFG.EXE")}, o);
    ASSERT_TRUE(harness::WaitPrompt(s, "Door Name: "));
    EXPECT_EQ(s.CursorRow(), 5) << s.Dump();
    s.Type("Gold Mine\r");
    ASSERT_EQ(s.WaitExit(), 0) << s.Stderr();
    ExpectPlainText(s.Output());
    EXPECT_EQ(Lines(s.Output()), PunchcfgLog());
  }
  Screen s({harness::Program("TALLYCFG.EXE")}, o);
  const std::pair<const char*, const char*> answers[] = {
      {"Path & Name Of Ansi Bulletin: ", "C:\\B.ANS"},
      {"Path & Name Of Ascii Bulletin: ", "C:\\B.ASC"},
      {"Number Of Doors On Your System: ", "1"},
      {"Door Name: ", "One"},
      {"Door Full Path: ", "C:\\"}};
  for (const auto& [prompt, answer] : answers) {
    ASSERT_TRUE(harness::WaitPrompt(s, prompt)) << prompt;
    s.Type(std::string(answer) + "\r");
  }
  ASSERT_EQ(s.WaitExit(), 0) << s.Stderr();
  ExpectPlainText(s.Output());
  std::vector<std::string> lines = Lines(s.Output());
  for (const auto& [prompt, answer] : answers) {
    std::string row = std::string(prompt) + answer;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.ends_with(row); }),
              1)
        << row << " once, in:\n"
        << s.Output();
  }
}

// A terminal whose TERM is dumb, empty or unset cannot position the cursor: TALLYCFG, on its
// own or run by the interpreter from the shell, writes the transcript, and not one control
// sequence, at its end neither.
struct PlainTerminal {
  const char* label;
  const char* term;  // nullptr: unset
  bool through_interpreter;
};

const PlainTerminal kPlainTerminals[] = {
    {"DumbAlone", "dumb", false},   {"DumbThroughTheInterpreter", "dumb", true},
    {"EmptyAlone", "", false},      {"EmptyThroughTheInterpreter", "", true},
    {"UnsetAlone", nullptr, false}, {"UnsetThroughTheInterpreter", nullptr, true},
};

void PrintTo(const PlainTerminal& t, std::ostream* out) {
  *out << t.label;
}

class TranscriptAtAPlainTerminal : public ::testing::TestWithParam<PlainTerminal> {};

TEST_P(TranscriptAtAPlainTerminal, HoldsNoControlSequence) {
  const PlainTerminal& t = GetParam();
  harness::TempDir dir;
  harness::Options o;
  o.cwd = dir.Path();
  o.env = {{"DOSDRIVE_C", dir.Path()}, {"DOSPAUSE_PERCENT", "0"}};
  if (t.term != nullptr) {
    o.env["TERM"] = t.term;
  } else {
    o.unset_env.push_back("TERM");
  }
  std::vector<std::string> argv = {harness::Program("TALLYCFG.EXE")};
  if (t.through_interpreter) argv = {harness::Program("COMMAND.COM"), "/C Z:\\TALLYCFG.EXE"};
  Screen s(argv, o);
  ASSERT_TRUE(harness::WaitPrompt(s, "Path & Name Of Ansi Bulletin: "));
  s.Type("C:\\B.ANS\rC:\\B.ASC\r0\r");
  ASSERT_EQ(s.WaitExit(), 0) << s.Stderr();
  ExpectPlainText(s.Output());
  std::vector<std::string> lines = Lines(s.Output());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::string(37, ' ') + "Done!") << s.Output();
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

INSTANTIATE_TEST_SUITE_P(Terms, TranscriptAtAPlainTerminal, ::testing::ValuesIn(kPlainTerminals),
                         [](const auto& info) { return std::string(info.param.label); });

// Programs of one session share the screen: through the interpreter, a full-screen program
// and the interpreters before and after it write into one log, each row once and in order.
TEST(TranscriptOfASession, HoldsEveryProgramsRowsOnce) {
  harness::TempDir dir;
  auto script = [&](const std::string& name, const std::string& body) {
    harness::WriteFile(dir / name, "#!/bin/sh\n" + body);
    chmod((dir / name).c_str(), 0755);
  };
  // PUNCHCFG under a name of drive C:, and a batch of three commands.
  script("PUNCHCFG.COM", "exec \"$PUNCH\" \"$@\"\n");
  script("STEPS.COM", "\"$CMD\" '/C CD'\n\"$CMD\" '/C PUNCHCFG'\n\"$CMD\" '/C CD'\n");
  harness::Options o;
  o.cwd = dir.Path();
  o.env = {{"DOSDRIVE_C", dir.Path()},
           {"CMD", harness::Program("COMMAND.COM")},
           {"PUNCH", harness::Program("PUNCHCFG.EXE")}};
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$CMD\" '/C STEPS' > RUN.LOG"};
  harness::RunResult r = harness::RunPiped(argv, "Gold Mine\r", o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string log = harness::ReadFile(dir / "RUN.LOG");
  ExpectPlainText(log);
  // The first CD's line; PUNCHCFG's screen, which the second CD writes into at the cursor, right
  // after "Done!".
  std::vector<std::string> expected = {"C:\\"};
  for (const std::string& line : PunchcfgLog()) expected.push_back(line);
  expected.back() += "C:\\";
  EXPECT_EQ(Lines(log), expected);
}

// The glyphs in the locale's character set: UTF-8, CP437 bytes, else ASCII look-alikes.
TEST(TranscriptGlyphs, AreInTheLocalesCharacterSet) {
  const struct {
    const char* lang;
    std::string bar;    // row 2: fifteen of CP437 196
    std::string field;  // row 5: the name over the rest of the shaded field, CP437 177
  } cases[] = {
      {"C.UTF-8", Repeat("\u2500", 15), "Gold Mine" + Repeat("\u2592", 7)},
      {"C", std::string(15, '-'), "Gold Mine#######"},
      {"en_US.IBM437", std::string(15, '\xC4'), "Gold Mine" + std::string(7, '\xB1')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    harness::TempDir dir;
    harness::Options o;
    o.cwd = dir.Path();
    o.env["DOSDRIVE_C"] = dir.Path();
    o.env["LANG"] = c.lang;
    harness::RunResult r = harness::RunPiped({harness::Program("PUNCHCFG.EXE")}, "Gold Mine\r", o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[1], std::string(31, ' ') + c.bar);
    EXPECT_EQ(lines[4], std::string(13, ' ') + "Door Name: " + c.field);
  }
}

// A shell runs PUNCHCFG, then prints its next line: that line starts on the row below
// "Done!", at its start, and "Done!" stays as it was.
TEST(RunEnd, TheShellsNextLineStartsOnAFreshRow) {
  harness::TempDir dir;
  harness::Options o;
  o.cwd = dir.Path();
  o.env["DOSDRIVE_C"] = dir.Path();
  o.env["PUNCHCFG"] = harness::Program("PUNCHCFG.EXE");
  Screen s({"/bin/sh", "-c", "\"$PUNCHCFG\"; printf 'prompt$ '"}, o);
  ASSERT_TRUE(s.WaitForTextAt(14, 5, "Door Name: "));
  s.Type("Gold Mine\r");
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(s.Text(1, 7, 41), std::string(36, ' ') + "Done!") << s.Dump();
  EXPECT_EQ(s.Text(1, 8, 10), "prompt$   ") << s.Dump();
  EXPECT_EQ(s.CursorRow(), 8);
  EXPECT_EQ(s.CursorColumn(), 9);
}

// A terminal still too small when the program ends shows only the notice: the last screen
// follows it as text lines, so that it can be read. The answer comes from a script (keys
// typed at the notice answer nothing), which is taken whatever the terminal's size.
TEST(RunEnd, OnATerminalTooSmallTheLastScreenIsWrittenOut) {
  harness::TempDir dir;
  harness::Options o;
  o.cwd = dir.Path();
  o.env["DOSDRIVE_C"] = dir.Path();
  o.env["PUNCHCFG"] = harness::Program("PUNCHCFG.EXE");
  o.columns = 60;
  o.rows = 20;
  Screen s({"/bin/sh", "-c", "printf 'Gold Mine\\r' | \"$PUNCHCFG\""}, o);
  ASSERT_EQ(s.WaitExit(), 0) << s.Dump();
  EXPECT_EQ(harness::ReadFile(dir / "PUNCH.CFG"), "Gold Mine\r\n0\r\n") << "the script's answer";
  std::string notice = "(it is 60 x 20).";
  size_t at = s.Output().find(notice);
  ASSERT_NE(at, std::string::npos);
  std::string after = s.Output().substr(at + notice.size());
  // The line end after the notice, the screen's rows, and the terminal given back.
  std::vector<std::string> lines = Lines(after);
  ASSERT_FALSE(lines.empty()) << after;
  EXPECT_EQ(lines.front(), "");
  std::vector<std::string> screen(lines.begin() + 1, lines.end());
  if (!screen.empty() && screen.back().find('\x1b') != std::string::npos) {
    // What the restore writes after the last line end (no line of text).
    EXPECT_EQ(screen.back().find_first_not_of("\x18\x1b[0m?7h q"), std::string::npos)
        << screen.back();
    screen.pop_back();
  }
  EXPECT_EQ(screen, PunchcfgLog());
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

}  // namespace
