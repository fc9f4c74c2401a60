// The printer prompt echoes what is typed black on black, so that nothing can be seen there,
// and "Printing..." leaves black on black current while the interpreter prints. What a person
// cannot see stays unseen in every form the screen takes: a log of an unattended run leaves
// those characters out. What is meant to be read is written so that it can be: the
// interpreter's report of a printer it cannot reach, and the message that ends a run whose
// scripted input ran out at that prompt.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/install/install_machine.hpp"
#include "tests/install_stages/stages.hpp"

namespace install_test {
namespace {

using harness::Lines;

// Up to the first print offer, taken: the defaults, the owner's answers confirmed, then Y.
std::string AnswersToThePrinterPrompt(const Owner& o) {
  return "\r\r\r" + o.name + "\r" + o.address + "\r" + o.city + "\r" + o.state + "\r" + o.zip +
         "\r" + "Y" + o.source + "\r" + "Y";
}

// INSTALL with no doors to deploy, `answers` from a pipe, the log on standard output.
harness::RunResult RunPipedWithoutDoors(const InstallMachine& m, const std::string& answers,
                                        harness::Options options) {
  ScriptTallycfg(m, CfgLines({"1 May 1995", "A", "B", "0"}));
  options.timeout = 60s;
  return harness::RunPiped(m.Installer(), answers, options);
}

// Where the first of the lines that is `text` stands; lines.size() for none.
size_t FirstAt(const std::vector<std::string>& lines, const std::string& text) {
  size_t at = 0;
  while (at < lines.size() && lines[at] != text) ++at;
  return at;
}

// Answers from a pipe, the log on standard output: the printer prompt's screen is in it as the
// sysop saw it, row 22 empty although "secret" was typed there before Enter.
TEST(HiddenPrompt, WhatIsTypedAtThePrinterPromptStaysOutOfTheLog) {
  InstallMachine m;
  const std::string answers = AnswersToThePrinterPrompt(PlainOwner()) + "secret\r" + "N";
  harness::RunResult r = RunPipedWithoutDoors(m, answers, m.Options());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;

  const std::vector<std::string> lines = Lines(r.out);
  size_t at = FirstAt(lines, std::string(30, ' ') + "Hit Enter To Continue");
  ASSERT_LT(at + 2, lines.size()) << r.out;
  EXPECT_EQ(lines[at + 1], "") << r.out;
  EXPECT_EQ(lines[at + 2], std::string(22, ' ') + "Shareware - please register your copy") << r.out;
  EXPECT_EQ(m.PrinterOutput(), ExpectedForm(PlainOwner()));
}

// The interpreter's own words are not hidden with the typing: a printer that cannot be reached
// (DOSPRN a bar with no command, or no DOSPRN and no lp on PATH) is told below "Printing..."
// in light grey on black, so that the log holds it. A script waits for no key there: its next
// answer, N, is the manual question's.
TEST(HiddenPrompt, ThePrintersRefusalIsInTheLog) {
  for (bool bar : {true, false}) {
    SCOPED_TRACE(bar ? "DOSPRN=|" : "no DOSPRN, no lp");
    InstallMachine m;
    const std::string answers = AnswersToThePrinterPrompt(PlainOwner()) + "\r" + "N";
    harness::Options options = bar ? m.Options() : WithoutPrinter(m);
    if (bar) options.env["DOSPRN"] = "|";
    harness::RunResult r = RunPipedWithoutDoors(m, answers, options);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    const std::vector<std::string> lines = Lines(r.out);
    size_t at = FirstAt(lines, std::string(36, ' ') + "Printing...");
    ASSERT_LT(at + 2, lines.size()) << r.out;
    EXPECT_EQ(lines[at + 1], "Printer not ready - set DOSPRN to a file or |command") << r.out;
    EXPECT_EQ(lines[at + 2], "") << r.out;
    EXPECT_NE(r.out.find("Do You Want To Print Users Manual?"), std::string::npos) << r.out;
  }
}

// Keys from a file that ends at the printer prompt, the screen a terminal: the message stands
// on the row below in light grey on black, alone on its row, not black on black over the
// notice line.
TEST(HiddenPrompt, InputEndingThereIsToldReadably) {
  InstallMachine m;
  harness::WriteFile(m.Host("ANSWERS"), AnswersToThePrinterPrompt(PlainOwner()) + "ab");
  harness::Options options = m.Options();
  options.env["ANSWERS"] = m.Host("ANSWERS");
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" < \"$ANSWERS\"", m.Installer()[0]};
  harness::Screen s(argv, options);
  ASSERT_EQ(s.WaitExit(60s), 254) << s.Dump();
  const std::string message = "Input ended while the program was waiting for a key.";
  ExpectCells(s, 1, 23, message, 7, 0, false);
  ExpectCells(s, 53, 23, std::string(28, ' '), 7, 0, false);
  EXPECT_EQ(s.TerminalModes(), s.InitialModes());
}

}  // namespace
}  // namespace install_test
