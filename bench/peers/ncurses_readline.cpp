// The peer of the key figures: a line input written with ncurses the way such programs
// usually are. Raw mode, the terminal's own echo off, keypad on so that a cursor key's
// sequence comes as one key, which is what makes ncurses wait ESCDELAY ms (taken from the
// environment, 1000 by default) before it hands over a lone Esc. Each character typed is drawn
// and refreshed at once; Esc clears the line; Enter ends the program.
#include <curses.h>

#include <clocale>
#include <string>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  mvaddstr(5, 7, "Path & Name Of Ansi Bulletin: ");
  refresh();
  int row = 0, col0 = 0;
  getyx(stdscr, row, col0);
  std::string line;
  for (;;) {
    int ch = getch();
    if (ch == ERR || ch == '\r' || ch == '\n') break;
    if (ch == 27) {
      move(row, col0);
      clrtoeol();
      line.clear();
    } else if (ch == KEY_BACKSPACE || ch == 127 || ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        mvaddch(row, col0 + static_cast<int>(line.size()), ' ');
        move(row, col0 + static_cast<int>(line.size()));
      }
    } else if (ch >= 32 && ch < 256 && line.size() < 126) {
      addch(static_cast<chtype>(ch));
      line += static_cast<char>(ch);
    }
    refresh();
  }
  endwin();
  return 0;
}
