// The installer's reading of TALLY.CFG for the door deployment, on any file: OpenText, three
// ReadLine, ReadInteger and ReadLine for the door count, then a name and a path with ReadLine
// for each door; every step is a stopping one, so the reading ends at the first failure, as
// the run-time error would end the installer. Names and paths stay within 255 characters, and
// the only failure reading can give is "invalid number" at the count.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/dos.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

std::string g_root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = fuzz::BootScratchDrive();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteHostFile(g_root, "TALLY.CFG", data, size);

  dos::LastIoError();
  dos::TextFile config("TALLY.CFG");
  dos::OpenText(config);
  FUZZ_CHECK(dos::LastIoError() == 0);
  for (int line = 1; line <= 3; ++line) {
    ShortString text = dos::ReadLine(config);
    FUZZ_CHECK(text.Length() <= 255);
    FUZZ_CHECK(dos::LastIoError() == 0);
  }
  int16_t door_count = dos::ReadInteger(config);
  dos::ReadLine(config);
  int error = dos::LastIoError();
  FUZZ_CHECK(error == 0 || error == 106);
  if (error != 0) return 0;  // the installer stops here with its report
  for (int16_t door = 1; door >= 1 && door <= door_count; ++door) {
    ShortString name = dos::ReadLine(config);
    FUZZ_CHECK(dos::LastIoError() == 0);
    ShortString path = dos::ReadLine(config);
    FUZZ_CHECK(dos::LastIoError() == 0);
    FUZZ_CHECK(name.Length() <= 255 && path.Length() <= 255);
    if (door == INT16_MAX) break;
  }
  dos::CloseText(config);
  FUZZ_CHECK(dos::LastIoError() == 0);
  return 0;
}
