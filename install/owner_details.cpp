// INSTALL, owner details: the sysop's name and postal address on one screen, asked again until
// "Is This Correct?" is answered yes, and where the copy of the package came from on a second
// screen. The order form that carries them is the next stage (order_form.cpp).
//
//   row 12  "Full Name:" ........  OwnerName     41
//   row 13  "Address:"   ........  OwnerAddress  41
//   row 14  "City:"      ........  OwnerCity     41
//   row 15  "State:"     ........  OwnerState    25
//   row 16  "Zip Code:"  ........  OwnerZip      15
//   second screen, the blue bar    CopySource    80
//
// The dot leaders are 41 long for every field, also for the two shorter ones. Every console
// read and write here stops the program when it fails.
#include <cstdint>
#include <string_view>

#include "install/console_routines.hpp"
#include "install/owner_details.hpp"
#include "install/stages.hpp"

using namespace dos;

ShortString OwnerName;
ShortString OwnerAddress;
ShortString OwnerCity;
ShortString OwnerState;
ShortString OwnerZip;
ShortString CopySource;

namespace {

bool Confirmed;

constexpr std::string_view kDotLeader = ".........................................";
static_assert(kDotLeader.size() == 41);

struct Field {
  int row;
  int blanks;  // before the label, so that every colon stands in column 19
  std::string_view label;
  ShortString* answer;
  int bound;
};

constexpr Field kFields[] = {
    {12, 9, "Full Name:", &OwnerName, 41}, {13, 11, "Address:", &OwnerAddress, 41},
    {14, 14, "City:", &OwnerCity, 41},     {15, 13, "State:", &OwnerState, 25},
    {16, 10, "Zip Code:", &OwnerZip, 15},
};

// The first screen once: the labels over bare dot leaders, the five answers, the question.
void AskAddress() {
  DrawBanner();
  MoveTo(24, 9);
  SetTextColor(kYellow);
  stopping::WriteText("Complete The Following Information");
  stopping::WriteLine();

  MoveTo(1, 12);
  for (const Field& field : kFields) {
    SetTextColor(kLightRed);
    stopping::WriteText("", field.blanks);
    stopping::WriteText(field.label);
    stopping::WriteText(" ");
    stopping::WriteText(kDotLeader);
    stopping::WriteLine();
  }

  // Typed over the dots: a shorter answer leaves the rest of its leader on the screen.
  SetTextColor(kWhite);
  for (const Field& field : kFields) {
    MoveTo(21, field.row);
    *field.answer = stopping::ReadLine(field.bound);
  }

  MoveTo(33, 19);
  SetTextColor(kWhite);
  stopping::WriteText("Is This Correct? ");
  SetTextColor(kLightCyan);
  stopping::WriteChar(177);
  MoveTo(50, 19);
}

// Where the copy came from, typed on a blue bar.
void AskCopySource() {
  DrawBanner();
  MoveTo(9, 13);
  SetTextColor(kWhite);
  SetTextBackground(kBlue);
  stopping::WriteText("", 63);
  MoveTo(1, 11);
  SetTextColor(kWhite);
  SetTextBackground(kBlack);
  stopping::WriteText("", 21);
  stopping::WriteText("Where Did You Get Your Copy Of Tally?");
  stopping::WriteLine();
  stopping::WriteLine();
  MoveTo(9, 13);
  SetTextColor(kWhite);
  SetTextBackground(kBlue);
  CopySource = stopping::ReadLine(80);
  SetTextBackground(kBlack);
}

}  // namespace

// Y, y, N or n; every other key is ignored without a trace on the screen. Keys are read as
// ReadKeyCode gives them, so that an extended key, whose scan code can be the code of a letter
// (Alt-2 is 0 then 121, "y"), is never taken for an answer.
bool AskYesNo() {
  Answered = false;
  while (!Answered) {
    KeyCode = ReadKeyCode();
    if (ExtendedKey) continue;
    if (KeyCode == 'Y' || KeyCode == 'y' || KeyCode == 'N' || KeyCode == 'n') Answered = true;
  }
  return KeyCode == 'Y' || KeyCode == 'y';
}

void AskOwnerDetails() {
  ShowCursor();
  Confirmed = false;
  while (!Confirmed) {
    AskAddress();
    Confirmed = AskYesNo();
  }
  AskCopySource();
}
