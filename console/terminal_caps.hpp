// What the real terminal can show, learnt from TERM, COLORTERM, the locale and the output's
// terminal modes. Every program of a session learns it for itself (the environment is
// inherited, so they agree).
#pragma once

#include "console/colors.hpp"

namespace terminal {

enum class Charset : uint8_t {
  kUtf8,   // each CP437 byte as its Unicode glyph
  kCp437,  // the bytes themselves (BBS terminals, PC consoles)
  kAscii,  // printable ASCII stand-ins
};

struct Caps {
  Charset charset = Charset::kAscii;
  colors::Mode color = colors::Mode::kAnsi16;
  bool linux_console = false;    // TERM=linux: its own cursor shapes and bell settings
  bool back_color_erase = true;  // erased cells take the current background
  bool newline_on_lf = false;    // the output's driver turns LF into CR LF (ONLCR)
  bool repeat = false;           // REP (CSI n b) repeats the last character
};

// Learns the capabilities from the environment and standard output (again, when called again).
void DetectCaps();
const Caps& CurrentCaps();

}  // namespace terminal

namespace terminal {

// The real terminal's size from standard output; false when it is not a terminal.
bool ReadTerminalSize(int& columns, int& rows);

}  // namespace terminal
