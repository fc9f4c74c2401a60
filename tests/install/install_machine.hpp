// A temporary machine on which the installer's tests run INSTALL as a sysop would: from the
// package's directory, with COMSPEC naming the real interpreter (or a recording stand-in for
// it), and helpers to wait for the screens and to compare the copies with the package.
//
//   InstallMachine m;              // C:\TALLYPKG holds the built package, C:\BBS its doors
//   m.RecordCommands();            // optional: log every command tail, then run it as usual
//   harness::Screen s(m.Installer(), m.Options());
//   WaitCursor(s, 51, 12);         // the drive question waits
//   ...
//   EXPECT_EQ(m.Commands(), (std::vector<std::string>{"/CMD C:\\TALLY", ...}));
//   ExpectPackageIn(m, "C/TALLY");
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/harness.hpp"

namespace install_test {

using namespace std::chrono_literals;

// The eight package files in the order the installer checks them, and in the order it copies
// them (INSTALL.EXE sixth).
inline constexpr std::array<std::string_view, 8> kCheckOrder = {
    "TALLY.EXE", "TALLYCFG.EXE", "PUNCH.EXE",    "PUNCHCFG.EXE",
    "TALLY.DOC", "FILE_ID.DIZ",  "REGISTER.FRM", "INSTALL.EXE"};
inline constexpr std::array<std::string_view, 8> kCopyOrder = {
    "TALLY.EXE", "TALLYCFG.EXE", "PUNCH.EXE",   "PUNCHCFG.EXE",
    "TALLY.DOC", "INSTALL.EXE",  "FILE_ID.DIZ", "REGISTER.FRM"};

// Host directories of the drives, below one temporary directory that goes with the object:
//   C/            drive C:
//   C/TALLYPKG    every file of the built package (build/package), where INSTALL starts
//   C/BBS         a small BBS with the doors C:\BBS\DOORS\GOLD and C:\BBS\DOORS\SPACE
//   D/            drive D:, empty
// Drive Z: is the build's program directory, which holds the real interpreter.
class InstallMachine : public harness::ScratchMachine {
 public:
  InstallMachine();
  InstallMachine(const InstallMachine&) = delete;
  InstallMachine& operator=(const InstallMachine&) = delete;

  // The installer as the sysop starts it: the copy in C:\TALLYPKG.
  std::vector<std::string> Installer() const;

  // The settings of a run: the working directory C:\TALLYPKG; DOSDRIVE_C, DOSDRIVE_D and
  // DOSDRIVE_Z; COMSPEC (Z:\COMMAND.COM, or the recorder once RecordCommands was called);
  // DOSPRN a file (PrinterOutput); DOSPAUSE_PERCENT 50, so that the fixed pauses are shorter
  // but the copy screen still stays a second to be looked at (set it to 100 in the options
  // for the real pauses). Tests may change the options they get.
  harness::Options Options() const;

  // From now on COMSPEC names the recording stand-in: each command tail is logged, then,
  // when `run` is true, the real interpreter runs it.
  void RecordCommands(bool run = true);
  // The tails logged so far, in order, byte for byte.
  std::vector<std::string> Commands() const;
  // Commands after the first `passed` wait until HoldCommands is called with a larger number
  // or ReleaseCommands (RecordCommands only).
  void HoldCommands(int passed);
  void ReleaseCommands();

  // What was sent to the printer ("" when nothing was).
  std::string PrinterOutput() const;

  // The names in a host directory below the temporary one, sorted; directories end in "/".
  std::vector<std::string> List(std::string_view path) const;

 private:
  bool record_ = false;
  bool run_recorded_ = true;
};

// The bytes of a file of the built package (build/package).
std::string PackageBytes(std::string_view name);

// Every one of the eight package files in the host directory `dir` (below the machine's
// temporary directory), byte for byte as in the built package, and nothing else there.
void ExpectPackageIn(const InstallMachine& m, std::string_view dir, harness::Where where = {});

// Waits, pumping the program's output, until `done` holds. Fails the test with `what` and a
// dump of the screen on timeout or when the program has ended first.
bool WaitUntil(harness::Screen& s, const std::function<bool()>& done, std::string_view what,
               std::chrono::milliseconds timeout = 15s, harness::Where where = {});
// Waits until the cursor stands at the column and row given.
bool WaitCursor(harness::Screen& s, int column, int row, std::chrono::milliseconds timeout = 15s,
                harness::Where where = {});
// Waits until the recorder has logged `count` commands (RecordCommands).
bool WaitCommands(harness::Screen& s, const InstallMachine& m, size_t count,
                  std::chrono::milliseconds timeout = 15s, harness::Where where = {});

// Expects `text` at the column and row given, every cell of it in these colours.
void ExpectCells(harness::Screen& s, int column, int row, std::string_view text, int fg, int bg,
                 bool blink, harness::Where where = {});

// The installer's halting error screen, as it stands when the program has ended: "Error!"
// blinking yellow at column 39 of row 10, `message` in white from column 10 of row 12, every
// other row blank, row 13 cleared black on black, the cursor at column 1 of row 24.
void ExpectHaltScreen(harness::Screen& s, std::string_view message, harness::Where where = {});

// Waits until the copy screen is complete: "Done!" on row 10 and the cursor at column 1 of
// row 24, where it stands during the pause that follows.
bool WaitDone(harness::Screen& s, harness::Where where = {});

// Enter on the note screen and at both destination questions: the run goes on with the
// defaults C and TALLY. Returns once the directory answer has been typed.
void AcceptDefaults(harness::Screen& s);
// Enter on the note screen, then the two answers typed, each ended with Enter. Returns once
// the directory answer has been typed.
void AnswerDestination(harness::Screen& s, std::string_view drive, std::string_view directory,
                       harness::Where where = {});

}  // namespace install_test
