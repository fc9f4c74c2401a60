// The emulated PC that a whole session shares.
//
// On a PC the text video memory, the cursor, the BIOS data bytes and the keyboard buffer are
// hardware, and the current drive and every drive's current directory are DOS kernel state:
// a program and every child it starts see the same ones. We keep all of that in one small
// shared-memory segment. The first program of a session boots it (creates and fills the
// segment); the descriptor is inherited by every child, which finds it through the
// environment variable DOSMACHINE and attaches instead of booting.
//
// Only one program of the tree runs at a time (a parent waits for its child), so the segment
// needs no locking. Everything in it is plain data; the table of running programs alone is
// changed with atomic operations, since it is read at the very end, when programs may be
// ending together.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>

namespace machine {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kDrives = 26;
constexpr int kHostPathMax = 1024;  // host directory of a drive's root
constexpr int kDosPathMax = 256;    // a drive's current directory, DOS form
constexpr int kTypeAhead = 256;     // keys held in the keyboard buffer
constexpr int kProgramSlots = 32;   // programs of a session that can run at once (nested)

// The header of a machine of this build: a segment with another is none of ours.
constexpr uint32_t kMagic = 0x4D534F44;  // "DOSM"
constexpr uint32_t kVersion = 4;

// The exit code of a program that found a machine of this build whose contents do not add up
// (the reason is on standard error), the same as for a drive setting that cannot be used.
constexpr int kDamagedExitCode = 3;

// One character cell of text video memory: a CP437 code and its attribute byte
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// What the real terminal shows now, so that any program of the session draws only the
// difference. Owned by the renderer (console/terminal/renderer.cpp, cell_diff.cpp).
struct TerminalView {
  bool valid = false;  // false: unknown, the next draw repaints everything
  Cell shown[kRows][kColumns];
  int16_t cursor_col = -1;  // where the terminal's cursor is, 0-based; -1 unknown
  int16_t cursor_row = -1;
  int16_t attr = -1;           // the SGR state the terminal is in; -1 unknown
  int8_t cursor_visible = -1;  // -1 unknown, 0 hidden, 1 shown
  int8_t cursor_style = -1;    // last DECSCUSR sent; -1 none
  uint16_t term_columns = 0;   // size of the real terminal, 0 when unknown
  uint16_t term_rows = 0;
  bool too_small = false;     // the "terminal too small" notice is up
  bool bell_changed = false;  // a tone changed the Linux console's bell pitch or length
  bool drawing = false;       // a Present is under way (left set by one that never finished)
  bool drawn = false;         // a screen has been drawn since boot: Restore has modes to undo
  bool at_fresh_row = false;  // the end of the run left the cursor on a fresh row (or line)

  // How the session reaches its output, chosen by the program that boots the machine.
  // Transcript: standard output is no terminal that can position the cursor; no control
  // sequences, only the text of each row as it leaves the screen. Lines: the interpreter
  // started from a shell; its messages are written as plain lines at the terminal's cursor
  // until a full-screen program attaches.
  bool transcript = false;
  bool lines = false;
  int16_t stream_row = 0;  // lines: the row the output has reached, and how much of it is out
  int16_t stream_col = 0;
  int16_t logged_rows = 0;  // transcript: top rows whose text is out already (left by lines)
  // Transcript on a terminal (TERM dumb): what a program waits on is written out at once, and
  // row logged_rows is then out up to column stream_col.
  bool show_questions = false;
};

// A program of the session, told apart from a later process that gets the same pid by when
// it started (the kernel's start time in clock ticks; 0 when that cannot be read).
struct RunningProgram {
  pid_t pid;  // 0: a free slot
  uint64_t start;
};

struct Machine {
  uint32_t magic;
  uint32_t version;
  uint32_t size;
  pid_t booter;           // the program that booted the machine restores the terminal
  uint64_t booter_start;  // its start time, as in RunningProgram
  // 1 from the moment the booter begins to stop the session (SIGTSTP) until it has the
  // terminal back once the session goes on: the programs below it wait for 0 (a futex word)
  // before they draw or read a key again.
  uint32_t session_stopped;
  uint32_t attach_count;  // bumped by every program that attaches (RunCommand sees a child attach)

  // Text video memory and the BIOS data bytes for the cursor.
  Cell cells[kRows][kColumns];
  uint8_t cursor_col;    // 0-based
  uint8_t cursor_row;    // 0-based
  uint8_t cursor_end;    // BIOS 0040:0060, the cursor's end scan line
  uint8_t cursor_start;  // BIOS 0040:0061, the cursor's start scan line (bit 5: hidden)

  // Keyboard buffer: BIOS key words, scan code in the high byte, character in the low byte.
  uint16_t typeahead[kTypeAhead];
  uint16_t key_head;    // next key to read
  uint16_t key_tail;    // next free slot
  bool input_ended;     // standard input (not a terminal) has reached its end
  bool input_after_cr;  // the last byte of that input was CR (an LF right after it is dropped)
  bool input_ran_out;   // a program of the session has ended waiting for a key past that end

  // The real terminal.
  TerminalView view;
  bool modes_saved;  // saved_modes holds the user's terminal modes
  struct termios saved_modes;

  // DOS kernel state: drives and current directories.
  uint8_t current_drive;                   // 0 = A:
  char drive_root[kDrives][kHostPathMax];  // host directory of each drive; "" = no drive
  char drive_dir[kDrives][kDosPathMax];    // current directory, host spelling, no leading "\"

  // The attached programs that are running (see owner.cpp).
  RunningProgram programs[kProgramSlots];
};

// The machine of this session. Boots one when none is found; never fails (a program that
// cannot get shared memory keeps a private machine).
Machine& Get();

// True when this process booted the machine (and so must restore the terminal at the end).
bool IsBooter();

// Called once the program is ending: takes it off the machine's table of running programs and
// tells whether it is the one to give the user's terminal back. The booter always is. When
// the booter has died without doing so (SIGKILL), the duty passes down: the last program of
// the session still running takes it. Async-signal-safe.
bool LeaveOwnsTerminal();

// Start time of a process (see RunningProgram), 0 when unknown. Async-signal-safe.
uint64_t ProcessStart(pid_t pid);

// Whether the program that booted the machine has ended (or its pid is some later process's),
// runs, or is stopped (SIGTSTP, SIGSTOP). Async-signal-safe.
enum class BooterState { kGone, kRunning, kStopped };
BooterState StateOfBooter(const Machine& m);

// True when the executable file open for reading as `fd` is a program of this system, one that
// attaches to the machine when it starts: every program linked with this file's code carries a
// mark that no other file holds. A program that starts another needs to know before it starts
// it, because a host program of someone else's gets the terminal differently (RunCommand).
bool IsMachineProgram(int fd);

// Puts the mark into an executable that does not use the machine itself but hands over to a
// program of this system (a stand-in that execs the interpreter), so that it is started as one.
void MarkAsMachineProgram();

}  // namespace machine
