// Scroll detection: whether the screen has moved up since the terminal showed it (text written
// below the last row, a door list growing), and by how many rows, so that the move goes out as
// a scroll and only the rows that still differ are drawn.
#pragma once

#include "console/terminal/screen_cells.hpp"

namespace terminal {

// How many rows the screen (`want`) has moved up from what the terminal shows (`shown`): the
// shift under which the most text (rows weighted by their non-blank cells) lines up, when that
// beats no shift by more than the scroll costs. 0 for no scroll.
int ScrollDistance(const Rows& want, const Rows& shown);

// The rows to draw once the terminal has scrolled by `shift`: the new rows at the bottom and
// every row that still differs.
int RowsToDraw(const Rows& want, const Rows& shown, int shift);

}  // namespace terminal
