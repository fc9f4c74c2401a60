// punchcfg: PUNCHCFG from the installed package, in the current directory (a door's), where
// it writes PUNCH.CFG.
#include "launch/launcher.hpp"

namespace {

const launch::Command kCommand = {
    "punchcfg", "PUNCHCFG.EXE", "", 0,
    "Configure the door logger of the TALLY door statistics: asks for the door's\n"
    "name and writes PUNCH.CFG in the current directory (run it in the door's\n"
    "directory, where tally-install left a PUNCH.CFG).\n"
    "\n"
    "Drive C: is the directory that DOSDRIVE_C names, else the current directory;\n"
    "PUNCHCFG itself names no other file.\n"
    "\n"
    "The answer may come on standard input (CR for Enter); when standard output is\n"
    "not a terminal, the screen is written to it as a plain-text log.\n"
    "\n"
    "Exit status: 0 written; 3 a drive setting names no usable directory; 125 wrong\n"
    "usage; 126 or 127 the installation is damaged; 254 standard input ran out\n"
    "before Enter; 255 Ctrl-Break; any other: the number of a run-time error.\n"};

}  // namespace

int main(int argc, char** argv) {
  launch::ReadArguments(kCommand, argc, argv);
  return launch::RunProgram(kCommand);
}
