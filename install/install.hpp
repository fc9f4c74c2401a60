// INSTALL: the state that its stages share for the whole run, and the stages themselves, one
// file each. main (install.cpp) runs them in their fixed order.
//
//   install.cpp          the main sequence, the note screen, the closing text and the small
//                        console routines every stage uses
//   package_check.cpp    the eight package files must be there before anything is touched
//   destination.cpp      drive and directory questions, the target directory, the copies
//   owner_details.cpp    the sysop's name and address, where the copy came from
//   order_form.cpp       REGISTER.FRM
//   printing.cpp         the offers to print the order form and the manual
//   door_deployment.cpp  TALLYCFG in the installation directory, then the logger into every door
#pragma once

#include <cstdint>
#include <string_view>

#include "dos/dos.hpp"

// State shared by the stages, each a text of at most 255 characters.
extern ShortString CheckedFile;     // the package file being searched for
extern ShortString TargetDrive;     // the drive answer as typed ("C" when empty)
extern ShortString TargetRoot;      // TargetDrive and ":\"
extern ShortString TargetDirName;   // the directory answer as typed ("TALLY" when empty)
extern ShortString MakeDirCommand;  // "MD " TargetRoot TargetDirName
extern ShortString InstallDir;      // the installation directory, read back once it is current

// The question loops' last key and whether an accepted key has come.
extern uint8_t KeyCode;
extern bool Answered;
// Whether the last key ReadKeyCode gave was an extended key. Its code is the scan code plus 128
// kept to 8 bits, so Ctrl-Up (141) comes out as 13 and Alt-Left (155) as 27: the questions
// that wait for Enter, Esc or a letter take only character keys.
extern bool ExtendedKey;

// Console routines every stage uses (install.cpp).
void SetCursorStart(uint8_t start);  // start 32 hides; BiosCursorEndLine() - 1 shows
void DrawBanner();                   // clears, draws the title and the notice line
uint8_t ReadKeyCode();               // a key; an extended key as its scan code + 128
void AlertBeep();                    // 3000 Hz for 100 ms
void ShowNote();
void ShowClosing();

// A path or name typed by the sysop, made safe to put into a command tail: unchanged unless
// it holds a character that the interpreter would take for a redirection or a pipe, in which
// case it is quoted, so that it stays one word and the command refuses it as a name.
ShortString CommandArgument(std::string_view text);

// The stages, in the order main runs them.
void CheckPackage();
[[noreturn]] void ShowMissingFile();
// The halting error screen: "Error!", then the message (`before`, `name`, `after`) on row 12;
// exit code 1.
[[noreturn]] void ShowHalt(std::string_view before, std::string_view name, std::string_view after);
void AskDestination();
void CreateTargetDir();
void CopyPackage();
void DrawBoxRightEdge();  // the progress box's right edge, redrawn after the bar
void CheckInstallDir();
void AskOwnerDetails();
bool AskYesNo();
void WriteOrderForm();
void OfferPrintForm();
void OfferPrintManual();
void SendToPrinter(std::string_view tail);
void EnterTargetDir();
bool InTargetDir();  // whether EnterTargetDir reached the target directory
void RunConfigUtility();
void DeployDoors();
