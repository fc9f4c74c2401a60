// The renderer's view of a cell: how it compares with what the terminal shows, and whether it
// is blank. Code 0 shows as a blank, and so compares as one; on a terminal without colours
// cells that differ only in colour compare alike.
#pragma once

#include "console/terminal/caps.hpp"
#include "machine/machine.hpp"

namespace terminal {

using machine::Cell;
using machine::kColumns;
using machine::kRows;

// The screen's cells, or those the terminal shows.
using Rows = machine::Cell[machine::kRows][machine::kColumns];

// A cell whose contents on the terminal are unknown; never equal to a cell of the screen,
// since those are compared with code 0 turned into a blank.
constexpr machine::Cell kUnknownCell{0, 0};

inline machine::Cell Shown(machine::Cell c) {
  if (c.ch == 0) c.ch = ' ';
  // A terminal without colours shows every cell in its one colour, and text that the PC
  // shows in its background's colour (typing that is not to be seen) not at all.
  if (CurrentCaps().color == colors::Mode::kNone) {
    if ((c.attr & 0x0F) == ((c.attr >> 4) & 0x07)) c.ch = ' ';
    c.attr = 0x07;
  }
  return c;
}

inline bool IsBlank(machine::Cell c) {
  return c.ch == ' ' || c.ch == 0;
}

// Whether a row of the screen looks as a row the terminal shows.
inline bool SameRow(const machine::Cell* want, const machine::Cell* shown) {
  for (int c = 0; c < machine::kColumns; ++c) {
    if (Shown(want[c]) != shown[c]) return false;
  }
  return true;
}

}  // namespace terminal
