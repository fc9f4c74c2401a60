// The interpreter's command-line parser on any line: a line that can run has a name, a
// redirection with a target when it has one, and a trimmed tail; the "/C" switch is found or
// not without reading past the tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "command/builtins.hpp"
#include "command/command_line.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  command::CommandLine line = command::ParseCommandLine(text, command::IsBuiltinName);
  if (line.error.empty()) {
    if (line.output.mode != command::Redirection::Mode::kNone) {
      FUZZ_CHECK(!line.output.target.empty());
    }
    if (!line.tail.empty()) {
      FUZZ_CHECK(line.tail.front() != ' ' && line.tail.front() != '\t');
      FUZZ_CHECK(line.tail.back() != ' ' && line.tail.back() != '\t');
    }
    if (line.name.empty()) FUZZ_CHECK(line.args.empty());
    for (const std::string& arg : line.args) FUZZ_CHECK(arg.find('"') == std::string::npos);
  }
  std::optional<std::string_view> after = command::CommandAfterSwitch(text);
  if (after) {
    FUZZ_CHECK(after->data() >= text.data() && after->data() + after->size() == text.data() + size);
  }
  return 0;
}
