// What the real terminal can show, learnt from TERM, COLORTERM, the locale and the output's
// terminal modes. Every program of a session learns it for itself (the environment is
// inherited, so they agree).
#pragma once

#include "console/terminal/colors.hpp"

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
  bool linux_console = false;       // TERM=linux: its own cursor shapes and bell settings
  bool back_color_erase = true;     // erased cells take the current background
  bool newline_on_lf = false;       // the output's driver turns LF into CR LF (ONLCR)
  bool output_is_terminal = false;  // standard output is a terminal (it has a size)
  bool dumb = false;                // TERM unset or "dumb": no cursor positioning at all
  Repeat repeat = Repeat::kNone;
};

// Learns the capabilities from the environment and standard output (again, when called again).
void DetectCaps();
const Caps& CurrentCaps();

// The bytes that show CP437 code `ch` in the terminal's character set (at most 3, in `out`):
// its Unicode glyph in UTF-8, the byte itself on a CP437 terminal, else an ASCII look-alike.
int Glyph(uint8_t ch, char* out);

}  // namespace terminal

namespace terminal {

// The real terminal's size from standard output; false when it is not a terminal.
bool ReadTerminalSize(int& columns, int& rows);

}  // namespace terminal
