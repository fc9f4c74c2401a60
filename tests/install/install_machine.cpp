// The installer's test machine: see install_machine.hpp.
#include "tests/install/install_machine.hpp"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

namespace install_test {
namespace fs = std::filesystem;

namespace {

// The package directory is a sibling of the program directory: if BinDir() is build/bin, the
// result is build/package. This relies on BinDir() having no trailing separator, since parent_path
// of build/bin/ would be build/bin itself.
std::string PackageDir() {
  return (fs::path(harness::BinDir()).parent_path() / "package").string();
}

// The recorder's log and hold file, beside the drives.
constexpr char kLogName[] = "commands.log";
// Exists only while a hold is set: HoldCommands writes the number into it and ReleaseCommands
// removes it.
constexpr char kHoldName[] = "commands.hold";
constexpr char kPrinterName[] = "printer.out";

}  // namespace

InstallMachine::InstallMachine()
    : ScratchMachine({"C/TALLYPKG", "C/BBS/DOORS/GOLD", "C/BBS/DOORS/SPACE"}) {
  // Receives only the error of opening the directory. On such an error the iterator is already at
  // its end, so the loop runs zero times and the check after it reports the failure. The failures
  // here are non-fatal, so the constructor still finishes, and the names that are absent are then
  // listed one by one.
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(PackageDir(), ec)) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), Host("C/TALLYPKG") / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
  if (ec) ADD_FAILURE() << "cannot read the built package in " << PackageDir();
  for (std::string_view name : kCheckOrder) {
    if (!harness::FileExists(Host("C/TALLYPKG/" + std::string(name)))) {
      ADD_FAILURE() << "the built package lacks " << name << " (in " << PackageDir() << ")";
    }
  }
}

std::vector<std::string> InstallMachine::Installer() const {
  return {Host("C/TALLYPKG/INSTALL.EXE")};
}

harness::Options InstallMachine::Options() const {
  harness::Options o = ScratchMachine::Options("C/TALLYPKG");
  o.env["DOSDRIVE_Z"] = harness::BinDir();
  o.env["COMSPEC"] = "Z:\\COMMAND.COM";
  o.env["DOSPRN"] = Host(kPrinterName);
  o.env["DOSPAUSE_PERCENT"] = "50";
  // Must come after the plain COMSPEC setting, which it replaces. The recorder gets drive Y: for
  // its own directory, because COMSPEC has to be a DOS path, while the log, hold and run variables
  // carry host paths.
  if (record_) {
    fs::path recorder = DT_RECORDER_PATH;
    o.env["DOSDRIVE_Y"] = recorder.parent_path().string();
    o.env["COMSPEC"] = "Y:\\" + recorder.filename().string();
    o.env["DT_COMMAND_LOG"] = Host(kLogName);
    o.env["DT_COMMAND_HOLD"] = Host(kHoldName);
    if (run_recorded_) o.env["DT_COMMAND_RUN"] = harness::Program("COMMAND.COM");
  }
  return o;
}

// Only sets flags that Options() reads, so call it before taking the options for a run; options
// taken earlier keep COMSPEC on drive Z:.
void InstallMachine::RecordCommands(bool run) {
  record_ = true;
  run_recorded_ = run;
}

// Reads the whole log afresh on each call, so it can be polled while the program runs. No log file
// yet means no commands.
std::vector<std::string> InstallMachine::Commands() const {
  std::vector<std::string> tails;
  if (!harness::FileExists(Host(kLogName))) return tails;
  std::string log = harness::ReadFile(Host(kLogName));
  size_t start = 0;
  // Each tail ends with a NUL byte, and bytes after the last NUL are ignored, so a half-written
  // entry does not count: "/CMD A", NUL, "/CM" gives just "/CMD A".
  for (size_t end = log.find('\0'); end != std::string::npos; end = log.find('\0', start)) {
    tails.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  return tails;
}

void InstallMachine::HoldCommands(int passed) {
  // Written whole under another name and renamed, so that the recorder never reads half of it.
  std::string temp = Host(std::string(kHoldName) + ".new");
  harness::WriteFile(temp, std::to_string(passed));
  // Replaces a hold file that is already there, so the number can be raised without a release in
  // between.
  fs::rename(temp, Host(kHoldName));
}

void InstallMachine::ReleaseCommands() {
  std::error_code ec;
  // Removing a file that does not exist is no error here, so a release without a hold does
  // nothing.
  fs::remove(Host(kHoldName), ec);
}

std::string InstallMachine::PrinterOutput() const {
  return harness::FileExists(Host(kPrinterName)) ? harness::ReadFile(Host(kPrinterName)) : "";
}

std::vector<std::string> InstallMachine::List(std::string_view path) const {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened gives an empty list instead of an exception; ExpectPackageIn
  // then fails on its comparison of names.
  for (const fs::directory_entry& entry : fs::directory_iterator(Host(path), ec)) {
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  }
  // Directory iteration has no defined order, so expected lists must be written in byte order,
  // with the "/" of directories taking part in the sort.
  std::sort(names.begin(), names.end());
  return names;
}

std::string PackageBytes(std::string_view name) {
  return harness::ReadFile(PackageDir() + "/" + std::string(name));
}

void ExpectPackageIn(const InstallMachine& m, std::string_view dir, harness::Where where) {
  testing::ScopedTrace trace(where.file, where.line, "the package in " + std::string(dir));
  EXPECT_EQ(m.List(dir),
            (std::vector<std::string>{"FILE_ID.DIZ", "INSTALL.EXE", "PUNCH.EXE", "PUNCHCFG.EXE",
                                      "REGISTER.FRM", "TALLY.DOC", "TALLY.EXE", "TALLYCFG.EXE"}));
  for (std::string_view name : kCopyOrder) {
    std::string copy = m.Host(std::string(dir) + "/" + std::string(name));
    if (!harness::FileExists(copy)) continue;  // already reported by the listing
    std::string bytes = harness::ReadFile(copy);
    std::string original = PackageBytes(name);
    EXPECT_EQ(bytes.size(), original.size()) << name;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binaries.
    EXPECT_TRUE(bytes == original) << name << " differs from the package's";
  }
}

// The text in `what` must read well after both "timed out waiting for" and "the program ended
// before". The failure is non-fatal, so callers have to test the result before going on.
bool WaitUntil(harness::Screen& s, const std::function<bool()>& done, std::string_view what,
               std::chrono::milliseconds timeout, harness::Where where) {
  if (s.WaitUntil(done, timeout)) return true;
  ADD_FAILURE_AT(where.file, where.line)
      << (s.Running() ? "timed out waiting for " : "the program ended before ") << what << "\n"
      << s.Dump() << "\ncursor at column " << s.CursorColumn() << ", row " << s.CursorRow()
      << "\nstandard error:\n"
      << s.Stderr();
  return false;
}

bool WaitCursor(harness::Screen& s, int column, int row, std::chrono::milliseconds timeout,
                harness::Where where) {
  return WaitUntil(
      s, [&] { return s.CursorColumn() == column && s.CursorRow() == row; },
      "the cursor at column " + std::to_string(column) + ", row " + std::to_string(row), timeout,
      where);
}

bool WaitCommands(harness::Screen& s, const InstallMachine& m, size_t count,
                  std::chrono::milliseconds timeout, harness::Where where) {
  // At least `count`, not exactly: several commands may be logged between two polls.
  return WaitUntil(
      s, [&] { return m.Commands().size() >= count; },
      std::to_string(count) + " commands to be logged", timeout, where);
}

void ExpectCells(harness::Screen& s, int column, int row, std::string_view text, int fg, int bg,
                 bool blink, harness::Where where) {
  for (size_t i = 0; i < text.size(); ++i) {
    int c = column + static_cast<int>(i);
    // The cast keeps characters above 127 from becoming negative where char is signed.
    harness::CellInfo expected{static_cast<uint8_t>(text[i]), fg, bg, blink};
    harness::CellInfo got = s.Cell(c, row);
    if (got != expected) {
      ADD_FAILURE_AT(where.file, where.line)
          << "column " << c << ", row " << row << ": expected character " << expected.ch
          << " colour " << fg << " on " << bg << (blink ? " blinking" : "") << ", got character "
          << got.ch << " colour " << got.fg << " on " << got.bg << (got.blink ? " blinking" : "")
          << "\n"
          << s.Dump() << "\n"
          << s.DumpColors();
      // Stops at the first wrong cell, so one failure brings one screen dump rather than one for
      // each character.
      return;
    }
  }
}

void ExpectHaltScreen(harness::Screen& s, std::string_view message, harness::Where where) {
  testing::ScopedTrace trace(where.file, where.line, "the error screen");
  const std::string text(message);
  for (int row = 1; row <= 25; ++row) {
    if (row == 10) {
      EXPECT_EQ(s.Row(row), std::string(38, ' ') + "Error!" + std::string(36, ' '));
    } else if (row == 12) {
      // The row adds up to 80 columns: 9 blanks, the message and the rest, so a 20-character
      // message is followed by 51 blanks. The message may have at most 71 characters, because the
      // subtraction is unsigned and would wrap.
      EXPECT_EQ(s.Row(row), std::string(9, ' ') + text + std::string(71 - text.size(), ' '));
    } else {
      EXPECT_EQ(s.Row(row), std::string(80, ' ')) << "row " << row;
    }
  }
  // The row comparisons cover characters only; colours and blinking need these cell checks.
  ExpectCells(s, 39, 10, "Error!", 14, 0, true, where);
  ExpectCells(s, 10, 12, text, 15, 0, false, where);
  for (int column = 1; column <= 80; ++column) {
    // Row 13 already passed as blank text, so this is about its colours: black on black tells a
    // cleared row from ordinary spaces.
    EXPECT_EQ(s.Cell(column, 13), (harness::CellInfo{' ', 0, 0, false})) << "column " << column;
  }
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.CursorRow(), 24);
}

bool WaitDone(harness::Screen& s, harness::Where where) {
  return WaitUntil(
      s,
      [&] { return s.Text(40, 10, 5) == "Done!" && s.CursorColumn() == 1 && s.CursorRow() == 24; },
      "\"Done!\" on row 10 with the cursor at column 1 of row 24", 30s, where);
}

void AnswerDestination(harness::Screen& s, std::string_view drive, std::string_view directory,
                       harness::Where where) {
  // Each answer is sent only once the cursor stands in its field, column 51 of row 12 and then of
  // row 13. A failed wait has already been reported, so the function just returns and leaves the
  // remaining keys unsent.
  if (!s.WaitForText("Enter = Continue", 5s, where)) return;
  s.Key("Enter", where);
  if (!WaitCursor(s, 51, 12, 15s, where)) return;
  s.Type(std::string(drive) + "\r");
  if (!WaitCursor(s, 51, 13, 15s, where)) return;
  s.Type(std::string(directory) + "\r");
}

void AcceptDefaults(harness::Screen& s) {
  if (!s.WaitForText("Enter = Continue")) return;
  s.Key("Enter");
  if (!WaitCursor(s, 51, 12)) return;
  s.Key("Enter");
  if (!WaitCursor(s, 51, 13)) return;
  s.Key("Enter");
}

}  // namespace install_test
