// What the terminal is taken to show, from TERM, COLORTERM and the locale; and the sequences
// that differ by terminal (the Linux console's cursor and bell, CP437 bytes).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "capture.hpp"
#include "console/terminal/caps.hpp"
#include "console/terminal/terminal.hpp"
#include "machine/machine.hpp"
#include "tests/harness/harness.hpp"

namespace {

using terminal::Charset;
using Mode = colors::Mode;
constexpr auto kNone = terminal::Repeat::kNone;
constexpr auto kAscii = terminal::Repeat::kAscii;

// A null value removes the variable instead of setting it empty, so a table can tell "not set"
// from "": both occur for DOSTERM_REP below.
void Set(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

// LC_CTYPE ranks between LC_ALL and LANG, so one inherited from the shell running the tests would
// hide the LANG under test; it is always removed. TMUX, STY and DOSTERM_REP are not touched here,
// so a test that depends on them must set or clear them itself. The changes last for the whole
// process.
void Environment(const char* term, const char* colorterm, const char* lc_all, const char* lang) {
  Set("TERM", term);
  Set("COLORTERM", colorterm);
  Set("LC_ALL", lc_all);
  Set("LC_CTYPE", nullptr);
  Set("LANG", lang);
}

TEST(Caps, FromTheEnvironment) {
  struct Case {
    const char *term, *colorterm, *lc_all, *lang;
    Charset charset;
    Mode color;
  } cases[] = {
      {"xterm-256color", "truecolor", nullptr, "C.UTF-8", Charset::kUtf8, Mode::kTrueColor},
      {"xterm-256color", "24bit", nullptr, "en_GB.utf8", Charset::kUtf8, Mode::kTrueColor},
      {"xterm-256color", nullptr, nullptr, "de_DE.UTF-8", Charset::kUtf8, Mode::kPalette256},
      {"tmux-256color", nullptr, nullptr, "C.UTF-8", Charset::kUtf8, Mode::kPalette256},
      // The colours as the terminal's terminfo entry names them: 8, none, 88.
      {"screen", nullptr, nullptr, "C.UTF-8", Charset::kUtf8, Mode::kAnsi8},
      {"linux", nullptr, nullptr, "C.UTF-8", Charset::kUtf8, Mode::kAnsi8},
      {"xterm", nullptr, "C", "en_US.UTF-8", Charset::kAscii, Mode::kAnsi8},  // LC_ALL wins
      {"xterm", "truecolor", nullptr, "C.UTF-8", Charset::kUtf8, Mode::kTrueColor},
      {"vt100", nullptr, nullptr, nullptr, Charset::kAscii, Mode::kNone},
      {"rxvt-unicode", nullptr, nullptr, "C.UTF-8", Charset::kUtf8, Mode::kAnsi16},
      // No entry: 16 colours, or 256 when the name says so.
      {"ansi-bbs", nullptr, nullptr, "C.UTF-8", Charset::kCp437, Mode::kAnsi16},
      {"syncterm", nullptr, nullptr, nullptr, Charset::kCp437, Mode::kAnsi16},
      {"foot-256color", nullptr, nullptr, "C.UTF-8", Charset::kUtf8, Mode::kPalette256},
      {"pcansi", nullptr, nullptr, nullptr, Charset::kCp437, Mode::kAnsi8},
      {"ansi", nullptr, nullptr, nullptr, Charset::kCp437, Mode::kAnsi8},
      {"xterm", nullptr, nullptr, "en_US.IBM437", Charset::kCp437, Mode::kAnsi8},
  };
  unsetenv("DOSTERM_REP");
  // Only the system's entries (ncurses-base): no user's or extra package's entry may decide.
  unsetenv("TERMINFO");
  setenv("TERMINFO_DIRS", "/lib/terminfo", 1);
  std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("HOME", "/nonexistent", 1);
  for (const Case& c : cases) {
    Environment(c.term, c.colorterm, c.lc_all, c.lang);
    unsetenv("TMUX");
    unsetenv("STY");
    terminal::DetectCaps();
    const terminal::Caps& caps = terminal::CurrentCaps();
    std::string where =
        std::string("TERM=") + c.term + " COLORTERM=" + (c.colorterm ? c.colorterm : "-") +
        " LC_ALL=" + (c.lc_all ? c.lc_all : "-") + " LANG=" + (c.lang ? c.lang : "-");
    EXPECT_EQ(caps.charset, c.charset) << where;
    EXPECT_EQ(caps.color, c.color) << where;
    EXPECT_EQ(caps.repeat, kNone) << where << ": REP only when asked for";
  }
  unsetenv("TERMINFO_DIRS");
  setenv("HOME", home.c_str(), 1);
}

// A compiled terminfo entry of the given colours: the header, the names, `booleans` flags,
// 14 numbers (colors the last, 16 or 32 bits wide), no strings.
std::string Entry(int colors, bool wide, int booleans) {
  std::string e;
  auto put16 = [&e](int v) {
    e += static_cast<char>(v & 0xFF);
    e += static_cast<char>((v >> 8) & 0xFF);
  };
  const std::string names = "fake|a made-up terminal";
  put16(wide ? 01036 : 0432);
  put16(static_cast<int>(names.size()) + 1);
  put16(booleans);
  put16(14);
  put16(0);
  put16(0);
  e += names;
  e += '\0';
  e.append(static_cast<size_t>(booleans), '\1');
  if (e.size() % 2 != 0) e += '\0';
  for (int i = 0; i < 14; ++i) {
    int v = i == 13 ? colors : -1;
    put16(v);
    if (wide) put16(v < 0 ? 0xFFFF : v >> 16);
  }
  return e;
}

// Entries read from $TERMINFO, both number widths, with and without the pad byte; a damaged
// entry reads as one without colours, never as more.
TEST(Caps, ColoursFromACompiledEntry) {
  harness::TempDir dir;
  mkdir((dir / "f").c_str(), 0755);
  mkdir((dir / "66").c_str(), 0755);  // the first letter's code in hex, as some systems file it
  struct Case {
    const char* term;
    std::string entry;
    Mode color;
  } cases[] = {
      {"f8", Entry(8, false, 3), Mode::kAnsi8},
      {"f16", Entry(16, false, 2), Mode::kAnsi16},
      {"f256", Entry(256, true, 3), Mode::kPalette256},
      {"f16m", Entry(16777216, true, 2), Mode::kPalette256},
      {"fnone", Entry(-1, false, 3), Mode::kNone},
      {"fcut", Entry(8, false, 3).substr(0, 30), Mode::kNone},
      {"fjunk", "not a terminfo entry at all", Mode::kNone},
      {"fhex", Entry(8, true, 1), Mode::kAnsi8},
  };
  for (const Case& c : cases) {
    std::string sub = std::string(c.term) == "fhex" ? "66" : "f";
    harness::WriteFile(dir / (sub + "/" + c.term), c.entry);
  }
  setenv("TERMINFO", dir.Path().c_str(), 1);
  for (const Case& c : cases) {
    Environment(c.term, nullptr, nullptr, "C.UTF-8");
    terminal::DetectCaps();
    EXPECT_EQ(terminal::CurrentCaps().color, c.color) << "TERM=" << c.term;
  }
  // A name that would lead out of the database is no entry at all.
  Environment("../f/f8", nullptr, nullptr, "C.UTF-8");
  terminal::DetectCaps();
  EXPECT_EQ(terminal::CurrentCaps().color, Mode::kAnsi16);
  unsetenv("TERMINFO");
}

// REP (CSI n b) only where the user says the terminal draws it right: terminals that merely
// call themselves xterm (TERM=xterm-256color) may draw it wrongly.
TEST(Caps, RepeatOnlyWhenTheUserAsksForIt) {
  // Only the exact value "1" turns REP on; "0", "" and "yes" leave it off. Even with "1", STY or a
  // bare TERM=screen keeps it off, but screen-256color with TMUX set allows it, since tmux uses
  // screen names too.
  struct Case {
    const char* term;
    const char* tmux;     // TMUX
    const char* sty;      // STY
    const char* setting;  // DOSTERM_REP
    terminal::Repeat repeat;
  } cases[] = {
      {"xterm-256color", nullptr, nullptr, nullptr, kNone},
      {"xterm-kitty", nullptr, nullptr, nullptr, kNone},
      {"alacritty", nullptr, nullptr, nullptr, kNone},
      {"foot", nullptr, nullptr, nullptr, kNone},
      {"tmux-256color", nullptr, nullptr, nullptr, kNone},
      {"xterm-256color", nullptr, nullptr, "1", kAscii},
      {"vt100", nullptr, nullptr, "1", kAscii},
      {"xterm-256color", nullptr, nullptr, "0", kNone},
      {"xterm-256color", nullptr, nullptr, "", kNone},
      {"xterm-256color", nullptr, nullptr, "yes", kNone},
      {"xterm-256color", "/tmp/tmux-0/default,1,0", nullptr, "1", kAscii},
      {"screen", nullptr, nullptr, "1", kNone},
      {"xterm-256color", nullptr, "1234.pts-0.host", "1", kNone},
      {"screen-256color", "/tmp/tmux-0/default,1,0", nullptr, "1", kAscii},
  };
  for (const Case& c : cases) {
    Environment(c.term, nullptr, nullptr, "C.UTF-8");
    Set("TMUX", c.tmux);
    Set("STY", c.sty);
    Set("DOSTERM_REP", c.setting);
    terminal::DetectCaps();
    EXPECT_EQ(terminal::CurrentCaps().repeat, c.repeat)
        << "TERM=" << c.term << " TMUX=" << (c.tmux ? c.tmux : "-")
        << " STY=" << (c.sty ? c.sty : "-") << " DOSTERM_REP=" << (c.setting ? c.setting : "-");
  }
  // Environment() does not clear these, so they would carry over into later tests in the same
  // process.
  unsetenv("TMUX");
  unsetenv("STY");
  unsetenv("DOSTERM_REP");
}

using terminal_test::Capture;

// The text of the output without its escape sequences.
std::string Printed(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text += bytes[i];
    } else if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Skips ESC and [, then runs to the final byte, 0x40 to 0x7E, which the outer ++i steps
      // over. In "\x1b[31mA", i goes from 0 to 2, stops at 4 on the m, and the A at 5 is kept. A
      // sequence cut short simply ends the loop.
      i += 2;
      while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
    } else {
      // Any other escape is taken to be two bytes long, so the byte after ESC is dropped as well.
      ++i;
    }
  }
  return text;
}

// The tests share the one machine that Get() refers to, so its screen and cursor are put back to a
// known state before each. The environment is not reset, so each test sets its own.
class TerminalKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = &machine::Get();
    for (auto& row : m_->cells) {
      for (auto& cell : row) cell = machine::Cell{' ', 0x07};
    }
    m_->cursor_row = m_->cursor_col = 0;
    m_->cursor_start = 6;
    m_->cursor_end = 7;
    terminal::Invalidate();
  }
  machine::Machine* m_ = nullptr;
};

TEST_F(TerminalKinds, Cp437TerminalGetsTheBytesButNoControlCodes) {
  Environment("ansi-bbs", nullptr, nullptr, nullptr);
  // The literal is split because "\x7FB" would be read as a single hex escape. No byte may be
  // zero, as the loop below stops there.
  const char row[] =
      "A\xC4\xB3\x1B\x07\x10\x0D\x0A\x7F"
      "B";
  for (int i = 0; row[i] != '\0'; ++i) {
    // Where char is signed, 0xC4 is negative and could not go into the braces without the cast.
    m_->cells[0][i] = machine::Cell{static_cast<uint8_t>(row[i]), 0x1E};
  }
  std::string out = Capture([] { terminal::Present(); });
  // ESC, BEL, CR, LF and DEL as glyphs go as look-alikes; moves may still use CR and LF.
  EXPECT_NE(Printed(out).find("A\xC4\xB3<*>*#^B"), std::string::npos) << Printed(out);
  // This scans the raw output, escape sequences included, so a sequence ended by BEL would fail
  // too. ESC is not checked because sequences begin with it.
  for (char c : out) {
    EXPECT_TRUE(c != '\x07' && c != '\x7F') << "control byte " << int(c) << " sent";
  }
}

TEST_F(TerminalKinds, LinuxConsoleCursorAndTone) {
  Environment("linux", nullptr, nullptr, "C.UTF-8");
  std::string out = Capture([] { terminal::Present(); });
  EXPECT_NE(out.find("\x1b[?2c"), std::string::npos) << "the console's own underline cursor";
  // The screen is all blanks, so " q" could only come from the tail of a cursor-shape sequence.
  EXPECT_EQ(out.find(" q"), std::string::npos) << "DECSCUSR would print a q there";
  std::string tone = Capture([] { terminal::Tone(440, 200); });
  // The pitch (440 Hz) and length (200 ms) must precede the BEL, which sounds with the settings in
  // force when it arrives.
  EXPECT_EQ(tone, "\x1b[10;440]\x1b[11;200]\a");

  // The same call on another terminal must shrink to a plain BEL, with pitch and length dropped.
  Environment("xterm", nullptr, nullptr, "C.UTF-8");
  EXPECT_EQ(Capture([] { terminal::Tone(440, 200); }), "\a");
  EXPECT_EQ(Capture([] { terminal::Bell(); }), "\a");
}

}  // namespace
