// The cursor-motion cost model: the fewest bytes that take the terminal's cursor from one cell
// to another, counted exactly, as the renderer writes them.
#pragma once

namespace terminal {

// Room enough for any motion Motion writes.
constexpr int kMaxMotion = 40;

// Appends CSI, the number unless it is the default 1, and the final byte.
char* Csi(char* p, int n, char final);
// The length of what Csi appends for `n`.
int CsiLength(int n);

// The cheapest sequence that takes the cursor from (from_row, from_col) to (to_row, to_col),
// 0-based, written to `out`; gives its length. A position of -1 is unknown: then only an
// absolute move can be trusted. `newline_on_lf`: the terminal's driver turns LF into CR LF.
int Motion(int from_row, int from_col, int to_row, int to_col, bool newline_on_lf, char* out);

}  // namespace terminal
