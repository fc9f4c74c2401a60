// The rules of DOS names (see dos_names.hpp).
#include "dos/dos_names.hpp"

namespace dos::names {

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

DrivePrefix SplitDrive(std::string_view path) {
  DrivePrefix out;
  out.rest = path;
  if (path.size() < 2 || path[1] != ':') return out;
  out.given = true;
  char letter = UpperChar(path[0]);
  if (letter >= 'A' && letter <= 'Z') out.drive = letter - 'A';
  out.rest = path.substr(2);
  return out;
}

bool NamesFile(std::string_view path) {
  std::string_view name = SplitDrive(path).rest;
  return !name.empty() && name.back() != '\\' && name.back() != '/';
}

}  // namespace dos::names
