// The terminal tests run the terminal layer inside the test process, and attaching it makes a
// terminal on standard input raw. The terminal that the tests were started from is not theirs
// to change: for the whole run standard input is /dev/null, and a test that needs a terminal
// opens a pseudo-terminal of its own.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class WithoutTerminal : public testing::Environment {
 public:
  void SetUp() override {
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    ASSERT_EQ(dup2(null, STDIN_FILENO), STDIN_FILENO);
    close(null);
  }
};

[[maybe_unused]] testing::Environment* const g_without_terminal =
    testing::AddGlobalTestEnvironment(new WithoutTerminal);

}  // namespace
