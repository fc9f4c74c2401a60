// TALLY.CFG, the one record that passes between the programs: TALLYCFG writes it in its current
// directory and INSTALL reads it back to deploy the door logger. CR LF lines:
//   1  the date of the run, e.g. "7 March 1994"
//   2  path and name of the ANSI bulletin
//   3  path and name of the ASCII bulletin
//   4  the number of doors
//   5  then per door its name and its directory, as typed
#pragma once

#include <cstdint>

#include "console/short_string.hpp"

// One door as both programs hold it while it passes: lines 5 and 6 of its pair.
struct DoorRecordType {
  ShortString DoorName;
  ShortString DoorPath;
};

// The door passes of INSTALL's deployment and of TALLYCFG's door questions: one for each door
// number from 1 to the count of doors, none for a count below 1. Count and number are 16-bit,
// as the readers of the count give them; the loop ends on reaching the count instead of
// testing the number against it, since a test of `number <= 32767` never fails and the number
// would run round.
template <typename Pass>
void ForEachDoor(int16_t count, int16_t& number, Pass pass) {
  if (count < 1) return;
  for (number = 1;; ++number) {
    pass();
    if (number == count) return;
  }
}
