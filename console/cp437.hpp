// Code page 437, the PC's character set: every byte's Unicode glyph (the control codes have
// glyphs too, as the PC's video hardware shows them), UTF-8 for a cell and for a text, the way
// back from Unicode for UTF-8 keyboard input, host output and host names, and a plain-ASCII
// stand-in for terminals that show neither. Every conversion between code page 437 and UTF-8
// in the system is one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode glyph of a CP437 byte. 0 stays 0: the PC shows it as a blank.
char32_t ToUnicode(uint8_t ch);

// The CP437 byte for a Unicode character, or -1 when code page 437 has none. Besides the
// table's own glyphs it takes a few look-alikes that keyboards and fonts use (Greek beta and
// mu for 225 and 230, the Ohm sign for 234).
int Cp437FromUnicode(char32_t code);

// The byte as UTF-8 into `out` (room for 3 bytes); gives the length. 0 is written as a blank.
int EncodeUtf8(uint8_t ch, char* out);

// A CP437 text as UTF-8, appended to `out`: the bytes below 128 as they are (line ends, tabs and
// form feeds act rather than show their glyphs), each byte above 127 as its glyph's UTF-8.
void AppendUtf8(std::string& out, std::string_view text);

// One UTF-8 character from the start of `bytes` (`count` of them), in the strict form: overlong
// forms, surrogates and codes beyond U+10FFFF are no character.
struct Utf8Char {
  enum class Step {
    kChar,      // `length` bytes make the character `code`
    kBroken,    // the first `length` bytes start no character: a stray byte, a broken sequence
    kNeedMore,  // a character's start, cut short by the end of `bytes`
  };
  Step step;
  int length;
  char32_t code;
};
Utf8Char DecodeUtf8(const uint8_t* bytes, size_t count);

// A printable ASCII character that looks most like the glyph: box lines as - | = +, shades
// and blocks as #, accented letters as their base letter.
char ToAscii(uint8_t ch);

}  // namespace cp437
