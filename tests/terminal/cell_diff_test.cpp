// The cell diff alone: a Painter brings a private machine's view of the terminal to its cells,
// and what it writes is exactly the changed cells with the cheapest ways between them, the
// view then matching the cells. Plain 16-colour xterm, every cell in the attribute the
// terminal is in already, so that the bytes are motions and glyphs only.
#include "console/terminal/cell_diff.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "capture.hpp"
#include "console/terminal/output.hpp"
#include "console/terminal/screen_cells.hpp"

namespace {

using machine::Cell;
using machine::kColumns;
using machine::kRows;

class CellDiff : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm", 1);
    unsetenv("COLORTERM");
    unsetenv("DOSTERM_REP");
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
    m_ = std::make_unique<machine::Machine>();
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) m_->cells[r][c] = m_->view.shown[r][c] = Cell{' ', 7};
    }
    m_->view.valid = true;
    m_->view.attr = 0x07;
  }

  void Put(int row, int col, std::string_view text) {
    for (char ch : text) m_->cells[row][col++] = Cell{static_cast<uint8_t>(ch), 0x07};
  }
  void Show(int row, int col, std::string_view text) {
    for (char ch : text) m_->view.shown[row][col++] = Cell{static_cast<uint8_t>(ch), 0x07};
  }

  // What drawing `row` writes; afterwards the view must show the row as the cells have it.
  std::string DrawRow(int row, bool erase_in_colour = true) {
    std::string bytes = terminal_test::Capture([&] {
      terminal::Painter painter(*m_, kColumns);
      painter.DrawRow(row, erase_in_colour);
      terminal::Out().Flush();
    });
    EXPECT_TRUE(terminal::SameRow(m_->cells[row], m_->view.shown[row])) << "row " << row;
    return bytes;
  }

  std::unique_ptr<machine::Machine> m_;
};

TEST_F(CellDiff, AnUnchangedRowWritesNothing) {
  Put(4, 0, "Gold Mine");
  Show(4, 0, "Gold Mine");
  EXPECT_EQ(DrawRow(4), "");
}

TEST_F(CellDiff, OneCellGoesWithAnAbsoluteMoveFromAnUnknownCursor) {
  Put(2, 10, "A");
  EXPECT_EQ(DrawRow(2), "\x1b[3;11HA");
  EXPECT_EQ(m_->view.cursor_row, 2);
  EXPECT_EQ(m_->view.cursor_col, 11);
}

TEST_F(CellDiff, AShortRunOfUnchangedCellsIsWrittenAgainALongOneSkipped) {
  Put(2, 10, "AbcdE");
  Show(2, 11, "bcd");
  // Three cells again cost 3 bytes; CUF 3 would cost 4.
  EXPECT_EQ(DrawRow(2), "\x1b[3;11HAbcdE");

  // From where the last row left the cursor: down one, back five.
  Put(3, 10, "A");
  Put(3, 30, "E");
  EXPECT_EQ(DrawRow(3), "\n\x1b[5DA\x1b[19CE");
}

TEST_F(CellDiff, ABlankEndOfARowIsErasedWhereTheTerminalErasesInColour) {
  Show(5, 0, std::string(80, 'x'));
  EXPECT_EQ(DrawRow(5), "\x1b[6H\x1b[K");
  // The cursor is left where EL was written, at the row's start.
  Show(6, 0, std::string(80, 'x'));
  EXPECT_EQ(DrawRow(6, false), "\n" + std::string(80, ' '));
  // Three blanks are cheaper written than erased; the cursor stayed on the last column.
  Show(7, 77, "xyz");
  EXPECT_EQ(DrawRow(7), "\n\b\b   ");
}

TEST_F(CellDiff, CodeZeroIsDrawnAndComparedAsABlank) {
  m_->cells[8][3] = Cell{0, 0x07};
  EXPECT_EQ(DrawRow(8), "");
  Show(8, 3, "x");
  EXPECT_EQ(DrawRow(8), "\x1b[9;4H ");
}

TEST_F(CellDiff, AScrollIsLineFeedsOnTheLastRowAndLeavesTheNewRowsUnknown) {
  Show(0, 0, "top");
  Show(1, 0, "second");
  m_->view.cursor_row = kRows - 1;
  m_->view.cursor_col = 5;
  std::string bytes = terminal_test::Capture([&] {
    terminal::Painter painter(*m_, kColumns);
    painter.Scroll(2, false);
    terminal::Out().Flush();
  });
  EXPECT_EQ(bytes, "\n\n");
  EXPECT_EQ(m_->view.shown[0][0].ch, ' ');  // "second" has gone up and away with "top"
  EXPECT_EQ(m_->view.shown[kRows - 1][0], terminal::kUnknownCell);
  EXPECT_EQ(m_->view.shown[kRows - 2][0], terminal::kUnknownCell);

  // A terminal taller than the screen scrolls inside a region of the screen's rows.
  bytes = terminal_test::Capture([&] {
    terminal::Painter painter(*m_, kColumns);
    painter.Scroll(1, true);
    terminal::Out().Flush();
  });
  EXPECT_EQ(bytes, "\x1b[;25r\x1b[25H\n\x1b[r");
  EXPECT_EQ(m_->view.cursor_row, -1);
}

TEST_F(CellDiff, ClearingLeavesTheViewBlankInTheClearingColour) {
  std::string bytes = terminal_test::Capture([&] {
    terminal::Painter painter(*m_, kColumns);
    painter.Clear(0x07, true);
    terminal::Out().Flush();
  });
  EXPECT_EQ(bytes, "\x1b[H\x1b[2J");
  EXPECT_EQ(m_->view.shown[12][40], (Cell{' ', 0x07}));
}

TEST_F(CellDiff, TheCommonBlankColourAndTheChangedCells) {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < 15; ++r) m_->cells[r][c] = Cell{' ', 0x17};
  }
  Put(20, 0, "Gold");
  int blanks = 0;
  EXPECT_EQ(terminal::CommonBlankAttr(*m_, blanks), 0x17);
  EXPECT_EQ(blanks, 15 * kColumns);
  EXPECT_EQ(terminal::ChangedCells(*m_), 15 * kColumns + 4);
}

}  // namespace
