// What the fuzz targets share: a check that stops the run with a report (abort, which
// libFuzzer takes as a finding) whatever the build type, a scratch drive C:, and a file on it
// made of the input's bytes.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/directories.hpp"
#include "dos/drive_table.hpp"

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace fuzz {

// A fresh scratch directory (in TMPDIR, else /tmp) made drive C:, current at its root; its
// canonical host path.
inline std::string BootScratchDrive() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dt-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::string root = dos::drives::CanonicalDir(pattern);
  dos::drives::Boot(
      [&](const char* name) -> const char* {
        return std::string(name) == "DOSDRIVE_C" ? root.c_str() : nullptr;
      },
      root);
  dos::FollowCurrentDir();
  return root;
}

// The file `name` in the host directory `root` made to hold exactly `size` bytes of `data`.
inline void WriteHostFile(const std::string& root, const char* name, const uint8_t* data,
                          size_t size) {
  int fd = open((root + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
}

}  // namespace fuzz
