// PUNCH.EXE stand-in: the door logger itself is not part of this package's set-up side, but
// PUNCHCFG and the installer write its configuration, so this small reader proves that
// PUNCH.CFG has the expected shape and shows what it holds.
//
// PUNCH.CFG, read from the current directory: the door's name, then the line "0". PUNCHCFG
// ends the file with CR LF after the "0"; the installer's copy ends right after the "0".
// Both are accepted. A missing or malformed file ends the run with a message saying what is
// wrong and exit code 1.
#include <string>
#include <string_view>

#include "dos/dos.hpp"

using namespace dos;

namespace {

TextFile ConfigFile("PUNCH.CFG");

[[noreturn]] void Fail(std::string_view why) {
  LastIoError();  // whatever the reading left pending must not silence the message
  SetTextColor(12);
  WriteText("PUNCH: ");
  WriteText(why);
  WriteLine();
  SetTextColor(7);
  Terminate(1);
}

}  // namespace

int main() {
  StartProgram();
  OpenText(ConfigFile);
  if (int code = LastIoError(); code != 0) {
    Fail("cannot open PUNCH.CFG in this directory (DOS error " + std::to_string(code) +
         "). Run PUNCHCFG here first.");
  }
  ShortString name = ReadLine(ConfigFile);
  ShortString second = ReadLine(ConfigFile);
  if (int code = LastIoError(); code != 0) {
    Fail("cannot read PUNCH.CFG (DOS error " + std::to_string(code) + ").");
  }
  // A file cut short reads as an empty second line, so this also catches a missing line 2.
  if (second != std::string_view("0")) {
    Fail("PUNCH.CFG line 2 should be 0 but reads \"" + std::string(second.View()) + "\".");
  }
  CloseText(ConfigFile);
  LastIoError();
  WriteText("PUNCH stand-in: logging the use of the door \"" + std::string(name.View()) + "\"");
  WriteLine();
  Terminate(0);
}
