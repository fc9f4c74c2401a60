// Names in the two character sets (see host_names.hpp).
#include "dos/host_names.hpp"

#include <cstdint>

#include "console/cp437.hpp"

namespace dos::names {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The next UTF-8 character of `text` from `i` (moved past it); -1 when the bytes there are
// not one.
long NextCharacter(std::string_view text, size_t& i) {
  auto first = static_cast<uint8_t>(text[i]);
  int extra = first < 0x80             ? 0
              : (first & 0xE0) == 0xC0 ? 1
              : (first & 0xF0) == 0xE0 ? 2
              : (first & 0xF8) == 0xF0 ? 3
                                       : -1;
  if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return -1;
  long code = extra == 0 ? first : first & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
    if ((next & 0xC0) != 0x80) return -1;
    code = (code << 6) | (next & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return code;
}

bool IsUtf8Beyond7Bits(std::string_view text) {
  bool beyond = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<uint8_t>(text[i]) >= 0x80) beyond = true;
    if (NextCharacter(text, i) < 0) return false;
  }
  return beyond;
}

}  // namespace

std::string HostSpelling(std::string_view dos_name) {
  // A name given from the host's side (a command typed at a host shell) is UTF-8 already.
  if (IsUtf8Beyond7Bits(dos_name)) return std::string(dos_name);
  std::string out;
  out.reserve(dos_name.size());
  for (char c : dos_name) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    char utf8[4];
    int n = cp437::EncodeUtf8(byte, utf8);
    out.append(utf8, static_cast<size_t>(n));
  }
  return out;
}

std::string DosSpelling(std::string_view host_name) {
  std::string out;
  out.reserve(host_name.size());
  for (size_t i = 0; i < host_name.size();) {
    long code = NextCharacter(host_name, i);
    int cp437 = code < 0      ? -1
                : code < 0x80 ? static_cast<int>(code)
                              : cp437::Cp437FromUnicode(static_cast<char32_t>(code));
    if (cp437 < 0) return std::string(host_name);
    out += static_cast<char>(cp437);
  }
  return out;
}

bool SameName(std::string_view host_name, std::string_view dos_name) {
  // A character of code page 437 takes one to three bytes in UTF-8.
  if (host_name.size() < dos_name.size() || host_name.size() > 3 * dos_name.size()) return false;
  // The usual host name, ASCII alone, is compared as it is.
  size_t i = 0;
  for (; i < host_name.size() && static_cast<uint8_t>(host_name[i]) < 0x80; ++i) {
    if (i >= dos_name.size() || Upper(host_name[i]) != Upper(dos_name[i])) return false;
  }
  if (i == host_name.size()) return i == dos_name.size();
  std::string dos_form = DosSpelling(host_name);
  if (dos_form.size() != dos_name.size()) return false;
  for (size_t k = 0; k < dos_name.size(); ++k) {
    if (Upper(dos_form[k]) != Upper(dos_name[k])) return false;
  }
  return true;
}

}  // namespace dos::names
