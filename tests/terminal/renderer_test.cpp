// The renderer against a real terminal emulator: what Present writes is fed to libvterm, and
// the emulator's screen must show the machine's cells, colours and cursor, in each colour mode
// and character set, after a first paint and after every kind of change.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vterm.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "capture.hpp"
#include "console/terminal/colors.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "machine/machine.hpp"
#include "tests/harness/harness.hpp"
#include "tests/harness/virtual_terminal.hpp"

namespace {

using machine::Cell;
using machine::kColumns;
using machine::kRows;

struct Setting {
  const char* name;
  const char* term;
  const char* colorterm;  // nullptr: unset
  const char* lang;
  colors::Mode mode;
  bool utf8;
  bool rep = false;  // DOSTERM_REP=1: runs of equal characters as REP
};

const Setting kSettings[] = {
    {"TrueColorUtf8", "xterm-256color", "truecolor", "C.UTF-8", colors::Mode::kTrueColor, true},
    {"Palette256Utf8", "xterm-256color", nullptr, "en_US.UTF-8", colors::Mode::kPalette256, true},
    {"Ansi16Utf8", "rxvt-unicode", nullptr, "C.UTF-8", colors::Mode::kAnsi16, true},
    {"Ansi16Ascii", "xterm-16color", nullptr, "C", colors::Mode::kAnsi16, false},
    {"Ansi16Utf8WithRep", "rxvt-unicode", nullptr, "C.UTF-8", colors::Mode::kAnsi16, true, true},
    {"Ansi8Utf8", "xterm", nullptr, "C.UTF-8", colors::Mode::kAnsi8, true},
    {"Ansi8Ascii", "xterm", nullptr, "C", colors::Mode::kAnsi8, false},
    {"NoColoursAscii", "vt100", nullptr, "C", colors::Mode::kNone, false},
};

void PrintTo(const Setting& s, std::ostream* out) {
  *out << s.name;
}

void Apply(const Setting& s) {
  setenv("TERM", s.term, 1);
  if (s.colorterm != nullptr) {
    setenv("COLORTERM", s.colorterm, 1);
  } else {
    unsetenv("COLORTERM");
  }
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  unsetenv("TMUX");
  unsetenv("STY");
  setenv("LANG", s.lang, 1);
  // The colours as the system's own terminfo entries name them (ncurses-base).
  unsetenv("TERMINFO");
  setenv("TERMINFO_DIRS", "/lib/terminfo", 1);
  if (s.rep) {
    setenv("DOSTERM_REP", "1", 1);
  } else {
    unsetenv("DOSTERM_REP");
  }
}

using terminal_test::Capture;

// The tests' virtual terminal, 80 x 25 unless told, UTF-8 or not as the case says.
class Emulator : public harness::VirtualTerminal {
 public:
  explicit Emulator(bool utf8, int rows = kRows, int columns = kColumns)
      : VirtualTerminal(rows, columns, utf8) {}
  VTermScreenCell At(int row, int col) const { return Cell(row, col); }
};

// A screen of door lines as a scrolling list leaves them: row r reads "Door <first + r> lives
// in C:\DOORS\D<first + r>", in white on black, the rest of the row blank.
std::string DoorLine(int number) {
  return "Door " + std::to_string(number) + " lives in C:\\DOORS\\D" + std::to_string(number);
}

void PutLine(machine::Machine& m, int row, const std::string& text) {
  for (int c = 0; c < kColumns; ++c) {
    m.cells[row][c] =
        Cell{static_cast<uint8_t>(c < static_cast<int>(text.size()) ? text[c] : ' '), 0x07};
  }
}

void FillDoorLines(machine::Machine& m, int first) {
  for (int r = 0; r < kRows; ++r) PutLine(m, r, DoorLine(first + r));
}

// Moves the cells up by `rows`, as text written below the last row does, and writes door
// lines `first`, `first` + 1, ... into the new rows; the cursor after the last of them.
void ScrollDoorLines(machine::Machine& m, int rows, int first) {
  for (int r = 0; r + rows < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) m.cells[r][c] = m.cells[r + rows][c];
  }
  for (int k = 0; k < rows; ++k) PutLine(m, kRows - rows + k, DoorLine(first + k));
  m.cursor_row = kRows - 1;
  m.cursor_col = static_cast<uint8_t>(DoorLine(first + rows - 1).size());
}

// The VGA colours in 24 bits, and the xterm palette entries that stand for them.
constexpr uint32_t kVgaRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kVgaPalette[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                 240, 63, 83, 87, 203, 207, 227, 231};

bool SameColor(const VTermColor& got, const Setting& s, int vga, bool foreground) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  switch (s.mode) {
    case colors::Mode::kTrueColor: {
      uint32_t want = kVgaRgb[vga];
      return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == want >> 16 &&
             got.rgb.green == (want >> 8 & 0xFF) && got.rgb.blue == (want & 0xFF);
    }
    case colors::Mode::kPalette256:
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == kVgaPalette[vga];
    case colors::Mode::kAnsi8:
      return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == kAnsi[vga & 7];
    case colors::Mode::kNone:
      return foreground ? VTERM_COLOR_IS_DEFAULT_FG(&got) : VTERM_COLOR_IS_DEFAULT_BG(&got);
    case colors::Mode::kAnsi16:
      break;
  }
  int want = kAnsi[vga & 7] + (foreground && vga >= 8 ? 8 : 0);
  return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == want;
}

class RendererTest : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    Apply(GetParam());
    m_ = &machine::Get();
    Fill(Cell{' ', 0x07});
    m_->cursor_row = m_->cursor_col = 0;
    m_->cursor_start = 6;
    m_->cursor_end = 7;
    terminal::Invalidate();
    emulator_ = std::make_unique<Emulator>(GetParam().utf8);
  }

  void Fill(Cell c) {
    for (auto& row : m_->cells) {
      for (auto& cell : row) cell = c;
    }
  }

  std::string Present() {
    std::string bytes = Capture([] { terminal::Present(); });
    emulator_->Feed(bytes);
    return bytes;
  }

  // Every cell of the emulator against the machine's; stops at the first few faults.
  void ExpectScreen(const std::string& when) {
    int faults = 0;
    for (int r = 0; r < kRows && faults < 5; ++r) {
      for (int c = 0; c < kColumns && faults < 5; ++c) {
        Cell want = m_->cells[r][c];
        const colors::Mode mode = GetParam().mode;
        // Without colours, text in its background's colour is not to be seen, and no cell blinks.
        if (mode == colors::Mode::kNone) {
          if ((want.attr & 0x0F) == ((want.attr >> 4) & 0x07)) want.ch = ' ';
          want.attr &= 0x7F;
        }
        // Eight colours: the bright foregrounds bold, the others not.
        bool bold = mode == colors::Mode::kAnsi8 && (want.attr & 0x08) != 0;
        VTermScreenCell got = emulator_->At(r, c);
        char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
        char32_t want_glyph = GetParam().utf8
                                  ? harness::GlyphFromCp437(want.ch)
                                  : static_cast<char32_t>(harness::AsciiFromCp437(want.ch));
        bool ok = glyph == want_glyph && SameColor(got.fg, GetParam(), want.attr & 15, true) &&
                  SameColor(got.bg, GetParam(), (want.attr >> 4) & 7, false) &&
                  (got.attrs.blink != 0) == ((want.attr & 0x80) != 0) &&
                  (got.attrs.bold != 0) == bold && got.width == 1;
        if (!ok) {
          ++faults;
          ADD_FAILURE() << when << ": cell at row " << r + 1 << ", column " << c + 1
                        << " should be code " << int(want.ch) << " attribute " << std::hex
                        << int(want.attr) << "; shows U+" << uint32_t(glyph);
        }
      }
    }
    VTermPos cursor = emulator_->Cursor();
    EXPECT_EQ(cursor.row, m_->cursor_row) << when;
    EXPECT_EQ(cursor.col, m_->cursor_col) << when;
  }

  machine::Machine* m_ = nullptr;
  std::unique_ptr<Emulator> emulator_;
};

TEST_P(RendererTest, FirstPaintShowsEveryGlyphAndColour) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      int n = r * kColumns + c;
      m_->cells[r][c] = Cell{static_cast<uint8_t>(n), static_cast<uint8_t>(n * 7 / 3)};
    }
  }
  m_->cursor_row = 12;
  m_->cursor_col = 40;
  Present();
  ExpectScreen("first paint");
}

TEST_P(RendererTest, LastCellOfTheScreenDoesNotScroll) {
  for (int c = 0; c < kColumns; ++c)
    m_->cells[0][c] = Cell{static_cast<uint8_t>('A' + c % 26), 0x1F};
  Present();
  m_->cells[kRows - 1][kColumns - 1] = Cell{'Z', 0x4E};
  m_->cells[kRows - 1][kColumns - 2] = Cell{'Y', 0x4E};
  m_->cursor_row = kRows - 1;
  m_->cursor_col = kColumns - 1;
  Present();
  ExpectScreen("after the last cell");
}

TEST_P(RendererTest, EveryKindOfChangeArrives) {
  std::mt19937 random(1234);
  auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  auto any_cell = [&] {
    static const uint8_t kGlyphs[] = {' ', ' ', ' ', 'a', 'Z', 196, 179,
                                      218, 191, 177, 254, 0,   7,   27};
    return Cell{kGlyphs[pick(sizeof kGlyphs)], static_cast<uint8_t>(pick(256))};
  };
  Present();
  for (int round = 0; round < 60; ++round) {
    std::string kind;
    switch (round % 6) {
      case 0:
        kind = "one cell";
        m_->cells[pick(kRows)][pick(kColumns)] = any_cell();
        break;
      case 1: {
        kind = "scattered cells";
        for (int i = 0; i < 12; ++i) m_->cells[pick(kRows)][pick(kColumns)] = any_cell();
        break;
      }
      case 2: {
        kind = "a line of text";
        int r = pick(kRows), c = pick(kColumns - 10);
        uint8_t attr = static_cast<uint8_t>(pick(128));
        for (int i = 0; i < 10 + pick(kColumns - c - 10); ++i) {
          m_->cells[r][c + i] = Cell{static_cast<uint8_t>('a' + i % 26), attr};
        }
        break;
      }
      case 3:
        kind = "a scroll";
        for (int r = 0; r + 1 < kRows; ++r) {
          for (int c = 0; c < kColumns; ++c) m_->cells[r][c] = m_->cells[r + 1][c];
        }
        for (int c = 0; c < kColumns; ++c) m_->cells[kRows - 1][c] = Cell{' ', 0x17};
        break;
      case 4: {
        kind = "cleared to the end of a line";
        int r = pick(kRows), c = pick(kColumns);
        uint8_t attr = static_cast<uint8_t>(pick(128));
        for (; c < kColumns; ++c) m_->cells[r][c] = Cell{' ', attr};
        break;
      }
      case 5:
        if (round % 12 == 5) {
          kind = "a cleared screen";
          Fill(Cell{' ', static_cast<uint8_t>(pick(128))});
        } else {
          kind = "a full screen";
          for (auto& row : m_->cells) {
            for (auto& cell : row) cell = any_cell();
          }
        }
        break;
    }
    m_->cursor_row = static_cast<uint8_t>(pick(kRows));
    m_->cursor_col = static_cast<uint8_t>(pick(kColumns));
    Present();
    ExpectScreen("round " + std::to_string(round) + ", " + kind);
    if (HasFailure()) break;
  }
}

TEST_P(RendererTest, OneChangedCellSendsThatCellOnly) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) m_->cells[r][c] = Cell{static_cast<uint8_t>('A' + r), 0x1E};
  }
  Present();
  m_->cells[10][33] = Cell{196, 0x4F};
  m_->cursor_row = 10;
  m_->cursor_col = 34;
  std::string bytes = Capture([] { terminal::Present(); });
  // On a blank terminal, those bytes must draw that one cell and nothing else.
  Emulator fresh(GetParam().utf8);
  fresh.Feed(bytes);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      uint32_t ch = fresh.At(r, c).chars[0];
      if (r == 10 && c == 33) {
        EXPECT_EQ(ch, GetParam().utf8 ? U'\u2500' : U'-');
      } else {
        EXPECT_EQ(ch, 0u) << "row " << r + 1 << ", column " << c + 1 << " was drawn again";
      }
    }
  }
  emulator_->Feed(bytes);
  ExpectScreen("after one cell");
}

TEST_P(RendererTest, RepaintAfterInvalidateCoversWhateverWasThere) {
  for (auto& row : m_->cells) {
    for (int c = 0; c < kColumns; ++c) row[c] = Cell{static_cast<uint8_t>(c % 3 ? ' ' : 'x'), 0x30};
  }
  Present();
  emulator_->Feed("\x1b[1;7;4m\x1b[5;5Hsomeone else's output\x1b[20;1H\x1b[41mmore\x1b[?7h");
  terminal::Invalidate();
  Present();
  ExpectScreen("after a repaint");
}

TEST_P(RendererTest, ADrawingCutShortIsDrawnAgainWhole) {
  Fill(Cell{'o', 0x2F});
  Present();
  // A child killed in the middle of a Present: the view claims cells that never arrived.
  emulator_->Feed("\x1b[m\x1b[2J");
  m_->view.drawing = true;
  Present();
  ExpectScreen("after a drawing cut short");
}

TEST_P(RendererTest, CursorShapeFollowsTheBiosScanLines) {
  struct Case {
    int start, end;
    bool visible;
    int shape;
  } cases[] = {
      {6, 7, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {0, 7, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {0x20, 7, false, 0},
      {0x26, 7, false, 0},
      {8, 7, false, 0},  // start below end: no cursor
      {12, 13, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {6, 7, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
  };
  for (const Case& c : cases) {
    m_->cursor_start = static_cast<uint8_t>(c.start);
    m_->cursor_end = static_cast<uint8_t>(c.end);
    m_->cursor_col = static_cast<uint8_t>(c.start + 3);
    Present();
    EXPECT_EQ(emulator_->CursorVisible(), c.visible) << "scan lines " << c.start << "-" << c.end;
    if (c.visible) {
      EXPECT_EQ(emulator_->CursorShape(), c.shape) << "scan lines " << c.start << "-" << c.end;
    }
    EXPECT_EQ(emulator_->Cursor().col, c.start + 3);
  }
}

// A screen that moved up goes as a scroll and the new rows: never a clear, and for one row
// little more than the row's own 29 characters.
TEST_P(RendererTest, AScreenThatMovedUpIsSentAsAScrollAndItsNewRows) {
  const struct {
    int rows;
    size_t most_bytes;  // the scroll, the new rows' 29 characters and erase each, the moves
  } cases[] = {{1, 44}, {3, 130}, {12, 450}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    FillDoorLines(*m_, 1);
    m_->cursor_row = kRows - 1;
    m_->cursor_col = 29;
    terminal::Invalidate();
    emulator_ = std::make_unique<Emulator>(GetParam().utf8);
    Present();
    ScrollDoorLines(*m_, c.rows, 26);
    std::string bytes = Present();
    ExpectScreen("after the scroll");
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "a clear for a scroll";
    EXPECT_LE(bytes.size(), c.most_bytes);
    // And the next line, on the screen as it is now.
    ScrollDoorLines(*m_, 1, 26 + c.rows);
    bytes = Present();
    ExpectScreen("after the next line");
    EXPECT_LE(bytes.size(), 44u);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RendererTest, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// On a real terminal device: LF there moves to column 1 too, and the size counts.
class PtyRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Apply(kSettings[0]);
    struct winsize size = {25, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    m_ = &machine::Get();
    for (auto& row : m_->cells) {
      for (auto& cell : row) cell = Cell{' ', 0x07};
    }
    m_->cursor_row = m_->cursor_col = 0;
    m_->view.term_columns = 0;  // read the pty's size afresh
    terminal::Invalidate();
  }
  void TearDown() override {
    close(master_);
    close(slave_);
    m_->view.term_columns = 0;
  }

  // Presents with standard output on the pty; gives what came out at the other end.
  std::string Present() {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(slave_, STDOUT_FILENO);
    terminal::Attach(terminal::InstallSignalHandlers);
    terminal::Present();
    static const char kMark[] = "\x01end\x01";
    (void)!write(STDOUT_FILENO, kMark, sizeof kMark - 1);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string bytes;
    while (bytes.find(kMark) == std::string::npos) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
    size_t mark = bytes.find(kMark);
    EXPECT_NE(mark, std::string::npos) << "the output never arrived";
    return mark == std::string::npos ? bytes : bytes.substr(0, mark);
  }

  int master_ = -1, slave_ = -1;
  machine::Machine* m_ = nullptr;
};

TEST_F(PtyRendererTest, RowsDrawnThroughTheLineDiscipline) {
  Emulator emulator(true);
  emulator.Feed(Present());
  // Cells down the left and right edges: the cheap moves between them are line feeds.
  for (int r = 0; r < kRows; ++r) {
    m_->cells[r][r % 2 ? 0 : kColumns - 1] = Cell{static_cast<uint8_t>('a' + r), 0x0A};
    m_->cells[r][5] = Cell{218, 0x1F};
  }
  m_->cursor_row = 3;
  m_->cursor_col = 7;
  emulator.Feed(Present());
  for (int r = 0; r < kRows; ++r) {
    EXPECT_EQ(emulator.At(r, r % 2 ? 0 : kColumns - 1).chars[0], uint32_t('a' + r))
        << "row " << r + 1;
    EXPECT_EQ(emulator.At(r, 5).chars[0], U'\u250C') << "row " << r + 1;
  }
  EXPECT_EQ(emulator.Cursor().row, 3);
  EXPECT_EQ(emulator.Cursor().col, 7);
}

TEST_F(PtyRendererTest, TooSmallShowsANoticeThenTheScreenOnceLargeEnough) {
  struct winsize small = {20, 60, 0, 0};
  ioctl(master_, TIOCSWINSZ, &small);
  for (auto& row : m_->cells) {
    for (auto& cell : row) cell = Cell{' ', 0x17};
  }
  m_->cells[3][3] = Cell{'Q', 0x1E};
  std::string notice = Present();
  EXPECT_NE(notice.find("Please make the terminal at least 80 x 25"), std::string::npos) << notice;

  struct winsize enough = {30, 100, 0, 0};
  ioctl(master_, TIOCSWINSZ, &enough);
  raise(SIGWINCH);  // what the kernel sends the terminal's foreground programs
  Emulator emulator(true, 30, 100);
  emulator.Feed(notice);
  emulator.Feed(Present());
  EXPECT_EQ(emulator.At(3, 3).chars[0], uint32_t('Q'));
  EXPECT_EQ(emulator.At(24, 79).bg.rgb.blue, 0xAA);
  // Nothing of the notice is left, and the screen's blue stays on the screen: beside and
  // below it the terminal keeps its own background.
  for (int c = 0; c < 60; ++c) {
    uint32_t ch = emulator.At(0, c).chars[0];
    EXPECT_TRUE(ch == 0 || ch == ' ') << "column " << c + 1;
  }
  for (VTermPos p : {VTermPos{0, 80}, VTermPos{24, 99}, VTermPos{25, 0}, VTermPos{29, 99}}) {
    VTermScreenCell cell = emulator.At(p.row, p.col);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
        << "row " << p.row + 1 << ", column " << p.col + 1;
  }
}

// The machine's characters against the emulator's, rows 1-25 and columns 1-80, and the cursor.
void ExpectCharacters(machine::Machine& m, Emulator& emulator, const std::string& when) {
  int faults = 0;
  for (int r = 0; r < kRows && faults < 5; ++r) {
    for (int c = 0; c < kColumns && faults < 5; ++c) {
      uint32_t got = emulator.At(r, c).chars[0];
      uint32_t want = harness::GlyphFromCp437(m.cells[r][c].ch);
      if ((got == 0 ? U' ' : got) != (want == 0 ? U' ' : want)) {
        ++faults;
        ADD_FAILURE() << when << ": row " << r + 1 << ", column " << c + 1 << " shows U+"
                      << std::hex << got << " for U+" << want;
      }
    }
  }
  EXPECT_EQ(emulator.Cursor().row, m.cursor_row) << when;
  EXPECT_EQ(emulator.Cursor().col, m.cursor_col) << when;
}

// The text of an emulator's row from column 1, trailing blanks dropped.
std::string EmulatorRow(Emulator& emulator, int row, int columns) {
  std::string text;
  for (int c = 0; c < columns; ++c) {
    uint32_t ch = emulator.At(row, c).chars[0];
    text += ch == 0 ? ' ' : ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// On a terminal taller than the screen, the scroll moves rows 1-25 only: what the terminal
// shows below them (the shell's own lines) stays where it is.
TEST_F(PtyRendererTest, AScrollUnderATallerTerminalLeavesTheRowsBelowAlone) {
  struct winsize tall = {30, 80, 0, 0};
  ioctl(master_, TIOCSWINSZ, &tall);
  FillDoorLines(*m_, 1);
  Emulator emulator(true, 30, 80);
  emulator.Feed(Present());
  emulator.Feed(
      "\x1b"
      "7\x1b[28;1Hsomething of the shell's\x1b"
      "8");
  const struct {
    int rows;
    int first;
  } scrolls[] = {{1, 26}, {2, 27}, {5, 29}};
  for (const auto& scroll : scrolls) {
    ScrollDoorLines(*m_, scroll.rows, scroll.first);
    std::string bytes = Present();
    emulator.Feed(bytes);
    std::string when = "after a scroll of " + std::to_string(scroll.rows);
    ExpectCharacters(*m_, emulator, when);
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << when;
    for (int row : {25, 26, 28, 29}) EXPECT_EQ(EmulatorRow(emulator, row, 80), "") << when;
    EXPECT_EQ(EmulatorRow(emulator, 27, 80), "something of the shell's") << when;
  }
}

// A resize makes the terminal's contents unknown: the screen right after it is whole, scrolled
// or not, and the scrolls after it are right too.
TEST_F(PtyRendererTest, AScrollRightAfterAResizeShowsTheScreen) {
  FillDoorLines(*m_, 1);
  Emulator emulator(true, 25, 80);
  emulator.Feed(Present());
  const struct { int columns, rows; } sizes[] = {{100, 30}, {80, 25}, {80, 40}};
  int next = 26;
  for (const auto& size : sizes) {
    std::string when =
        "after a resize to " + std::to_string(size.columns) + " x " + std::to_string(size.rows);
    struct winsize ws = {static_cast<unsigned short>(size.rows),
                         static_cast<unsigned short>(size.columns), 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
    emulator.Resize(size.rows, size.columns);
    raise(SIGWINCH);  // what the kernel sends the terminal's foreground programs
    ScrollDoorLines(*m_, 1, next++);
    emulator.Feed(Present());
    ExpectCharacters(*m_, emulator, when);
    ScrollDoorLines(*m_, 2, next);
    next += 2;
    emulator.Feed(Present());
    ExpectCharacters(*m_, emulator, when + " and a scroll");
    for (int row = kRows; row < size.rows; ++row) {
      EXPECT_EQ(EmulatorRow(emulator, row, size.columns), "") << when << ", row " << row + 1;
    }
    for (int row = 0; row < kRows; ++row) {
      EXPECT_EQ(EmulatorRow(emulator, row, size.columns).size(),
                DoorLine(next - kRows + row).size())
          << when << ", row " << row + 1 << ": nothing beyond the screen";
    }
  }
}

}  // namespace
