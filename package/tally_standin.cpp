// TALLY.EXE stand-in: the statistics program itself is not part of this package's set-up
// side, but the set-up programs write its configuration, so this small reader proves that
// TALLY.CFG has the shape the statistics program expects and shows what it holds.
//
// TALLY.CFG, read from the current directory: the date line ("7 March 1994"), the ANSI and
// the ASCII bulletin, the number of doors, then two lines (name, directory) per door.
// A missing or malformed file ends the run with a message saying what is wrong and exit
// code 1.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dos/dos.hpp"

using namespace dos;

namespace {

TextFile ConfigFile("TALLY.CFG");

constexpr std::string_view kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

void Say(std::string_view text) {
  WriteText(text);
  WriteLine();
}

[[noreturn]] void Fail(std::string_view why) {
  LastIoError();  // whatever the reading left pending must not silence the message
  SetTextColor(12);
  WriteText("TALLY: ");
  WriteText(why);
  WriteLine();
  SetTextColor(7);
  Terminate(1);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "D Month YYYY": day 1-31 without a leading zero, a month's full name, a four-digit year.
bool IsConfigDate(std::string_view line) {
  size_t first = line.find(' ');
  size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  std::string_view day = line.substr(0, first);
  std::string_view month = line.substr(first + 1, second - first - 1);
  std::string_view year = line.substr(second + 1);
  if (day.empty() || day.size() > 2 || day[0] == '0') return false;
  for (char c : day) {
    if (!IsDigit(c)) return false;
  }
  int day_number = day.size() == 1 ? day[0] - '0' : (day[0] - '0') * 10 + (day[1] - '0');
  if (day_number > 31) return false;
  bool known_month = false;
  for (std::string_view name : kMonthNames) known_month = known_month || name == month;
  if (!known_month || year.size() != 4) return false;
  for (char c : year) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A plain signed decimal in the 16-bit range, as TALLYCFG writes the door count.
bool ParseCount(std::string_view line, int& count) {
  bool negative = !line.empty() && line[0] == '-';
  std::string_view digits = negative ? line.substr(1) : line;
  if (digits.empty() || digits.size() > 5) return false;
  long value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return false;
  count = static_cast<int>(value);
  return true;
}

// The number of lines in the file, counting a last line without its line end. A text line
// read past the end of the file is empty, just like an empty line, so a file cut short can
// only be seen by counting. The host file is the one that the DOS name opened: the host's
// working directory follows the DOS current directory.
long CountLines() {
  std::FILE* f = std::fopen(std::string(ConfigFile.Name()).c_str(), "rb");
  if (f == nullptr) return -1;
  long lines = 0;
  int previous = '\n';
  for (int c = std::fgetc(f); c != EOF && c != 26; c = std::fgetc(f)) {
    if (c == '\n') ++lines;
    previous = c;
  }
  std::fclose(f);
  if (previous != '\n') ++lines;
  return lines;
}

}  // namespace

int main() {
  StartProgram();
  OpenText(ConfigFile);
  if (int code = LastIoError(); code != 0) {
    Fail("cannot open TALLY.CFG in this directory (DOS error " + std::to_string(code) +
         "). Run TALLYCFG here first.");
  }
  long lines = CountLines();

  ShortString date = ReadLine(ConfigFile);
  ShortString ansi = ReadLine(ConfigFile);
  ShortString ascii = ReadLine(ConfigFile);
  ShortString count_line = ReadLine(ConfigFile);
  if (int code = LastIoError(); code != 0) {
    Fail("cannot read TALLY.CFG (DOS error " + std::to_string(code) + ").");
  }
  if (!IsConfigDate(date)) {
    Fail("TALLY.CFG line 1 should be the date, such as 7 March 1994, but reads \"" +
         std::string(date.View()) + "\".");
  }
  int doors = 0;
  if (lines >= 0 && lines < 4) {
    Fail("TALLY.CFG ends after " + std::to_string(lines) +
         " lines; the number of doors (line 4) is missing.");
  }
  if (!ParseCount(count_line, doors)) {
    Fail("TALLY.CFG line 4 should be the number of doors but reads \"" +
         std::string(count_line.View()) + "\".");
  }
  long needed = 4 + 2L * (doors > 0 ? doors : 0);
  if (lines >= 0 && lines < needed) {
    Fail("TALLY.CFG lists " + std::to_string(doors) + " doors in " + std::to_string(needed) +
         " lines but ends after " + std::to_string(lines) + ".");
  }

  Say("TALLY stand-in: the statistics configuration in TALLY.CFG");
  Say("  Configured on:  " + std::string(date.View()));
  Say("  ANSI bulletin:  " + std::string(ansi.View()));
  Say("  ASCII bulletin: " + std::string(ascii.View()));
  Say("  Doors:          " + std::to_string(doors));
  for (int door = 1; door <= doors; ++door) {
    ShortString name = ReadLine(ConfigFile);
    ShortString path = ReadLine(ConfigFile);
    Say("  Door " + std::to_string(door) + ": " + std::string(name.View()) + " in " +
        std::string(path.View()));
  }
  if (int code = LastIoError(); code != 0) {
    Fail("cannot read TALLY.CFG (DOS error " + std::to_string(code) + ").");
  }
  CloseText(ConfigFile);
  LastIoError();
  Terminate(0);
}
