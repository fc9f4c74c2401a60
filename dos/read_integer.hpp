// ReadInteger's number reading, shared by text files and the console.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

// Where ReadInteger takes its text from. Peek gives the next byte without taking it, or -1 at
// the end of the text; Next takes it.
class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual int Peek() = 0;
  virtual void Next() = 0;
};

struct ParsedNumber {
  bool valid;
  int16_t value;  // 0 when not valid
};

// One number as ReadInteger takes it: an optional + or -, then decimal digits or "$" and
// hexadecimal digits; the low 16 bits of the value, signed.
ParsedNumber ParseNumber(std::string_view token);

// Skips codes 0-32 (a Ctrl-Z is the end of the text), then reads the run of codes above 32
// (the first 32 of them count). Not a number: 106 pending and 0. End of text: 0, no failure.
int16_t ReadIntegerFrom(TextSource& source);

}  // namespace dos
