// A stand-in for the command interpreter that records what it is asked to do. Named by
// COMSPEC in the installer's tests, it appends its command tail (its arguments joined with
// blanks, as the interpreter joins them) to the file that DT_COMMAND_LOG names, each tail
// followed by a NUL byte: a tail can hold any other byte, but never a NUL, so the log splits
// back into the tails exactly as they were sent.
//
// DT_COMMAND_HOLD names a file holding a number n: while that file exists and says that fewer
// commands than this one's place in the log may pass, this command waits, so that a test can
// look at the screen while the installer waits for a command.
//
// Then, when DT_COMMAND_RUN names a program (the real interpreter), it runs in this process
// with the same arguments, so that the command does what it would have done; otherwise the
// stand-in ends with exit code 0 having done nothing. It carries the mark of the system's
// programs, so that the installer starts it as it starts the interpreter.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/machine.hpp"

namespace {

// How many tails the log holds.
int LoggedCount(const char* log) {
  int fd = open(log, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int count = 0;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < got; ++i) count += buffer[i] == '\0';
  }
  close(fd);
  return count;
}

// -1 when the hold file is missing or unreadable: nothing is held.
long HoldLimit(const char* hold) {
  int fd = open(hold, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[32] = {};
  ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return -1;
  return std::strtol(text, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  machine::MarkAsMachineProgram();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  tail += '\0';

  int place = 0;
  if (const char* log = std::getenv("DT_COMMAND_LOG"); log != nullptr && *log != '\0') {
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, tail.data(), tail.size()) != static_cast<ssize_t>(tail.size())) {
      std::perror(log);
      return 126;
    }
    close(fd);
    place = LoggedCount(log);
  }

  // The wait ends after a minute at most, so that a test that failed leaves nothing hanging.
  if (const char* hold = std::getenv("DT_COMMAND_HOLD"); hold != nullptr && *hold != '\0') {
    for (int waited = 0; waited < 60000; waited += 5) {
      long limit = HoldLimit(hold);
      if (limit < 0 || place <= limit) break;
      usleep(5000);
    }
  }

  if (const char* run = std::getenv("DT_COMMAND_RUN"); run != nullptr && *run != '\0') {
    argv[0] = const_cast<char*>(run);
    execv(run, argv);
    std::fprintf(stderr, "%s: %s\n", run, std::strerror(errno));
    return 127;
  }
  return 0;
}
