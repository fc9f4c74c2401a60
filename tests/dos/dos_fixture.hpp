// What the in-process DOS tests share: a scratch directory tree, a drive table booted from
// settings given by the test, and the pending error cleared before each test.
#pragma once

#include <sys/stat.h>

#include <map>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dos/directories.hpp"
#include "dos/dos.hpp"
#include "dos/drive_table.hpp"
#include "tests/harness/harness.hpp"

// ShortString against a literal in EXPECT_EQ, and printed as text when a check fails.
inline bool operator==(const ShortString& a, const char* b) {
  return a.View().compare(b) == 0;
}
inline void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.View() << '"';
}

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override { dos::LastIoError(); }

  // Boots the drive table as a program started in `start_dir` with these settings would.
  void Boot(const std::map<std::string, std::string>& settings, const std::string& start_dir) {
    dos::drives::Boot(
        [&](const char* name) -> const char* {
          auto it = settings.find(name);
          return it == settings.end() ? nullptr : it->second.c_str();
        },
        start_dir);
    dos::FollowCurrentDir();
  }

  // Drive C: alone, on the scratch directory, current at its root.
  void BootC() { Boot({{"DOSDRIVE_C", dir.Path()}}, dir.Path()); }

  void MakeDir(const std::string& name) { ASSERT_EQ(mkdir((dir / name).c_str(), 0755), 0) << name; }

  harness::TempDir dir;
};
