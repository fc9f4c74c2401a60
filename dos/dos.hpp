// The DOS services that the three programs use, with the one error convention.
//
// Error convention: a failing operation leaves a numeric code pending (one per program).
// While a code is pending, the text reads and writes (WriteText, WriteChar, WriteNumber,
// WriteLine, ReadLine, ReadInteger, on files and on the console) do nothing; every other
// operation still acts. A call site that stops follows its operation with IoCheck(), which
// ends the program with the run-time error report when a code is pending, its own or an
// earlier one. LastIoError gives the pending code and clears it.
//
//   CreateText(ConfigFile);   // leaves a failure pending
//   AppendText(ConfigFile);
//   IoCheck();                // stops here if either failed
//
// That is what the programs see. Beneath it each layer reports failures one way:
// - dos/: a DOS code, always (host errno values become one in host_errors.cpp, where they are
//   met). A service the programs call leaves it pending (SetIoError); a step inside the layer
//   returns it, alone (an int, 0 for success) or as the `error` field of what it found
//   (HostPath, path::Resolved).
// - command/: a command shows its own message and returns false; a step of a command returns
//   a Refusal, the message to show or nothing (command/refusal.hpp).
// - console/: nothing fails on the emulated screen; the keyboard's end of input and Ctrl-Break
//   are states asked for (InputEnded, BreakPending), not codes.
// - Host system calls keep their own convention (false or -1 with errno) in the few helpers
//   that wrap one, and go no further up than the step that calls them.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "console/short_string.hpp"
#include "dos/descriptor.hpp"

namespace dos {

// The console operations that are not text reads or writes act whatever is pending.
using console::Beep;
using console::BiosCursorEndLine;
using console::ClearScreen;
using console::ClearToEol;
using console::InputEnded;
using console::InputRanOut;
using console::KeyPressed;
using console::MoveTo;
using console::Pause;
using console::ReadKey;
using console::SetCursorShape;
using console::SetTextBackground;
using console::SetTextColor;
using console::SuspendBreak;
using console::WhereX;
using console::WhereY;
using enum console::Color;
using console::kBlink;

// Error codes.
enum : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kInvalidDrive = 15,
  kDiskFull = 101,
  kFileNotOpen = 103,
  kNotOpenForInput = 104,
  kNotOpenForOutput = 105,
  kInvalidNumber = 106,
  kDriveNotReady = 152,
  kDeviceError = 162,
};

// The exit code of a program that could not start because the directory it was started in
// has gone or has too long a path (the reason is on standard error).
constexpr int kNoStartDirExitCode = 253;

// Start-up of every program: the console and the machine (drives, COMSPEC), and the host
// working directory set to the DOS current directory. Call first in main. A booting machine
// whose DOSDRIVE_ setting names no usable directory ends the program here, before anything is
// drawn, with a line on standard error and kBadSettingExitCode.
void StartProgram();
constexpr int kBadSettingExitCode = 3;

// A named text file: CR LF lines; Ctrl-Z or the physical end ends the text.
class TextFile {
 public:
  enum class Mode : uint8_t { kClosed, kReading, kWriting };

  explicit TextFile(std::string_view name);  // the name cut to 79 characters
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  std::string_view Name() const { return std::string_view(name_, name_length_); }
  Mode State() const { return mode_; }

 private:
  friend struct TextFileAccess;
  static constexpr int kBufferSize = 4096;
  char name_[80];
  uint8_t name_length_ = 0;
  Mode mode_ = Mode::kClosed;
  Fd fd_;
  int buffer_used_ = 0;  // bytes in buffer_ (writing: to be written; reading: held)
  int buffer_pos_ = 0;   // reading: next byte in buffer_
  bool at_end_ = false;  // reading: Ctrl-Z or the physical end reached
  char buffer_[kBufferSize];
};

void CreateText(TextFile& f);  // creates, or empties, for writing
void AppendText(TextFile& f);  // existing file, writing after its end (missing: 2)
void OpenText(TextFile& f);    // existing file, reading (missing: 2)
void CloseText(TextFile& f);   // writes pending text and closes (103 when not open)
void EraseFile(TextFile& f);   // deletes the closed file by name

// Text writes, on a file and on the console.
void WriteText(TextFile& f, std::string_view text, int width = 0);
void WriteChar(TextFile& f, uint8_t ch, int width = 0);
void WriteNumber(TextFile& f, long value, int width = 0);
void WriteLine(TextFile& f);
void WriteText(std::string_view text, int width = 0);
void WriteChar(uint8_t ch, int width = 0);
void WriteNumber(long value, int width = 0);
void WriteLine();

// Text reads. ReadLine keeps the first `bound` characters of the line; ReadInteger reads one
// number (callers follow it with ReadLine to drop the rest of the line).
ShortString ReadLine(TextFile& f, int bound = 255);
ShortString ReadLine(int bound = 255);
int16_t ReadInteger(TextFile& f);
int16_t ReadInteger();

// The error convention.
int LastIoError();

// Where a stopping call stands in the source: the caller's file and line, filled in at the
// call through the default argument. (std::source_location is missing from the clang and
// library pair on our machines; these builtins are what it is made of.)
struct SourcePlace {
  const char* file;
  unsigned line;
  static constexpr SourcePlace Current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
    return SourcePlace{file, line};
  }
};
void IoCheck(SourcePlace where = SourcePlace::Current());

// The stopping operations: each is the operation and then IoCheck, in one call, so that the
// writes of a screen or a file read in order where they are made. The report names the
// caller's place.
//
//   stopping::WriteText("Note!");   // instead of WriteText("Note!"); IoCheck();
namespace stopping {
using Place = SourcePlace;
void WriteText(std::string_view text, int width = 0, Place where = Place::Current());
void WriteChar(uint8_t ch, int width = 0, Place where = Place::Current());
void WriteLine(Place where = Place::Current());
ShortString ReadLine(int bound = 255, Place where = Place::Current());
void WriteText(TextFile& f, std::string_view text, int width = 0, Place where = Place::Current());
void WriteChar(TextFile& f, uint8_t ch, int width = 0, Place where = Place::Current());
void WriteNumber(TextFile& f, long value, int width = 0, Place where = Place::Current());
void WriteLine(TextFile& f, Place where = Place::Current());
ShortString ReadLine(TextFile& f, int bound = 255, Place where = Place::Current());
void CreateText(TextFile& f, Place where = Place::Current());
void AppendText(TextFile& f, Place where = Place::Current());
void OpenText(TextFile& f, Place where = Place::Current());
void CloseText(TextFile& f, Place where = Place::Current());
void EraseFile(TextFile& f, Place where = Place::Current());
}  // namespace stopping

// Directories. Drive 0 is the current drive, 1 A:, 2 B: and so on.
ShortString GetCurrentDir(int drive = 0);
void ChangeDir(std::string_view path);
// Whether the path, resolved against the current drive and directories, is the current
// directory of the current drive itself (the same host directory, whatever the spelling).
// False for "" and for a path that names no existing directory. Sets no error.
bool IsCurrentDir(std::string_view path);

// The name if it is an existing file seen from the current directory; else the first element
// of the ";"-separated list, with "\" and the name, where it exists; else "".
ShortString FindFile(std::string_view name, std::string_view list);

// The value of the first environment entry named `name` (upper-cased, 31 characters at most).
ShortString GetEnvVar(std::string_view name);

// Runs the program file (no search) with the command tail (cut to 126) and waits.
// `output_fd`: where a host program's standard output goes instead of the screen (a
// redirection; -1 for none). Programs of this system draw on the screen whatever it says.
void RunCommand(std::string_view program, std::string_view tail, int output_fd = -1);
int LastRunError();  // 0, or 2 not found, 8 not enough memory, 5 access denied

struct Date {
  int year;
  int month;    // 1-12
  int day;      // 1-31
  int weekday;  // 0 Sunday
};
Date GetSystemDate();

// Ends the program with that exit code, no report.
[[noreturn]] void Terminate(int code);

// A file of the current directory that is a step's unfinished work (a file made only to be
// copied and erased again), named before the step's CreateText makes it: should the program be
// cut short before StepFinished (an ending signal, Ctrl-Break, the end of its input), the file
// is erased, as a temporary file is, and should it be killed outright, the next program that
// writes in that directory erases it. StepFinished keeps a file that is still there. One such
// file at a time.
void EraseIfCutShort(std::string_view name);
void StepFinished();

}  // namespace dos
