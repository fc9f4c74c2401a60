// The line editor's answers for scripted keys: a child program reads lines with
// console::ReadLine from a pipe and hands back what it got. (The same cases typed at a
// terminal, with what the editor shows, are run by the console's screen tests.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "tests/harness/harness.hpp"
#include "tests/keyboard/line_editor_cases.hpp"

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

class LineEditorTest : public ::testing::TestWithParam<line_editor_cases::Case> {};

TEST_P(LineEditorTest, Lines) {
  const line_editor_cases::Case& c = GetParam();
  const std::string script = line_editor_cases::Script(c);
  LinesRead run = ReadLines(script, c.bound, static_cast<int>(c.lines.size()));
  std::string got, want;
  for (const auto& line : run.lines) got += "[" + harness::Printable(line) + "]";
  for (const auto& line : c.lines) want += "[" + harness::Printable(line) + "]";
  EXPECT_EQ(got, want) << "keys: " << harness::Printable(script) << " bound " << c.bound;
  EXPECT_EQ(run.exit_code, 0) << "keys: " << harness::Printable(script);
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditorTest, ::testing::ValuesIn(line_editor_cases::Scripted()),
                         line_editor_cases::Name());

TEST(LineEditor, InputEndingBeforeEnterEndsTheProgram) {
  LinesRead run = ReadLines("first\rhalf a line", 255, 2);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0], "first");
  EXPECT_EQ(run.exit_code, console::kInputEndedExitCode);
}

}  // namespace
