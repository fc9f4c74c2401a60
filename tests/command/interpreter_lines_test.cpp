// COMMAND.COM started from a host shell, as a sysop uses it to make a directory or try a
// command: a line tool. Its messages come as plain lines at the terminal's cursor, below what
// the shell has written, which stays; no clear, no colours, no control sequence at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/harness/harness.hpp"

namespace {

using namespace std::chrono_literals;

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The screen's row from column 1, trailing blanks dropped.
std::string Trimmed(harness::Screen& s, int row) {
  std::string text = s.Row(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(InterpreterFromAShell, WritesItsMessagesBelowTheShellsLines) {
  const struct {
    const char* what;
    const char* script;  // $CMD is the interpreter
    std::vector<std::string> rows;
  } cases[] = {
      {"a command that prints nothing",
       "printf 'shell line one\\nshell line two\\n'; \"$CMD\" /C MD X; printf 'next\\n'",
       {"shell line one", "shell line two", "next"}},
      {"a command's message",
       "printf 'shell line one\\nshell line two\\n'; \"$CMD\" /C MD X; \"$CMD\" /C MD X; "
       "printf 'next\\n'",
       {"shell line one", "shell line two", "Unable to create directory", "next"}},
      {"no arguments: the usage line",
       "printf 'shell line\\n'; \"$CMD\"; printf 'next\\n'",
       {"shell line", "This COMMAND.COM runs single commands only: COMMAND.COM /C command",
        "next"}},
      {"two lines of one command, after a shell line without its end",
       "printf 'half a line'; \"$CMD\" /C COPY NOPE.TXT Y; printf 'next\\n'",
       {"half a lineFile not found - NOPE.TXT", "        0 file(s) copied", "next"}},
      {"a directory's name",
       "printf 'shell line\\n'; \"$CMD\" /C CD; printf 'next\\n'",
       {"shell line", "C:\\", "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    harness::TempDir dir;
    harness::Options o;
    o.cwd = dir.Path();
    o.env = {{"DOSDRIVE_C", dir.Path()}, {"CMD", harness::Program("COMMAND.COM")}};
    harness::Screen s({"/bin/sh", "-c", c.script}, o);
    ASSERT_EQ(s.WaitExit(30s), 0) << s.Dump() << s.Stderr();
    int rows = static_cast<int>(c.rows.size());
    for (int row = 1; row <= rows; ++row) {
      EXPECT_EQ(Trimmed(s, row), c.rows[row - 1]) << "row " << row << "\n" << s.Dump();
    }
    EXPECT_EQ(Trimmed(s, rows + 1), "") << s.Dump();
    EXPECT_EQ(s.CursorRow(), rows + 1);
    EXPECT_EQ(s.CursorColumn(), 1);
    EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << "a control sequence was sent";
    EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  }
}

TEST(InterpreterFromAShell, MakesTheDirectoryWithoutAWord) {
  harness::TempDir dir;
  harness::Options o;
  o.cwd = dir.Path();
  o.env = {{"DOSDRIVE_C", dir.Path()}};
  harness::Screen s({harness::Program("COMMAND.COM"), "/C", "MD", "X"}, o);
  ASSERT_EQ(s.WaitExit(30s), 0) << s.Dump();
  EXPECT_TRUE(IsDirectory(dir / "X"));
  EXPECT_EQ(s.Output(), "");
}

// Standard output to a pipe: the same lines, each ended by a line feed alone.
TEST(InterpreterFromAShell, WritesPlainLinesToAPipe) {
  harness::TempDir dir;
  harness::Options o;
  o.cwd = dir.Path();
  o.env = {{"DOSDRIVE_C", dir.Path()}};
  harness::RunResult r =
      harness::RunPiped({harness::Program("COMMAND.COM"), "/C COPY NOPE.TXT Y"}, "", o);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "File not found - NOPE.TXT\n        0 file(s) copied\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
