// Commands that are not built in: finding the program file and running it.
#pragma once

#include <string>
#include <string_view>

#include "command/command_line.hpp"
#include "command/output.hpp"
#include "dos/program_file.hpp"

namespace command {

// The DOS path of the program that `name` names: NAME.COM, then NAME.EXE (or the name as
// given when it has the extension .COM or .EXE), in the current directory and then in each
// element of PATH (";"-separated DOS paths). A name with a drive or directory is looked for
// there alone. "" when there is none.
std::string FindProgram(std::string_view name);

// True when the program file starts with the "MZ" (or "ZM") header of a DOS executable.
bool IsDosExecutable(const dos::ProgramFile& program);

// Runs the command's program with the command's tail. False, with the message (written to
// `out`), when it could not be started.
bool RunProgram(const CommandLine& line, Output& out);

}  // namespace command
