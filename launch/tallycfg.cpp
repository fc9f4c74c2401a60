// tallycfg [BBS-DIR]: TALLYCFG from the installed package, in the current directory, where it
// writes TALLY.CFG. Drive C: is BBS-DIR when it is given, else what DOSDRIVE_C names, else
// the current directory; with drive C: the BBS's root, the door directories typed mean what
// they meant to INSTALL.
#include "launch/launcher.hpp"

namespace {

const launch::Command kCommand = {
    "tallycfg",
    "TALLYCFG.EXE",
    "[BBS-DIR]",
    1,
    "Configure the TALLY door statistics: asks for the two bulletins and every\n"
    "door's name and directory, and writes TALLY.CFG in the current directory\n"
    "(run it in the installation directory, BBS-DIR/TALLY).\n"
    "\n"
    "Door directories are DOS paths, proved by entering them. Drive C: is BBS-DIR\n"
    "when it is given, else the directory that DOSDRIVE_C names, else the current\n"
    "directory: with drive C: the BBS's root, C:\\DOORS\\GOLD means BBS-DIR/DOORS/GOLD,\n"
    "as it did for tally-install. DOSDRIVE_D ... DOSDRIVE_Y name further drives.\n",
    "  0      TALLY.CFG written\n"};

}  // namespace

int main(int argc, char** argv) {
  return launch::RunHere(kCommand, argc, argv);
}
