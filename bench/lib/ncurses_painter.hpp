// The peer of the byte figures: ncurses painting a given sequence of screens (cells with
// their glyphs and colours, and the cursor), one refresh per screen, into a file whose growth
// is the bytes a terminal would receive. It runs on TERM=xterm-256color with the same palette
// indices the screens hold, so colours cost both sides the same kind of sequence.
#pragma once

#include <vector>

#include "bench/lib/virtual_terminal.hpp"

namespace bench {

// Bytes ncurses writes for each screen in turn (the first includes its start-up, the last its
// endwin). Each screen ncurses paints is read back through libvterm and checked cell by cell
// (glyph, colours, blink) against the one given: `wrong_cells` counts the cells that differ.
std::vector<long> NcursesScreens(const std::vector<Snapshot>& screens, long* wrong_cells = nullptr);

// Bytes ncurses writes for lines added at the bottom of a scrolling screen: `start` is painted
// first (not counted), then `lines` are written one by one from row `first_row` down, each
// with one refresh; once the bottom row is reached every new line scrolls the screen up one
// row (scrollok and idlok on, so ncurses may use the terminal's own scrolling).
long NcursesScrolling(const Snapshot& start, int first_row, const std::vector<ScreenLine>& lines);

}  // namespace bench
