// INSTALL: the installer of the TALLY package. Checks that the package's eight files are
// there, asks where to install, creates that directory and copies the package into it, writes
// the order form REGISTER.FRM, offers to print it and the manual, runs TALLYCFG in the new
// directory, and puts the door logger (PUNCH.CFG, PUNCH.EXE, PUNCHCFG.EXE) into every door
// directory that TALLYCFG recorded. It ends with the lines to add to the BBS's batch files.
//
// Everything outside its own files goes through the command interpreter that COMSPEC names:
// the copies, the directory creation, the drive and directory changes, printing and TALLYCFG.
//
// This file holds the main sequence, the small console routines that every stage uses, and
// the two screens that belong to no stage: the note at the start and the closing text.
//
// The cursor is hidden from the note screen to the destination questions and again while the
// files are copied; it is shown for the questions, the progress box and from the owner's
// details to the end.
//
// Every console write is a stopping operation (stopping::WriteText and the like).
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
bool Answered;
bool ExtendedKey;

namespace {

// 17 horizontal bars (196) above and below the title.
constexpr std::string_view kBannerBar =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// The banner's notice line on row 23, 37 characters.
constexpr std::string_view kNoticeLine = "Shareware - please register your copy";
static_assert(kNoticeLine.size() == 37);

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

}  // namespace

// Only the start line changes: the end line is the one the BIOS holds, so the cursor keeps
// the height it had.
void SetCursorStart(uint8_t start) {
  SetCursorShape(start, BiosCursorEndLine());
}

void DrawBanner() {
  ClearScreen();
  MoveTo(33, 1);
  SetTextColor(kLightCyan);
  stopping::WriteText(kBannerBar);
  stopping::WriteLine();
  MoveTo(33, 2);
  SetTextColor(kWhite);
  stopping::WriteText("    TALLY v1.0 ");
  stopping::WriteLine();
  MoveTo(33, 3);
  SetTextColor(kLightCyan);
  stopping::WriteText(kBannerBar);
  stopping::WriteLine();
  MoveTo(36, 4);
  SetTextColor(kWhite);
  stopping::WriteText("Installation");
  stopping::WriteLine();
  MoveTo(23, 23);
  SetTextColor(kLightCyan);
  stopping::WriteText(kNoticeLine);
  stopping::WriteLine();
}

// An extended key comes as 0 and then its scan code; it is given as the scan code plus 128
// (F1 187, Up 200), which wraps for the few scan codes above 127.
uint8_t ReadKeyCode() {
  uint8_t code = ReadKey();
  ExtendedKey = code == 0;
  if (code == 0) code = static_cast<uint8_t>(ReadKey() + 128);
  return code;
}

void AlertBeep() {
  Beep(3000, 100);
}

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
    SetCursorStart(BiosCursorEndLine() - 1);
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

// The interpreter takes < > and | for redirections and pipes wherever they stand, except
// inside double quotes, and it drops the quotes from the word. So a typed name holding one of
// them goes in quotes, each quote in it doubled (a quote ends the quoting and the next begins
// it again), and reaches the command as one name that DOS refuses. Every other text is left
// exactly as typed.
ShortString CommandArgument(std::string_view text) {
  if (text.find_first_of("<>|") == std::string_view::npos) return text;
  ShortString quoted;
  quoted.Append('"');
  for (char c : text) {
    if (c == '"') quoted.Append('"');
    quoted.Append(c);
  }
  quoted.Append('"');
  return quoted;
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
  AskDestination();   // 7
  CreateTargetDir();  // 8
  CopyPackage();      // 9
  Pause(2000);        // 10
  CheckInstallDir();
  AskOwnerDetails();   // 11
  OfferPrintForm();    // 12
  OfferPrintManual();  // 13
  RunConfigUtility();  // 14
  DeployDoors();       // 15
  ShowClosing();       // 16
  Terminate(0);        // 17
}
