// Waiting for a state (see harness.hpp): the one deadline loop of the tests.
#include <thread>

#include "tests/harness/harness.hpp"

namespace harness {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

bool Screen::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Settle(10ms);
    if (done()) return true;
    if (!Running() || std::chrono::steady_clock::now() > deadline) {
      Settle(10ms);
      return done();
    }
  }
}

}  // namespace harness
