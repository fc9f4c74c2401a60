// The code page 437 table and its conversions (see cp437.hpp).
#include "console/cp437.hpp"

namespace cp437 {
namespace {

// Glyphs as the PC's character generator draws them. 0x00-0x1F and 0x7F are the glyphs of
// the control codes (smileys, card suits, arrows, the house).
constexpr char16_t kUnicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Look-alikes that other code pages and input methods produce for a CP437 glyph.
struct Alias {
  char16_t code;
  uint8_t ch;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta, for the German sharp s that doubles as beta
    {0x03BC, 0xE6},  // Greek mu, for the micro sign
    {0x2126, 0xEA},  // Ohm sign, for Omega
    {0x2205, 0xED},  // empty set, drawn like phi
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of, drawn like epsilon
    {0x2211, 0xE4},  // n-ary summation, for Sigma
    {0x220F, 0xE3},  // n-ary product, for pi
};

// Printable stand-ins, row by row as in the table above.
constexpr char kAscii[257] =
    " oo*****#o#*****"  // 00: smileys, suits, bullets, notes
    "><|!PS-|^v><L-^v"  // 10: arrows, pilcrow, section
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--%%!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0: C4 single bar, CD double bar
    "+++++++++++#####"   // D0
    "aBGpSsutOOOd8oen"   // E0
    "=+><||/~o..vn2# ";  // F0
static_assert(sizeof(kAscii) == 257);

}  // namespace

char32_t ToUnicode(uint8_t ch) {
  return kUnicode[ch];
}

int Cp437FromUnicode(char32_t code) {
  if (code < 0x80) return code == 0x7F ? -1 : static_cast<int>(code);
  for (int ch = 0x80; ch < 256; ++ch) {
    if (kUnicode[ch] == code) return ch;
  }
  for (int ch = 1; ch < 0x20; ++ch) {
    if (kUnicode[ch] == code) return ch;
  }
  if (code == kUnicode[0x7F]) return 0x7F;
  for (const Alias& alias : kAliases) {
    if (alias.code == code) return alias.ch;
  }
  return -1;
}

int EncodeUtf8(uint8_t ch, char* out) {
  char32_t code = kUnicode[ch];
  if (code == 0) code = ' ';
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (code >> 12));
  out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

void AppendUtf8(std::string& out, std::string_view text) {
  for (char ch : text) {
    auto byte = static_cast<uint8_t>(ch);
    if (byte < 0x80) {
      out += ch;
      continue;
    }
    char glyph[3];
    out.append(glyph, static_cast<size_t>(EncodeUtf8(byte, glyph)));
  }
}

Utf8Char DecodeUtf8(const uint8_t* b, size_t n) {
  using Step = Utf8Char::Step;
  uint8_t c = b[0];
  if (c < 0x80) return {Step::kChar, 1, c};
  int need;
  char32_t code;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    code = c & 0x07;
  } else {
    return {Step::kBroken, 1, 0};  // a stray continuation byte or an impossible lead byte
  }
  for (int i = 1; i < need; ++i) {
    if (static_cast<size_t>(i) == n) return {Step::kNeedMore, i, 0};
    uint8_t cont = b[i];
    // The second byte's range also rules out overlong forms, surrogates and codes > U+10FFFF
    // (the table of well-formed sequences in the Unicode standard, chapter 3).
    uint8_t low = 0x80, high = 0xBF;
    if (i == 1) {
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    if (cont < low || cont > high) return {Step::kBroken, i, 0};
    code = (code << 6) | (cont & 0x3F);
  }
  return {Step::kChar, need, code};
}

char ToAscii(uint8_t ch) {
  return kAscii[ch];
}

}  // namespace cp437
