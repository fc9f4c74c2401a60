// The cell diff: brings what the terminal shows (the machine's TerminalView) to the screen's
// cells row by row, writing only the cells that differ, into the terminal's output buffer.
#pragma once

#include <cstdint>

#include "console/terminal/colors.hpp"
#include "machine/machine.hpp"

namespace terminal {

// Draws on the terminal of the machine's view, keeping the view up to date with every byte.
// For each changed cell it picks the cheapest way to get the cursor there (cursor_motion.hpp),
// or writes again the few unchanged cells in between when that costs fewer bytes. Colours
// change only between cells whose attributes differ, in the shortest SGR form (colors.cpp). A
// run of equal cells goes as one cell and REP where the user has said the terminal draws it
// right. A row whose end is blank in one colour is finished with EL.
class Painter {
 public:
  Painter(machine::Machine& m, int term_columns);

  void SetAttr(uint8_t attr);
  void MoveTo(int row, int col);
  // Clears the whole terminal, also beyond 80 x 25: in attribute `attr` when `in_colour`,
  // else in the terminal's default colours, leaving every cell to be drawn.
  void Clear(uint8_t attr, bool in_colour);
  // Moves the terminal's rows 1-25 up by `n`: line feeds on row 25, in a scroll region when
  // the terminal has rows below the screen. The new rows' contents are left unknown, to be
  // drawn as any changed row.
  void Scroll(int n, bool region);
  // Draws what differs in one row; `erase_in_colour`: EL erases in the current background.
  void DrawRow(int row, bool erase_in_colour);

 private:
  int SgrCost(int from, uint8_t to) const;
  void PutCell(int row, int col, machine::Cell c);
  void Reach(int row, int col, uint8_t next_attr);
  int RepeatCell(int row, int col);

  machine::Machine& m_;
  machine::TerminalView& v_;
  colors::Mode mode_;
  int last_column_;
};

// The attribute of most blank cells, the colours to clear the screen in; `blanks` their count.
uint8_t CommonBlankAttr(const machine::Machine& m, int& blanks);

// The cells that differ from what the terminal shows.
int ChangedCells(const machine::Machine& m);

}  // namespace terminal
