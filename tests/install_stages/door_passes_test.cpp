// The bound of the door deployment's loop, taken alone: every door number from 1 to the count
// gets its pass, in order and once, up to the largest count the file can give, where a loop
// that tests the 16-bit number against the count would never end.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/tally_cfg.hpp"

namespace {

class DoorPasses : public testing::TestWithParam<int16_t> {};

TEST_P(DoorPasses, RunOncePerDoorNumberUpToTheCount) {
  const int16_t count = GetParam();
  int16_t number = -7;
  std::vector<int> seen;
  ForEachDoor(count, number, [&] { seen.push_back(number); });
  std::vector<int> expected;
  for (int n = 1; n <= count; ++n) expected.push_back(n);
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_EQ(seen, expected);
  // After the last pass the number is the count; without a pass it is left as it was.
  EXPECT_EQ(number, count >= 1 ? count : -7);
}

INSTANTIATE_TEST_SUITE_P(Counts, DoorPasses,
                         testing::Values(int16_t{-32768}, int16_t{-1}, int16_t{0}, int16_t{1},
                                         int16_t{3}, int16_t{32766}, int16_t{32767}),
                         [](const testing::TestParamInfo<int16_t>& info) {
                           int n = info.param;
                           return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
                         });

}  // namespace
