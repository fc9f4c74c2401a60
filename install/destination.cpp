// Destination and copying: the drive and directory questions, the progress box and the
// directory's creation, then the eight copies while the bar fills. The MD and COPY commands
// run in the child interpreter, so the installer's own drive and directory do not change: the
// files are copied from where the package check found them.
//
// The progress box, rows 7 to 9, columns 24 to 58, its bar in columns 25 to 57 of row 8:
//
//   +---------------------------------+   dark grey frame
//   |#####****************************|   the bar (177) grows over the asterisks
//   +---------------------------------+
//
// The bar is 1 long before the MD command, 4 after it, then grows with every copy to 33. The
// interpreter's messages land at the cursor placed before each command: MD's at column 29 of
// row 9 (the redrawn bottom edge covers them up to column 58), the copies' at column 26 of
// rows 12 to 18.
#include <iterator>
#include <string>

#include "install/console_routines.hpp"
#include "install/stages.hpp"

using namespace dos;

ShortString TargetDrive;
ShortString TargetDirName;

namespace {

// TargetDrive and ":\" ("C:\" when the answer was empty), and the directory's creation.
ShortString TargetRoot;
ShortString MakeDirCommand;  // "MD " TargetRoot TargetDirName

// Character 196 (33 of them) for the frame's edges; 177 for the bar; the empty bar.
constexpr std::string_view kEdge =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr std::string_view kBar =
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1"
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1";
constexpr std::string_view kEmptyBar = "*********************************";
static_assert(kEdge.size() == 33 && kBar.size() == 33 && kEmptyBar.size() == 33);

// One copy: its label on row 6 from column 23 (blanks, the name, blanks: the trailing blanks
// wipe what is left of the longer label before it), the row its interpreter's report starts on
// at column 26, and the bar's length once it is done. The first two reports share row 12.
struct CopyStep {
  std::string_view file;
  int blanks_before;
  int blanks_after;
  int row;
  int bar;
};
constexpr CopyStep kCopyList[] = {
    {"TALLY.EXE", 14, 19, 12, 10},   {"TALLYCFG.EXE", 13, 19, 12, 12},
    {"PUNCH.EXE", 13, 19, 13, 15},   {"PUNCHCFG.EXE", 13, 17, 14, 19},
    {"TALLY.DOC", 13, 16, 15, 22},   {"INSTALL.EXE", 13, 16, 16, 26},
    {"FILE_ID.DIZ", 13, 16, 17, 30}, {"REGISTER.FRM", 13, 15, 18, 33},
};

void DrawTopEdge() {
  stopping::WriteChar(218);
  stopping::WriteText(kEdge);
  stopping::WriteChar(191);
  stopping::WriteLine();
}

void DrawBottomEdge() {
  stopping::WriteChar(192);
  stopping::WriteText(kEdge);
  stopping::WriteChar(217);
  stopping::WriteLine();
}

// The progress box's right edge, drawn again after every write of the bar.
void DrawBoxRightEdge() {
  MoveTo(58, 8);
  SetTextColor(kDarkGray);
  stopping::WriteChar(179);
  stopping::WriteLine();
}

// The bar from column 25 of row 8, `length` long, and the right edge after it.
void DrawBar(int length) {
  MoveTo(25, 8);
  SetTextColor(kCyan);
  stopping::WriteText(kBar.substr(0, length));
  stopping::WriteLine();
  DrawBoxRightEdge();
}

// The target directory as one command argument.
ShortString TargetPath() {
  return CommandArgument(TargetDir());
}

}  // namespace

// TargetRoot and TargetDirName joined: the directory as the sysop named it.
std::string TargetDir() {
  std::string dir(TargetRoot.View());
  dir += TargetDirName.View();
  return dir;
}

// The interpreter changes the drive, then the directory from that drive's root, each answer one
// word of its command tail.
void EnterTargetDir() {
  ShortString tail("/C");
  tail.Append(CommandArgument(TargetDrive));
  tail.Append(":");
  RunCommand(GetEnvVar("COMSPEC"), tail);
  tail = "/C CD\\";
  tail.Append(CommandArgument(TargetDirName));
  RunCommand(GetEnvVar("COMSPEC"), tail);
}

bool InTargetDir() {
  return IsCurrentDir(TargetDir());
}

// The answers are taken as typed, not tested: a drive that does not exist or a name that DOS
// refuses shows only as the interpreter's messages later.
void AskDestination() {
  MoveTo(22, 12);
  SetTextColor(kYellow);
  ShowCursor();
  stopping::WriteText("Copy Program Files To Drive: ");
  MoveTo(51, 12);
  SetTextColor(kWhite);
  stopping::WriteText("C");
  stopping::WriteLine();
  MoveTo(29, 16);
  SetTextColor(kWhite + kBlink);
  stopping::WriteText("Hit Enter To Accept Default");
  stopping::WriteLine();
  // Typed over the shown default; a shorter answer leaves the rest of it on the screen.
  MoveTo(51, 12);
  SetTextColor(kWhite);
  TargetDrive = stopping::ReadLine(255);
  if (TargetDrive.Empty()) {
    TargetRoot = "C:\\";
    TargetDrive = "C";
  } else {
    TargetRoot = TargetDrive;
    TargetRoot.Append(":\\");
  }

  SetTextColor(kYellow);
  MoveTo(35, 13);
  stopping::WriteText("Directory Name: ");
  SetTextColor(kWhite);
  stopping::WriteText("TALLY");
  MoveTo(51, 13);
  SetTextColor(kWhite);
  TargetDirName = stopping::ReadLine(255);
  if (TargetDirName.Empty()) TargetDirName = "TALLY";
}

// Only whether the interpreter could be started is looked at: an MD that runs and fails (the
// directory exists) is not reported, and its message is mostly covered by the bottom edge.
void CreateTargetDir() {
  ClearScreen();
  DrawBanner();
  // A Ctrl-Break would otherwise end the installer between commands, with the box half drawn.
  SuspendBreak(true);

  MoveTo(24, 7);
  SetTextColor(kDarkGray);
  DrawTopEdge();
  MoveTo(24, 8);
  stopping::WriteChar(179);
  stopping::WriteLine();
  MoveTo(25, 8);
  SetTextColor(kWhite);
  stopping::WriteText(kEmptyBar);
  stopping::WriteLine();
  DrawBoxRightEdge();
  MoveTo(24, 9);
  SetTextColor(kDarkGray);
  DrawBottomEdge();
  DrawBar(1);

  MakeDirCommand = "MD ";
  MakeDirCommand.Append(TargetPath());
  // The cursor stands at column 1 of row 9: the blanks clear the bottom edge's left end and
  // leave the cursor at column 29, where the interpreter's message will start.
  stopping::WriteText("", 28);
  ShortString tail = "/C";
  tail.Append(MakeDirCommand);
  RunCommand(GetEnvVar("COMSPEC"), tail);

  MoveTo(24, 9);
  SetTextColor(kDarkGray);
  DrawBottomEdge();
  DrawBar(4);
  MoveTo(25, 10);
  SetTextColor(kYellow + kBlink);
  stopping::WriteText("Please Wait... Installing Tally");
  stopping::WriteLine();
  SuspendBreak(false);

  if (LastRunError() != 0) {
    stopping::WriteText("Could not execute COMMAND.COM");
    stopping::WriteLine();
  }
}

// The copies' results are not looked at: the interpreter's reports stay on the screen.
void CopyPackage() {
  HideCursor();
  SuspendBreak(true);
  for (const CopyStep& step : kCopyList) {
    MoveTo(23, 6);
    SetTextColor(kWhite);
    stopping::WriteText("", step.blanks_before);
    stopping::WriteText(step.file);
    stopping::WriteText("", step.blanks_after);
    stopping::WriteLine();
    MoveTo(26, step.row);
    ShortString tail = "/C COPY ";
    tail.Append(step.file);
    tail.Append(' ');
    tail.Append(TargetPath());
    RunCommand(GetEnvVar("COMSPEC"), tail);
    DrawBar(step.bar);
  }
  // Blanks "Please Wait... Installing Tally" and the rest of row 10 up to column 73.
  MoveTo(1, 10);
  SetTextColor(kWhite);
  stopping::WriteText("", 39);
  stopping::WriteText("Done!");
  stopping::WriteText("", 29);
  stopping::WriteLine();
  MoveTo(1, 24);
  SuspendBreak(false);
}

// The copies' results are not looked at one by one, but an installation directory that holds
// none of the package's files afterwards could not be made or reached (a drive written with
// its colon, a parent that does not exist, a drive that is not there, a full disk): every
// later stage would work in the wrong place, and the run end in "Installation Complete". The
// files are looked for there as the package check looks for them; when none is found, the run
// halts before anything else is written. A copy that failed alone (an unreadable file, one
// ended by Ctrl-Break, a disk that filled up half-way) leaves the rest installed, and the run
// goes on; the files missing are named after the closing text.
void CheckInstallDir() {
  const std::string dir = TargetDir();
  std::string missing[std::size(kCopyList)];
  size_t missing_count = 0;
  for (const CopyStep& step : kCopyList) {
    std::string copy = dir;
    if (copy.back() != '\\' && copy.back() != ':') copy += '\\';
    copy += step.file;
    if (FindFile(copy, "").Empty()) missing[missing_count++] = copy;
  }
  if (missing_count == std::size(kCopyList)) {
    ShowHalt("Could not install into ", dir, ". Program has been halted.");
  }
  for (size_t i = 0; i < missing_count; ++i) NoteMissing(missing[i]);
}
