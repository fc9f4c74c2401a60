// The two printing offers: INSTALL run up to them on the installer tests' machine, with the
// printer (DOSPRN) a file and, where the "Printing..." screen is looked at, the recording
// stand-in for the interpreter holding the print command until the screen has been seen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

using harness::Screen;

// Commands before the first print: MD, the eight copies, the drive change and the CD.
constexpr int kCommandsBeforePrinting = 11;

// A TALLY.CFG with no doors, so that a run ends soon after the offers.
std::string NoDoors() {
  return CfgLines({"1 January 1995", "", "", "0"});
}

// Expects the question screen: the banner's title, the question in white on black from
// `column`, the shade mark in light cyan after it with the cursor on it, nothing else on rows
// 5 to 22.
void ExpectQuestion(Screen& s, int column, const std::string& question) {
  EXPECT_EQ(s.Text(37, 2, 10), "TALLY v1.0");
  ExpectCells(s, column, 12, question + " ", 15, 0, false);
  int mark = column + static_cast<int>(question.size()) + 1;
  ExpectCells(s, mark, 12, "\xB1", 11, 0, false);
  EXPECT_EQ(s.CursorColumn(), mark);
  EXPECT_EQ(s.CursorRow(), 12);
  EXPECT_TRUE(s.CursorVisible());
  for (int row = 5; row <= 22; ++row) {
    if (row == 12) continue;
    EXPECT_EQ(s.Row(row), std::string(80, ' ')) << "row " << row;
  }
}

// Keys other than Y, y, N and n at a question: nothing changes, nothing sounds.
void ExpectOtherKeysIgnored(Screen& s) {
  const std::string before = s.Dump() + s.DumpColors();
  int column = s.CursorColumn();
  int bells = s.Bells();
  s.Type("abzZ09 ");
  s.Key("Enter");
  s.Key("Esc");
  s.Key("F10");
  s.Key("Down");
  ASSERT_TRUE(s.WaitInputTaken());
  s.Settle(100ms);
  EXPECT_EQ(s.Dump() + s.DumpColors(), before);
  EXPECT_EQ(s.CursorColumn(), column);
  EXPECT_EQ(s.CursorRow(), 12);
  EXPECT_EQ(s.Bells(), bells);
}

TEST(PrintingOffers, NoAtBothPrintsNothingAndSoundsNoBeep) {
  InstallMachine m;
  ScriptTallycfg(m, NoDoors());
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(ReachFormQuestion(s, PlainOwner()));
  ExpectQuestion(s, 19, "Do You Want To Print The Registration Form?");
  int bells = s.Bells();
  ExpectOtherKeysIgnored(s);
  s.Type("n");
  ASSERT_TRUE(WaitManualQuestion(s));
  ExpectQuestion(s, 23, "Do You Want To Print Users Manual?");
  ExpectOtherKeysIgnored(s);
  s.Type("N");
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 15s));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Bells(), bells);
  EXPECT_EQ(m.PrinterOutput(), "");
}

TEST(PrintingOffers, YesThenNoPrintsTheFormOnly) {
  InstallMachine m;
  ScriptTallycfg(m, NoDoors());
  m.RecordCommands();
  m.HoldCommands(kCommandsBeforePrinting);
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(ReachFormQuestion(s, PlainOwner()));
  int bells = s.Bells();
  s.Type("Y");

  // The printer prompt, after the alert beep; the cursor waits at the start of row 22.
  ASSERT_TRUE(WaitCursor(s, 1, 22));
  EXPECT_EQ(s.Bells(), bells + 1);
  ExpectCells(s, 23, 12, "Ensure That Printer Is On And On Line", 15, 0, false);
  ExpectCells(s, 31, 21, "Hit Enter To Continue", 14, 0, true);
  EXPECT_TRUE(s.CursorVisible());
  // Whatever is typed there is black on black; Esc clears it and the wait goes on.
  s.Type("LPT2 please");
  ASSERT_TRUE(WaitCursor(s, 12, 22));
  for (int column = 1; column <= 80; ++column) {
    harness::CellInfo cell = s.Cell(column, 22);
    EXPECT_EQ(cell.fg, 0) << "column " << column;
    EXPECT_EQ(cell.bg, 0) << "column " << column;
  }
  s.Key("Esc");
  ASSERT_TRUE(WaitCursor(s, 1, 22));
  s.Type("x");
  ASSERT_TRUE(WaitCursor(s, 2, 22));
  EXPECT_EQ(s.Cell(1, 22).fg, 0);
  EXPECT_EQ(m.Commands().size(), static_cast<size_t>(kCommandsBeforePrinting));
  s.Key("Enter");

  // "Printing..." stays while the interpreter prints (held here until it has been seen).
  ASSERT_TRUE(WaitCommands(s, m, kCommandsBeforePrinting + 1));
  ASSERT_TRUE(s.WaitForTextAt(37, 12, "Printing..."));
  ExpectCells(s, 37, 12, "Printing...", 15, 0, true);
  EXPECT_EQ(s.Row(13), std::string(80, ' '));
  EXPECT_EQ(s.Row(22), std::string(80, ' '));
  EXPECT_EQ(s.Row(21), std::string(80, ' '));
  EXPECT_EQ(m.Commands().back(), "/C TYPE REGISTER.FRM>PRN");
  m.ReleaseCommands();

  // Then the manual question on a freshly drawn banner screen.
  ASSERT_TRUE(WaitManualQuestion(s));
  ExpectQuestion(s, 23, "Do You Want To Print Users Manual?");
  s.Type("n");
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 15s));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Bells(), bells + 1);
  // REGISTER.FRM as written, form feed included, and nothing of the manual.
  EXPECT_EQ(m.PrinterOutput(), ExpectedForm(PlainOwner()));
  for (const std::string& tail : m.Commands()) EXPECT_NE(tail, "/C TYPE TALLY.DOC>PRN");
}

TEST(PrintingOffers, YesAtBothPrintsFormThenManual) {
  InstallMachine m;
  ScriptTallycfg(m, NoDoors());
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(ReachFormQuestion(s, PlainOwner()));
  int bells = s.Bells();
  s.Type("y");
  ASSERT_TRUE(WaitCursor(s, 1, 22));
  s.Type("\r");
  ASSERT_TRUE(WaitManualQuestion(s));
  s.Type("Y");
  ASSERT_TRUE(WaitUntil(
      s, [&] { return s.CursorColumn() == 1 && s.CursorRow() == 22; }, "the printer prompt"));
  s.Type("\r");
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 15s));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Bells(), bells + 2);
  EXPECT_EQ(m.PrinterOutput(), ExpectedForm(PlainOwner()) + PackageBytes("TALLY.DOC"));
}

// A print that can go nowhere (no DOSPRN, no lp): the interpreter's reason stays under
// "Printing..." until a key is pressed, rather than giving way to the next question at once,
// and that key answers nothing else.
TEST(PrintingOffers, APrinterThatCannotBeReachedIsToldUntilAKey) {
  InstallMachine m;
  ScriptTallycfg(m, NoDoors());
  Screen s(m.Installer(), WithoutPrinter(m));
  ASSERT_TRUE(ReachFormQuestion(s, PlainOwner()));
  s.Type("Y");
  ASSERT_TRUE(WaitCursor(s, 1, 22));
  s.Key("Enter");
  const auto entered = std::chrono::steady_clock::now();
  const std::string reason = "Printer not ready - set DOSPRN to a file or |command";
  ASSERT_TRUE(s.WaitForTextAt(1, 13, reason));
  ASSERT_TRUE(s.WaitForTextAt(1, 14, "Press any key to continue . . ."));
  // A second after Enter the reason is there still, in light grey on black.
  while (std::chrono::steady_clock::now() < entered + 1s) s.Settle(50ms);
  ExpectCells(s, 1, 13, reason, 7, 0, false);
  ExpectCells(s, 37, 12, "Printing...", 15, 0, true);
  EXPECT_EQ(s.CursorRow(), 14);
  EXPECT_EQ(s.CursorColumn(), 32);
  s.Type("n");  // the key that goes on, not the manual question's answer
  ASSERT_TRUE(WaitManualQuestion(s));
  ExpectQuestion(s, 23, "Do You Want To Print Users Manual?");
  s.Type("N");
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 15s));
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
}  // namespace install_test
