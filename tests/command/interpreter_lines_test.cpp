// COMMAND.COM started from a host shell, as a sysop uses it to make a directory or try a
// command: a line tool. Its messages come as plain lines at the terminal's cursor, below what
// the shell has written, which stays; no clear, no colours, no control sequence at all.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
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

// The names in a directory, hidden ones included.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// Waits until the file exists (a state the script or a preloaded stand-in makes).
bool WaitFile(harness::Screen& s, const std::string& path) {
  if (s.WaitUntil([&] { return harness::FileExists(path); }, 20s)) return true;
  ADD_FAILURE() << "no " << path << "\n" << s.Dump() << s.Stderr();
  return false;
}

// A line typed while the shell has the interpreter copy a file is the next program's: the
// copy reads no key, so it neither takes the line nor changes the terminal's modes.
TEST(InterpreterFromAShell, LeavesTypeAheadForTheNextProgram) {
  harness::TempDir dir;
  harness::WriteFile(dir / "A.BIN", std::string(20 * 1024, 'a'));
  harness::Options o;
  o.cwd = dir.Path();
  o.env = {{"DOSDRIVE_C", dir.Path()}, {"CMD", harness::Program("COMMAND.COM")}};
  harness::Screen s({"/bin/sh", "-c",
                     "printf 'ready\\n'; while [ ! -e GO ]; do sleep 0.01; done; "
                     "\"$CMD\" /C COPY A.BIN X.DAT; read l; echo \"got:[$l]\""},
                    o);
  ASSERT_TRUE(s.WaitForText("ready"));
  s.Type("hello\r");
  ASSERT_TRUE(s.WaitForText("hello"));  // the terminal's own echo: the line waits in it
  harness::WriteFile(dir / "GO", "");
  EXPECT_TRUE(s.WaitForText("got:[hello]", 20s)) << s.Stderr();
  EXPECT_EQ(s.WaitExit(20s), 0) << s.Dump();
  EXPECT_EQ(harness::ReadFile(dir / "X.DAT"), harness::ReadFile(dir / "A.BIN"));
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

// An interpreter killed outright in the middle of a copy leaves the terminal as the user had
// it, and the next copy into that directory leaves no part of the killed one behind.
TEST(InterpreterFromAShell, KilledDuringACopyLeavesModesAndNoPartialFile) {
  harness::TempDir dir;
  harness::WriteFile(dir / "A.BIN", std::string(64 * 1024, 'a'));
  harness::WriteFile(dir / "B.BIN", "b");
  ASSERT_EQ(mkdir((dir / "D").c_str(), 0755), 0);
  harness::Options o;
  o.cwd = dir.Path();
  o.env = {{"DOSDRIVE_C", dir.Path()},
           {"CMD", harness::Program("COMMAND.COM")},
           {"HOLD", harness::TestBinDir() + "/libhold_copy.so"},
           {"DT_HOLD_COPY_MARK", dir / "HELD"}};
  harness::Screen s({"/bin/sh", "-c",
                     "LD_PRELOAD=\"$HOLD\" \"$CMD\" /C COPY A.BIN D; echo \"first:$?\"; "
                     "\"$CMD\" /C COPY B.BIN D; echo \"second:$?\""},
                    o);
  ASSERT_TRUE(WaitFile(s, dir / "HELD"));
  pid_t copying = 0;
  for (auto deadline = std::chrono::steady_clock::now() + 10s; copying <= 0;) {
    copying = std::atoi(harness::ReadFile(dir / "HELD").c_str());
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  }
  ASSERT_EQ(kill(copying, SIGKILL), 0);
  ASSERT_TRUE(s.WaitForText("first:137"));
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
  ASSERT_TRUE(s.WaitForText("second:0")) << s.Stderr();
  EXPECT_EQ(s.WaitExit(20s), 0);
  EXPECT_EQ(Names(dir / "D"), std::vector<std::string>{"B.BIN"});
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

}  // namespace
