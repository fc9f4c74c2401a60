// The cursor-motion cost model alone: the cheapest sequence for each kind of move, and for
// every pair of a spread of cells, a sequence that a terminal emulator (libvterm) follows to
// the very cell, never longer than the absolute move.
#include "console/terminal/cursor_motion.hpp"

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "tests/harness/harness.hpp"
#include "tests/harness/virtual_terminal.hpp"

namespace {

// Motion fills the buffer and returns the number of bytes written; the string is built from that
// length, so a motion of no bytes gives an empty string.
std::string MotionBytes(int fr, int fc, int tr, int tc, bool newline_on_lf) {
  char out[terminal::kMaxMotion];
  int length = terminal::Motion(fr, fc, tr, tc, newline_on_lf, out);
  return std::string(out, static_cast<size_t>(length));
}

// Positions count from 0, from (fr, fc) to (tr, tc); -1 for fr or fc marks that coordinate as
// unknown, which rules out moves relative to it.
struct MotionCase {
  const char* what;
  int fr, fc, tr, tc;
  bool newline_on_lf;
  std::string bytes;
};

TEST(CursorMotion, PicksTheCheapestSequence) {
  // The byte counts decide: three left is 3 backspaces against 4 bytes for CUB, but five left
  // would be 5 against the same 4. From (3, 10) to (6, 0), three LFs and a CR take 4 bytes, as
  // does ESC [7H, hence the tie.
  const MotionCase cases[] = {
      {"nowhere to go", 5, 10, 5, 10, false, ""},
      {"from an unknown place, home", -1, -1, 0, 0, false, "\x1b[H"},
      {"from an unknown place, row 1", -1, 3, 0, 9, false, "\x1b[;10H"},
      {"from an unknown place, column 1", 2, -1, 4, 0, false, "\x1b[5H"},
      {"one right", 3, 10, 3, 11, false, "\x1b[C"},
      {"one left", 3, 10, 3, 9, false, "\b"},
      {"three left: backspaces", 3, 10, 3, 7, false, "\b\b\b"},
      {"five left: CUB", 3, 10, 3, 5, false, "\x1b[5D"},
      {"to column 1", 3, 10, 3, 0, false, "\r"},
      {"one down, LF", 3, 10, 4, 10, false, "\n"},
      {"one down where LF is CR LF", 3, 10, 4, 10, true, "\x1b[B"},
      {"one up: reverse index", 3, 10, 2, 10, false, "\x1bM"},
      {"two up", 3, 10, 1, 10, false, "\x1b[2A"},
      {"next line's start", 3, 10, 4, 0, false, "\n\r"},
      {"next line's start where LF is CR LF", 3, 10, 4, 0, true, "\n"},
      {"three lines down where LF is CR LF", 3, 10, 6, 0, true, "\n\n\n"},
      {"a tie goes to CUP", 3, 10, 6, 0, false, "\x1b[7H"},
      {"far: CUP", 0, 0, 20, 50, false, "\x1b[21;51H"},
  };
  for (const MotionCase& c : cases) {
    // Both sides pass through Printable so that a failure shows the control bytes legibly.
    EXPECT_EQ(harness::Printable(MotionBytes(c.fr, c.fc, c.tr, c.tc, c.newline_on_lf)),
              harness::Printable(c.bytes))
        << c.what;
  }
}

// Where libvterm's cursor stands after it was put at (fr, fc) and given the motion's bytes.
VTermPos Followed(int fr, int fc, const std::string& motion, bool newline_on_lf) {
  // A new terminal for each motion, so no mode or cursor position carries over from the one
  // before.
  harness::VirtualTerminal vt;
  std::string setup = newline_on_lf ? "\x1b[20h" : "\x1b[20l";  // LNM: LF as CR LF
  // CUP counts from 1, so (0, 0) is sent as 1;1.
  setup += "\x1b[" + std::to_string(fr + 1) + ";" + std::to_string(fc + 1) + "H";
  vt.Feed(setup);
  vt.Feed(motion);
  return vt.Cursor();
}

TEST(CursorMotion, EveryMoveLandsAndCostsNoMoreThanAnAbsoluteMove) {
  // The spread takes in the edges of an 80 x 25 screen and the step from one digit to two: column
  // 8 is sent as 9, column 9 as 10.
  const int rows[] = {0, 1, 2, 5, 12, 23, 24};
  const int columns[] = {0, 1, 2, 3, 7, 8, 9, 10, 40, 78, 79};
  for (bool newline_on_lf : {false, true}) {
    for (int fr : rows) {
      for (int fc : columns) {
        for (int tr : rows) {
          for (int tc : columns) {
            std::string motion = MotionBytes(fr, fc, tr, tc, newline_on_lf);
            // With the start unknown no relative move is possible, which leaves the absolute one
            // as the yardstick.
            std::string absolute = MotionBytes(-1, -1, tr, tc, newline_on_lf);
            VTermPos at = Followed(fr, fc, motion, newline_on_lf);
            ASSERT_TRUE(at.row == tr && at.col == tc)
                << "from " << fr << "," << fc << " to " << tr << "," << tc
                << (newline_on_lf ? " (LF as CR LF)" : "") << ": " << harness::Printable(motion)
                << " ends at " << at.row << "," << at.col;
            ASSERT_LE(motion.size(), absolute.size()) << harness::Printable(motion);
          }
        }
      }
    }
  }
}

TEST(CursorMotion, CsiLeavesOutTheDefaultOne) {
  for (int n : {1, 2, 9, 10, 99, 100, 255}) {
    char out[8];
    // Csi runs before the string is constructed, so the buffer is already filled when it is
    // copied. The longest here, for 255, takes 6 of the 8 bytes.
    std::string bytes(out, terminal::Csi(out, n, 'C'));
    EXPECT_EQ(bytes, n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C");
    EXPECT_EQ(terminal::CsiLength(n), static_cast<int>(bytes.size())) << n;
  }
}

}  // namespace
