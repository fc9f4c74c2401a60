// The interpreter's one way to report a failure. A command writes its own message (through its
// Output, to the console) and returns false, which becomes the interpreter's exit status; a
// step of a command that can fail returns a Refusal: nothing when it went through, else the
// message the command shows. Beneath, the DOS layer's codes (dos/dos.hpp) and errno are turned
// into such a message where the step meets them, never passed on as codes or out-parameters.
#pragma once

#include <optional>
#include <string>

namespace command {

using Refusal = std::optional<std::string>;

}  // namespace command
