// INSTALL: the installer of the TALLY package. Checks that the package's eight files are
// there, asks where to install, creates that directory and copies the package into it, writes
// the order form REGISTER.FRM, offers to print it and the manual, runs TALLYCFG in the new
// directory, and puts the door logger (PUNCH.CFG, PUNCH.EXE, PUNCHCFG.EXE) into every door
// directory that TALLYCFG recorded. It ends with the lines to add to the BBS's batch files.
//
// Everything outside its own files goes through the command interpreter that COMSPEC names:
// the copies, the directory creation, the drive and directory changes, printing and TALLYCFG.
//
// This file holds the main sequence and the two screens that belong to no stage: the note at
// the start and the closing text.
//
// The cursor is hidden from the note screen to the destination questions and again while the
// files are copied; it is shown for the questions, the progress box and from the owner's
// details to the end.
//
// Every console write is a stopping operation (stopping::WriteText and the like).
//
// Exit codes: 0 at the normal end; 1 when left at the note screen or when a package file is
// missing; kIncompleteExitCode (252) after the closing text when the installation lacks files;
// the error's number after a run-time error report; 255 after Ctrl-Break.
#include <string>

#include "install/console_routines.hpp"
#include "install/stages.hpp"

using namespace dos;

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

// Drawn on the banner screen without clearing it. Only Enter and Esc end the wait; every other
// key is dropped without a sound.
void ShowNote() {
  MoveTo(40, 8);
  SetTextColor(kYellow + kBlink);
  stopping::WriteText("Note!");
  stopping::WriteLine();
  stopping::WriteLine();
  SetTextColor(kWhite);
  stopping::WriteLine();
  // The doubled blanks are the note's own.
  for (std::string_view line : {
           "This installation program  will copy all files needed to run TALLY  v1.0",
           "to the directory of your choice. Prior to installation you need to know",
           "path and name of  all your doors.  This program will also put a copy  of",
           "PUNCH.EXE PUNCHCFG.EXE and PUNCH.CFG in each door directory. These files",
           "are needed  for keeping  track of door usage.  Read  PUNCH.DOC  for more",
           "information on this program.",
       }) {
    stopping::WriteText("", 4);
    stopping::WriteText(line);
    stopping::WriteLine();
  }
  MoveTo(26, 20);
  SetTextColor(kYellow);
  stopping::WriteText("Enter = Continue     Esc = Quit");
  stopping::WriteLine();

  Answered = false;
  while (!Answered) {
    KeyCode = ReadKeyCode();
    if (!ExtendedKey && (KeyCode == kEnter || KeyCode == kEsc)) Answered = true;
  }
  if (KeyCode == kEsc) {
    ShowCursor();
    MoveTo(1, 24);
    Terminate(1);
  }
}

// Written where the last stage left the cursor; the screen scrolls as the lines come.
void ShowClosing() {
  stopping::WriteLine();
  SetTextColor(kLightRed);
  stopping::WriteText("Installation Complete. All you have to do is add the following line to the");
  stopping::WriteLine();
  stopping::WriteText("batch file you use to run each door:");
  stopping::WriteLine();
  stopping::WriteLine();
  SetTextColor(kYellow);
  stopping::WriteText("", 32);
  stopping::WriteText("TALLY");
  stopping::WriteLine();
  SetTextColor(kLightRed);
  stopping::WriteLine();
  stopping::WriteText("And add the following line to the Batch file your BBS calls each time it");
  stopping::WriteLine();
  stopping::WriteText("recycles:");
  stopping::WriteLine();
  stopping::WriteLine();
  SetTextColor(kYellow);
  stopping::WriteText("", 32);
  // Joined unchanged: a drive's root already ends in a backslash, and shows two.
  stopping::WriteText(InstallDir);
  stopping::WriteText("\\TALLY");
  stopping::WriteLine();
}

}  // namespace

int main() {
  StartProgram();  // the console and the run-time start-up
  DrawBanner();    // the note's banner screen
  HideCursor();    // hidden up to the destination questions
  ShowNote();      // Esc ends the run here, exit code 1
  CheckPackage();  // a missing package file ends it, exit code 1
  ClearScreen();   // the destination questions' banner screen
  DrawBanner();
  AlertBeep();
  AskDestination();  // the cursor shown for the questions and the progress box
  CreateTargetDir();
  CopyPackage();      // the cursor hidden while the files are copied
  Pause(2000);        // the copy screen with "Done!" stays two seconds
  CheckInstallDir();  // nothing installed ends the run, exit code 1
  AskOwnerDetails();  // the cursor shown from here on
  WriteOrderForm();   // REGISTER.FRM in the installation directory, once it is entered
  OfferPrintForm();
  OfferPrintManual();
  RunConfigUtility();  // TALLYCFG in the installation directory
  DeployDoors();
  ShowClosing();
  ShowMissing();  // an installation that lacks files ends here, exit code 252
  Terminate(0);
}
