// Runs a real program under a pseudo-terminal and feeds everything it writes to a real
// terminal emulator (libvterm), so that tests see the screen as a person would: characters,
// colours, blink and the cursor at their row and column.
//
//   harness::Screen s({"build/bin/PUNCHCFG.EXE"}, {.cwd = dir});
//   s.WaitForText("Door Name:");
//   s.Type("Gold Mine\r");
//   EXPECT_EQ(s.WaitExit(), 0);
//   EXPECT_EQ(s.Cell(37, 7).fg, 15);
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

using namespace std::chrono_literals;

// The directory that holds the built programs (build/bin), from the environment variable
// DT_BIN_DIR that CTest sets, else a path relative to the test binary.
std::string BinDir();
// BinDir() + "/" + name.
std::string Program(std::string_view name);

// A fresh empty directory for one test, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Whole-file helpers, byte for byte.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

struct Options {
  std::string cwd;                              // "" = the test's own
  std::map<std::string, std::string> env;       // added to / replacing the environment
  std::vector<std::string> unset_env;           // removed from the environment
  int columns = 80;
  int rows = 25;
  // Defaults that make the colours exact: TERM=xterm-256color, COLORTERM=truecolor,
  // LANG=C.UTF-8. Options.env overrides them.
};

struct CellInfo {
  int ch = ' ';      // the character as its CP437 code (-1 when the glyph has none)
  int fg = 7;        // VGA colour 0-15
  int bg = 0;        // VGA colour 0-7
  bool blink = false;
  bool operator==(const CellInfo&) const = default;
};

// The named keys that Key() knows: "F1".."F12", "Up", "Down", "Left", "Right", "Home", "End",
// "PgUp", "PgDn", "Ins", "Del", "Esc", "Enter", "Backspace", "Tab", "Ctrl-A".."Ctrl-Z",
// "Alt-A".."Alt-Z" (as xterm sends them).
class Screen {
 public:
  Screen(std::vector<std::string> argv, Options options = {});
  ~Screen();  // kills the program if it still runs
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Input.
  void Type(std::string_view bytes);  // raw bytes to the program's terminal
  void Key(std::string_view name);    // one named key

  // Waiting. Each pumps the program's output into the emulator while it waits, and fails the
  // current test (with a dump of the screen) on timeout.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 5s);
  bool WaitForTextAt(int column, int row, std::string_view text,
                     std::chrono::milliseconds timeout = 5s);
  void Settle(std::chrono::milliseconds quiet = 50ms);  // until no output for `quiet`
  int WaitExit(std::chrono::milliseconds timeout = 10s);  // exit code; 128+n for signal n
  bool Running();
  pid_t Pid() const { return pid_; }
  void Signal(int sig);

  // The screen, positions from 1, 1.
  CellInfo Cell(int column, int row);
  std::string Row(int row);  // the row's 80 characters (CP437 codes as bytes)
  std::string Text(int column, int row, int length);
  std::string Dump();        // the whole screen as text, for failure messages
  int CursorColumn();
  int CursorRow();
  bool CursorVisible();
  int Bells();
  const std::string& Output() const { return output_; }  // every byte the program wrote

  // The pseudo-terminal's modes now (to compare with those before the program started).
  std::string TerminalModes();

 private:
  void Pump(std::chrono::milliseconds wait);
  struct Impl;
  Impl* impl_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  int exit_code_ = -1;
};

// Runs a program with no terminal: stdin from `input`, stdout and stderr captured.
struct RunResult {
  int exit_code;
  std::string out;
  std::string err;
};
RunResult RunPiped(std::vector<std::string> argv, std::string_view input, Options options = {});

}  // namespace harness
