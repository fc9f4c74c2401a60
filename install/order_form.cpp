// INSTALL, the order form. The installation directory is made current through the interpreter
// and read back into InstallDir, and REGISTER.FRM is written there: 61 CR LF lines with the
// owner's answers filled in. It replaces the blank copy that came with
// the package; the shipped copy in the package directory is left alone.
//
//   lines 1-31   title, the offer, the payee (19-21), price, disk size, payment, delivery
//   line 32      "Name:" and OwnerName, its colon in column 20
//   line 34      "Address:" and OwnerAddress
//   line 36      "City, State, Zip:" and OwnerCity, OwnerState, OwnerZip, one blank apart
//   line 38      phone and date, left for the pen
//   line 42      CopySource, after four blanks
//   lines 46-59  seven ruled lines for comments
//   line 61      a form feed alone, so that a printer ejects the page
//
// A line given as one blank holds the single character 32: no line of the form is empty. The
// answers are written exactly as typed, without trimming, so each adds its own length to the
// file and the rest is the same on every run. Every write stops the program when it fails.
#include <string_view>

#include "install/owner_details.hpp"
#include "install/stages.hpp"

using namespace dos;

ShortString InstallDir;

namespace {

TextFile OrderForm("REGISTER.FRM");

// The payee who receives the orders, each line after 28 blanks.
constexpr std::string_view kPayeeName = "Brightwater Door Works";
constexpr std::string_view kPayeeStreet = "P.O. Box 1187";
constexpr std::string_view kPayeeTown = "Harlow Springs, MN 55999";

constexpr std::string_view kRule =
    "________________________________________________________________________________";
static_assert(kRule.size() == 80);

// Writes `blanks` blanks and then `text`, without a line end.
void Piece(int blanks, std::string_view text) {
  stopping::WriteText(OrderForm, "", blanks);
  stopping::WriteText(OrderForm, text);
}

void EndLine() {
  stopping::WriteLine(OrderForm);
}

// A whole line: blanks, a text, the line end.
void Line(int blanks, std::string_view text) {
  Piece(blanks, text);
  EndLine();
}

// `count` lines of one blank each.
void BlankLines(int count) {
  for (int i = 0; i < count; ++i) Line(0, " ");
}

// REGISTER.FRM in the current directory.
void WriteForm() {
  stopping::CreateText(OrderForm);

  BlankLines(1);  // 1
  Line(34, "TALLY v1.0");
  Line(30, "Registration Form");
  BlankLines(3);  // 4-6
  Line(22, "Support shareware by registering it.");
  BlankLines(4);  // 8-11
  Line(9, "The registered user will recieve the latest registered version");
  Line(9, "of Tally.");
  BlankLines(3);  // 14-16
  Line(28, "Send payment to:");
  BlankLines(1);  // 18
  Line(28, kPayeeName);
  Line(28, kPayeeStreet);
  Line(28, kPayeeTown);
  BlankLines(2);  // 22, 23

  // 24: price
  Piece(9, "Tally v1.0 Registration");
  Piece(3, "Qty. _____ x");
  Piece(2, "$10.00 ea. = _____");
  EndLine();
  BlankLines(1);
  // 26: disk size
  Piece(22, "Disk Size");
  Piece(7, "_____ 3.5");
  Piece(3, "_____ 5.25");
  EndLine();
  BlankLines(1);
  Line(20, "Payment by Check or Money Order Only.");
  BlankLines(1);
  Line(21, "* Allow 2 - 3 weeks for delivery *");
  BlankLines(1);  // 31

  // 32 to 36: the answers, an empty one leaving its label alone
  Piece(15, "Name: ");
  Piece(0, OwnerName);
  EndLine();
  BlankLines(1);
  Piece(12, "Address: ");
  Piece(0, OwnerAddress);
  EndLine();
  BlankLines(1);
  Piece(3, "City, State, Zip: ");
  Piece(0, OwnerCity);
  Piece(1, OwnerState);
  Piece(1, OwnerZip);
  EndLine();
  BlankLines(1);  // 37

  // 38: phone and date, for the pen
  Piece(3, "Phone (Optional):");
  Piece(24, "Date: ");
  EndLine();
  BlankLines(1);
  Line(3, "Where did you get your copy of ZORBIUM?");
  BlankLines(1);
  Line(4, CopySource);  // 42
  BlankLines(1);
  Line(11, "Please include your comments, suggestions, or criticisms.");
  BlankLines(1);                          // 45
  for (int rule = 0; rule < 7; ++rule) {  // 46 to 59
    Line(0, kRule);
    BlankLines(1);
  }
  Line(35, "THANK YOU!");
  Line(0, "\f");  // 61

  stopping::CloseText(OrderForm);
}

}  // namespace

// The form is written only where it belongs. Should the installation directory not have been
// entered, the installer stands elsewhere, perhaps in the package's own directory, whose
// shipped blank form the filled one must not replace.
void WriteOrderForm() {
  EnterTargetDir();
  InstallDir = GetCurrentDir(0);
  if (InTargetDir()) WriteForm();
}
