// INSTALL, the printing offers: whether to print the order form REGISTER.FRM, then whether to
// print the users' manual TALLY.DOC. On yes the installer beeps, asks for the printer to be
// made ready, and has the command interpreter TYPE the file into PRN, so that wherever the
// machine sends PRN (DOSPRN) receives the pages. Both files are taken from the current
// directory, which is the installation directory by now.
//
// The line typed at "Hit Enter To Continue" is echoed black on black and dropped: it is only a
// wait for Enter. The printing command's result is not looked at.
#include <string_view>

#include "install/console_routines.hpp"
#include "install/stages.hpp"

using namespace dos;

namespace {

bool PrintWanted;

// A question on row 12 of a banner screen, the cursor on the shade mark after it.
void AskPrintQuestion(int column, std::string_view question) {
  DrawBanner();
  MoveTo(column, 12);
  SetTextColor(kWhite);
  SetTextBackground(kBlack);
  stopping::WriteText(question);
  SetTextColor(kLightCyan);
  stopping::WriteChar(177);
  MoveTo(column + static_cast<int>(question.size()), 12);
}

// The printer prompt, then the file through the interpreter to PRN.
void SendToPrinter(std::string_view tail) {
  AlertBeep();
  DrawBanner();
  MoveTo(23, 12);
  SetTextColor(kWhite);
  stopping::WriteText("Ensure That Printer Is On And On Line");
  stopping::WriteLine();
  MoveTo(31, 21);
  SetTextColor(kYellow + kBlink);
  stopping::WriteText("Hit Enter To Continue");
  stopping::WriteLine();
  SetTextColor(kBlack);
  SetTextBackground(kBlack);
  ClearToEol();
  stopping::ReadLine(255);  // invisible and ignored

  DrawBanner();
  MoveTo(37, 12);
  SetTextColor(kWhite + kBlink);
  stopping::WriteText("Printing...");
  stopping::WriteLine();
  SetTextColor(kBlack);
  SetTextBackground(kBlack);
  ClearToEol();
  RunCommand(GetEnvVar("COMSPEC"), tail);
}

}  // namespace

void OfferPrintForm() {
  ShowCursor();
  AskPrintQuestion(19, "Do You Want To Print The Registration Form? ");
  PrintWanted = AskYesNo();
  if (PrintWanted) SendToPrinter("/C TYPE REGISTER.FRM>PRN");
}

void OfferPrintManual() {
  AskPrintQuestion(23, "Do You Want To Print Users Manual? ");
  PrintWanted = AskYesNo();
  if (PrintWanted) SendToPrinter("/C TYPE TALLY.DOC>PRN");
}
