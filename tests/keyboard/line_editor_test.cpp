// The line editor's answers for scripted keys: a child program reads lines with
// console::ReadLine from a pipe and hands back what it got. (What the editor shows on the
// screen is checked by the screen tests, under a terminal.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.hpp"

namespace {

struct LinesRead {
  std::vector<std::string> lines;
  int exit_code = -1;
};

// Feeds `script` to a child that calls ReadLine(bound) `count` times.
LinesRead ReadLines(const std::string& script, int bound, int count) {
  int input[2], results[2];
  if (pipe(input) != 0 || pipe(results) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(input[1]);
    close(results[0]);
    dup2(input[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    unsetenv("DOSMACHINE");
    setenv("LC_ALL", "C.UTF-8", 1);  // the script is typed text of a UTF-8 locale
    console::StartUp();
    for (int i = 0; i < count; ++i) {
      ShortString line = console::ReadLine(bound);
      std::string record = std::to_string(line.Length()) + ":" + std::string(line.View());
      if (write(results[1], record.data(), record.size()) < 0) _exit(1);
    }
    console::ShutDown();
    _exit(0);
  }
  close(input[0]);
  close(results[1]);
  if (write(input[1], script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    std::abort();
  }
  close(input[1]);
  std::string all;
  char buf[4096];
  for (ssize_t got; (got = read(results[0], buf, sizeof buf)) > 0;) all.append(buf, got);
  close(results[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  LinesRead run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (size_t at = 0; at < all.size();) {
    size_t colon = all.find(':', at);
    size_t length = std::stoul(all.substr(at, colon - at));
    run.lines.push_back(all.substr(colon + 1, length));
    at = colon + 1 + length;
  }
  return run;
}

std::string Shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TEST(LineEditor, EditingKeys) {
  struct Case {
    std::string keys;
    int bound;
    std::vector<std::string> lines;
  };
  const std::string x130(130, 'x');
  const Case cases[] = {
      {"abc\r", 255, {"abc"}},
      {"abc\x08"
       "d\r",
       255,
       {"abd"}},                      // Backspace
      {"abc\x13\x13\r", 255, {"a"}},  // Ctrl-S
      {"\x08\x08z\r", 255, {"z"}},    // nothing to take back
      {"abc\x1Bxy\r", 255, {"xy"}},   // Esc
      {"abc\x01xy\r", 255, {"xy"}},   // Ctrl-A
      {"a\x1A\x02\x05"
       "b\r",
       255,
       {"ab"}},  // Ctrl-Z and other control keys: nothing
      // CP437 characters are characters, typed as UTF-8 (e acute, vertical bar, no-break space)
      {"\xC3\xA9\xE2\x94\x82\xC2\xA0\r", 255, {"\x82\xB3\xFF"}},
      {x130 + "\r", 255, {std::string(126, 'x')}},
      {x130 + "\x08y\r", 255, {std::string(125, 'x') + "y"}},
      {"hello world\r", 5, {"hello"}},
      {"hello\r", 0, {""}},
      {std::string(126, 'x') + "\r", 300, {std::string(126, 'x')}},
      // The previous line: Ctrl-D one character, Ctrl-F the rest, from the same position.
      {"hello\r\x04\x04\r", 255, {"hello", "he"}},
      {"hello\r\x06\r", 255, {"hello", "hello"}},
      {"hello\rxy\x06\r", 255, {"hello", "xyllo"}},
      {"hi\r\x06\x06\x04\r", 255, {"hi", "hi"}},
      {"hello\rhelp me\r\x06\r", 255, {"hello", "help me", "help me"}},
      {"\x04\x06z\r", 255, {"z"}},                          // no previous line yet
      {"abcdef\rxy\r\x06\r", 255, {"abcdef", "xy", "xy"}},  // the previous is the last one
      {"long line\r\r\x06\r", 4, {"long", "", ""}},         // an empty line is a line too
  };
  for (const Case& c : cases) {
    LinesRead run = ReadLines(c.keys, c.bound, static_cast<int>(c.lines.size()));
    std::string got, want;
    for (const auto& line : run.lines) got += "[" + Shown(line) + "]";
    for (const auto& line : c.lines) want += "[" + Shown(line) + "]";
    EXPECT_EQ(got, want) << "keys: " << Shown(c.keys) << " bound " << c.bound;
    EXPECT_EQ(run.exit_code, 0) << "keys: " << Shown(c.keys);
  }
}

TEST(LineEditor, InputEndingBeforeEnterEndsTheProgram) {
  LinesRead run = ReadLines("first\rhalf a line", 255, 2);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0], "first");
  EXPECT_EQ(run.exit_code, console::kInputEndedExitCode);
}

}  // namespace
