// What the real terminal can show, learnt from TERM, COLORTERM, the locale and the output's
// terminal modes. Every program of a session learns it for itself (the environment is
// inherited, so they agree).
#pragma once

#include "console/colors.hpp"

namespace terminal {

// Which characters REP (CSI n b, repeat the last character) repeats on this terminal.
enum class Repeat : uint8_t {
  kNone,   // no REP: every cell is written
  kAscii,  // only single-byte characters (tmux forgets a UTF-8 character for REP)
  kAny,
};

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
  Repeat repeat = Repeat::kNone;
};

// Learns the capabilities from the environment and standard output (again, when called again).
void DetectCaps();
const Caps& CurrentCaps();

}  // namespace terminal

namespace terminal {

// The real terminal's size from standard output; false when it is not a terminal.
bool ReadTerminalSize(int& columns, int& rows);

}  // namespace terminal
