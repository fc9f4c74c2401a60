// The rules of DOS names (see dos_names.hpp).
#include "dos/dos_names.hpp"

#include <algorithm>

namespace dos::names {
namespace {

// The DOS form of a name already in DOS's character set, or "" when DOS refuses it.
std::string Cut(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  if (name.empty()) return "";
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return IsRefused(static_cast<unsigned char>(c)); })) {
    return "";
  }
  size_t dot = name.find('.');
  if (dot == 0 || (dot != std::string_view::npos && name.find('.', dot + 1) != name.npos)) {
    return "";
  }
  std::string out(name.substr(0, std::min(dot, kNameLength)));
  if (dot != std::string_view::npos) {
    out += '.';
    out += name.substr(dot + 1, kExtensionLength);
  }
  if (IsDeviceName(out)) return "";
  return out;
}

}  // namespace

bool IsRefused(unsigned char c) {
  switch (c) {
    case ' ':
    case '"':
    case '*':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '|':
    case 127:
      return true;
    default:
      return c < 32;
  }
}

bool IsDeviceName(std::string_view name) {
  std::string base = UpperCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // CLOCK$ is the DOS clock device: a name that no file can have, as the others.
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
    if (base == device) return true;
  }
  if (base.size() != 4 || base[3] < '1') return false;
  std::string_view kind = std::string_view(base).substr(0, 3);
  return (kind == "COM" && base[3] <= '4') || (kind == "LPT" && base[3] <= '3');
}

std::string ShortName(std::string_view typed) {
  return Cut(typed);
}

bool IsDosName(std::string_view name) {
  return !name.empty() && Cut(name) == name;
}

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
