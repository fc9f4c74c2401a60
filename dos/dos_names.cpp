// What DOS takes for a name (see dos_names.hpp).
#include "dos/dos_names.hpp"

#include <algorithm>

#include "dos/host_names.hpp"

namespace dos::names {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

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
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = Upper(c);
  // CLOCK$ is the DOS clock device: a name that no file can have, as the others.
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"}) {
    if (base == device) return true;
  }
  if (base.size() != 4 || base[3] < '1') return false;
  std::string_view kind = std::string_view(base).substr(0, 3);
  return (kind == "COM" && base[3] <= '4') || (kind == "LPT" && base[3] <= '3');
}

std::string ShortName(std::string_view typed) {
  return Cut(DosSpelling(typed));
}

bool IsDosName(std::string_view name) {
  return !name.empty() && Cut(name) == name;
}

}  // namespace dos::names
