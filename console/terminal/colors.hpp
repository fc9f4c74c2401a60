// The PC's 16 text colours as the real terminal can show them, and the shortest SGR sequence
// that takes the terminal from one attribute byte to another.
#pragma once

#include <cstdint>

namespace colors {

enum class Mode : uint8_t {
  kAnsi16,      // the 16 ANSI colours, bright foreground as 90-97
  kAnsi8,       // the 8 ANSI colours, bright foreground as bold
  kNone,        // no colours: plain text
  kPalette256,  // the nearest entries of the xterm 256-colour palette
  kTrueColor,   // the VGA colours exactly, 24-bit
};

struct Rgb {
  uint8_t r, g, b;
};

// The VGA palette's colour `index` (0-15).
Rgb Vga(int index);

// The xterm 256-colour palette entry nearest to VGA colour `index`; only entries 16-255 are
// used, since 0-15 are the user's to redefine.
int Palette256(int index);

// Writes into `out` the SGR sequence that takes the terminal from attribute `from` (-1: the
// terminal's state is unknown) to attribute `to` (bits 0-3 foreground, 4-6 background, 7 blink)
// and gives its length: 0 when nothing changes. `out` needs room for kMaxSgr bytes.
constexpr int kMaxSgr = 48;
int Sgr(Mode mode, int from, uint8_t to, char* out);

}  // namespace colors
