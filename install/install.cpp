// INSTALL: the installer of the TALLY package. Checks that the package's eight files are
// there, asks where to install, creates that directory and copies the package into it, writes
// the order form REGISTER.FRM, offers to print it and the manual, runs TALLYCFG in the new
// directory, and puts the door logger (PUNCH.CFG, PUNCH.EXE, PUNCHCFG.EXE) into every door
// directory that TALLYCFG recorded. It ends with the lines to add to the BBS's batch files.
//
// Everything outside its own files goes through the command interpreter that COMSPEC names:
// the copies, the directory creation, the drive and directory changes, printing and TALLYCFG.
//
// Exit codes: 0 at the normal end; 1 when left at the note screen or when a package file is
// missing; the error's number after a run-time error report; 255 after Ctrl-Break.
#include "install/install.hpp"

using namespace dos;

ShortString CheckedFile;
ShortString TargetDrive;
ShortString TargetRoot;
ShortString TargetDirName;
ShortString MakeDirCommand;
ShortString InstallDir;
uint8_t KeyCode;
uint8_t Answered;

void SetCursorStart(uint8_t start) {
  (void)start;  // TODO
}

void DrawBanner() {}  // TODO
uint8_t ReadKeyCode() {
  return 13;  // TODO
}
void AlertBeep() {}    // TODO
void ShowNote() {}     // TODO
void ShowClosing() {}  // TODO

ShortString CommandArgument(std::string_view text) {
  return text;  // TODO
}

int main() {
  StartProgram();      // 1
  DrawBanner();        // 2
  SetCursorStart(32);  // 3
  ShowNote();          // 4
  CheckPackage();      // 5
  ClearScreen();       // 6
  DrawBanner();
  AlertBeep();
  AskDestination();    // 7
  CreateTargetDir();   // 8
  CopyPackage();       // 9
  Pause(2000);         // 10
  AskOwnerDetails();   // 11
  OfferPrintForm();    // 12
  OfferPrintManual();  // 13
  RunConfigUtility();  // 14
  DeployDoors();       // 15
  ShowClosing();       // 16
  Terminate(0);        // 17
}
