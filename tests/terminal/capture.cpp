/*
 * Points descriptor 1 at an in-memory file around one callback, then restores it and reads the
 * bytes back.
 */
#include "capture.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "console/terminal/signals.hpp"
#include "console/terminal/terminal.hpp"

namespace terminal_test {

std::string Capture(const std::function<void()>& draw) {
  // Text still buffered in stdio could otherwise land in the capture.
  std::fflush(stdout);
  int file = memfd_create("terminal-output", 0);
  int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  terminal::Attach(terminal::InstallSignalHandlers);
  draw();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string bytes;
  // The duplicated descriptors share one offset, which the writes have moved forward.
  lseek(file, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  close(file);
  return bytes;
}

}  // namespace terminal_test
