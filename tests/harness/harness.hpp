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

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

using namespace std::chrono_literals;

// The test line that called a harness function, so that a failure points at the test.
// (std::source_location is missing from the clang and library pair on our machines.)
struct Where {
  Where(const char* f = __builtin_FILE(), int l = __builtin_LINE()) : file(f), line(l) {}
  const char* file;
  int line;
};

// The directory that holds the system's programs (build/bin), from the environment variable
// DT_BIN_DIR that CTest sets, else a path relative to the test binary.
std::string BinDir();
// The directory of the programs built only for the tests, the probes and stand-ins
// (build/tests/bin), from DT_TEST_BIN_DIR, else a path relative to the test binary.
std::string TestBinDir();
// The program of that name: in TestBinDir() when it is there, else in BinDir().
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

// Whole-file helpers, byte for byte. ReadFile fails the test when the file cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

// Waits until `done` holds, looking every 10 ms, for at most `timeout`; a last look comes after
// the deadline. The tests' one deadline loop: a test waits for a state, never for a time.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);

// Bytes readable in a failure message: ESC, CR, LF and BS by name, other control codes and the
// bytes above 126 as \xNN, the rest as they are; "(nothing)" for none.
std::string Printable(std::string_view bytes);
// Whether the process holds an unnamed file (O_TMPFILE) of the host directory `dir` open: a
// new file under way that has no name yet.
bool HoldsUnnamedFile(pid_t pid, const std::string& dir);

// Today's date as the programs write it in TALLY.CFG's first line ("24 December 2026"): the
// day without a leading zero, the month's name, the year in four digits, in local time.
std::string Today();

// A log's lines, LF-separated, a CR before each line end dropped (a terminal's driver adds
// it); a last line without its LF counts too.
std::vector<std::string> Lines(const std::string& text);

struct Options {
  std::string cwd{};                         // "" = the test's own
  std::map<std::string, std::string> env{};  // added to / replacing the environment
  std::vector<std::string> unset_env{};      // removed from the environment
  int columns = 80;
  int rows = 25;
  // Defaults that make the colours exact: TERM=xterm-256color, COLORTERM=truecolor,
  // LANG=C.UTF-8. Options.env overrides them. DOSMACHINE is always removed (unless set in
  // env), so that every program boots a machine of its own.
  // Screen: standard error goes to a pipe of its own (shown in failure messages, see Stderr())
  // instead of the terminal; set false to let it reach the terminal like stdout.
  bool capture_stderr = true;
  // RunPiped: the program is killed and the test fails when it runs longer.
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  // The user and group the program runs as (set in the child before exec, supplementary
  // groups dropped); -1 keeps the test's own. Root passes every permission check, so the
  // tests of permissions run the program as kNobody when they run as root.
  int uid = -1;
  int gid = -1;
  // Screen: called with each piece of the program's output as it is read, before the
  // emulator takes it (a recording of the session keeps the pieces with their times).
  std::function<void(std::string_view)> on_output{};
};

// The tests' one scratch machine: drives C: and D: as the folders C and D of a fresh scratch
// directory, with the directories a test asks for made below them ("C/BBS/DOORS/GOLD").
// Options() runs a program there: started in `start`, DOSDRIVE_C and DOSDRIVE_D set.
class ScratchMachine {
 public:
  explicit ScratchMachine(std::initializer_list<std::string_view> dirs = {});
  // A host path below the scratch directory ("C/BBS/TALLY.CFG"); "" is the directory itself.
  std::string Host(std::string_view path) const;
  void Make(std::initializer_list<std::string_view> dirs) const;
  harness::Options Options(std::string_view start = "C") const;

 private:
  TempDir tmp_;
};

// The unprivileged user and group that permission tests run programs as.
constexpr int kNobody = 65534;

// Makes a scratch tree usable by every user: each directory gets mode 0777 and each file
// read and write for all, so that a program run as kNobody can work in it. Permissions that
// a test sets afterwards then stand alone.
void OpenToEveryone(const std::string& path);

struct CellInfo {
  int ch = ' ';  // the character as its CP437 code (-1 when the glyph has none)
  int fg = 7;    // VGA colour 0-15
  int bg = 0;    // VGA colour 0-7
  bool blink = false;
  bool bold = false;  // as a terminal of eight colours shows the bright foregrounds
  bool operator==(const CellInfo&) const = default;
};

// The named keys that Key() knows: "F1".."F12", "Up", "Down", "Left", "Right", "Home", "End",
// "PgUp", "PgDn", "Ins", "Del", "Esc", "Enter", "Backspace", "Tab", "Shift-Tab",
// "Ctrl-A".."Ctrl-Z", "Alt-A".."Alt-Z" (either case: Esc then the lower-case letter), and
// "Shift-", "Ctrl-", "Alt-" (combinable) before an F-key or a cursor key, all as xterm sends
// them (Backspace is DEL, 127). Key("Esc") also waits until the program has read the byte
// and 150 ms more, so that a following key is not taken as part of an Esc sequence.
class Screen {
 public:
  Screen(std::vector<std::string> argv, Options options = {});
  ~Screen();  // kills the program if it still runs
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Input.
  void Type(std::string_view bytes);                  // raw bytes to the program's terminal
  void Key(std::string_view name, Where where = {});  // one named key

  // Waiting. Each pumps the program's output into the emulator while it waits, and fails the
  // current test at the caller's line (with a dump of the screen and the program's standard
  // error) on timeout, or as soon as the program has ended without the text showing.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = 5s, Where where = {});
  bool WaitForTextAt(int column, int row, std::string_view text,
                     std::chrono::milliseconds timeout = 5s, Where where = {});
  // Until the program has written `text` (plain ASCII, as it goes out): for a message that the
  // next screen may replace before a look at the screen would find it.
  bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout = 5s,
                     Where where = {});
  void Settle(std::chrono::milliseconds quiet = 50ms);  // until no output for `quiet`
  // Until `done` holds, looked at each time the output has been quiet for 10 ms, for at most
  // `timeout`; a last look comes after the deadline, or once the program has ended. Fails
  // nothing itself: the caller says what it waited for.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);
  // The exit code; 128+n for signal n; -1 on timeout.
  int WaitExit(std::chrono::milliseconds timeout = 10s, Where where = {});
  bool Running();
  pid_t Pid() const { return pid_; }
  void Signal(int sig);
  // Waits until the program has read everything typed so far (the terminal's input queue is
  // empty), or all but `unread` bytes of it. False, with a failure, on timeout.
  bool WaitInputTaken(std::chrono::milliseconds timeout = 5s, Where where = {});
  bool WaitInputLeft(int unread, std::chrono::milliseconds timeout = 5s, Where where = {});
  // Changes the terminal's size, as a user dragging the window would (the program gets
  // SIGWINCH).
  void Resize(int columns, int rows);
  // The terminal stops taking the program's output, as over a dead link or with a pty that
  // nobody reads (its writes block, or fail with EAGAIN when non-blocking), and takes it again.
  void StopOutput();
  void ResumeOutput();

  // The screen, positions from 1, 1.
  CellInfo Cell(int column, int row);
  std::string Row(int row);  // the row's 80 characters (CP437 codes as bytes)
  std::string Text(int column, int row, int length);
  std::string Dump();        // the whole screen as text, for failure messages
  std::string DumpColors();  // per cell the foreground and background as hex digits
  int CursorColumn();
  int CursorRow();
  bool CursorVisible();
  int CursorShape();  // DECSCUSR as libvterm holds it: 1 block, 2 underline, 3 bar
  bool AltScreen();   // true while the program shows the alternate screen
  int Bells();
  const std::string& Output() const { return output_; }  // every byte the program wrote
  const std::string& Stderr();  // what the program wrote to standard error (capture_stderr)

  // The pseudo-terminal's modes now, as readable text (flags by name, control characters),
  // to compare with InitialModes(): those of the fresh terminal before the program started.
  std::string TerminalModes();
  const std::string& InitialModes() const { return initial_modes_; }

 private:
  void Pump(std::chrono::milliseconds wait);
  struct Impl;
  Impl* impl_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  int exit_code_ = -1;
  std::string initial_modes_;
};

// Waits until the cursor stands right after `prompt`, i.e. the program waits for the answer.
// False, with a failure and a dump of the screen, on timeout or when the program has ended.
bool WaitPrompt(Screen& s, std::string_view prompt, std::chrono::milliseconds timeout = 10s);

// Runs a program with no terminal (and no controlling terminal): stdin from `input` through a
// pipe, closed after the last byte, stdout and stderr captured.
struct RunResult {
  int exit_code;
  std::string out;
  std::string err;
};
RunResult RunPiped(std::vector<std::string> argv, std::string_view input, Options options = {},
                   Where where = {});

// BIOS key words (scan code and character) in hex, for failure messages: "1E61 1C0D ", or
// "(none)".
std::string KeyWords(const std::vector<uint16_t>& keys);

// CP437 <-> Unicode as a UTF-8 terminal shows the 256 codes (control-code glyphs included).
// Cp437FromGlyph gives -1 for a character that has no CP437 code.
int Cp437FromGlyph(char32_t glyph);
char32_t GlyphFromCp437(uint8_t code);
std::string Utf8FromCp437(std::string_view cp437);  // for readable failure messages
// The printable ASCII character that a terminal without UTF-8 shows for a CP437 code.
char AsciiFromCp437(uint8_t code);

}  // namespace harness
