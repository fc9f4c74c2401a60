// Splitting one command line into the command, its words and its output redirection, as the
// DOS command interpreter does it.
//
//   TYPE "A>B.TXT">PRN   ->  name TYPE, args {A>B.TXT}, output to PRN (create)
//   CD\TALLY             ->  name CD, args {\TALLY}
//   TALLYCFG /X >> LOG   ->  name TALLYCFG, tail "/X", output to LOG (append)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

struct Redirection {
  enum class Mode { kNone, kCreate, kAppend };  // none, ">" or ">>"
  Mode mode = Mode::kNone;
  std::string target;  // as typed, quotes removed
};

struct CommandLine {
  std::string name;               // the command as typed, quotes removed; "" for an empty line
  std::vector<std::string> args;  // the words after it, quotes removed
  std::string tail;               // the text after it for a program: quotes kept, trimmed
  Redirection output;
  std::string error;  // not empty: the line cannot run, this says why
};

// True for a built-in command's name (any case).
using BuiltinTest = bool (*)(std::string_view name);

// Parses one command line. A built-in's name ends at the first of blank \ / . as in DOS
// (CD\X is CD with \X), a program's name at a blank or "/".
CommandLine ParseCommandLine(std::string_view line, BuiltinTest is_builtin);

// The command line after the "/C" switch of the interpreter's tail (any case, leading blanks
// allowed; "/CMD X" is "MD X"), or nothing when the tail does not start with it.
std::optional<std::string_view> CommandAfterSwitch(std::string_view tail);

}  // namespace command
