// The screen as SVG: see svg_picture.hpp.
//
// The picture is 720 x 425 pixels, cells of 9 x 17. At 14.95 pixels DejaVu Sans Mono's glyphs
// are 9.0006 wide (1233 of 2048 units to the em) and its box drawing and shades 17.4 high, so
// that lines and shades join from cell to cell and from row to row. Backgrounds are rectangles
// below the text; each row is one text element (so that a row is copied as a line), split where
// the colour or the blink changes, every piece placed at its own column. Blinking text and the
// cursor blink as the PC's do: shown half the time, hidden half the time.
#include "tests/screens/svg_picture.hpp"

#include <cstdio>

#include "console/terminal/colors.hpp"

namespace screens {
namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 17;
constexpr int kBaseline = 13;     // from the top of a cell
constexpr int kCursorHeight = 2;  // the PC's underline cursor: the cell's last scan lines
// One blink cycle of the PC's text mode, shown then hidden.
constexpr char kBlink[] =
    "<animate attributeName=\"visibility\" values=\"visible;hidden\" calcMode=\"discrete\" "
    "dur=\"0.96s\" repeatCount=\"indefinite\"/>";

std::string Hex(int vga) {
  colors::Rgb c = colors::Vga(vga);
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", c.r, c.g, c.b);
  return out;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Number(int n) {
  return std::to_string(n);
}

// The rectangles of one row's backgrounds other than black.
std::string Backgrounds(harness::Screen& s, int row, int columns) {
  std::string out;
  for (int column = 1; column <= columns;) {
    int bg = s.Cell(column, row).bg;
    int end = column;
    while (end < columns && s.Cell(end + 1, row).bg == bg) ++end;
    if (bg != 0) {
      out += "<rect x=\"" + Number((column - 1) * kCellWidth) + "\" y=\"" +
             Number((row - 1) * kCellHeight) + "\" width=\"" +
             Number((end - column + 1) * kCellWidth) + "\" height=\"" + Number(kCellHeight) +
             "\" class=\"c" + Number(bg) + "\"/>\n";
    }
    column = end + 1;
  }
  return out;
}

// One row's text: a piece per run of one colour and blink. A blank joins the piece before it
// whatever its own colour, since it shows only its background; blanks at the row's end are left
// out, and so is a row of blanks.
std::string RowText(harness::Screen& s, int row, int columns) {
  int last = columns;
  while (last > 0 && s.Cell(last, row).ch == ' ') --last;
  if (last == 0) return "";
  std::string out = "<text y=\"" + Number((row - 1) * kCellHeight + kBaseline) + "\">";
  int column = 1;
  while (column <= last && s.Cell(column, row).ch == ' ') ++column;
  while (column <= last) {
    harness::CellInfo first = s.Cell(column, row);
    std::string cp437;
    int end = column;
    for (; end <= last; ++end) {
      harness::CellInfo cell = s.Cell(end, row);
      if (cell.ch != ' ' && (cell.fg != first.fg || cell.blink != first.blink)) break;
      cp437 += static_cast<char>(cell.ch < 0 ? '?' : cell.ch);
    }
    // The piece's width in cells, for a viewer whose font has other widths than the one named.
    out += "<tspan x=\"" + Number((column - 1) * kCellWidth) + "\" textLength=\"" +
           Number(static_cast<int>(cp437.size()) * kCellWidth) +
           "\" lengthAdjust=\"spacingAndGlyphs\" class=\"c" + Number(first.fg) + "\">" +
           Escaped(harness::Utf8FromCp437(cp437));
    if (first.blink) out += kBlink;
    out += "</tspan>";
    column = end;
  }
  return out + "</text>\n";
}

}  // namespace

std::string SvgPicture(harness::Screen& s, std::string_view title) {
  constexpr int kColumns = 80;
  constexpr int kRows = 25;
  const std::string width = Number(kColumns * kCellWidth);
  const std::string height = Number(kRows * kCellHeight);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"0 0 " + width + " " + height + "\" xml:space=\"preserve\">\n";
  out += "<title>" + Escaped(title) + "</title>\n";
  out +=
      "<style>\ntext { font-family: 'DejaVu Sans Mono', 'Liberation Mono', 'Noto Sans Mono', "
      "monospace; font-size: 14.95px; white-space: pre; }\n";
  for (int vga = 0; vga < 16; ++vga) out += ".c" + Number(vga) + " { fill: " + Hex(vga) + "; }\n";
  out += "</style>\n";
  out += "<rect width=\"" + width + "\" height=\"" + height + "\" class=\"c0\"/>\n";
  for (int row = 1; row <= kRows; ++row) out += Backgrounds(s, row, kColumns);
  for (int row = 1; row <= kRows; ++row) out += RowText(s, row, kColumns);
  int column = s.CursorColumn();
  int row = s.CursorRow();
  if (s.CursorVisible() && column >= 1 && column <= kColumns && row >= 1 && row <= kRows) {
    // The cursor takes the colour of the character under it, as on the PC, except where that
    // is the colour of the background (an answer typed unseen), where a terminal still shows
    // its cursor in its own colour, light grey.
    harness::CellInfo under = s.Cell(column, row);
    int colour = under.fg == under.bg ? 7 : under.fg;
    out += "<rect x=\"" + Number((column - 1) * kCellWidth) + "\" y=\"" +
           Number(row * kCellHeight - kCursorHeight) + "\" width=\"" + Number(kCellWidth) +
           "\" height=\"" + Number(kCursorHeight) + "\" class=\"c" + Number(colour) + "\">" +
           kBlink + "</rect>\n";
  }
  return out + "</svg>\n";
}

}  // namespace screens
