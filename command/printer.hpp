// The printer device PRN (and LPT1): where a print job goes on this host.
//
// DOSPRN names a host file that each job is appended to, or "|command" to pipe each job to
// that command (run by sh -c); both get the job's bytes unchanged. Unset, each job is piped to
// `lp` when it is on the host PATH, converted from code page 437 to UTF-8 for the host's
// printer; otherwise the printer is not ready.
#pragma once

#include <string_view>

#include "command/refusal.hpp"

namespace command {

// The refusal of a job that Ctrl-Break (typed, or SIGINT) ended while it printed.
constexpr std::string_view kCancelledJob = "Printer not ready - print job cancelled by Ctrl-Break";

// Sends the whole content of the file open as `fd` (read from its start) as one print job. The
// message for the user when the job did not reach the printer.
Refusal PrintJob(int fd);

}  // namespace command
