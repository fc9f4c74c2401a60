// Bytes made readable for a failure message (see harness.hpp).
#include <cstdio>

#include "tests/harness/harness.hpp"

namespace harness {

// Turns bytes into text one at a time, taking each as unsigned so that codes from 0x80 up compare
// as large values and reach the hex branch instead of turning negative.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    switch (c) {
      case 0x1B:
        out += "ESC";
        break;
      case '\r':
        out += "CR";
        break;
      case '\n':
        out += "LF";
        break;
      case '\b':
        out += "BS";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // Two hex digits hold any byte, so four characters and the closing NUL fit: a tab, 9,
          // gives \x09.
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out.empty() ? "(nothing)" : out;
}

}  // namespace harness
