// Where a command's output goes: the console, or what its ">" / ">>" redirection names (a
// file, or the devices PRN, LPT1, NUL and CON).
#pragma once

#include <string>
#include <string_view>

#include "command/command_line.hpp"
#include "dos/descriptor.hpp"
#include "dos/new_file.hpp"

namespace command {

// Writes a message on the console, at the cursor, and a line end.
void ConsoleLine(std::string_view text);

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Opens the redirection's target. False, with the reason told on the console, when it
  // cannot be opened.
  bool Open(const Redirection& redirection);

  void Write(std::string_view bytes);
  void Line(std::string_view text);  // the text and CR LF
  // Writes every byte left in the open file `fd`, unchanged. False when reading it fails.
  bool WriteFile(int fd);
  // Writes the text in the open file `fd` up to its end of text: the first Ctrl-Z (26), which
  // is not written, or the end of the file. False when reading it fails.
  bool WriteText(int fd);
  // Where a program's standard output goes: the open file or print job (the program writes
  // into it directly), /dev/null for NUL; -1 for the console.
  int ProgramOutput() const { return kind_ == Kind::kNewFile ? new_file_.Get() : fd_.Get(); }

  // A command's error message goes to the console whatever the redirection, so that it is
  // seen (and, with "TYPE NOFILE>PRN", not printed instead of the file).
  void Error(std::string_view text) { ConsoleLine(text); }

  // Ends the output: a print job goes to the printer here. False, with the reason told on the
  // console, when output was lost (a failed write, a printer not ready).
  bool Close();

 private:
  enum class Kind { kConsole, kFile, kNewFile, kNul, kPrinter };
  Kind kind_ = Kind::kConsole;
  dos::Fd fd_;
  dos::NewFile new_file_;  // ">" to a file: the new text, until Close puts it in place
  mode_t mode_ = 0;        // the mode it gets then
  std::string name_;       // the target as typed, for messages
  int write_errno_ = 0;    // the first failed write
};

// The device that a redirection target names ("PRN", "lpt1:", ...), or "" for a file.
std::string_view DeviceName(std::string_view target);

}  // namespace command
