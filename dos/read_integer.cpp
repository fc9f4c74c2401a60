// ReadInteger's number reading, shared by text files and the console.
//
// Worked example: "  -$1F\r\n" skips the two blanks, takes the run "-$1F", which is minus and
// the hexadecimal 1F, so -31; the CR LF stays for the ReadLine that follows. Values wrap to
// 16 bits as the 16-bit run-time did: "70000" gives 4464, "65535" gives -1.
#include "dos/read_integer.hpp"

#include <string>

#include "dos/dos.hpp"
#include "dos/io_error.hpp"

namespace dos {
namespace {

constexpr size_t kTokenMax = 32;

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

ParsedNumber ParseNumber(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  int base = 10;
  if (!token.empty() && token[0] == '$') {
    base = 16;
    token.remove_prefix(1);
  }
  if (token.empty()) return {false, 0};
  uint32_t value = 0;
  for (char c : token) {
    int digit = DigitValue(c, base);
    if (digit < 0) return {false, 0};
    value = (value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit)) & 0xFFFF;
  }
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return {true, static_cast<int16_t>(static_cast<uint16_t>(value))};
}

int16_t ReadIntegerFrom(TextSource& source) {
  int c = source.Peek();
  while (c >= 0 && c <= 32) {
    source.Next();
    c = source.Peek();
  }
  if (c < 0) return 0;
  std::string token;
  while (c > 32) {
    if (token.size() < kTokenMax) token += static_cast<char>(c);
    source.Next();
    c = source.Peek();
  }
  ParsedNumber number = ParseNumber(token);
  if (!number.valid) SetIoError(kInvalidNumber);
  return number.value;
}

}  // namespace dos
