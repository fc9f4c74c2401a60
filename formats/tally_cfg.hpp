// The door passes of INSTALL's deployment and of TALLYCFG's door questions: one for each door
// number from 1 to the count of doors, none for a count below 1. Count and number are 16-bit,
// as the readers of the count give them; the loop ends on reaching the count instead of
// testing the number against it, since a test of `number <= 32767` never fails and the number
// would run round.
#pragma once

#include <cstdint>

template <typename Pass>
void ForEachDoor(int16_t count, int16_t& number, Pass pass) {
  if (count < 1) return;
  for (number = 1;; ++number) {
    pass();
    if (number == count) return;
  }
}
