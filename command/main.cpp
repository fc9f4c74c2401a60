// COMMAND.COM: the command interpreter. It runs the one command line of its "/C" tail and
// ends; the installer starts it for each of its commands.
//
// Exit code 0 when the command did what was asked, 1 when it failed (its message said why).
#include <optional>
#include <string>
#include <string_view>

#include "command/builtins.hpp"
#include "command/command_line.hpp"
#include "command/output.hpp"
#include "command/program_search.hpp"
#include "console/console.hpp"
#include "console/keyboard.hpp"
#include "dos/dos.hpp"

namespace {

int RunLine(std::string_view text) {
  using namespace command;
  CommandLine line = ParseCommandLine(text, IsBuiltinName);
  if (!line.error.empty()) {
    ConsoleLine(line.error);
    return 1;
  }
  if (line.name.empty()) return 0;
  Output out;
  if (!out.Open(line.output)) return 1;
  Builtin builtin = FindBuiltin(line.name);
  bool ok = builtin != nullptr ? builtin(line, out) : RunProgram(line, out);
  ok = out.Close() && ok;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  console::WritesLines();
  dos::StartProgram();
  // From a host shell the arguments come one by one; joined with blanks they are the tail.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::optional<std::string_view> line = command::CommandAfterSwitch(tail);
  if (!line) {
    command::ConsoleLine("This COMMAND.COM runs single commands only: COMMAND.COM /C command");
    dos::Terminate(1);
  }
  int code = RunLine(*line);
  // A SIGINT that came while the command ran (a Ctrl-C at the host's terminal, sent to the
  // whole session) ends the interpreter too, as a Ctrl-Break, its "^C" shown by the program
  // it ended.
  if (keyboard::BreakSignalled()) console::CheckBreak();
  dos::Terminate(code);
}
