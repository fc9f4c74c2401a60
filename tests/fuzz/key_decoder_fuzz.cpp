// The key decoder on any bytes a terminal might send: every step takes at least one byte and
// no more than there are, waits for more only while more may come, and a refused sequence is
// dropped whole. The first byte chooses UTF-8 or CP437. As the keyboard does, the decoder is
// shown at most kMaxSequence bytes at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "console/key_decoder.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool utf8 = (data[0] & 1) != 0;
  ++data;
  --size;
  int count = static_cast<int>(size);
  int at = 0;
  while (at < count) {
    int shown = std::min(count - at, keyboard::kMaxSequence);
    keyboard::Decoded d = keyboard::DecodeKey(data + at, shown, false, utf8);
    if (d.step == keyboard::Step::kNeedMore) {
      FUZZ_CHECK(d.length == 0);
      // Nothing more comes: the silence finishes what is there.
      d = keyboard::DecodeKey(data + at, shown, true, utf8);
      FUZZ_CHECK(d.step != keyboard::Step::kNeedMore);
    }
    FUZZ_CHECK(d.length >= 1 && d.length <= shown);
    FUZZ_CHECK(d.length <= keyboard::kMaxSequence);
    if (d.step == keyboard::Step::kBreak) FUZZ_CHECK(d.length == 1);
    if (d.step == keyboard::Step::kKey) FUZZ_CHECK(d.key != 0);
    at += d.length;
  }
  for (int code = 0; code < 256; code += 37) keyboard::KeyFromCode(static_cast<uint8_t>(code));
  return 0;
}
