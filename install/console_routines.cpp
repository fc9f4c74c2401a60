// INSTALL's console routines shared by the stages and the main sequence (see the header).
#include "install/console_routines.hpp"

using namespace dos;

uint8_t KeyCode;
bool Answered;
bool ExtendedKey;

namespace {

// 17 horizontal bars (196) above and below the title.
constexpr std::string_view kBannerBar =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// The banner's notice line on row 23, 37 characters.
constexpr std::string_view kNoticeLine = "Shareware - please register your copy";
static_assert(kNoticeLine.size() == 37);

// Only the start line changes: the end line is the one the BIOS holds, so the cursor keeps
// the height it had.
void SetCursorStart(uint8_t start) {
  SetCursorShape(start, BiosCursorEndLine());
}

// One of the banner's lines, at its column and row in its colour.
void DrawBannerLine(int column, int row, int color, std::string_view text) {
  MoveTo(column, row);
  SetTextColor(color);
  stopping::WriteText(text);
  stopping::WriteLine();
}

}  // namespace

void HideCursor() {
  SetCursorStart(32);
}

void ShowCursor() {
  SetCursorStart(static_cast<uint8_t>(BiosCursorEndLine() - 1));
}

void DrawBanner() {
  ClearScreen();
  DrawBannerLine(33, 1, kLightCyan, kBannerBar);
  DrawBannerLine(33, 2, kWhite, "    TALLY v1.0 ");
  DrawBannerLine(33, 3, kLightCyan, kBannerBar);
  DrawBannerLine(36, 4, kWhite, "Installation");
  DrawBannerLine(23, 23, kLightCyan, kNoticeLine);
}

// An extended key comes as 0 and then its scan code; it is given as the scan code plus 128
// (F1 187, Up 200), which wraps for the few scan codes above 127.
uint8_t ReadKeyCode() {
  uint8_t code = ReadKey();
  ExtendedKey = code == 0;
  if (code == 0) code = static_cast<uint8_t>(ReadKey() + 128);
  return code;
}

void AlertBeep() {
  Beep(3000, 100);
}

// Ends black on black with the cursor on row 24, the cursor as it was (hidden during the
// package check and the copies).
void ShowHalt(std::string_view before, std::string_view name, std::string_view after) {
  ClearScreen();
  MoveTo(1, 10);
  SetTextColor(kYellow + kBlink);
  stopping::WriteText("", 38);
  stopping::WriteText("Error!");
  stopping::WriteLine();
  MoveTo(1, 12);
  SetTextColor(kWhite);
  stopping::WriteText("", 9);
  stopping::WriteText(before);
  stopping::WriteText(name);
  stopping::WriteText(after);
  stopping::WriteLine();
  SetTextColor(kBlack);
  SetTextBackground(kBlack);
  ClearToEol();
  MoveTo(1, 24);
  Pause(3000);
  Terminate(1);
}

// The interpreter takes < > and | for redirections and pipes wherever they stand, except
// inside double quotes, and it drops the quotes from the word. So a typed name holding one of
// them goes in quotes, each quote in it doubled (a quote ends the quoting and the next begins
// it again), and reaches the command as one name that DOS refuses. Every other text is left
// exactly as typed.
ShortString CommandArgument(std::string_view text) {
  if (text.find_first_of("<>|") == std::string_view::npos) return text;
  ShortString quoted;
  quoted.Append('"');
  for (char c : text) {
    if (c == '"') quoted.Append('"');
    quoted.Append(c);
  }
  quoted.Append('"');
  return quoted;
}
