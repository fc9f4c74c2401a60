// The package check: before anything is asked or touched on disk, the package's eight files
// must be found, each in the current directory or in the root of the current drive. The first
// one missing is named on an error screen and the run ends with exit code 1.
#include "install/install.hpp"

using namespace dos;

namespace {

// In the order of the check.
constexpr std::string_view kPackageFiles[] = {
    "TALLY.EXE", "TALLYCFG.EXE", "PUNCH.EXE",    "PUNCHCFG.EXE",
    "TALLY.DOC", "FILE_ID.DIZ",  "REGISTER.FRM", "INSTALL.EXE",
};

}  // namespace

// Draws nothing when every file is there; the note screen stays.
void CheckPackage() {
  for (std::string_view name : kPackageFiles) {
    CheckedFile = name;
    if (FindFile(CheckedFile, "\\").Empty()) ShowMissingFile();
  }
}

void ShowMissingFile() {
  ShowHalt("Program file ", CheckedFile, " is missing. Program has been halted.");
}

// Ends black on black with the cursor on row 24, the cursor as it was (hidden during the
// package check and the copies).
void ShowHalt(std::string_view before, std::string_view name, std::string_view after) {
  ClearScreen();
  MoveTo(1, 10);
  SetTextColor(kYellow + kBlink);
  stopping::WriteText("", 38);
  stopping::WriteText("Error!");
  stopping::WriteLine();
  MoveTo(1, 12);
  SetTextColor(kWhite);
  stopping::WriteText("", 9);
  stopping::WriteText(before);
  stopping::WriteText(name);
  stopping::WriteText(after);
  stopping::WriteLine();
  SetTextColor(kBlack);
  SetTextBackground(kBlack);
  ClearToEol();
  MoveTo(1, 24);
  Pause(3000);
  Terminate(1);
}
