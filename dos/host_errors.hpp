// Host (Linux) failures as DOS error codes.
#pragma once

namespace dos {

// The DOS code for a host errno value.
int DosError(int host_errno);

}  // namespace dos
