// The pictures of the screens in docs/screens and the recording docs/install.cast are what the
// programs show today: the tour is taken again and every picture compared byte for byte with
// the committed one; each committed picture renders; the committed recording replays to the
// installation's closing screen. When a screen has changed on purpose, `make screens` takes
// them anew.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.hpp"
#include "tests/screens/asciicast.hpp"
#include "tests/screens/tour.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kPictures = fs::path(DT_DOCS_DIR) / "screens";
const fs::path kCast = fs::path(DT_DOCS_DIR) / "install.cast";

std::set<std::string> CommittedPictures() {
  std::set<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(kPictures, ec)) {
    if (entry.path().extension() == ".svg") names.insert(entry.path().filename());
  }
  return names;
}

// The first line where two pictures differ, for the failure message.
std::string FirstDifference(const std::string& committed, const std::string& now) {
  std::vector<std::string> a = harness::Lines(committed), b = harness::Lines(now);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string was = i < a.size() ? a[i] : "(none)", is = i < b.size() ? b[i] : "(none)";
    if (was != is) {
      return "line " + std::to_string(i + 1) + " committed:\n  " + was + "\nnow:\n  " + is;
    }
  }
  return "the same lines";
}

TEST(ScreenPictures, AreTheScreensTheProgramsShowToday) {
  screens::Tour tour = screens::TakeTour();
  ASSERT_FALSE(HasFailure()) << "the tour of the screens did not come through";
  std::set<std::string> committed = CommittedPictures();
  for (const screens::Picture& picture : tour.pictures) {
    fs::path path = kPictures / picture.name;
    if (committed.erase(picture.name) == 0) {
      ADD_FAILURE() << "docs/screens/" << picture.name
                    << " is missing: the screen is new; run make screens";
      continue;
    }
    std::string committed_svg = harness::ReadFile(path.string());
    EXPECT_TRUE(committed_svg == picture.svg)
        << "docs/screens/" << picture.name
        << " is not the screen the program shows; run make screens and look at it. At "
        << FirstDifference(committed_svg, picture.svg);
  }
  for (const std::string& name : committed) {
    ADD_FAILURE() << "docs/screens/" << name << " shows no screen of the tour; run make screens";
  }
  // The new recording is well formed and replays to the last picture.
  screens::CastContents cast = screens::ReadCast(tour.cast);
  ASSERT_EQ(cast.error, "");
  std::string closing;
  for (const screens::Picture& picture : tour.pictures) {
    if (picture.name == screens::kClosingPicture) closing = picture.svg;
  }
  ASSERT_NE(closing, "") << "no picture " << screens::kClosingPicture;
  EXPECT_TRUE(screens::ReplayedClosingPicture(cast.output) == closing)
      << "the recording does not end on the closing screen";
}

TEST(ScreenPictures, RenderWithoutAWarning) {
  ASSERT_NE(std::string(DT_RSVG_CONVERT), "") << "rsvg-convert is missing (librsvg2-bin)";
  std::set<std::string> committed = CommittedPictures();
  ASSERT_FALSE(committed.empty()) << "no pictures in " << kPictures.string();
  harness::TempDir tmp;
  for (const std::string& name : committed) {
    harness::RunResult r = harness::RunPiped({DT_RSVG_CONVERT, "--format=png", "--output",
                                              tmp / "picture.png", (kPictures / name).string()},
                                             "");
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "") << name;
    // A PNG of the picture's size: 720 x 425 in the header's first chunk.
    std::string png = harness::FileExists(tmp / "picture.png")
                          ? harness::ReadFile(tmp / "picture.png")
                          : std::string();
    ASSERT_GE(png.size(), 24u) << name;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\xd0\0\0\x01\xa9", 8)) << name;
    fs::remove(tmp / "picture.png");
  }
}

TEST(ScreenPictures, TheRecordingReplaysToTheClosingScreen) {
  screens::CastContents cast = screens::ReadCast(harness::ReadFile(kCast.string()));
  ASSERT_EQ(cast.error, "");
  EXPECT_NE(cast.output.find("Installation Complete."), std::string::npos);
  EXPECT_TRUE(screens::ReplayedClosingPicture(cast.output) ==
              harness::ReadFile((kPictures / screens::kClosingPicture).string()))
      << "docs/install.cast does not end on docs/screens/" << screens::kClosingPicture
      << "; run make screens";
}

// The recording's text: a character split between two pieces of output is written whole, in
// the later piece; control characters, quotes and backslashes are escaped; a byte that starts no
// character is written as U+FFFD, as a player shows it. Read back, the bytes are the output.
TEST(Recording, WritesThePiecesAsAPlayerReadsThem) {
  screens::CastRecorder cast(80, 25, "a \"title\"");
  cast.Output("\x1b[1;1H\xE2\x94");  // the first two bytes of U+2500
  cast.Output("\x80\"\\\r\n");
  cast.Output("\xFF!");
  std::vector<std::string> lines = harness::Lines(cast.Text());
  ASSERT_EQ(lines.size(), 4u) << cast.Text();
  EXPECT_EQ(lines[0],
            "{\"version\": 2, \"width\": 80, \"height\": 25, \"timestamp\": 1700000000, "
            "\"title\": \"a \\\"title\\\"\", \"env\": {\"TERM\": \"xterm-256color\"}}");
  EXPECT_TRUE(lines[1].ends_with(", \"o\", \"\\u001b[1;1H\"]")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(", \"o\", \"\xE2\x94\x80\\\"\\\\\\u000d\\u000a\"]")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with(", \"o\", \"\xEF\xBF\xBD!\"]")) << lines[3];
  screens::CastContents read = screens::ReadCast(cast.Text());
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.output, "\x1b[1;1H\xE2\x94\x80\"\\\r\n\xEF\xBF\xBD!");
}

// What is no recording of an 80 x 25 screen, or has events out of time order, is refused.
TEST(Recording, RefusesWhatIsNoRecording) {
  const std::string header = "{\"version\": 2, \"width\": 80, \"height\": 25}\n";
  const char* const bad[] = {
      "",
      "{\"version\": 1, \"width\": 80, \"height\": 25}\n",
      "{\"version\": 2, \"width\": 132, \"height\": 25}\n",
  };
  for (const char* text : bad) EXPECT_NE(screens::ReadCast(text).error, "") << text;
  EXPECT_EQ(screens::ReadCast(header + "[0.5, \"o\", \"a\"]\n[0.7, \"o\", \"b\"]\n").output, "ab");
  for (const char* events : {"[0.5, \"o\", \"a\"]\n[0.2, \"o\", \"b\"]\n", "[0.5, \"o\", \"a\"\n",
                             "[0.5, \"i\", \"a\"]\n", "[0.5, \"o\", \"\\u00e9\"]\n"}) {
    EXPECT_NE(screens::ReadCast(header + events).error, "") << events;
  }
}

}  // namespace
