// DEPLOY: the doors of an installation made before, for `tally-install --doors`. Runs
// TALLYCFG in the installation directory and then puts the door logger into every door that
// the new TALLY.CFG lists, with INSTALL's own two stages: the same commands, the same screens,
// the same PUNCH.CFG. Nothing else of the installation is touched.
//
//   DEPLOY.EXE X:\DIR   the installation directory, below a drive's root (C:\TALLY)
//
// Exit codes: 0 at the end of the door lines; 1 when the directory is no installation (not
// there, or without TALLYCFG.EXE), said on standard error before anything is drawn; 252 when a
// door lacks one of its files afterwards (named after the door lines, as INSTALL names them);
// the error's number after a run-time error report; 254 when scripted input ran out; 255
// after Ctrl-Break.
#include <cstdio>
#include <string>
#include <string_view>

#include "install/stages.hpp"

using namespace dos;

namespace {

[[noreturn]] void NoInstallation(std::string_view dir, const char* why) {
  std::fprintf(stderr, "tally-install: %.*s: %s\n", static_cast<int>(dir.size()), dir.data(), why);
  Terminate(1);
}

// The installation directory as INSTALL's answers hold it: the drive and the name below its
// root. The directory must be there, and TALLYCFG.EXE in it, before TALLYCFG is started there.
void TakeInstallDir(std::string_view dir) {
  if (dir.size() < 4 || dir[1] != ':' || dir[2] != '\\') {
    NoInstallation(dir, "not a directory below a drive's root");
  }
  TargetDrive = dir.substr(0, 1);
  TargetDirName = dir.substr(3);
  ChangeDir(dir);
  if (LastIoError() != 0) NoInstallation(dir, "no such directory");
  if (FindFile("TALLYCFG.EXE", "").Empty()) {
    NoInstallation(dir, "no installation here (TALLYCFG.EXE is missing)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartProgram();
  TakeInstallDir(argc == 2 ? argv[1] : "");
  RunConfigUtility();  // TALLYCFG in the installation directory
  DeployDoors();
  ShowMissing();  // a door that lacks one of its files ends here, exit code 252
  Terminate(0);
}
