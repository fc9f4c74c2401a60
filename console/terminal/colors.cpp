// The VGA colours on a real terminal.
//
// How the colours are quantised. Where the terminal takes 24-bit colour (COLORTERM says
// truecolor or 24bit) the VGA values go out exactly. Where it has the xterm 256-colour palette,
// each VGA colour takes the palette entry at the least squared distance in RGB, searched over
// the 6 x 6 x 6 colour cube (levels 0, 95, 135, 175, 215, 255) and the 24 greys (8, 18, ...,
// 238). Entries 0-15 are left out on purpose: users and themes redefine them, so they are not
// the colours their numbers promise. The result, for VGA 0-15: 16, 19, 34, 37, 124, 127, 130,
// 248, 240, 63, 83, 87, 203, 207, 227, 231. Elsewhere the 16 ANSI colours stand in, in the
// PC's order turned into ANSI's (the PC counts blue-green-red, ANSI red-green-blue), bright
// foregrounds as 90-97 rather than bold, which many terminals draw as a heavier font. A
// terminal whose description names only eight colours may not know 90-97 at all (the Linux
// console, ANSI.SYS and the BBS terminals modelled on it): there the bright foregrounds are
// the eight with bold (SGR 1), which those terminals show as the bright colour. A terminal
// with no colours gets none: plain text.
//
// The SGR sequence names only what changes (foreground, background, blink on 5 or off 25),
// in one CSI ... m, so a run of text in one colour costs nothing after its first cell. From an
// unknown state it starts with 0 to clear bold, underline or reverse left by someone else.
// Bold goes off with that 0 too, and everything is set again after it: ANSI.SYS and its kin
// know no 22 (normal intensity).
#include "console/terminal/colors.hpp"

#include <array>

#include "console/terminal/output.hpp"

namespace colors {
namespace {

constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ANSI colour number (0-7) of the PC's colour (0-7).
constexpr int kAnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr Rgb PaletteEntry(int n) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (n >= 232) {
    auto grey = static_cast<uint8_t>(8 + 10 * (n - 232));
    return {grey, grey, grey};
  }
  n -= 16;
  return {static_cast<uint8_t>(kLevels[n / 36]), static_cast<uint8_t>(kLevels[n / 6 % 6]),
          static_cast<uint8_t>(kLevels[n % 6])};
}

constexpr int Distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

constexpr std::array<uint8_t, 16> NearestEntries() {
  std::array<uint8_t, 16> result{};
  for (int i = 0; i < 16; ++i) {
    int best = 16;
    for (int n = 17; n < 256; ++n) {
      if (Distance(PaletteEntry(n), kVga[i]) < Distance(PaletteEntry(best), kVga[i])) best = n;
    }
    result[i] = static_cast<uint8_t>(best);
  }
  return result;
}

constexpr std::array<uint8_t, 16> kNearest = NearestEntries();

// Appends ";" (unless first) and the decimal number.
char* Param(char* p, bool& first, int value) {
  if (!first) *p++ = ';';
  first = false;
  return terminal::AppendDecimal(p, static_cast<unsigned>(value));
}

// One colour's parameters: base 30 for the foreground, 40 for the background.
char* Color(Mode mode, char* p, bool& first, int base, int index) {
  switch (mode) {
    case Mode::kTrueColor: {
      p = Param(p, first, base + 8);
      p = Param(p, first, 2);
      p = Param(p, first, kVga[index].r);
      p = Param(p, first, kVga[index].g);
      return Param(p, first, kVga[index].b);
    }
    case Mode::kPalette256:
      p = Param(p, first, base + 8);
      p = Param(p, first, 5);
      return Param(p, first, kNearest[index]);
    case Mode::kAnsi16:
    case Mode::kAnsi8:
    case Mode::kNone:
      break;
  }
  int ansi = kAnsiOfVga[index & 7];
  // Only foregrounds are bright; on eight colours their bold is set apart.
  if (index >= 8 && mode == Mode::kAnsi16) return Param(p, first, base + 60 + ansi);
  return Param(p, first, base + ansi);
}

}  // namespace

Rgb Vga(int index) {
  return kVga[index & 15];
}

int Palette256(int index) {
  return kNearest[index & 15];
}

int Sgr(Mode mode, int from, uint8_t to, char* out) {
  if (from == to || (mode == Mode::kNone && from >= 0)) return 0;
  char* p = out;
  *p++ = '\x1b';
  *p++ = '[';
  bool first = true;
  int fg = to & 15, bg = (to >> 4) & 7;
  bool blink = (to & 0x80) != 0;
  bool bold = mode == Mode::kAnsi8 && fg >= 8;
  bool bold_before = mode == Mode::kAnsi8 && from >= 0 && (from & 8) != 0;
  if (bold_before && !bold) from = -1;  // bold ends only with everything else
  bool known = from >= 0;
  if (!known) p = Param(p, first, 0);
  if (mode == Mode::kNone) {
    *p++ = 'm';
    return static_cast<int>(p - out);
  }
  if (bold && !bold_before) p = Param(p, first, 1);
  int colour_mask = mode == Mode::kAnsi8 ? 7 : 15;  // bold holds the rest
  if (!known || (from & colour_mask) != (fg & colour_mask)) p = Color(mode, p, first, 30, fg);
  if (!known || ((from >> 4) & 7) != bg) p = Color(mode, p, first, 40, bg);
  if (blink && (!known || (from & 0x80) == 0)) p = Param(p, first, 5);
  if (!blink && known && (from & 0x80) != 0) p = Param(p, first, 25);
  *p++ = 'm';
  return static_cast<int>(p - out);
}

}  // namespace colors
