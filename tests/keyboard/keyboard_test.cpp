// The keyboard reader in a real process: a child whose standard input is a pseudo-terminal or
// a pipe reads keys with keyboard::WaitKey and reports them; the test types into it.
#include "console/keyboard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/harness/harness.hpp"

namespace {

constexpr uint16_t kEnded = 0xFFFF;  // WaitKey said no: input ended
constexpr uint16_t kBreak = 0xFFFE;  // WaitKey said no: Ctrl-Break

using Clock = std::chrono::steady_clock;

using harness::KeyWords;

// A child reading `count` keys (or until WaitKey says no) from `input` as its standard input.
class KeyReader {
 public:
  KeyReader(int input, int count, std::function<void()> in_child = {}) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      dup2(input, 0);
      unsetenv("DOSMACHINE");
      if (in_child) in_child();
      for (int i = 0; i < count; ++i) {
        uint16_t key = 0;
        if (!keyboard::WaitKey(key)) {
          key = keyboard::BreakPending() ? kBreak : kEnded;
          i = count;
        }
        if (write(fds[1], &key, sizeof key) != sizeof key) break;
      }
      _exit(0);
    }
    close(fds[1]);
    results_ = fds[0];
  }
  ~KeyReader() {
    close(results_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The keys the child has reported, waiting up to 20 s for `count` of them.
  std::vector<uint16_t> Take(size_t count) {
    std::vector<uint16_t> keys;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (keys.size() < count && Clock::now() < deadline) {
      pollfd p{results_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      uint16_t key;
      if (read(results_, &key, sizeof key) != sizeof key) break;
      keys.push_back(key);
    }
    return keys;
  }

 private:
  pid_t pid_ = -1;
  int results_ = -1;
};

// A pseudo-terminal in raw mode, as the console sets it up.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int Unread() const {
    int n = 0;
    ioctl(slave, FIONREAD, &n);
    return n;
  }
};

TEST(Keyboard, EscAloneAltAndArrowsFromATerminal) {
  struct Case {
    const char* typed;
    uint16_t key;
  };
  const Case cases[] = {
      {"\x1B", 0x011B},       // Esc, once the delay has passed
      {"\x1Bx", 0x2D00},      // Alt-X
      {"\x1B[A", 0x4800},     // Up, never Esc
      {"\x1B[1;5D", 0x7300},  // Ctrl-Left
      {"\xC3\xA9", 0x0082},   // UTF-8 e acute
  };
  for (const Case& c : cases) {
    Pty pty;
    KeyReader reader(pty.slave, 1);
    pty.Type(c.typed);
    EXPECT_EQ(KeyWords(reader.Take(1)), KeyWords({c.key})) << "typed: " << c.typed + 1;
  }
}

// The bytes of an arrow come in two reads: ESC, and "[A" a moment later. The second part must
// arrive within the Esc delay for this to be an arrow; a trial where the test itself was too
// slow to type it (a loaded machine) proves nothing and is done again.
TEST(Keyboard, ArrowSplitAcrossTwoReadsIsNotEsc) {
  int valid = 0;
  for (int attempt = 0; attempt < 20 && valid < 3; ++attempt) {
    Pty pty;
    KeyReader reader(pty.slave, 1);
    // Wait until the child has read the ESC: `last_unread` is taken before the ESC is typed
    // and before each look that still finds it unread, so that the child's read is certainly
    // later, however long this test was kept from running between the clock and the look...
    auto last_unread = Clock::now();
    pty.Type("\x1B");
    auto give_up = last_unread + std::chrono::seconds(20);
    for (;;) {
      auto before = Clock::now();
      if (pty.Unread() == 0 || before > give_up) break;
      last_unread = before;
    }
    // ... and type the rest at once.
    pty.Type("[A");
    auto typed = Clock::now();
    std::vector<uint16_t> keys = reader.Take(1);
    if (typed - last_unread > std::chrono::milliseconds(4)) continue;
    ++valid;
    EXPECT_EQ(KeyWords(keys), KeyWords({0x4800}));
  }
  EXPECT_GT(valid, 0) << "the machine was too busy to type within the Esc delay";
}

TEST(Keyboard, CtrlCIsCtrlBreakNotAKey) {
  {
    Pty pty;
    KeyReader reader(pty.slave, 2);
    pty.Type("a");
    EXPECT_EQ(KeyWords(reader.Take(1)), KeyWords({0x1E61}));
    pty.Type("\x03");
    EXPECT_EQ(KeyWords(reader.Take(1)), KeyWords({kBreak}));
  }
  {
    // A break comes before the keys typed ahead of it: they are to be discarded.
    Pty pty;
    KeyReader reader(pty.slave, 2);
    pty.Type("b\x03");
    EXPECT_EQ(KeyWords(reader.Take(1)), KeyWords({kBreak}));
  }
}

TEST(Keyboard, ScriptedLineEndsAndEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  KeyReader reader(fds[0], 20, [&] { close(fds[1]); });
  close(fds[0]);
  // CR LF, LF, CR, CR LF: one Enter each. A script has no timing that could make ESC the start
  // of a sequence: ESC [ A is three keys. UTF-8 e acute is CP437 130.
  const std::string script = "ab\r\ncd\n\r\r\n\x1B[A\xC3\xA9";
  ASSERT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fds[1]);
  EXPECT_EQ(KeyWords(reader.Take(13)),
            KeyWords({0x1E61, 0x3062, 0x1C0D, 0x2E63, 0x2064, 0x1C0D, 0x1C0D, 0x1C0D, 0x011B,
                      0x1A5B, 0x1E41, 0x0082, kEnded}));
}

// The same bytes give the same keys, typed at a terminal or read from a script.
TEST(Keyboard, ScriptedBytesAreTypedBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {
      {"e acute", "\xC3\xA9z", {0x0082, 0x2C7A}},
      {"box drawing bar", "\xE2\x94\x80z", {0x00C4, 0x2C7A}},
      {"euro sign, no CP437 form: dropped", "\xE2\x82\xACz", {0x2C7A}},
      {"stray continuation byte: dropped", "\x82z", {0x2C7A}},
      {"Ctrl-C is Ctrl-Break", "x\x03y", {kBreak}},
  };
  auto utf8_locale = [] {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TERM", "xterm-256color", 1);
  };
  for (const Case& c : cases) {
    {
      Pty pty;
      KeyReader reader(pty.slave, static_cast<int>(c.keys.size()), utf8_locale);
      pty.Type(c.bytes);
      EXPECT_EQ(KeyWords(reader.Take(c.keys.size())), KeyWords(c.keys)) << "typed: " << c.what;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    KeyReader reader(fds[0], static_cast<int>(c.keys.size()), [&] {
      close(fds[1]);
      utf8_locale();
    });
    close(fds[0]);
    ASSERT_EQ(write(fds[1], c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    close(fds[1]);
    EXPECT_EQ(KeyWords(reader.Take(c.keys.size())), KeyWords(c.keys)) << "scripted: " << c.what;
  }
}

// A character whose bytes come in two reads is one key.
TEST(Keyboard, ScriptedCharacterSplitAcrossReadsIsOneKey) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  KeyReader reader(fds[0], 10, [&] {
    close(fds[1]);
    setenv("LC_ALL", "C.UTF-8", 1);
  });
  ASSERT_EQ(write(fds[1], "a\xC3", 2), 2);
  EXPECT_EQ(KeyWords(reader.Take(1)), KeyWords({0x1E61}));
  ASSERT_EQ(write(fds[1], "\xA9", 1), 1);
  close(fds[1]);
  close(fds[0]);
  EXPECT_EQ(KeyWords(reader.Take(2)), KeyWords({0x0082, kEnded}));
}

TEST(Keyboard, ScriptedCrLfSplitAcrossReadsIsOneEnter) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  KeyReader reader(fds[0], 10, [&] { close(fds[1]); });
  ASSERT_EQ(write(fds[1], "a\r", 2), 2);
  EXPECT_EQ(KeyWords(reader.Take(2)), KeyWords({0x1E61, 0x1C0D}));  // read before the LF was there
  ASSERT_EQ(write(fds[1], "\nb", 2), 2);
  close(fds[1]);
  close(fds[0]);
  EXPECT_EQ(KeyWords(reader.Take(2)), KeyWords({0x3062, kEnded}));
}

TEST(Keyboard, EmptyInputEndsAtOnce) {
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  KeyReader reader(null, 3);
  close(null);
  EXPECT_EQ(KeyWords(reader.Take(1)), KeyWords({kEnded}));
}

// Reading takes no more bytes than the type-ahead holds; the rest stay in the pipe, in order,
// for whichever program of the session reads next.
TEST(Keyboard, ReadsNoMoreThanTheTypeAheadHolds) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string script;
  for (int i = 0; i < 600; ++i) script += static_cast<char>('a' + i % 26);
  ASSERT_EQ(write(fds[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fds[1]);
  int left_after_one_poll = -1;
  {
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[0], 0);
      unsetenv("DOSMACHINE");
      keyboard::Poll();
      int left = 0;
      ioctl(0, FIONREAD, &left);
      if (write(results[1], &left, sizeof left) != sizeof left) _exit(1);
      _exit(0);
    }
    close(results[1]);
    ASSERT_EQ(read(results[0], &left_after_one_poll, sizeof left_after_one_poll),
              static_cast<ssize_t>(sizeof left_after_one_poll));
    close(results[0]);
    waitpid(pid, nullptr, 0);
  }
  EXPECT_EQ(left_after_one_poll, 600 - 255);
  close(fds[0]);
  // All 600, in order, through one reader.
  int again[2];
  ASSERT_EQ(pipe(again), 0);
  ASSERT_EQ(write(again[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(again[1]);
  KeyReader reader(again[0], 601);
  close(again[0]);
  std::vector<uint16_t> keys = reader.Take(601);
  ASSERT_EQ(keys.size(), 601u);
  for (size_t i = 0; i < 600; ++i) {
    ASSERT_EQ(keys[i] & 0xFF, static_cast<uint8_t>(script[i])) << "key " << i;
  }
  EXPECT_EQ(keys[600], kEnded);
}

}  // namespace
