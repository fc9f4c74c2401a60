// INSTALL, the configuration hand-off and door deployment. The installation directory is made
// current through the interpreter, TALLYCFG runs there and writes TALLY.CFG, and then every
// door that TALLY.CFG lists gets the door logger: a PUNCH.CFG with the door's name, PUNCH.EXE
// and PUNCHCFG.EXE, copied into the door's directory by the interpreter.
//
// TALLY.CFG as read back here (TALLYCFG owns the format):
//   1-3  the date and the two bulletins, read and dropped
//   4    the number of doors
//   5    then per door its name and its directory
// The end of the file is no error: it reads as empty lines and a count of 0, so a file of
// three lines deploys nothing and a door past the end gets an empty name and directory.
//
// The PUNCH.CFG written for a door is its name, CR LF and "0", with no line end after the
// "0" (n + 3 bytes). It is made in the installation directory, copied, and erased again; the
// one exception is a door that lives in the installation directory itself, whose PUNCH.CFG is
// that very file: it is kept, and written back after any later door's pass has used the name.
//
// Every file operation stops the program when it fails; the commands' results are never
// looked at, and whatever the interpreter says stays on the screen among the door lines.
#include <cstdint>
#include <string_view>

#include "install/door_passes.hpp"
#include "install/install.hpp"

using namespace dos;

namespace {

struct DoorRecordType {
  ShortString DoorName;
  ShortString DoorPath;
};

TextFile ConfigFile("TALLY.CFG");
TextFile PunchConfig("PUNCH.CFG");
int16_t DoorCount;
int16_t DoorNumber;
DoorRecordType DoorRecord;

// The door whose directory is the installation directory, once one has come: its PUNCH.CFG
// must outlive the passes after it.
uint8_t DoorKept;
ShortString KeptDoorName;

struct CopyStep {
  std::string_view message;  // after the small square
  std::string_view command;  // followed by one blank and the door's directory
};

constexpr CopyStep kCopySteps[] = {
    {" Copying PUNCH.CFG to: ", "/C COPY PUNCH.CFG "},
    {" Copying PUNCH.EXE to: ", "/C COPY PUNCH.EXE "},
    {" Copying PUNCHCFG.EXE to: ", "/C COPY PUNCHCFG.EXE "},
};

void Run(std::string_view tail) {
  RunCommand(GetEnvVar("COMSPEC"), tail);
}

// PUNCH.CFG in the current directory: the name, a line end, "0" and nothing after it. The
// create and the reopening for appending are the two steps the logger's own writer takes.
void WritePunchConfig(std::string_view name) {
  CreateText(PunchConfig);
  IoCheck();
  AppendText(PunchConfig);
  IoCheck();
  WriteText(PunchConfig, name);
  IoCheck();
  WriteLine(PunchConfig);
  IoCheck();
  WriteChar(PunchConfig, '0');
  IoCheck();
  CloseText(PunchConfig);
  IoCheck();
}

// A message line's start: the small square and the text in white.
void Square(std::string_view text) {
  SetTextColor(15);
  WriteChar(254);
  IoCheck();
  WriteText(text);
  IoCheck();
}

void DeployDoor() {
  DoorRecord.DoorName = ReadLine(ConfigFile, 255);
  IoCheck();
  DoorRecord.DoorPath = ReadLine(ConfigFile, 255);
  IoCheck();

  Square(" Working on ");
  SetTextColor(14);
  WriteText(DoorRecord.DoorName);
  IoCheck();
  SetTextColor(15);
  WriteText(" Located In ");
  IoCheck();
  SetTextColor(14);
  WriteText(DoorRecord.DoorPath);
  IoCheck();
  WriteLine();
  IoCheck();

  WritePunchConfig(DoorRecord.DoorName);
  // Until this pass ends, the PUNCH.CFG made for it is its unfinished work: a run cut short
  // meanwhile must not leave it in the installation directory. One that holds the name of the
  // installation directory's own door is that door's file, and is left alone.
  if (DoorKept == 0) EraseIfCutShort("PUNCH.CFG");
  Square(" Writing PUNCH.CFG");
  WriteLine();
  IoCheck();

  // The directory goes into the tails as one word: a typed "<", ">" or "|" is refused as part
  // of a name instead of redirecting the copy.
  ShortString target = CommandArgument(DoorRecord.DoorPath);
  SuspendBreak(true);
  for (const CopyStep& step : kCopySteps) {
    Square(step.message);
    SetTextColor(9);
    WriteText(DoorRecord.DoorPath);
    IoCheck();
    WriteLine();
    IoCheck();
    ShortString tail(step.command);
    tail.Append(target);
    Run(tail);
  }
  SuspendBreak(false);

  StepFinished();
  if (IsCurrentDir(DoorRecord.DoorPath)) {
    DoorKept = 1;
    KeptDoorName = DoorRecord.DoorName;
  } else if (DoorKept != 0) {
    WritePunchConfig(KeptDoorName);
  } else {
    EraseFile(PunchConfig);
    IoCheck();
  }
  SetTextColor(7);
}

}  // namespace

void EnterTargetDir() {
  ShortString tail("/C");
  tail.Append(CommandArgument(TargetDrive));
  tail.Append(":");
  Run(tail);
  tail = "/C CD\\";
  tail.Append(CommandArgument(TargetDirName));
  Run(tail);
}

void RunConfigUtility() {
  SetCursorStart(static_cast<uint8_t>(BiosCursorEndLine() - 1));
  SetTextColor(7);
  SetTextBackground(0);
  ClearScreen();
  // Held across both directory commands and TALLYCFG, also in the moments between them.
  SuspendBreak(true);
  EnterTargetDir();
  Run("/C TALLYCFG");
  SuspendBreak(false);
}

void DeployDoors() {
  OpenText(ConfigFile);
  IoCheck();
  for (int line = 1; line <= 3; ++line) {
    ReadLine(ConfigFile, 255);
    IoCheck();
  }
  DoorCount = ReadInteger(ConfigFile);
  ReadLine(ConfigFile, 255);
  IoCheck();

  ForEachDoor(DoorCount, DoorNumber, DeployDoor);
  CloseText(ConfigFile);
  IoCheck();
}
