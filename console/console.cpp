// The text screen as the programs write to it: the cursor, the current colours, character
// output with its control codes, wrapping and scrolling, the speaker and the wait.
//
// The cells and the cursor live in the session's shared machine, so that a child program's
// output lands at the cursor and the parent continues from where the child left it. The current
// colours belong to each program, as on a PC, where they are a run-time library variable; a
// program starts with the colours of the cell under the cursor.
//
// Every write is noted for presentation (terminal::PresentHeld); the screen is drawn and goes to
// the terminal when the program would wait for a key (none is waiting), and before a pause, a
// command or the end (terminal::Send): the writes with nothing in between, and the screens of
// keys typed ahead, reach it as one difference in one write call, and nobody can see the
// difference, since nothing happens between them that anyone could wait for.
#include "console/console.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/keyboard.hpp"
#include "console/terminal/output.hpp"
#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"
#include "machine/machine.hpp"

namespace console {
namespace {

bool g_started = false;
bool g_line_tool = false;  // this program writes plain lines when it boots the machine
bool g_shut_down = false;
int g_break_suspended = 0;            // nesting depth: a stage may suspend around several commands
bool g_break_before_suspend = false;  // a Ctrl-Break was pending when the suspension began
uint8_t g_attr = 0x07;

machine::Machine& M() {
  return machine::Get();
}

void ScrollUp() {
  // Keys typed ahead bring more screens that nobody sees: those go out as one difference.
  if (!keyboard::KeyWaiting()) terminal::BeforeScroll();
  terminal::EndingSignalsWait wait;  // the row goes out and the screen moves as one
  terminal::RowLeaving();
  auto& m = M();
  for (int row = 1; row < machine::kRows; ++row) {
    for (int col = 0; col < machine::kColumns; ++col) m.cells[row - 1][col] = m.cells[row][col];
  }
  for (auto& cell : m.cells[machine::kRows - 1]) cell = machine::Cell{' ', g_attr};
}

void LineFeed() {
  auto& m = M();
  if (m.cursor_row + 1 >= machine::kRows) {
    ScrollUp();
  } else {
    m.cursor_row++;
  }
}

// One character as the BIOS teletype output writes it, without presenting.
void PutChar(uint8_t ch) {
  auto& m = M();
  switch (ch) {
    case 7:
      terminal::Present();
      terminal::Bell();
      return;
    case 8:
      if (m.cursor_col > 0) m.cursor_col--;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      m.cursor_col = 0;
      return;
    default:
      m.cells[m.cursor_row][m.cursor_col] = machine::Cell{ch, g_attr};
      if (m.cursor_col + 1 >= machine::kColumns) {
        m.cursor_col = 0;
        LineFeed();
      } else {
        m.cursor_col++;
      }
      return;
  }
}

void PutText(std::string_view text, int width) {
  for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) PutChar(' ');
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

// Writes without looking for Ctrl-Break: for the "^C" itself and for the last words.
void WriteRaw(std::string_view text) {
  PutText(text, 0);
  terminal::Present();
}

// Tests may shorten the fixed pauses: DOSPAUSE_PERCENT=0..100 scales every Pause.
int ScaledPause(int ms) {
  const char* setting = std::getenv("DOSPAUSE_PERCENT");
  if (setting == nullptr || *setting == '\0') return ms;
  char* end = nullptr;
  long percent = std::strtol(setting, &end, 10);
  if (*end != '\0' || percent < 0 || percent > 100) return ms;
  return static_cast<int>(static_cast<long>(ms) * percent / 100);
}

}  // namespace

void WritesLines() {
  g_line_tool = true;
}

void StartUp() {
  if (g_started) return;
  g_started = true;
  auto& m = M();
  if (machine::IsBooter()) {
    terminal::ChooseOutput(true, g_line_tool);
    terminal::Boot(terminal::InstallSignalHandlers);
  } else {
    terminal::Attach(terminal::InstallSignalHandlers, g_line_tool);
    terminal::ChooseOutput(false, g_line_tool);
  }
  if (m.cursor_row >= machine::kRows) m.cursor_row = machine::kRows - 1;
  if (m.cursor_col >= machine::kColumns) m.cursor_col = machine::kColumns - 1;
  g_attr = m.cells[m.cursor_row][m.cursor_col].attr & 0x7F;
}

void ShutDown() {
  if (!g_started || g_shut_down) return;
  g_shut_down = true;
  terminal::Present();
  terminal::Send();
  if (machine::IsBooter()) {
    terminal::Finish();
    terminal::Restore();
  } else {
    terminal::Detach();
    // A booter killed outright (SIGKILL) gave nothing back: the last program of the session
    // does it in its place.
    if (machine::LeaveOwnsTerminal()) {
      terminal::Finish();
      terminal::Restore();
    }
  }
}

bool SeenAtTheTerminal() {
  const machine::TerminalView& v = M().view;
  return !v.transcript && !v.lines && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) &&
         terminal::KeysFromTerminal();
}

void ClearScreen() {
  CheckBreak();
  {
    terminal::EndingSignalsWait wait;  // the rows go out and the screen is cleared as one
    terminal::ScreenWiping();
    auto& m = M();
    for (auto& row : m.cells) {
      for (auto& cell : row) cell = machine::Cell{' ', g_attr};
    }
    m.cursor_col = 0;
    m.cursor_row = 0;
  }
  terminal::PresentHeld();
}

void ClearToEol() {
  CheckBreak();
  auto& m = M();
  for (int col = m.cursor_col; col < machine::kColumns; ++col) {
    m.cells[m.cursor_row][col] = machine::Cell{' ', g_attr};
  }
  terminal::PresentHeld();
}

void MoveTo(int column, int row) {
  if (column < 1 || column > machine::kColumns || row < 1 || row > machine::kRows) return;
  auto& m = M();
  m.cursor_col = static_cast<uint8_t>(column - 1);
  m.cursor_row = static_cast<uint8_t>(row - 1);
  terminal::PresentHeld();
}

int WhereX() {
  return M().cursor_col + 1;
}
int WhereY() {
  return M().cursor_row + 1;
}

void SetTextColor(int color) {
  int fg = ((color % 16) + 16) % 16;
  g_attr = static_cast<uint8_t>((g_attr & 0x70) | fg | (color >= 16 ? 0x80 : 0));
}

void SetTextBackground(int color) {
  int bg = ((color % 8) + 8) % 8;
  g_attr = static_cast<uint8_t>((g_attr & 0x8F) | (bg << 4));
}

uint8_t TextAttr() {
  return g_attr;
}
void SetTextAttr(uint8_t attr) {
  g_attr = attr;
}

void WriteText(std::string_view text, int width) {
  CheckBreak();
  PutText(text, width);
  terminal::PresentHeld();
}

void WriteChar(uint8_t ch, int width) {
  char c = static_cast<char>(ch);
  WriteText(std::string_view(&c, 1), width);
}

void WriteNumber(long value, int width) {
  WriteText(std::to_string(value), width);
}

void WriteLine() {
  WriteText("\r\n");
}

void Beep(int hertz, int ms) {
  terminal::Present();
  if (hertz >= 19) terminal::Tone(hertz, ms);
  keyboard::Idle(ms);
}

void Pause(int ms) {
  terminal::Present();
  keyboard::Idle(ScaledPause(ms));
}

void SetCursorShape(uint8_t start, uint8_t end) {
  auto& m = M();
  m.cursor_start = start;
  m.cursor_end = end;
  terminal::PresentHeld();
}

uint8_t BiosCursorEndLine() {
  return M().cursor_end;
}

void CheckBreak() {
  if (g_break_suspended) return;
  keyboard::Poll();
  if (!keyboard::BreakPending()) return;
  bool shown = keyboard::BreakShown();  // by the child program that the same SIGINT ended
  keyboard::Discard();
  keyboard::ClearBreak();
  terminal::BoundWrites();  // ending: a terminal that takes no output cannot hold the program
  if (!shown && !TakeEchoedBreak()) WriteRaw("^C\r\n");
  terminal::RunEndingCleanup();
  ShutDown();
  _exit(255);
}

bool TakeEchoedBreak() {
  if (!terminal::EchoesBreak()) return false;
  PutText("^C", 0);
  terminal::TakeAsShown();
  WriteRaw("\r\n");
  return true;
}

void SuspendBreak(bool suspended) {
  if (suspended) {
    terminal::Send();  // a child is about to run: what it draws follows what is written here
    if (g_break_suspended++ == 0) g_break_before_suspend = keyboard::BreakPending();
    return;
  }
  if (g_break_suspended == 0 || --g_break_suspended > 0) return;
  // A Ctrl-Break typed for the child program is not this program's to act on; one typed
  // before the child started is, at this program's next key read or screen write, and so is a
  // SIGINT to this program, which a Ctrl-C at the host's terminal sends the whole session: each
  // program of it ends, this one once its child has.
  bool signalled = keyboard::BreakSignalled();
  bool shown = keyboard::BreakShown();
  keyboard::ClearBreak();
  if (signalled) {
    keyboard::RequestSignalledBreak(shown);
  } else if (g_break_before_suspend) {
    keyboard::RequestBreak();
  }
  g_break_before_suspend = false;
}

void InputEnded() {
  static const char kMessage[] = "Input ended while the program was waiting for a key.";
  auto& m = M();
  // Said once a session: a parent that ends because its child did has nothing to add.
  if (!m.input_ran_out) {
    m.input_ran_out = true;
    // The console's own words, in light grey on black whatever the program chose last (black
    // on black at a prompt that hides what is typed), and alone on their row.
    g_attr = 0x07;
    if (WhereX() != 1) WriteRaw("\r\n");
    WriteRaw(kMessage);
    for (int col = m.cursor_col; col < machine::kColumns; ++col) {
      m.cells[m.cursor_row][col] = machine::Cell{' ', g_attr};
    }
    WriteRaw("\r\n");
    // A log (standard output no terminal) gets it at its end; standard error gets it at once.
    if (!isatty(STDOUT_FILENO)) {
      std::string line = std::string(kMessage) + "\n";
      (void)!write(STDERR_FILENO, line.data(), line.size());
    }
  }
  terminal::RunEndingCleanup();
  ShutDown();
  _exit(kInputEndedExitCode);
}

bool InputRanOut() {
  return M().input_ran_out;
}

}  // namespace console
