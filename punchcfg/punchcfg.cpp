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
  IoCheck();  // stops on a failure left by the start-up, as every operation here does
  SetTextColor(kWhite);
  stopping::WriteText("", 32);
  stopping::WriteText("Punch v1.0 bETA");
  stopping::WriteLine();
  SetTextColor(kCyan);
  stopping::WriteText("", 31);
  stopping::WriteText(kTitleBar);
  stopping::WriteLine();
  SetTextColor(kLightBlue);
  stopping::WriteText("", 21);
  stopping::WriteText("Individual Door Configuration Utility");
  stopping::WriteLine();
  SetTextColor(kWhite);
}

// The name is typed over the shaded field; the field shows 16 characters but does not bound
// the answer, which may run on past it.
void AskDoorName() {
  stopping::WriteLine();
  stopping::WriteText("", 13);
  stopping::WriteText("Door Name: ");
  SetTextColor(kBlue);
  stopping::WriteText(kNameField);
  SetTextColor(kYellow);
  MoveTo(25, 5);
  DoorName = stopping::ReadLine(255);
}

void WritePunchConfig() {
  stopping::CreateText(PunchFile);
  stopping::WriteText(PunchFile, DoorName);
  stopping::WriteLine(PunchFile);
  stopping::WriteChar(PunchFile, '0');
  stopping::WriteLine(PunchFile);
  stopping::CloseText(PunchFile);
  stopping::WriteLine();
  SetTextColor(kWhite + kBlink);
  stopping::WriteText("", 36);
  stopping::WriteText("Done!");
}

}  // namespace

int main() {
  StartProgram();
  DrawHeader();
  AskDoorName();
  WritePunchConfig();
  Terminate(0);
}
