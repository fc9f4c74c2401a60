// The rules of DOS names, each in one place: the case DOS stores and compares names in, the
// drive prefix of a path, and whether a path names a file at all. Everything that upper-cases a
// name, compares two names or splits off a drive letter calls these.
#pragma once

#include <string>
#include <string_view>

namespace dos::names {

// ASCII upper case, as DOS stores names: the letters above 127 (code page 437's accented ones)
// are left as they are, as DOS leaves them in a name it is given.
char UpperChar(char c);
std::string UpperCase(std::string_view text);

// Whether two texts are the same name, ignoring case as DOS does (ASCII letters only).
bool SameIgnoringCase(std::string_view a, std::string_view b);

// "D:" at the start of a path. `given` when the path starts with any character and a colon;
// `drive` is then 0 for A: to 25 for Z: (the letter in either case), or -1 for a character that
// is no drive letter, which the caller reports as an invalid drive. `rest` is the path after
// the prefix (the whole path when there is none).
struct DrivePrefix {
  bool given = false;
  int drive = -1;
  std::string_view rest;
};
DrivePrefix SplitDrive(std::string_view path);

// Whether the path names a file: "", "D:" and a path that ends in "\" or "/" name none.
bool NamesFile(std::string_view path);

}  // namespace dos::names
