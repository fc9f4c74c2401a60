// INSTALL: the values its stages share for the whole run, and the stages, one file each.
// main (install.cpp) runs them in their fixed order; the stages use the console routines of
// console_routines.cpp and a few routines of one another, never the main sequence.
//
//   install.cpp           the main sequence, the note screen and the closing text
//   console_routines.cpp  the banner, the cursor, the key reads, the alert, the error screen
//   package_check.cpp     the eight package files must be there before anything is touched
//   destination.cpp       drive and directory questions, the target directory, the copies,
//                         and the way into the target directory that later stages take
//   owner_details.cpp     the sysop's name and address, where the copy came from
//   order_form.cpp        REGISTER.FRM, in the installation directory once it is entered
//   printing.cpp          the offers to print the order form and the manual
//   door_deployment.cpp   TALLYCFG in the installation directory, then the logger into every door
//   missing_files.cpp     what the installation lacks, named after the closing text
//
// deploy.cpp is DEPLOY's main sequence: the last two stages again, for an installation made
// before (tally-install --doors).
#pragma once

#include <string>
#include <string_view>

#include "dos/dos.hpp"

// The values the stages share, each a text of at most 255 characters.
extern ShortString TargetDrive;    // the drive answer as typed ("C" when empty)
extern ShortString TargetDirName;  // the directory answer as typed ("TALLY" when empty)
extern ShortString InstallDir;     // the installation directory, read back once it is current

// The stages, in the order main runs them, and the routines that one stage lends another.
void CheckPackage();
void AskDestination();
void CreateTargetDir();
void CopyPackage();
void CheckInstallDir();  // halts when none of the package's files reached the target
void AskOwnerDetails();
bool AskYesNo();        // also the printing offers' question
void WriteOrderForm();  // REGISTER.FRM in the installation directory
void OfferPrintForm();
void OfferPrintManual();
void RunConfigUtility();
void DeployDoors();
void ShowMissing();  // after the closing text; ends the run with kIncompleteExitCode

// A file that the installation should have put in place and did not (a package file in the
// installation directory, one of a door's three): named after the closing text, and the run
// ends with kIncompleteExitCode.
void NoteMissing(std::string_view path);
inline constexpr int kIncompleteExitCode = 252;

// The target directory (destination.cpp): its DOS path "X:\NAME" as the sysop named it, the
// interpreter's drive change and CD into it, and whether they reached it.
std::string TargetDir();
void EnterTargetDir();
bool InTargetDir();
