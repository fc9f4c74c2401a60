// The interpreter's command-line parsing, case by case as the DOS interpreter splits lines:
// redirection wherever it stands, quotes, and built-in names that end before "\" or ".".
#include "command/command_line.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using command::CommandAfterSwitch;
using command::CommandLine;
using command::ParseCommandLine;
using Mode = command::Redirection::Mode;

// Passed to ParseCommandLine as the test of what counts as a built-in, so the rows below depend on
// this list and not on the interpreter's own. Matching ignores case, which is why "cd\tally"
// splits just as "CD\TALLY" does.
bool TestBuiltin(std::string_view name) {
  for (std::string_view b : {"CD", "MD", "COPY", "TYPE", "DEL"}) {
    // Must come before the loop: name[i] is unchecked and i runs up to b.size(). It also makes the
    // match whole, so "CDX" (3) is not taken for "CD" (2).
    if (name.size() != b.size()) continue;
    bool same = true;
    for (size_t i = 0; i < b.size(); ++i) {
      // Only the typed side is raised, so an entry added to the list in lower case would never
      // match. The cast is needed because toupper is undefined for negative values, which a char
      // above 127 has where char is signed.
      if (std::toupper(static_cast<unsigned char>(name[i])) != b[i]) same = false;
    }
    if (same) return true;
  }
  return false;
}

// One line and the full result expected from it. The rows fill the fields by position, so a new
// field or a changed order touches each row.
struct Case {
  std::string line;
  std::string name;
  std::vector<std::string> args;
  // The text after the name as typed: quotes stay, unlike in args, and outer blanks go. A
  // redirection is cut out but the blanks around it are not closed up: "A >> LOG.TXT B" gives "A
  // B", with three blanks.
  std::string tail;
  Mode mode;
  // Quotes removed, otherwise as typed ("prn:" keeps its case and colon); empty when mode is
  // kNone.
  std::string target;
};

TEST(CommandLine, SplitsNameWordsAndRedirection) {
  const Case cases[] = {
      {"TYPE REGISTER.FRM>PRN", "TYPE", {"REGISTER.FRM"}, "REGISTER.FRM", Mode::kCreate, "PRN"},
      {"TYPE A >PRN", "TYPE", {"A"}, "A", Mode::kCreate, "PRN"},
      {"TYPE A> PRN", "TYPE", {"A"}, "A", Mode::kCreate, "PRN"},
      {"TYPE A > prn:", "TYPE", {"A"}, "A", Mode::kCreate, "prn:"},
      {">PRN TYPE A", "TYPE", {"A"}, "A", Mode::kCreate, "PRN"},
      {"TYPE A>>LOG.TXT", "TYPE", {"A"}, "A", Mode::kAppend, "LOG.TXT"},
      {"TYPE A >> LOG.TXT B", "TYPE", {"A", "B"}, "A   B", Mode::kAppend, "LOG.TXT"},
      {"TYPE A>X>Y", "TYPE", {"A"}, "A", Mode::kCreate, "Y"},  // the last one counts
      {"TYPE A>\"MY LOG\"", "TYPE", {"A"}, "A", Mode::kCreate, "MY LOG"},
      // Quotes: one word, quotes removed; ">" inside is an ordinary character.
      {"TYPE \"C:\\A>B\\X.TXT\"",
       "TYPE",
       {"C:\\A>B\\X.TXT"},
       "\"C:\\A>B\\X.TXT\"",
       Mode::kNone,
       ""},
      {"COPY \"MY FILE.TXT\" D:\\",
       "COPY",
       {"MY FILE.TXT", "D:\\"},
       "\"MY FILE.TXT\" D:\\",
       Mode::kNone,
       ""},
      {"COPY A\"B C\"D E", "COPY", {"AB CD", "E"}, "A\"B C\"D E", Mode::kNone, ""},
      {"TYPE \"A>B", "TYPE", {"A>B"}, "\"A>B", Mode::kNone, ""},  // open quote runs to the end
      // Built-in names end at "\" "." "/" as in DOS.
      {"CD\\TALLY", "CD", {"\\TALLY"}, "\\TALLY", Mode::kNone, ""},
      {"cd\\tally", "cd", {"\\tally"}, "\\tally", Mode::kNone, ""},
      {"CD..", "CD", {".."}, "..", Mode::kNone, ""},
      {"CD/", "CD", {"/"}, "/", Mode::kNone, ""},
      {"MD C:\\TALLY", "MD", {"C:\\TALLY"}, "C:\\TALLY", Mode::kNone, ""},
      {"  \tMD   C:\\TALLY  ", "MD", {"C:\\TALLY"}, "C:\\TALLY", Mode::kNone, ""},
      {"CD", "CD", {}, "", Mode::kNone, ""},
      // Programs keep their whole name; a switch ends it.
      {"TALLYCFG", "TALLYCFG", {}, "", Mode::kNone, ""},
      {"TALLYCFG.EXE /X Y", "TALLYCFG.EXE", {"/X", "Y"}, "/X Y", Mode::kNone, ""},
      {"PROG/X", "PROG", {"/X"}, "/X", Mode::kNone, ""},
      {"SUB\\PROG.COM", "SUB\\PROG.COM", {}, "", Mode::kNone, ""},
      {"CDX", "CDX", {}, "", Mode::kNone, ""},  // not CD: the name goes on
      {"C:", "C:", {}, "", Mode::kNone, ""},
      {"\"MY PROG\" A", "MY PROG", {"A"}, "A", Mode::kNone, ""},
      {"", "", {}, "", Mode::kNone, ""},
      {"   ", "", {}, "", Mode::kNone, ""},
  };
  for (const Case& c : cases) {
    CommandLine got = ParseCommandLine(c.line, TestBuiltin);
    // The brackets make leading and trailing blanks visible in a failure, which matters for rows
    // such as "   ".
    SCOPED_TRACE("line: [" + c.line + "]");
    // Each row here must parse without error; lines that are refused belong in the next test.
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.args, c.args);
    EXPECT_EQ(got.tail, c.tail);
    EXPECT_EQ(got.output.mode, c.mode);
    EXPECT_EQ(got.output.target, c.target);
  }
}

// Only the message is compared, in full; what the other fields hold after an error is left open.
TEST(CommandLine, RefusesWhatCannotRun) {
  const std::pair<std::string, std::string> cases[] = {
      {"TYPE A>", "Syntax error"},
      {"TYPE A>>  ", "Syntax error"},
      {"TYPE A<B", "Input redirection (<) is not supported"},
      {"TYPE A|MORE", "Pipes (|) are not supported"},
      // A name that is nothing but quotes names no command: never an empty line that succeeds.
      {"\"\" DEL X.TXT", "Bad command or file name"},
      {"\"\"\"\"", "Bad command or file name"},
  };
  for (const auto& [line, error] : cases) {
    EXPECT_EQ(ParseCommandLine(line, TestBuiltin).error, error) << "line: [" << line << "]";
  }
  // Quoted, the same characters are plain.
  EXPECT_EQ(ParseCommandLine("TYPE \"A<B|C\"", TestBuiltin).error, "");
}

// Exactly two characters are taken after any leading blanks, and the rest comes back untouched:
// "/CMD C:\TALLY" gives "MD C:\TALLY", and "/C MD" keeps its blank.
TEST(CommandLine, FindsTheCommandAfterTheSwitch) {
  // An empty string and nullopt differ: "/C" alone is a switch with an empty command, while "/" or
  // "/K MD X" has no such switch.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/C MD C:\\TALLY", " MD C:\\TALLY"},
      {"/CMD C:\\TALLY", "MD C:\\TALLY"},
      {"/cCD\\X", "CD\\X"},
      {"  /C TYPE A>PRN", " TYPE A>PRN"},
      {"/CC:", "C:"},
      {"/C", ""},
      {"MD X", std::nullopt},
      {"/K MD X", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& [tail, expected] : cases) {
    auto got = CommandAfterSwitch(tail);
    // ASSERT, not EXPECT: once both sides agree on having a value, the check of got below also
    // covers the dereference of expected.
    ASSERT_EQ(got.has_value(), expected.has_value()) << "tail: [" << tail << "]";
    if (got) {
      EXPECT_EQ(std::string(*got), *expected) << "tail: [" << tail << "]";
    }
  }
}

}  // namespace
