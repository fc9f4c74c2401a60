// The rules of DOS names that every path, command and program shares: case, the drive
// prefix, and whether a path names a file.
#include "dos/dos_names.hpp"

#include <gtest/gtest.h>

namespace {

using dos::names::NamesFile;
using dos::names::SameIgnoringCase;
using dos::names::SplitDrive;
using dos::names::UpperCase;

TEST(DosNames, UpperCaseTouchesOnlyAsciiLetters) {
  // Code page 437's accented letters (0x81 u-umlaut, 0x82 e-acute) stay as they are.
  EXPECT_EQ(UpperCase("tally.cfg"), "TALLY.CFG");
  EXPECT_EQ(UpperCase("M\x81ller_\x82{z}"), "M\x81LLER_\x82{Z}");
  EXPECT_TRUE(SameIgnoringCase("Prn", "PRN"));
  EXPECT_FALSE(SameIgnoringCase("\x81", "\x9A"));  // u-umlaut and U-umlaut are two names
  EXPECT_FALSE(SameIgnoringCase("PRN", "PRN1"));
}

TEST(DosNames, DrivePrefix) {
  struct Case {
    const char* path;
    bool given;
    int drive;
    const char* rest;
  } cases[] = {
      {"C:\\TALLY", true, 2, "\\TALLY"},
      {"d:", true, 3, ""},
      {"z:x", true, 25, "x"},
      {"1:\\X", true, -1, "\\X"},
      {"\\X:", false, -1, "\\X:"},
      {"C", false, -1, "C"},
      {"", false, -1, ""},
  };
  for (const Case& c : cases) {
    dos::names::DrivePrefix p = SplitDrive(c.path);
    EXPECT_EQ(p.given, c.given) << c.path;
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.rest, c.rest) << c.path;
  }
}

TEST(DosNames, WhatNamesAFile) {
  for (const char* path : {"X", "C:X", "C:\\TALLY\\TALLY.CFG", "..", "a/b"}) {
    EXPECT_TRUE(NamesFile(path)) << path;
  }
  for (const char* path : {"", "C:", "C:\\", "TALLY\\", "a/"}) {
    EXPECT_FALSE(NamesFile(path)) << path;
  }
}

}  // namespace
