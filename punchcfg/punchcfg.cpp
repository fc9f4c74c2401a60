// PUNCHCFG: the door logger configuration utility. Asks for one door's name and writes
// PUNCH.CFG, the door logger's file, in the current directory:
//
//   line 1  the door's name exactly as typed
//   line 2  "0"
//
// Every file and console operation stops the program with the run-time error report when it
// fails; the program has no messages of its own. No background colour is ever set: the
// screen keeps the one it had when the program started.
#include <string_view>

#include "dos/dos.hpp"

using namespace dos;

namespace {

ShortString DoorName;
TextFile PunchFile("PUNCH.CFG");

// 15 horizontal bars (196) under the title; the 16 medium shades (177) of the name's field.
constexpr std::string_view kTitleBar =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr std::string_view kNameField =
    "\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1";

void DrawHeader() {
  ClearScreen();
  IoCheck();
  SetTextColor(15);
  WriteText("", 32);
  IoCheck();
  WriteText("Punch v1.0 bETA");
  IoCheck();
  WriteLine();
  IoCheck();
  SetTextColor(3);
  WriteText("", 31);
  IoCheck();
  WriteText(kTitleBar);
  IoCheck();
  WriteLine();
  IoCheck();
  SetTextColor(9);
  WriteText("", 21);
  IoCheck();
  WriteText("Individual Door Configuration Utility");
  IoCheck();
  WriteLine();
  IoCheck();
  SetTextColor(15);
}

// The name is typed over the shaded field; the field shows 16 characters but does not bound
// the answer, which may run on past it.
void AskDoorName() {
  WriteLine();
  IoCheck();
  WriteText("", 13);
  IoCheck();
  WriteText("Door Name: ");
  IoCheck();
  SetTextColor(1);
  WriteText(kNameField);
  IoCheck();
  SetTextColor(14);
  MoveTo(25, 5);
  DoorName = ReadLine(255);
  IoCheck();
}

void WritePunchConfig() {
  CreateText(PunchFile);
  IoCheck();
  WriteText(PunchFile, DoorName);
  IoCheck();
  WriteLine(PunchFile);
  IoCheck();
  WriteChar(PunchFile, '0');
  IoCheck();
  WriteLine(PunchFile);
  IoCheck();
  CloseText(PunchFile);
  IoCheck();
  WriteLine();
  IoCheck();
  SetTextColor(31);
  WriteText("", 36);
  IoCheck();
  WriteText("Done!");
  IoCheck();
}

}  // namespace

int main() {
  StartProgram();
  DrawHeader();
  AskDoorName();
  WritePunchConfig();
  Terminate(0);
}
