// Named keys as xterm sends them in its default (normal cursor key) mode.
//
// Modified function and cursor keys carry xterm's modifier parameter, 1 + the sum of
// Shift 1, Alt 2, Ctrl 4: Shift-F1 is ESC [ 1 ; 2 P, Ctrl-Up is ESC [ 1 ; 5 A, Alt-F5 is
// ESC [ 1 5 ; 3 ~. Alt with a character key is Esc before the character ("meta sends escape").
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

#include "tests/harness/process.hpp"

namespace harness {
namespace {

struct Sequence {
  std::string csi_number;  // ESC [ <number> ; <mod> ~   (empty: the final-letter form)
  char final_letter = 0;   // ESC O <letter> / ESC [ <letter>, ESC [ 1 ; <mod> <letter>
  bool ss3 = false;        // unmodified form is ESC O <letter> (F1-F4)
};

const std::map<std::string, Sequence>& SpecialKeys() {
  static const std::map<std::string, Sequence> keys = {
      {"F1", {"", 'P', true}},    {"F2", {"", 'Q', true}},    {"F3", {"", 'R', true}},
      {"F4", {"", 'S', true}},    {"F5", {"15", 0, false}},   {"F6", {"17", 0, false}},
      {"F7", {"18", 0, false}},   {"F8", {"19", 0, false}},   {"F9", {"20", 0, false}},
      {"F10", {"21", 0, false}},  {"F11", {"23", 0, false}},  {"F12", {"24", 0, false}},
      {"Up", {"", 'A', false}},   {"Down", {"", 'B', false}}, {"Right", {"", 'C', false}},
      {"Left", {"", 'D', false}}, {"Home", {"", 'H', false}}, {"End", {"", 'F', false}},
      {"Ins", {"2", 0, false}},   {"Del", {"3", 0, false}},   {"PgUp", {"5", 0, false}},
      {"PgDn", {"6", 0, false}},
  };
  return keys;
}

std::string SpecialKey(const Sequence& s, int modifier) {
  const std::string esc = "\x1b";
  if (!s.csi_number.empty()) {
    if (modifier == 1) return esc + "[" + s.csi_number + "~";
    return esc + "[" + s.csi_number + ";" + std::to_string(modifier) + "~";
  }
  if (modifier == 1) return esc + (s.ss3 ? "O" : "[") + s.final_letter;
  return esc + "[1;" + std::to_string(modifier) + s.final_letter;
}

}  // namespace

std::string KeyBytes(std::string_view full_name, bool application_cursor) {
  static const std::map<std::string, std::string> plain = {
      {"Esc", "\x1b"}, {"Enter", "\r"},         {"Backspace", "\x7f"},
      {"Tab", "\t"},   {"Shift-Tab", "\x1b[Z"}, {"Space", " "},
  };
  std::string name(full_name);
  if (auto it = plain.find(name); it != plain.end()) return it->second;

  int modifier = 1;
  std::string rest = name;
  for (;;) {
    if (rest.rfind("Shift-", 0) == 0) {
      modifier += 1;
      rest = rest.substr(6);
    } else if (rest.rfind("Alt-", 0) == 0) {
      modifier += 2;
      rest = rest.substr(4);
    } else if (rest.rfind("Ctrl-", 0) == 0) {
      modifier += 4;
      rest = rest.substr(5);
    } else {
      break;
    }
  }
  if (auto it = SpecialKeys().find(rest); it != SpecialKeys().end()) {
    Sequence sequence = it->second;
    if (application_cursor && sequence.final_letter != 0) sequence.ss3 = true;
    return SpecialKey(sequence, modifier);
  }
  if (rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
    if (modifier == 5) return std::string(1, static_cast<char>(letter - 'a' + 1));  // Ctrl
    if (modifier == 3) return std::string("\x1b") + letter;                         // Alt
    if (modifier == 7) return std::string("\x1b") + static_cast<char>(letter - 'a' + 1);
  }
  if (rest.size() == 1 && std::isdigit(static_cast<unsigned char>(rest[0])) && modifier == 3) {
    return std::string("\x1b") + rest;
  }
  return {};
}

std::string KeyWords(const std::vector<uint16_t>& keys) {
  std::string out;
  for (uint16_t k : keys) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X ", k);
    out += hex;
  }
  return out.empty() ? "(none)" : out;
}

}  // namespace harness
