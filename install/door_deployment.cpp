// INSTALL, the configuration hand-off and door deployment. The installation directory is made
// current through the interpreter, TALLYCFG runs there and writes TALLY.CFG, and then every
// door that TALLY.CFG lists gets the door logger: a PUNCH.CFG with the door's name, PUNCH.EXE
// and PUNCHCFG.EXE, copied into the door's directory by the interpreter.
//
// TALLY.CFG is read back as formats/tally_cfg.hpp lays it out: lines 1 to 3 (the date and
// the two bulletins) are read and dropped, line 4 gives the number of doors, and each door's
// pair follows. The end of the file is no error: it reads as empty lines and a count of 0, so
// a file of three lines deploys nothing and a door past the end gets an empty name and
// directory.
//
// The PUNCH.CFG written for a door is its name, CR LF and "0", with no line end after the
// "0" (n + 3 bytes). It is made in the installation directory, copied, and erased again; the
// one exception is a door that lives in the installation directory itself, whose PUNCH.CFG is
// that very file: it is kept, and written back after any later door's pass has used the name.
//
// Every file operation stops the program when it fails; the commands' results are never
// looked at, and whatever the interpreter says stays on the screen among the door lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/tally_cfg.hpp"
#include "install/console_routines.hpp"
#include "install/stages.hpp"

using namespace dos;

namespace {

TextFile ConfigFile("TALLY.CFG");
TextFile PunchConfig("PUNCH.CFG");
int16_t DoorCount;
int16_t DoorNumber;
DoorRecordType DoorRecord;

// The door whose directory is the installation directory, once one has come: its PUNCH.CFG
// must outlive the passes after it.
bool DoorKept;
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
  stopping::CreateText(PunchConfig);
  stopping::AppendText(PunchConfig);
  stopping::WriteText(PunchConfig, name);
  stopping::WriteLine(PunchConfig);
  stopping::WriteChar(PunchConfig, '0');
  stopping::CloseText(PunchConfig);
}

// A message line's start: the small square and the text in white.
void Square(std::string_view text) {
  SetTextColor(kWhite);
  stopping::WriteChar(254);
  stopping::WriteText(text);
}

void DeployDoor() {
  DoorRecord.DoorName = stopping::ReadLine(ConfigFile, 255);
  DoorRecord.DoorPath = stopping::ReadLine(ConfigFile, 255);

  Square(" Working on ");
  SetTextColor(kYellow);
  stopping::WriteText(DoorRecord.DoorName);
  SetTextColor(kWhite);
  stopping::WriteText(" Located In ");
  SetTextColor(kYellow);
  stopping::WriteText(DoorRecord.DoorPath);
  stopping::WriteLine();

  // Until this pass ends, the PUNCH.CFG made for it is its unfinished work: a run cut short
  // meanwhile, from the moment the file exists, must not leave it in the installation
  // directory. One that holds the name of the installation directory's own door is that door's
  // file, and is left alone.
  if (!DoorKept) EraseIfCutShort("PUNCH.CFG");
  WritePunchConfig(DoorRecord.DoorName);
  Square(" Writing PUNCH.CFG");
  stopping::WriteLine();

  // The directory goes into the tails as one word: a typed "<", ">" or "|" is refused as part
  // of a name instead of redirecting the copy.
  ShortString target = CommandArgument(DoorRecord.DoorPath);
  SuspendBreak(true);
  for (const CopyStep& step : kCopySteps) {
    Square(step.message);
    SetTextColor(kLightBlue);
    stopping::WriteText(DoorRecord.DoorPath);
    stopping::WriteLine();
    ShortString tail(step.command);
    tail.Append(target);
    Run(tail);
  }
  SuspendBreak(false);
  // The door has its three files now, or the installation is not complete.
  for (std::string_view file : {"PUNCH.CFG", "PUNCH.EXE", "PUNCHCFG.EXE"}) {
    std::string copy(DoorRecord.DoorPath.View());
    if (!copy.empty() && copy.back() != '\\' && copy.back() != ':') copy += '\\';
    copy += file;
    if (FindFile(copy, "").Empty()) NoteMissing(copy);
  }

  if (IsCurrentDir(DoorRecord.DoorPath)) {
    DoorKept = true;
    KeptDoorName = DoorRecord.DoorName;
  } else if (DoorKept) {
    WritePunchConfig(KeptDoorName);
  } else {
    stopping::EraseFile(PunchConfig);
  }
  StepFinished();
  SetTextColor(kLightGray);
}

}  // namespace

void RunConfigUtility() {
  ShowCursor();
  SetTextColor(kLightGray);
  SetTextBackground(kBlack);
  ClearScreen();
  // Held across both directory commands and TALLYCFG, also in the moments between them.
  SuspendBreak(true);
  EnterTargetDir();
  Run("/C TALLYCFG");
  SuspendBreak(false);
  // A script that ran out of answers ended TALLYCFG before it finished TALLY.CFG: nothing is
  // deployed from what it left, and the installation ends the same way, for the one who runs
  // the script to learn of it.
  if (InputRanOut()) InputEnded();
}

void DeployDoors() {
  stopping::OpenText(ConfigFile);
  for (int line = 1; line <= 3; ++line) {
    stopping::ReadLine(ConfigFile, 255);
  }
  DoorCount = ReadInteger(ConfigFile);
  stopping::ReadLine(ConfigFile, 255);

  ForEachDoor(DoorCount, DoorNumber, DeployDoor);
  stopping::CloseText(ConfigFile);
}
