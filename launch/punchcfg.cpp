// punchcfg: PUNCHCFG from the installed package, in the current directory (a door's), where
// it writes PUNCH.CFG.
#include "launch/launcher.hpp"

namespace {

const launch::Command kCommand = {
    "punchcfg",
    "PUNCHCFG.EXE",
    "",
    0,
    "Configure the door logger of the TALLY door statistics: asks for the door's\n"
    "name and writes PUNCH.CFG in the current directory (run it in the door's\n"
    "directory, where tally-install left a PUNCH.CFG). Drive C: is the directory\n"
    "that DOSDRIVE_C names, else the current directory.\n",
    "  0      PUNCH.CFG written\n"};

}  // namespace

int main(int argc, char** argv) {
  return launch::RunHere(kCommand, argc, argv);
}
