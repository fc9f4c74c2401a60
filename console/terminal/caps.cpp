// Learning what the real terminal can show (see caps.hpp), from TERM, COLORTERM, the
// locale, DOSTERM_REP and the output's modes; each rule stands beside the code that applies it.
#include "console/terminal/caps.hpp"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.hpp"
#include "console/terminal/terminfo.hpp"

namespace terminal {
namespace {

Caps g_caps;

std::string Lower(const char* s) {
  std::string out = s != nullptr ? s : "";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Contains(const std::string& haystack, const char* needle) {
  return haystack.find(needle) != std::string::npos;
}

// The locale variable in force for character classification, lower case; "" when none is set.
std::string LocaleName() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return Lower(value);
  }
  return "";
}

bool TermIsCp437(const std::string& term) {
  for (const char* name : {"cp437", "ansi-bbs", "pcansi", "syncterm", "ansi.sys"}) {
    if (Contains(term, name)) return true;
  }
  return term == "ansi" || term == "scoansi";
}

}  // namespace

void DetectCaps() {
  Caps caps;
  std::string term = Lower(std::getenv("TERM"));
  std::string colorterm = Lower(std::getenv("COLORTERM"));
  std::string locale = LocaleName();
  // The codeset of the process's locale counts only when the program chose a locale itself.
  std::string codeset = Lower(nl_langinfo(CODESET));

  // Character set, first match wins: CP437 when TERM names a PC or BBS terminal (it contains
  // "cp437", "ansi-bbs", "pcansi", "syncterm" or "ansi.sys", or is exactly "ansi" or
  // "scoansi") or when the locale's character set is code page 437 (LC_ALL, LC_CTYPE or LANG
  // naming "437", or the codeset "IBM437"/"CP437"); UTF-8 when the first set of LC_ALL,
  // LC_CTYPE, LANG contains "UTF-8" or "utf8" (any case), or the codeset is UTF-8; otherwise
  // printable ASCII.
  if (TermIsCp437(term) || Contains(locale, "437") || Contains(codeset, "437")) {
    caps.charset = Charset::kCp437;
  } else if (Contains(locale, "utf-8") || Contains(locale, "utf8") || codeset == "utf-8") {
    caps.charset = Charset::kUtf8;
  }

  // Colours: 24-bit when COLORTERM says so. Else as many as the terminal's terminfo entry
  // names: 256 or more the 256-colour palette, 16 or more the 16 ANSI colours, 8 to 15 the
  // eight with bright foregrounds as bold, fewer (or none named) no colours at all. A TERM
  // that has no entry here: the 256-colour palette when it contains "256color", else the 16
  // ANSI colours.
  const char* term_setting = std::getenv("TERM");  // the entry's name as given, case and all
  int named = TerminfoColors(term_setting != nullptr ? term_setting : "");
  if (colorterm == "truecolor" || colorterm == "24bit") {
    caps.color = colors::Mode::kTrueColor;
  } else if (named >= 256 || (named < 0 && Contains(term, "256color"))) {
    caps.color = colors::Mode::kPalette256;
  } else if (named >= 16 || named < 0) {
    caps.color = colors::Mode::kAnsi16;
  } else if (named >= 8) {
    caps.color = colors::Mode::kAnsi8;
  } else {
    caps.color = colors::Mode::kNone;
  }

  caps.linux_console = term == "linux";
  caps.dumb = term.empty() || term == "dumb";  // cannot position the cursor
  // REP (repeat the last character) only when the user asks for it with DOSTERM_REP=1: many
  // terminals that call themselves xterm (TERM=xterm-256color) draw REP wrongly, runs coming
  // out short or as stray letters, and a wrong screen costs far more than the bytes REP saves.
  // Even then only for ASCII characters (tmux, and several others, repeat no UTF-8 character),
  // and inside GNU screen (STY set, or TERM beginning with "screen") not at all.
  bool inside_tmux = std::getenv("TMUX") != nullptr || term.starts_with("tmux");
  bool inside_screen = std::getenv("STY") != nullptr || term.starts_with("screen");
  const char* rep = std::getenv("DOSTERM_REP");
  if (rep != nullptr && std::strcmp(rep, "1") == 0 && !(inside_screen && !inside_tmux)) {
    caps.repeat = Repeat::kAscii;
  }
  // GNU screen clears in the default colours unless its entry says bce.
  caps.back_color_erase = !(term.starts_with("screen") && !Contains(term, "bce"));

  struct termios modes {};
  caps.output_is_terminal = tcgetattr(STDOUT_FILENO, &modes) == 0;  // what isatty asks, too
  if (caps.output_is_terminal) {
    caps.newline_on_lf = (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
  }
  g_caps = caps;
}

const Caps& CurrentCaps() {
  return g_caps;
}

int Glyph(uint8_t ch, char* out) {
  switch (g_caps.charset) {
    case Charset::kUtf8:
      return cp437::EncodeUtf8(ch, out);
    case Charset::kCp437:
      // Control bytes would act, not show (ESC, BEL, CR...): their glyphs go as stand-ins.
      out[0] = (ch < 0x20 || ch == 0x7F) ? cp437::ToAscii(ch) : static_cast<char>(ch);
      return 1;
    case Charset::kAscii:
      break;
  }
  out[0] = (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : cp437::ToAscii(ch);
  return 1;
}

}  // namespace terminal

#include <sys/ioctl.h>

namespace terminal {

bool ReadTerminalSize(int& columns, int& rows) {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

}  // namespace terminal
