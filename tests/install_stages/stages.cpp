// The later-stage tests' shared steps: see stages.hpp.
#include "tests/install_stages/stages.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace install_test {

Owner PlainOwner() {
  return {"Ann Sysop", "12 Modem Lane", "Baudville", "OR", "97001", "A friend's BBS"};
}

std::string ExpectedForm(const Owner& kept) {
  const std::string rule(80, '_');
  const char* const lines[] = {
      " ",
      "                                  TALLY v1.0",
      "                              Registration Form",
      " ",
      " ",
      " ",
      "                      Support shareware by registering it.",
      " ",
      " ",
      " ",
      " ",
      "         The registered user will recieve the latest registered version",
      "         of Tally.",
      " ",
      " ",
      " ",
      "                            Send payment to:",
      " ",
      "                            Brightwater Door Works",
      "                            P.O. Box 1187",
      "                            Harlow Springs, MN 55999",
      " ",
      " ",
      "         Tally v1.0 Registration   Qty. _____ x  $10.00 ea. = _____",
      " ",
      "                      Disk Size       _____ 3.5   _____ 5.25",
      " ",
      "                    Payment by Check or Money Order Only.",
      " ",
      "                     * Allow 2 - 3 weeks for delivery *",
      " ",
  };
  std::string form;
  for (const char* line : lines) form += std::string(line) + "\r\n";
  form += "               Name: " + kept.name + "\r\n";  // 32
  form += " \r\n";
  form += "            Address: " + kept.address + "\r\n";  // 34
  form += " \r\n";
  form += "   City, State, Zip: " + kept.city + " " + kept.state + " " + kept.zip + "\r\n";
  form += " \r\n";
  form += "   Phone (Optional):                        Date: \r\n";  // 38
  form += " \r\n";
  form += "   Where did you get your copy of ZORBIUM?\r\n";  // 40
  form += " \r\n";
  form += "    " + kept.source + "\r\n";  // 42
  form += " \r\n";
  form += "           Please include your comments, suggestions, or criticisms.\r\n";  // 44
  form += " \r\n";
  for (int i = 0; i < 7; ++i) form += rule + "\r\n \r\n";       // 46 to 59
  form += "                                   THANK YOU!\r\n";  // 60
  form += "\f\r\n";                                             // 61
  return form;
}

bool ReachOwnerDetails(harness::Screen& s, harness::Where where) {
  AcceptDefaults(s);
  return WaitCursor(s, 21, 12, 30s, where);
}

void TypeAddress(harness::Screen& s, const Owner& owner, harness::Where where) {
  const std::string* answers[] = {&owner.name, &owner.address, &owner.city, &owner.state,
                                  &owner.zip};
  int row = 12;
  for (const std::string* answer : answers) {
    if (!WaitCursor(s, 21, row, 15s, where)) return;
    s.Type(*answer + "\r");
    ++row;
  }
  WaitCursor(s, 50, 19, 15s, where);
}

void ConfirmAndTypeSource(harness::Screen& s, const Owner& owner, harness::Where where) {
  s.Type("Y");
  if (!WaitCursor(s, 9, 13, 15s, where)) return;
  s.Type(owner.source + "\r");
}

bool WaitFormQuestion(harness::Screen& s, harness::Where where) {
  return WaitUntil(
      s,
      [&] {
        return s.CursorColumn() == 63 && s.CursorRow() == 12 &&
               s.Text(19, 12, 43) == "Do You Want To Print The Registration Form?";
      },
      "the question whether to print the order form", 15s, where);
}

bool WaitManualQuestion(harness::Screen& s, harness::Where where) {
  return WaitUntil(
      s,
      [&] {
        return s.CursorColumn() == 58 && s.CursorRow() == 12 &&
               s.Text(23, 12, 34) == "Do You Want To Print Users Manual?";
      },
      "the question whether to print the manual", 15s, where);
}

bool ReachFormQuestion(harness::Screen& s, const Owner& owner, harness::Where where) {
  if (!ReachOwnerDetails(s, where)) return false;
  TypeAddress(s, owner, where);
  ConfirmAndTypeSource(s, owner, where);
  return WaitFormQuestion(s, where);
}

void OwnerAndNoPrints(harness::Screen& s, const Owner& owner, harness::Where where) {
  TypeAddress(s, owner, where);
  ConfirmAndTypeSource(s, owner, where);
  if (!WaitFormQuestion(s, where)) return;
  s.Type("N");
  if (!WaitManualQuestion(s, where)) return;
  s.Type("N");
}

void ScriptTallycfg(const InstallMachine& m, std::string_view config, bool write,
                    std::string_view more) {
  std::string script = "#!/bin/sh\n";
  if (write) {
    harness::WriteFile(m.Host("tally.cfg.given"), config);
    script += "cp '" + m.Host("tally.cfg.given") + "' TALLY.CFG\n";
  }
  script += more;
  std::string program = m.Host("C/TALLYPKG/TALLYCFG.EXE");
  harness::WriteFile(program, script);
  chmod(program.c_str(), 0755);
}

std::string CfgLines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) out += std::string(line) + "\r\n";
  return out;
}

bool Exists(const InstallMachine& m, std::string_view path) {
  return harness::FileExists(m.Host(path));
}

std::string Read(const InstallMachine& m, std::string_view path) {
  return harness::ReadFile(m.Host(path));
}

}  // namespace install_test
