// The screen as plain text, for output that is no terminal able to position the cursor, and
// for the interpreter that a shell starts.
//
// Transcript mode (standard output a file or a pipe, or TERM dumb or unset): no control
// sequence at all. A row is written as a text line when it leaves the screen, scrolled off the
// top or wiped by a clear, and at the end of the run the screen's rows down to the last one
// that holds a character. So an unattended run's log reads like the screens the sysop would
// have seen, each once and in order. Every program of the session writes the rows that leave
// while it runs, to the same standard output, and only the one that booted the machine writes
// the last screen: nothing comes out twice, whichever program scrolled.
//
// Lines mode (the interpreter booted from a shell): its messages are plain lines at the
// terminal's cursor, written as they reach the screen, so that a shell's own lines stay above
// them: no clear, no positioning, no colours. Stream_row and stream_col in the machine say how
// far the output has gone; an interpreter started under it carries on from there. A full-screen
// program that attaches takes the terminal over (the screen is drawn whole from then on, or
// written as a transcript), which is recorded in the machine too.
//
// A transcript on a terminal (TERM dumb, an editor's shell buffer) also shows what the user must
// see to answer: when a program waits for a key or a line, the rows since the last one written,
// down to the cursor's row, and that row up to the cursor, without its line end; what is typed
// then follows as it is echoed. Row logged_rows is then out up to column stream_col, and the
// rest of it follows when it leaves the screen, so each row is written once. Only where the
// cursor goes back over text that is out already (a line edited) does a fresh line start there.
//
// An ending signal writes the last screen too (FinishTranscript), in order after the rows
// already out: the writing of rows and the moves of the screen they are written from are never
// cut in two by it (EndingSignalsWait).
//
// Both write each cell's glyph in the locale's character set (UTF-8, CP437, or ASCII
// look-alikes) and drop a row's trailing blanks. Colours are not shown, but a character drawn
// in its background colour is a blank, as it looks.
#include <unistd.h>

#include "console/terminal/caps.hpp"
#include "console/terminal/output.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "console/terminal/transcript.hpp"
#include "machine/machine.hpp"

namespace terminal {
namespace {

using machine::kColumns;
using machine::kRows;

bool g_last_screen_out = false;  // this program has written the transcript's last screen

// A cell shows nothing when it holds a blank, or a character in its own background colour
// (the printer prompt echoes what is typed black on black): the text leaves it out as well.
bool IsBlank(machine::Cell c) {
  const int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 0x07;
  return c.ch == ' ' || c.ch == 0 || fg == bg;
}

// One past the last cell of `row` that holds a character.
int TextEnd(int row) {
  const machine::Cell* cells = machine::Get().cells[row];
  int end = kColumns;
  while (end > 0 && IsBlank(cells[end - 1])) --end;
  return end;
}

// The last row that holds a character; -1 when the screen is blank.
int LastTextRow() {
  for (int r = kRows - 1; r >= 0; --r) {
    if (TextEnd(r) > 0) return r;
  }
  return -1;
}

void PutCells(int row, int from, int to) {
  Output& out = Out();
  const machine::Cell* cells = machine::Get().cells[row];
  for (int c = from; c < to; ++c) {
    char glyph[4];
    out.Put(glyph, Glyph(IsBlank(cells[c]) ? ' ' : cells[c].ch, glyph));
  }
}

const char* LineEnd() {
  // A file wants LF alone, as does a terminal whose driver turns it into CR LF; on one that
  // does not, CR LF.
  const Caps& caps = CurrentCaps();
  return !caps.output_is_terminal || caps.newline_on_lf ? "\n" : "\r\n";
}

// Rows `from` to `to` (inclusive) as text lines.
void PutRows(int from, int to) {
  for (int r = from; r <= to; ++r) {
    PutCells(r, 0, TextEnd(r));
    Out().Put(LineEnd());
  }
}

// Lines mode: the rest of the row the output is on, and its line end.
void FinishStreamRow(machine::TerminalView& v) {
  PutCells(v.stream_row, v.stream_col, TextEnd(v.stream_row));
  Out().Put(LineEnd());
  v.stream_col = 0;
}

// Transcript: the rest of the row that is out up to the cursor of a question, and its line end.
void FinishQuestionRow(machine::TerminalView& v) {
  if (v.stream_col == 0) return;
  PutCells(v.logged_rows, v.stream_col, TextEnd(v.logged_rows));
  Out().Put(LineEnd());
  v.stream_col = 0;
  v.logged_rows++;
}

// Transcript: every row that is not out yet, down to the last that holds a character.
void PutLastScreen(machine::TerminalView& v) {
  if (v.logged_rows < kRows) FinishQuestionRow(v);
  PutRows(v.logged_rows, LastTextRow());
  v.logged_rows = 0;
}

}  // namespace

void ChooseOutput(bool booter, bool line_tool) {
  machine::TerminalView& v = machine::Get().view;
  if (booter) {
    DetectCaps();
    v.transcript = !CurrentCaps().output_is_terminal || CurrentCaps().dumb;
    v.show_questions = v.transcript && CurrentCaps().output_is_terminal;
    v.lines = line_tool;
    v.stream_row = v.stream_col = 0;
    v.logged_rows = 0;
    return;
  }
  if (v.lines && !line_tool) {
    // A full-screen program takes over from the interpreter's lines. What the lines have
    // written stays as it is; a transcript goes on below it.
    PresentLines();
    int logged = v.stream_row;
    if (v.stream_col > 0) {
      FinishStreamRow(v);
      ++logged;
    }
    Out().Flush();
    v.lines = false;
    v.logged_rows = static_cast<int16_t>(logged);
    v.valid = false;
  }
}

void PresentLines() {
  machine::Machine& m = machine::Get();
  machine::TerminalView& v = m.view;
  int row = m.cursor_row, col = m.cursor_col;
  if (row < v.stream_row) {
    // The cursor went back up over text that is out already: what is written there now
    // follows it.
    v.stream_row = static_cast<int16_t>(row);
    v.stream_col = static_cast<int16_t>(col);
  }
  while (v.stream_row < row) {
    FinishStreamRow(v);
    v.stream_row++;
  }
  if (col > v.stream_col) {
    PutCells(row, v.stream_col, col);
    v.stream_col = static_cast<int16_t>(col);
  }
  Out().Flush();
}

void TakeAsShown() {
  machine::Machine& m = machine::Get();
  machine::TerminalView& v = m.view;
  if (!v.lines || m.cursor_row != v.stream_row) return;
  v.stream_col = static_cast<int16_t>(m.cursor_col);
}

void RowLeaving() {
  machine::TerminalView& v = machine::Get().view;
  if (v.lines) {
    if (v.stream_row > 0) {
      v.stream_row--;
    } else {
      FinishStreamRow(v);
    }
    return;
  }
  if (!v.transcript) return;
  if (v.logged_rows == 0) FinishQuestionRow(v);
  if (v.logged_rows > 0) {
    v.logged_rows--;
    return;
  }
  PutRows(0, 0);
}

void ScreenWiping() {
  machine::TerminalView& v = machine::Get().view;
  if (v.lines) {
    PresentLines();
    if (v.stream_col > 0) FinishStreamRow(v);
    v.stream_row = v.stream_col = 0;
    return;
  }
  if (!v.transcript) return;
  PutLastScreen(v);
}

void AwaitingInput() {
  machine::Machine& m = machine::Get();
  machine::TerminalView& v = m.view;
  if (!v.transcript || v.lines || !v.show_questions) return;
  EndingSignalsWait wait;
  int row = m.cursor_row < kRows ? m.cursor_row : kRows - 1;
  int col = m.cursor_col < kColumns ? m.cursor_col : kColumns - 1;
  if (v.logged_rows > kRows || v.stream_col > kColumns) v.logged_rows = v.stream_col = 0;
  if (row < v.logged_rows || (row == v.logged_rows && col < v.stream_col)) {
    // The cursor has gone back over text that is out already: what is there now starts a
    // fresh line.
    if (v.stream_col > 0) Out().Put(LineEnd());
    v.logged_rows = static_cast<int16_t>(row);
    v.stream_col = 0;
  }
  if (row > v.logged_rows) {
    FinishQuestionRow(v);
    PutRows(v.logged_rows, row - 1);
    v.logged_rows = static_cast<int16_t>(row);
  }
  if (col > v.stream_col) {
    PutCells(row, v.stream_col, col);
    v.stream_col = static_cast<int16_t>(col);
  }
  Out().Flush();
}

void FinishTranscript() {
  machine::TerminalView& v = machine::Get().view;
  if (!v.transcript || v.lines) return;
  bool owner = machine::IsBooter() || machine::LeaveOwnsTerminal();
  if (owner && !g_last_screen_out) {
    g_last_screen_out = true;
    PutLastScreen(v);
  }
  Out().Flush();
}

void Finish() {
  EndingSignalsWait wait;
  machine::TerminalView& v = machine::Get().view;
  if (v.lines) {
    PresentLines();
    if (v.stream_col > 0) FinishStreamRow(v);  // the shell's prompt on a line of its own
  } else if (v.transcript) {
    if (!g_last_screen_out) PutLastScreen(v);
    g_last_screen_out = true;
  } else if (v.too_small) {
    // The notice is all the terminal shows: the last screen follows it as text, to be read.
    Out().Put(LineEnd());
    PutRows(0, LastTextRow());
    v.at_fresh_row = true;
  } else if (v.drawn) {
    EndOnFreshRow();
  }
  Out().Flush();
}

}  // namespace terminal
