// punchcfg [BBS-DIR]: PUNCHCFG from the installed package, in the current directory (a
// door's), where it writes PUNCH.CFG. Drive C: is chosen as for tallycfg.
#include "launch/launcher.hpp"

namespace {

const launch::Command kCommand = {
    "punchcfg",
    "PUNCHCFG.EXE",
    "[BBS-DIR]",
    1,
    "Configure the door logger of the TALLY door statistics: asks for the door's\n"
    "name and writes PUNCH.CFG in the current directory (run it in the door's\n"
    "directory, where tally-install left a PUNCH.CFG). Drive C: is BBS-DIR when it\n"
    "is given, else the directory that DOSDRIVE_C names, else the current directory.\n",
    "  0      PUNCH.CFG written\n"};

}  // namespace

int main(int argc, char** argv) {
  return launch::RunHere(kCommand, argc, argv);
}
