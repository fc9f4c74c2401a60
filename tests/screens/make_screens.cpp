// `make screens`: takes the pictures of the screens anew into DOCS/screens and the recording of
// the installation into DOCS/install.cast.
//
//   make_screens DOCS
//
// Pictures that the tour no longer takes are removed. The recording is written only when the
// programs' output differs from the one already there: its times differ on every run, and a
// recording of the same bytes needs no change.
#include <filesystem>
#include <iostream>
#include <set>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/screens/asciicast.hpp"
#include "tests/screens/tour.hpp"

namespace {

namespace fs = std::filesystem;

std::string g_docs;

TEST(Screens, TakenAnew) {
  screens::Tour tour = screens::TakeTour();
  ASSERT_FALSE(HasFailure()) << "no picture written";
  fs::path dir = fs::path(g_docs) / "screens";
  fs::create_directories(dir);
  std::set<std::string> taken;
  for (const screens::Picture& picture : tour.pictures) {
    harness::WriteFile((dir / picture.name).string(), picture.svg);
    taken.insert(picture.name);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".svg" && taken.count(entry.path().filename()) == 0) {
      fs::remove(entry.path());
    }
  }
  std::cout << "screens: " << tour.pictures.size() << " pictures in " << dir.string() << "\n";

  fs::path cast = fs::path(g_docs) / "install.cast";
  std::string now = screens::ReadCast(tour.cast).output;
  if (harness::FileExists(cast.string()) &&
      screens::ReadCast(harness::ReadFile(cast.string())).output == now) {
    std::cout << "screens: " << cast.string() << " kept, the programs wrote the same output\n";
  } else {
    harness::WriteFile(cast.string(), tour.cast);
    std::cout << "screens: " << cast.string() << " recorded anew\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  GTEST_FLAG_SET(brief, true);  // failures only, then the summary
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::cerr << "usage: make_screens DOCS_DIRECTORY\n";
    return 2;
  }
  g_docs = argv[1];
  return RUN_ALL_TESTS();
}
