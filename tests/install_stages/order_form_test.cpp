// The owner details screens and the order form they fill in: INSTALL run from its note screen
// on the installer tests' machine, the two screens checked cell by cell, and REGISTER.FRM in
// the installation directory checked byte for byte against the shipped blank form with the
// answers filled in (stages.cpp).
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

using harness::Screen;

struct FormCase {
  std::string label;
  Owner typed;
  Owner kept;  // the answers as the form should hold them, cut to their bounds
};

// The case by its label, in test names and failure messages.
void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.label;
}

class OrderForm : public testing::TestWithParam<FormCase> {};

TEST_P(OrderForm, HoldsTheConfirmedAnswers) {
  InstallMachine m;
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(ReachFormQuestion(s, GetParam().typed));

  std::string form = Read(m, "C/TALLY/REGISTER.FRM");
  EXPECT_EQ(form, ExpectedForm(GetParam().kept));
  // 61 lines, each ended with CR LF.
  size_t line_ends = 0;
  for (size_t at = form.find("\r\n"); at != std::string::npos; at = form.find("\r\n", at + 2)) {
    ++line_ends;
  }
  EXPECT_EQ(line_ends, 61u);
  // The blank copy in the package's own directory is not touched.
  EXPECT_EQ(Read(m, "C/TALLYPKG/REGISTER.FRM"), PackageBytes("REGISTER.FRM"));
}

const std::string k30(30, 'S');
const std::string k20(20, 'Z');
const std::string k80 =
    "BBS Megadisk CD volume 7, file area 12, downloaded at 2400 baud on a rainy night";
const std::string k50 = "Bartholomew Alexander Montgomery-Featherstonehaugh";

INSTANTIATE_TEST_SUITE_P(
    Answers, OrderForm,
    testing::Values(
        FormCase{"Plain", PlainOwner(), PlainOwner()}, FormCase{"AllEmpty", {}, {}},
        FormCase{"StateOf30CutTo25",
                 {"Ann", "1 Road", "Town", k30, "1", "x"},
                 {"Ann", "1 Road", "Town", std::string(25, 'S'), "1", "x"}},
        FormCase{"ZipOf20CutTo15",
                 {"Ann", "1 Road", "Town", "OR", k20, "x"},
                 {"Ann", "1 Road", "Town", "OR", std::string(15, 'Z'), "x"}},
        FormCase{
            "NameOf50CutTo41", {k50, "", "", "", "", ""}, {k50.substr(0, 41), "", "", "", "", ""}},
        FormCase{"SourceOf80Whole", {"", "", "", "", "", k80}, {"", "", "", "", "", k80}},
        FormCase{"SourceOf90CutTo80",
                 {"", "", "", "", "", k80 + "0123456789"},
                 {"", "", "", "", "", k80}},
        FormCase{"BlanksKept",
                 {"  Ann  ", " 1 Road", "Town ", " ", "  ", "  BBS  "},
                 {"  Ann  ", " 1 Road", "Town ", " ", "  ", "  BBS  "}}),
    LabelOf<FormCase>);

// The literal lines that the edge cases name, apart from the whole-form comparison.
// The package unpacked where it is to be installed: INSTALL started in C:\TALLY installs into
// C:\TALLY. The copies onto themselves fail and leave the files; the installation directory is
// entered (it is where the installer stands), so the filled form takes the blank one's place
// there, and that is the form printed.
TEST(OrderForm, IsWrittenWhenThePackageLiesInTheTarget) {
  InstallMachine m;
  ScriptTallycfg(m, CfgLines({"7 March 1994", "A.ANS", "A.ASC", "0"}));
  std::filesystem::rename(m.Host("C/TALLYPKG"), m.Host("C/TALLY"));
  harness::Options o = m.Options();
  o.cwd = m.Host("C/TALLY");
  Screen s({m.Host("C/TALLY/INSTALL.EXE")}, o);
  ASSERT_TRUE(ReachFormQuestion(s, PlainOwner()));
  EXPECT_EQ(Read(m, "C/TALLY/REGISTER.FRM"), ExpectedForm(PlainOwner()));
  s.Type("Y");
  ASSERT_TRUE(WaitCursor(s, 1, 22));
  s.Type("\r");
  ASSERT_TRUE(WaitManualQuestion(s));
  s.Type("N");
  ASSERT_TRUE(s.WaitForText("Installation Complete.", 15s));
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(m.PrinterOutput(), ExpectedForm(PlainOwner()));
}

TEST(OrderFormLines, EmptyAnswersAndALongSource) {
  const std::string k80_source(80, 'c');
  std::string empty = ExpectedForm({});
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = empty.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(empty.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 61u);
  EXPECT_EQ(lines[31], "               Name: ");
  EXPECT_EQ(lines[35], "   City, State, Zip:   ");
  EXPECT_EQ(lines[41], "    ");
  EXPECT_EQ(lines[60], "\f");
  std::string with_source = ExpectedForm({"", "", "", "", "", k80_source});
  EXPECT_EQ(with_source.size(), empty.size() + 80);
  // That the installer writes the shipped blank form for empty answers, the row AllEmpty of
  // OrderForm shows.
}

// Expects the first screen as drawn before any answer: the heading, the five labels in light
// red with their colons in column 19, the 41-dot leaders in columns 21 to 61.
void ExpectBareAddressScreen(Screen& s) {
  ExpectCells(s, 24, 9, "Complete The Following Information", 14, 0, false);
  struct Label {
    int row;
    std::string text;
  };
  const Label labels[] = {{12, "         Full Name: "},
                          {13, "           Address: "},
                          {14, "              City: "},
                          {15, "             State: "},
                          {16, "          Zip Code: "}};
  for (const Label& label : labels) {
    ExpectCells(s, 1, label.row, label.text + std::string(41, '.'), 12, 0, false);
    EXPECT_EQ(s.Text(62, label.row, 19), std::string(19, ' ')) << label.row;
  }
  EXPECT_EQ(s.Row(10), std::string(80, ' '));
  EXPECT_EQ(s.Row(19), std::string(80, ' '));
}

TEST(OwnerDetailsScreens, AskedAgainUntilConfirmed) {
  InstallMachine m;
  Screen s(m.Installer(), m.Options());
  ASSERT_TRUE(ReachOwnerDetails(s));
  EXPECT_TRUE(s.CursorVisible());
  ExpectBareAddressScreen(s);

  const Owner first{"Wrong Name", "Wrong Street 1", "Nowhere", "XX", "00000", ""};
  TypeAddress(s, first);
  // Typed in white over the dots; the rest of each leader stays.
  ExpectCells(s, 21, 12, "Wrong Name", 15, 0, false);
  ExpectCells(s, 31, 12, std::string(31, '.'), 12, 0, false);
  ExpectCells(s, 21, 16, "00000", 15, 0, false);
  ExpectCells(s, 26, 16, std::string(36, '.'), 12, 0, false);
  // The question, with the shade mark in light cyan under the cursor.
  ExpectCells(s, 33, 19, "Is This Correct? ", 15, 0, false);
  ExpectCells(s, 50, 19, "\xB1", 11, 0, false);
  EXPECT_EQ(s.CursorColumn(), 50);
  EXPECT_EQ(s.CursorRow(), 19);
  EXPECT_TRUE(s.CursorVisible());

  // Keys other than Y, y, N and n change nothing and leave the question waiting.
  const std::string screen = s.Dump() + s.DumpColors();
  int bells = s.Bells();
  s.Type("xZ7q ");
  s.Key("Enter");
  s.Key("Esc");
  s.Key("F1");
  s.Key("Up");
  s.Key("Alt-Y");
  ASSERT_TRUE(s.WaitInputTaken());
  s.Settle(100ms);
  EXPECT_EQ(s.Dump() + s.DumpColors(), screen);
  EXPECT_EQ(s.CursorColumn(), 50);
  EXPECT_EQ(s.CursorRow(), 19);
  EXPECT_EQ(s.Bells(), bells);

  // N: the screen again with bare leaders, and every field asked again.
  s.Type("n");
  ASSERT_TRUE(WaitCursor(s, 21, 12));
  ExpectBareAddressScreen(s);
  EXPECT_EQ(s.Text(33, 19, 18), std::string(18, ' '));

  Owner second = PlainOwner();
  second.address = "";  // an empty answer replaces the old one too
  TypeAddress(s, second);
  s.Type("y");

  // The second screen: the heading on row 11, the blue bar on row 13 with the cursor at its
  // start, typed on in white on blue.
  ASSERT_TRUE(WaitCursor(s, 9, 13));
  ExpectCells(s, 1, 11, std::string(21, ' ') + "Where Did You Get Your Copy Of Tally?", 15, 0,
              false);
  ExpectCells(s, 9, 13, std::string(63, ' '), 15, 1, false);
  EXPECT_EQ(s.Cell(8, 13).bg, 0);
  EXPECT_EQ(s.Cell(72, 13).bg, 0);
  EXPECT_EQ(s.Row(12), std::string(80, ' '));
  EXPECT_EQ(s.Row(19), std::string(80, ' '));
  s.Type(second.source);
  ASSERT_TRUE(WaitCursor(s, 9 + static_cast<int>(second.source.size()), 13));
  ExpectCells(s, 9, 13, second.source, 15, 1, false);
  s.Type("\r");

  ASSERT_TRUE(WaitFormQuestion(s));
  EXPECT_EQ(Read(m, "C/TALLY/REGISTER.FRM"), ExpectedForm(second));
}

}  // namespace
}  // namespace install_test
