// The tour of the screens: see tour.hpp.
//
// Each picture is taken when the screen shows the last thing its program draws before it reads
// the answer (the cursor at the answer's place and the text or mark drawn just before), so
// that the same screen is taken on every run, however fast the machine.
#include "tests/screens/tour.hpp"

#include <filesystem>
#include <span>

#include <gtest/gtest.h>

#include "tests/install_stages/stages.hpp"
#include "tests/screens/asciicast.hpp"
#include "tests/screens/svg_picture.hpp"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::Screen;
using install_test::WaitCursor;
using install_test::WaitUntil;

constexpr char kClosingTitle[] = "INSTALL: the doors set up and the closing text";

// The caller's own settings that would change what the programs send to the terminal are left
// out, so that every run takes the same pictures and records the same output.
void WithoutCallersTerminalSettings(harness::Options& options) {
  for (const char* name : {"DOSTERM_REP", "DOSTERMINAL", "TMUX", "STY"}) {
    options.unset_env.push_back(name);
  }
}

class Camera {
 public:
  explicit Camera(Tour& tour) : tour_(tour) {}
  void Take(Screen& s, std::string_view name, std::string_view title) {
    tour_.pictures.push_back({std::string(name), SvgPicture(s, title)});
  }

 private:
  Tour& tour_;
};

// Waits until the cursor stands at `column`, `row` and `text` shows at `text_column`,
// `text_row`: the screen is drawn up to its last piece.
bool WaitDrawn(Screen& s, int column, int row, int text_column, int text_row,
               std::string_view text) {
  return WaitUntil(
      s,
      [&] {
        return s.CursorColumn() == column && s.CursorRow() == row &&
               s.Text(text_column, text_row, static_cast<int>(text.size())) == text;
      },
      "\"" + harness::Utf8FromCp437(text) + "\" and the cursor at column " +
          std::to_string(column) + ", row " + std::to_string(row));
}

// Types `answer` without its Enter and waits for its echo, the cursor after it.
bool TypeAnswer(Screen& s, int column, int row, std::string_view answer) {
  s.Type(answer);
  return WaitDrawn(s, column + static_cast<int>(answer.size()), row, column, row, answer);
}

// A screen that waits for a key: drawn whole once the cursor stands at `column`, `row` and
// `text` shows at `text_column`, `text_row`; taken as `name` (unless that is empty), then `key`
// is typed.
struct Stop {
  int column, row;
  int text_column, text_row;
  std::string_view text;
  std::string_view name;
  std::string_view title;
  std::string_view key;
};

// From the note screen to the copies: the defaults taken.
constexpr Stop kDestination[] = {
    {1, 21, 26, 20, "Enter = Continue     Esc = Quit", "install-note.svg",
     "INSTALL: the note screen", "\r"},
    {51, 12, 29, 16, "Hit Enter To Accept Default", "install-drive.svg",
     "INSTALL: the drive question", "\r"},
    {51, 13, 51, 13, "TALLY", "install-directory.svg", "INSTALL: the directory question", "\r"},
};

// Both printing offers taken, Enter at each printer prompt.
constexpr Stop kPrinting[] = {
    {63, 12, 19, 12, "Do You Want To Print The Registration Form? \xB1", "install-print-form.svg",
     "INSTALL: the offer to print the order form", "Y"},
    {1, 22, 31, 21, "Hit Enter To Continue", "install-printer.svg",
     "INSTALL: the printer to be made ready", "\r"},
    {58, 12, 23, 12, "Do You Want To Print Users Manual? \xB1", "install-print-manual.svg",
     "INSTALL: the offer to print the users' manual", "Y"},
    {1, 22, 31, 21, "Hit Enter To Continue", "", "", "\r"},
};

bool Pass(Screen& s, Camera& camera, std::span<const Stop> stops) {
  for (const Stop& stop : stops) {
    if (!WaitDrawn(s, stop.column, stop.row, stop.text_column, stop.text_row, stop.text)) {
      return false;
    }
    if (!stop.name.empty()) camera.Take(s, stop.name, stop.title);
    s.Type(stop.key);
  }
  return true;
}

// A question of TALLYCFG and the answer typed to it.
struct Step {
  std::string_view prompt;
  std::string_view answer;
};

// The bulletins, two doors and the first door's name and path, as a sysop answers them.
constexpr Step kBulletinsAndFirstDoor[] = {
    {"Path & Name Of Ansi Bulletin: ", "C:\\BBS\\BULL5.ANS"},
    {"Path & Name Of Ascii Bulletin: ", "C:\\BBS\\BULL5.ASC"},
    {"Number Of Doors On Your System: ", "2"},
    {"Door Name: ", "Gold Mine"},
    {"Door Full Path: ", "C:\\BBS\\DOORS\\GOLD"},
};

// For each step: waits for the prompt with the cursor right after it, then types the answer
// and its Enter.
bool Answer(Screen& s, std::span<const Step> steps) {
  for (const Step& step : steps) {
    if (!harness::WaitPrompt(s, step.prompt)) return false;
    s.Type(std::string(step.answer) + "\r");
  }
  return true;
}

bool AnswerOne(Screen& s, Step step) {
  return Answer(s, std::span<const Step>(&step, 1));
}

bool InstallTour(Tour& tour) {
  Camera camera(tour);
  install_test::InstallMachine m;
  fs::create_directories(m.Host("D/GAMES/SPACE"));
  CastRecorder cast(80, 25, "INSTALL: a whole installation");
  harness::Options options = m.Options();
  options.env["DOSPAUSE_PERCENT"] = "100";  // the pauses as a sysop sees them
  options.on_output = [&cast](std::string_view bytes) { cast.Output(bytes); };
  WithoutCallersTerminalSettings(options);
  Screen s(m.Installer(), options);

  if (!Pass(s, camera, kDestination)) return false;
  if (!install_test::WaitDone(s)) return false;
  camera.Take(s, "install-copying.svg", "INSTALL: the progress box with the eight copies");

  const install_test::Owner owner = install_test::PlainOwner();
  if (!WaitCursor(s, 21, 12)) return false;
  install_test::TypeAddress(s, owner);
  if (!WaitDrawn(s, 50, 19, 50, 19, "\xB1")) return false;
  camera.Take(s, "install-owner.svg", "INSTALL: the owner details, answered");
  s.Type("Y");
  if (!WaitDrawn(s, 9, 13, 22, 11, "Where Did You Get Your Copy Of Tally?")) return false;
  if (!TypeAnswer(s, 9, 13, owner.source)) return false;
  camera.Take(s, "install-source.svg", "INSTALL: where the copy came from");
  s.Type("\r");

  if (!Pass(s, camera, kPrinting)) return false;

  // TALLYCFG, run by the installer in the installation directory.
  if (!Answer(s, kBulletinsAndFirstDoor) || !AnswerOne(s, {"Door Name: ", "Space Trader"}) ||
      !harness::WaitPrompt(s, "Door Full Path: ")) {
    return false;
  }
  if (!TypeAnswer(s, s.CursorColumn(), s.CursorRow(), "D:\\GAMES\\SPACE")) return false;
  camera.Take(s, "tallycfg-doors.svg", "TALLYCFG, run by INSTALL: the bulletins and two doors");
  s.Type("\r");

  if (s.WaitExit(60s) != 0) return false;
  camera.Take(s, kClosingPicture, kClosingTitle);
  tour.cast = cast.Text();
  return true;
}

// The screen that a program leaves when it has ended, taken as the last picture.
void TakeWhenEnded(Screen& s, Camera& camera, std::string_view name, std::string_view title) {
  if (s.WaitExit() != 0) {
    ADD_FAILURE() << name << ": the program did not end well\n" << s.Dump();
    return;
  }
  camera.Take(s, name, title);
}

void TallycfgTour(Tour& tour) {
  Camera camera(tour);
  harness::TempDir c;
  fs::create_directories(c / "BBS/DOORS/GOLD");
  fs::create_directories(c / "BBS/DOORS/SPACE");
  harness::Options options;
  options.cwd = c / "BBS";
  options.env["DOSDRIVE_C"] = c.Path();
  WithoutCallersTerminalSettings(options);
  Screen s({harness::Program("TALLYCFG.EXE")}, options);
  // The second door's path mistyped, so that the refusal shows, then typed again.
  const Step second_door[] = {
      {"Door Name: ", "Space Trader"},
      {"Door Full Path: ", "C:\\BBS\\DOORS\\SPAEC"},
      {"Door Name: ", "Space Trader"},
      {"Door Full Path: ", "C:\\BBS\\DOORS\\SPACE"},
  };
  if (!Answer(s, kBulletinsAndFirstDoor) || !Answer(s, second_door)) return;
  TakeWhenEnded(s, camera, "tallycfg.svg",
                "TALLYCFG on its own: two doors, one directory refused and typed again");
}

void PunchcfgTour(Tour& tour) {
  Camera camera(tour);
  harness::TempDir door;
  harness::Options options;
  options.cwd = door.Path();
  options.env["DOSDRIVE_C"] = door.Path();
  WithoutCallersTerminalSettings(options);
  Screen s({harness::Program("PUNCHCFG.EXE")}, options);
  if (!AnswerOne(s, {"Door Name: ", "Gold Mine"})) return;
  TakeWhenEnded(s, camera, "punchcfg.svg", "PUNCHCFG: one door's name");
}

}  // namespace

Tour TakeTour() {
  Tour tour;
  if (!InstallTour(tour)) return tour;
  TallycfgTour(tour);
  PunchcfgTour(tour);
  return tour;
}

std::string ReplayedClosingPicture(std::string_view output) {
  harness::TempDir tmp;
  harness::WriteFile(tmp / "output", output);
  // The terminal passes the bytes on as they are, and echoes none of the answers that the
  // emulator gives to the program's queries.
  Screen s({"/bin/sh", "-c", "stty raw -echo && exec cat output"}, {.cwd = tmp.Path()});
  if (s.WaitExit() != 0) return "";
  return SvgPicture(s, kClosingTitle);
}

}  // namespace screens
