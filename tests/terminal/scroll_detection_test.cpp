// Scroll detection alone: a screen that has moved up by some rows is found to have done so,
// by exactly that many, and a screen that has merely changed is not taken for a scroll.
#include "console/terminal/scroll_detection.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using machine::Cell;
using machine::kColumns;
using machine::kRows;

// A screen of numbered text lines: row r holds "Line <first + r>", the rest blank.
void Lines(terminal::Rows& rows, int first, int count = kRows) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) rows[r][c] = Cell{' ', 0x07};
    if (r >= count) continue;
    std::string text = "Line " + std::to_string(first + r) + " of a door list";
    for (size_t c = 0; c < text.size(); ++c) rows[r][c] = Cell{static_cast<uint8_t>(text[c]), 0x0E};
  }
}

struct Screens {
  terminal::Rows want;
  terminal::Rows shown;
};

TEST(ScrollDetection, FindsHowFarTheScreenMovedUp) {
  auto s = std::make_unique<Screens>();
  for (int n : {1, 2, 3, 12, 24}) {
    Lines(s->shown, 1);
    Lines(s->want, 1 + n);
    EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), n) << n << " rows";
    // Once scrolled, the new rows at the bottom are the ones left to draw.
    EXPECT_EQ(terminal::RowsToDraw(s->want, s->shown, n), n) << n << " rows";
  }
}

TEST(ScrollDetection, AScrolledScreenWithANewBlankBottomRow) {
  auto s = std::make_unique<Screens>();
  Lines(s->shown, 1, 25);
  Lines(s->want, 2, 24);  // moved up by one, a blank row below
  EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), 1);
}

TEST(ScrollDetection, AChangedScreenIsNoScroll) {
  auto s = std::make_unique<Screens>();
  Lines(s->shown, 1);
  Lines(s->want, 1);
  EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), 0) << "the same screen";
  EXPECT_EQ(terminal::RowsToDraw(s->want, s->shown, 0), 0);

  s->want[7][3] = Cell{'X', 0x07};
  EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), 0) << "one row changed";
  EXPECT_EQ(terminal::RowsToDraw(s->want, s->shown, 0), 1);

  Lines(s->want, 100);
  EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), 0) << "every row new";
  EXPECT_EQ(terminal::RowsToDraw(s->want, s->shown, 0), kRows);

  // Only blank rows line up under a shift: too little text to be worth a scroll.
  Lines(s->shown, 1, 2);
  Lines(s->want, 50, 2);
  EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), 0) << "blank rows alone";
}

TEST(ScrollDetection, ColoursCountAndCodeZeroIsABlank) {
  auto s = std::make_unique<Screens>();
  Lines(s->shown, 1);
  Lines(s->want, 2);
  // The same text in another colour does not line up.
  for (auto& row : s->want) {
    for (Cell& cell : row) {
      if (cell.ch != ' ') cell.attr = 0x0C;
    }
  }
  EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), 0);
  // A cell of code 0 is shown as a blank, so it lines up with one.
  Lines(s->want, 2);
  for (auto& row : s->want) {
    for (Cell& cell : row) {
      if (cell.ch == ' ') cell.ch = 0;
    }
  }
  EXPECT_EQ(terminal::ScrollDistance(s->want, s->shown), 1);
}

}  // namespace
