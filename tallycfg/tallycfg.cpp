// TALLYCFG: the statistics configuration utility. Asks the sysop for the ANSI and ASCII
// bulletins, the number of doors on the BBS and each door's name and directory, proves each
// directory by changing into it, and writes everything to TALLY.CFG in the current directory.
//
// TALLY.CFG's lines are laid out in formats/tally_cfg.hpp, beside the door record that INSTALL
// reads back from them.
//
// Some operations stop the program when they fail (stopping::WriteText and the like), the
// others leave the failure pending, which silences every later read and write until
// LastIoError takes it. Which is which is part of the program's behaviour: the header and the
// door's name question stop, the answers and the file's lines 2 to 4 do not.
#include <cstdint>
#include <string_view>

#include "dos/dos.hpp"
#include "formats/tally_cfg.hpp"

using namespace dos;

namespace {

ShortString AnsiBulletinPath;
ShortString AsciiBulletinPath;
int16_t DoorCount;
DoorRecordType DoorRecord;
int16_t DoorNumber;
ShortString SavedDir;
TextFile ConfigFile("TALLY.CFG");

constexpr std::string_view MonthNames[13] = {
    "",     "January", "February",  "March",   "April",    "May",      "June",
    "July", "August",  "September", "October", "November", "December",
};

// 15 horizontal bars (196) of the header and 13 of a door's frame edge.
constexpr std::string_view kHeaderBar =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr std::string_view kFrameBar = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

// Line 1 of TALLY.CFG. Reopening for appending also puts an unnoticed failure of the create
// in main to the test here.
void WriteConfigDate() {
  Date today = GetSystemDate();
  stopping::AppendText(ConfigFile);
  stopping::WriteNumber(ConfigFile, today.day);
  stopping::WriteText(ConfigFile, " ");
  stopping::WriteText(ConfigFile, MonthNames[today.month]);
  stopping::WriteText(ConfigFile, " ");
  stopping::WriteNumber(ConfigFile, today.year);
  stopping::WriteLine(ConfigFile);
}

void DrawHeader() {
  SetTextColor(kCyan);
  stopping::WriteText("", 32);
  stopping::WriteText(kHeaderBar);
  stopping::WriteLine();
  SetTextColor(kWhite);
  stopping::WriteText("", 32);
  stopping::WriteText("TALLY v1.0 bETA");
  stopping::WriteLine();
  SetTextColor(kCyan);
  stopping::WriteText("", 32);
  stopping::WriteText(kHeaderBar);
  stopping::WriteLine();
  SetTextColor(kWhite);
  stopping::WriteText("", 33);
  stopping::WriteText("Configuration");
  stopping::WriteLine();
  stopping::WriteLine();
}

// The number of doors. A count that is not a number is refused with the invalid-entry tone and
// asked again on the next line, so that the file always gets its line 4.
void AskDoorCount() {
  for (;;) {
    SetTextColor(kWhite);
    WriteText("", 7);
    WriteText("Number Of Doors On Your System: ");
    SetTextColor(kYellow);
    DoorCount = ReadInteger();
    if (LastIoError() != kInvalidNumber) break;
    ReadLine();  // the rest of the refused line
    Beep(1000, 25);
  }
  ReadLine();  // whatever follows the number on its line
}

// One door's name and directory, until the directory can be entered. A rejected path is not
// undone: when it named another drive, that drive stays current for the next attempt.
void AskDoor() {
  for (;;) {
    stopping::WriteLine();
    SetTextColor(kWhite);
    stopping::WriteText("", 21);
    stopping::WriteChar(218);
    stopping::WriteText(kFrameBar);
    stopping::WriteChar(191);
    stopping::WriteLine();
    stopping::WriteText("", 10);
    stopping::WriteText("Door Name: ");
    SetTextColor(kYellow);
    DoorRecord.DoorName = stopping::ReadLine(255);

    SetTextColor(kWhite);
    WriteText("", 10);
    WriteText("Door Full Path: ");
    SetTextColor(kYellow);
    DoorRecord.DoorPath = ReadLine(255);
    ChangeDir(DoorRecord.DoorPath);
    if (LastIoError() == 0) break;
    Beep(1000, 25);
    SetTextColor(kLightRed + kBlink);
    WriteText("", 10);
    WriteText("Invalid Directory!");
    WriteLine();
  }
  // Back to the start drive and directory, so that TALLY.CFG is appended where it was made.
  ChangeDir(SavedDir);
}

void AppendDoor() {
  AppendText(ConfigFile);
  WriteText(ConfigFile, DoorRecord.DoorName);
  WriteLine(ConfigFile);
  WriteText(ConfigFile, DoorRecord.DoorPath);
  WriteLine(ConfigFile);
  CloseText(ConfigFile);
}

}  // namespace

int main() {
  StartProgram();
  ClearScreen();
  CreateText(ConfigFile);
  WriteConfigDate();
  DrawHeader();
  SetTextColor(kWhite);
  SetTextBackground(kBlack);

  WriteText("", 7);
  WriteText("Path & Name Of Ansi Bulletin: ");
  SetTextColor(kYellow);
  AnsiBulletinPath = ReadLine(255);
  WriteText(ConfigFile, AnsiBulletinPath);
  WriteLine(ConfigFile);

  SetTextColor(kWhite);
  WriteText("", 7);
  WriteText("Path & Name Of Ascii Bulletin: ");
  SetTextColor(kYellow);
  AsciiBulletinPath = ReadLine(255);
  WriteText(ConfigFile, AsciiBulletinPath);
  WriteLine(ConfigFile);

  AskDoorCount();
  WriteNumber(ConfigFile, DoorCount);
  WriteLine(ConfigFile);
  CloseText(ConfigFile);

  SavedDir = GetCurrentDir(0);

  ForEachDoor(DoorCount, DoorNumber, [] {
    AskDoor();
    AppendDoor();
  });
  // A failure while the last door was appended (a full disk), or while lines 1 to 4 were
  // closed when no door is asked, would otherwise go unnoticed: every earlier one is caught by
  // the next door's first line.
  IoCheck();

  SetTextColor(kWhite + kBlink);
  WriteLine();
  WriteText("", 37);
  WriteText("Done!");
  WriteLine();
  MoveTo(1, 24);
  Terminate(0);
}
