// The interpreter's built-in commands: the table from name to handler.
#pragma once

#include <string_view>

#include "command/command_line.hpp"
#include "command/output.hpp"

namespace command {

// A built-in command: true when it did what was asked (its messages are written either way).
using Builtin = bool (*)(const CommandLine& line, Output& out);

// The handler for a command name (any case; "X:" is the drive change), or nullptr.
Builtin FindBuiltin(std::string_view name);

// True for the names in the table (for the parser: CD\X is CD).
bool IsBuiltinName(std::string_view name);

// COPY, in copy.cpp.
bool CopyCommand(const CommandLine& line, Output& out);

}  // namespace command
