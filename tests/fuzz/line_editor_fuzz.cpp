// The console's line editor (ReadLine) on any keys, fed as a script on standard input (every
// byte a key, CR or LF Enter): each line comes back within its bound and the editor's 126,
// holds only printable characters, and the editor never waits for more than was typed. The
// first byte is the bound; Ctrl-C is left out.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

int g_keys = -1;  // the write end of the pipe that is standard input

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("DOSMACHINE");
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);  // the echo goes nowhere
  int keys[2];
  if (pipe(keys) != 0) std::abort();
  dup2(keys[0], 0);
  g_keys = keys[1];
  console::StartUp();
  // The console takes SIGALRM to end the program cleanly; libFuzzer's watchdog needs it.
  signal(SIGALRM, SIG_DFL);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  int bound = data[0];
  std::string script;
  for (size_t i = 1; i < size; ++i) {
    // Ctrl-C is Ctrl-Break, which ends the program by design: the key decoder's target takes
    // that byte, this one the editing keys.
    if (data[i] != 3) script += static_cast<char>(data[i]);
  }
  script += '\r';  // the last line ends, so no read waits for a key that never comes
  // The lines the script holds: each CR, and each LF not right after a CR (that LF is dropped
  // with the CR it follows; the script before this one ended with a CR too).
  int lines = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '\r' || (script[i] == '\n' && i > 0 && script[i - 1] != '\r')) ++lines;
  }
  if (write(g_keys, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    std::abort();
  }
  for (int i = 0; i < lines; ++i) {
    ShortString line = console::ReadLine(bound);
    FUZZ_CHECK(line.Length() <= bound && line.Length() <= 126);
    for (char c : line.View()) FUZZ_CHECK(static_cast<uint8_t>(c) >= 32);
  }
  return 0;
}
