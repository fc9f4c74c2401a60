// Names found in whatever case the host holds them, in a directory of a few entries and in
// one of thousands, where a name in another case is found by looking its spellings up one by
// one (few letters) or by reading the directory (many letters, or letters beyond ASCII): both
// ways must find the same entry, the first in byte order when several are the same DOS name.
// (That a new name in another case goes into the entry there: tests/command.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/descriptor.hpp"
#include "dos/host_walk.hpp"
#include "tests/dos/dos_fixture.hpp"

namespace {

struct LookupCase {
  std::vector<const char*> host;  // the entries in the directory
  const char* asked;              // the DOS name looked up
  const char* found;              // the host entry found; "" for none
};

const LookupCase kLookups[] = {
    {{"readme.txt"}, "README.TXT", "readme.txt"},
    {{"Notes"}, "notes", "Notes"},
    {{"x1"}, "X1", "x1"},
    {{"q"}, "Q", "q"},
    {{"MiXeD.DaT"}, "mixed.dat", "MiXeD.DaT"},
    {{"Ab", "aB"}, "AB", "Ab"},              // the first in byte order
    {{"aB", "ab"}, "Ab", "aB"},              // the same among lower-case spellings
    {{"abc", "ABC"}, "Abc", "ABC"},          // DOS's own spelling before another case
    {{"door7", "DOOR7"}, "door7", "door7"},  // as typed before DOS's spelling
    {{"other"}, "OTHE", ""},                 // no such name in any case
    {{"\xC3\x9C"
      "ber"},
     "\x9A"
     "BER",
     "\xC3\x9C"
     "ber"},  // UTF-8 on the host, CP437 asked
};

class NameLookup : public DosTest {
 protected:
  // The case's entries in a directory of their own, beside `fillers` files that are no match.
  std::string Stage(const LookupCase& c, int fillers, int number) {
    std::string path = dir / ("T" + std::to_string(fillers) + "_" + std::to_string(number));
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
    for (int i = 0; i < fillers; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Z%05d.F", i);
      harness::WriteFile(path + "/" + name, "");
    }
    for (const char* entry : c.host) harness::WriteFile(path + "/" + entry, entry);
    return path;
  }
};

TEST_F(NameLookup, FindsTheSameEntryInASmallAndALargeDirectory) {
  int number = 0;
  for (int fillers : {0, 1500}) {
    for (const LookupCase& c : kLookups) {
      SCOPED_TRACE(std::string(c.asked) + " among " + std::to_string(fillers) + " other files");
      std::string path = Stage(c, fillers, number++);
      dos::Fd dirfd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      ASSERT_TRUE(dirfd.Valid());
      int error = -1;
      EXPECT_EQ(dos::FindEntry(dirfd.Get(), c.asked, error), c.found);
      EXPECT_EQ(error, 0);
      // Asked a second time (the directory read, if any, kept), the same.
      EXPECT_EQ(dos::FindEntry(dirfd.Get(), c.asked, error), c.found);
      if (*c.found == '\0') {
        // An entry made since the directory was read is found all the same.
        std::string lower = c.asked;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        harness::WriteFile(path + "/" + lower, "");
        EXPECT_EQ(dos::FindEntry(dirfd.Get(), c.asked, error), lower);
      }
    }
  }
}

}  // namespace
