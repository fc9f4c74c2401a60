// What the fuzz targets share: a check that stops the run with a report (abort, which
// libFuzzer takes as a finding) whatever the build type, and a scratch drive C:.
#pragma once

#include <stdlib.h>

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

}  // namespace fuzz
