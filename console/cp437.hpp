// Code page 437, the PC's character set: every byte's Unicode glyph (the control codes have
// glyphs too, as the PC's video hardware shows them), UTF-8 for a cell, the way back from
// Unicode for UTF-8 keyboard input, and a plain-ASCII stand-in for terminals that show neither.
#pragma once

#include <cstdint>

namespace cp437 {

// The Unicode glyph of a CP437 byte. 0 stays 0: the PC shows it as a blank.
char32_t ToUnicode(uint8_t ch);

// The CP437 byte for a Unicode character, or -1 when code page 437 has none. Besides the
// table's own glyphs it takes a few look-alikes that keyboards and fonts use (Greek beta and
// mu for 225 and 230, the Ohm sign for 234).
int Cp437FromUnicode(char32_t code);

// The byte as UTF-8 into `out` (room for 3 bytes); gives the length. 0 is written as a blank.
int EncodeUtf8(uint8_t ch, char* out);

// A printable ASCII character that looks most like the glyph: box lines as - | = +, shades
// and blocks as #, accented letters as their base letter.
char ToAscii(uint8_t ch);

}  // namespace cp437
