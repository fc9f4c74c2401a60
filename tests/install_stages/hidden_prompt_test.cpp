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

// The text's lines, LF-separated.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Up to the first print offer, taken: the defaults, the owner's answers confirmed, then Y.
std::string AnswersToThePrinterPrompt(const Owner& o) {
  return "\r\r\r" + o.name + "\r" + o.address + "\r" + o.city + "\r" + o.state + "\r" + o.zip +
         "\r" + "Y" + o.source + "\r" + "Y";
}

// Answers from a pipe, the log on standard output: the printer prompt's screen is in it as the
// sysop saw it, row 22 empty although "secret" was typed there before Enter.
TEST(HiddenPrompt, WhatIsTypedAtThePrinterPromptStaysOutOfTheLog) {
  InstallMachine m;
  ScriptTallycfg(m, CfgLines({"1 May 1995", "A", "B", "0"}));
  const std::string answers = AnswersToThePrinterPrompt(PlainOwner()) + "secret\r" + "N";
  harness::Options options = m.Options();
  options.timeout = 60s;
  harness::RunResult r = harness::RunPiped(m.Installer(), answers, options);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;

  const std::vector<std::string> lines = Lines(r.out);
  const std::string prompt = std::string(30, ' ') + "Hit Enter To Continue";
  size_t at = 0;
  while (at < lines.size() && lines[at] != prompt) ++at;
  ASSERT_LT(at + 2, lines.size()) << r.out;
  EXPECT_EQ(lines[at + 1], "") << r.out;
  EXPECT_EQ(lines[at + 2], std::string(22, ' ') + "Shareware - please register your copy") << r.out;
  EXPECT_EQ(m.PrinterOutput(), ExpectedForm(PlainOwner()));
}

// The interpreter's own words are not hidden with the typing: a printer that cannot be reached
// (DOSPRN a bar with no command) is told below "Printing..." in light grey on black, so that
// the log holds it.
TEST(HiddenPrompt, ThePrintersRefusalIsInTheLog) {
  InstallMachine m;
  ScriptTallycfg(m, CfgLines({"1 May 1995", "A", "B", "0"}));
  const std::string answers = AnswersToThePrinterPrompt(PlainOwner()) + "\r" + "N";
  harness::Options options = m.Options();
  options.timeout = 60s;
  options.env["DOSPRN"] = "|";
  harness::RunResult r = harness::RunPiped(m.Installer(), answers, options);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  const std::vector<std::string> lines = Lines(r.out);
  const std::string printing = std::string(36, ' ') + "Printing...";
  size_t at = 0;
  while (at < lines.size() && lines[at] != printing) ++at;
  ASSERT_LT(at + 1, lines.size()) << r.out;
  EXPECT_EQ(lines[at + 1], "Printer not ready - set DOSPRN to a file or |command") << r.out;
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
