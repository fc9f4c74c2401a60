// ReadLine and ReadInteger on a text file of any bytes: a line never exceeds its bound, the
// only failure a read leaves pending is "invalid number" (106), and reading past the end gives
// "" and 0 without a failure. The first byte chooses the order of the reads and the bound.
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
  if (size == 0) return 0;
  unsigned plan = data[0];
  fuzz::WriteHostFile(g_root, "IN.TXT", data + 1, size - 1);

  dos::LastIoError();
  dos::TextFile f("in.txt");
  dos::OpenText(f);
  FUZZ_CHECK(dos::LastIoError() == 0);
  int bound = static_cast<int>(plan % 7) * 50;  // 0 to 300
  // Enough reads to pass the end of any input: each one takes a byte at least, or ends.
  for (size_t i = 0; i <= size + 1; ++i) {
    if (((plan >> (i % 8)) & 1) != 0) {
      int16_t n = dos::ReadInteger(f);
      int error = dos::LastIoError();
      FUZZ_CHECK(error == 0 || error == 106);
      if (error == 106) FUZZ_CHECK(n == 0);
    } else {
      ShortString line = dos::ReadLine(f, bound);
      FUZZ_CHECK(dos::LastIoError() == 0);
      FUZZ_CHECK(line.Length() <= bound && line.Length() <= 255);
    }
  }
  // At the end now: nothing more, no failure.
  FUZZ_CHECK(dos::ReadLine(f).Length() == 0);
  FUZZ_CHECK(dos::ReadInteger(f) == 0);
  FUZZ_CHECK(dos::LastIoError() == 0);
  dos::CloseText(f);
  FUZZ_CHECK(dos::LastIoError() == 0);
  return 0;
}
