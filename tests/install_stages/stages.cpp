// The later-stage tests' shared steps: see stages.hpp.
#include "tests/install_stages/stages.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace install_test {

// Every field is filled and short enough that the form keeps it uncut, so the same owner serves as
// what is typed and as what is expected.
Owner PlainOwner() {
  return {"Ann Sysop", "12 Modem Lane", "Baudville", "OR", "97001", "A friend's BBS"};
}

// Starts from the shipped blank and rewrites four of its lines, so every other byte must match the
// package. Nothing is cut here: the caller passes answers already cut to their bounds.
std::string ExpectedForm(const Owner& kept) {
  const std::string blank = PackageBytes("REGISTER.FRM");
  std::vector<std::string> lines;
  // Only text ended by CR LF counts as a line; a tail without one would be dropped.
  for (size_t start = 0, end; (end = blank.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(blank.substr(start, end - start));
  }
  // The fills below index lines by fixed number, up to 42, so another layout is reported and the
  // blank returned before any of them runs.
  if (lines.size() != 61) {
    ADD_FAILURE() << "the package's REGISTER.FRM has " << lines.size() << " lines, not 61";
    return blank;
  }
  // An answer goes right after its label, in place of the blanks that stand for it.
  auto fill = [&lines](int number, std::string_view label, const std::string& answer) {
    std::string& line = lines[static_cast<size_t>(number - 1)];
    size_t at = line.find(label);
    if (at == std::string::npos) {
      ADD_FAILURE() << "line " << number << " of the package's REGISTER.FRM has no \"" << label
                    << "\": \"" << line << "\"";
      return;
    }
    // Whatever followed the label goes, so an empty answer leaves the line ending in the label's
    // own blank.
    line = line.substr(0, at + label.size()) + answer;
  };
  fill(32, "Name: ", kept.name);
  fill(34, "Address: ", kept.address);
  // The two separators stay even when the answers are empty: the line then ends in three blanks,
  // one from the label and two from here.
  fill(36, "Zip: ", kept.city + " " + kept.state + " " + kept.zip);
  // This line has no words to find, so its four-blank indent serves as the label.
  fill(42, "    ", kept.source);
  std::string form;
  for (const std::string& line : lines) form += line + "\r\n";
  return form;
}

bool ReachOwnerDetails(harness::Screen& s, harness::Where where) {
  AcceptDefaults(s);
  return WaitCursor(s, 21, 12, 30s, where);
}

// Waits for the cursor on each field, rows 12 to 16, before typing into it. It returns with the
// confirmation question still unanswered, so a test can look at the screen or refuse.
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

// The confirmation takes Y without Enter; the source line needs Enter.
void ConfirmAndTypeSource(harness::Screen& s, const Owner& owner, harness::Where where) {
  s.Type("Y");
  if (!WaitCursor(s, 9, 13, 15s, where)) return;
  s.Type(owner.source + "\r");
}

bool WaitFormQuestion(harness::Screen& s, harness::Where where) {
  return WaitUntil(
      s,
      [&] {
        // The question fills columns 19 to 61, a blank follows, and the shade mark under the
        // cursor is in 63 (19 + 43 + 1).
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

// The typing steps return nothing; if one stops early, the form question does not come up and the
// last wait reports it.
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

// Puts a shell script in place of the package's TALLYCFG.EXE, so it must run before INSTALL is
// started.
void ScriptTallycfg(const InstallMachine& m, std::string_view config, bool write,
                    std::string_view more) {
  std::string script = "#!/bin/sh\n";
  if (write) {
    // The configuration goes through a file and cp, so its CR LF ends and any quotes need no shell
    // quoting.
    harness::WriteFile(m.Host("tally.cfg.given"), config);
    script += "cp '" + m.Host("tally.cfg.given") + "' TALLY.CFG\n";
  }
  script += more;
  std::string program = m.Host("C/TALLYPKG/TALLYCFG.EXE");
  harness::WriteFile(program, script);
  chmod(program.c_str(), 0755);
}

harness::Options WithoutPrinter(const InstallMachine& m) {
  harness::Options o = m.Options();
  o.env.erase("DOSPRN");
  o.unset_env.push_back("DOSPRN");
  std::string bin = m.Host("no-lp-bin");
  mkdir(bin.c_str(), 0755);
  symlink("/bin/cp", (bin + "/cp").c_str());
  // PATH holds only cp, so lp is not found while a scripted TALLYCFG can still copy its file.
  o.env["PATH"] = bin;
  return o;
}

std::string ScriptedAnswers(std::string_view drive, std::string_view directory,
                            const std::vector<TypedDoor>& doors) {
  const Owner o = PlainOwner();
  // Y and N questions take one key, so the Enter after each print offer's Y answers the printer
  // prompt. The bulletin paths, the door count and the doors are for TALLYCFG; with no doors the
  // answers end at "0".
  std::string answers =
      "\r" + std::string(drive) + "\r" + std::string(directory) + "\r" + o.name + "\r" + o.address +
      "\r" + o.city + "\r" + o.state + "\r" + o.zip + "\r" + "Y" + o.source + "\r" + "Y\rY\r" +
      "C:\\BBS\\BULL5.ANS\rC:\\BBS\\BULL5.ASC\r" + std::to_string(doors.size()) + "\r";
  for (const TypedDoor& door : doors) answers += door.name + "\r" + door.path + "\r";
  return answers;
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
