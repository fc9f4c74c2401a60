// Names in the two character sets (see host_names.hpp).
#include "dos/host_names.hpp"

#include <cstdint>

#include "console/cp437.hpp"
#include "dos/dos_names.hpp"

namespace dos::names {
namespace {

// The next UTF-8 character of `text` from `i` (moved past it); -1 when the bytes there are
// not one.
long NextCharacter(std::string_view text, size_t& i) {
  cp437::Utf8Char ch =
      cp437::DecodeUtf8(reinterpret_cast<const uint8_t*>(text.data()) + i, text.size() - i);
  if (ch.step != cp437::Utf8Char::Step::kChar) return -1;
  i += static_cast<size_t>(ch.length);
  return static_cast<long>(ch.code);
}

// False for plain ASCII too, whose bytes HostSpelling then copies unchanged.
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
  cp437::AppendUtf8(out, dos_name);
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
    // One failure returns the whole name untouched, never a half-converted mix.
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
    if (i >= dos_name.size() || UpperChar(host_name[i]) != UpperChar(dos_name[i])) return false;
  }
  if (i == host_name.size()) return i == dos_name.size();
  return SameIgnoringCase(DosSpelling(host_name), dos_name);
}

}  // namespace dos::names
