// Prints the table with columns as wide as their widest cell, and as Markdown.
#include "bench/lib/table.hpp"

#include <cstdio>

namespace bench {
namespace {

// Display width of UTF-8 text: one column per code point (the table uses no wide glyphs).
size_t Width(const std::string& s) {
  size_t w = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "≤ 1.00" is 8 bytes
  // but 6 columns.
  for (unsigned char c : s) w += (c & 0xC0) != 0x80;
  return w;
}

// Pads by display width, since printf's own field width counts bytes and would shift columns after
// a "≤". Text already at or beyond `width` comes back unchanged; the test also keeps the unsigned
// subtraction from wrapping.
std::string Pad(const std::string& s, size_t width) {
  return s + std::string(width > Width(s) ? width - Width(s) : 0, ' ');
}

}  // namespace

std::string Fixed(double value, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, value);
  return buf;
}

// Judges the unrounded ratio: 1.004 against an upper bound of 1.00 is MISSED, although the table
// may show both as 1.00. main() searches for ": MISSED" in this text, so the wording must change
// in both places.
std::string Goal(double ratio, double bound, bool at_most) {
  bool met = at_most ? ratio <= bound : ratio >= bound;
  return std::string(at_most ? "≤ " : "≥ ") + Fixed(bound, 2) + (met ? ": met" : ": MISSED");
}

// For a bound of 1.00, rounds of 0.71-0.93 are met, 1.10-1.30 are MISSED and 0.90-1.20 are not
// called. A highest ratio equal to the bound still counts as met.
std::string GoalOfRounds(double low, double high, double bound) {
  std::string head = "≤ " + Fixed(bound, 2);
  if (high <= bound) return head + ": met";
  if (low > bound) return head + ": MISSED";
  return head + ": not called (inside the spread)";
}

std::string RoundsText(int rounds, double low, double high) {
  return std::to_string(rounds) + " rounds, ratio " + Fixed(low, 2) + "-" + Fixed(high, 2);
}

void Table::Add(Row row) {
  rows_.push_back(std::move(row));
}

void Table::Section(std::string title) {
  // A heading is an ordinary row marked only by the "## " prefix, which Print and Markdown test
  // for and strip. A figure's own name must therefore not begin with it.
  rows_.push_back(Row{"## " + title, "", "", "", "", "", ""});
}

void Table::Note(std::string text) {
  notes_.push_back(std::move(text));
}

void Table::Print() const {
  Row head{"Figure", "Ours", "Peer", "Ratio", "Goal", "Runs", "File system, terminal"};
  size_t w[7] = {};
  auto widen = [&](const Row& r) {
    const std::string* cells[7] = {&r.figure, &r.ours, &r.peer, &r.ratio,
                                   &r.goal,   &r.runs, &r.where};
    for (int i = 0; i < 7; ++i) w[i] = std::max(w[i], Width(*cells[i]));
  };
  widen(head);
  for (const Row& r : rows_) {
    // Headings are printed on a line of their own, so a long title must not widen the first
    // column.
    if (r.figure.rfind("## ", 0) != 0) widen(r);
  }
  auto line = [&](const Row& r) {
    std::printf("%s  %s  %s  %s  %s  %s  %s\n", Pad(r.figure, w[0]).c_str(),
                Pad(r.ours, w[1]).c_str(), Pad(r.peer, w[2]).c_str(), Pad(r.ratio, w[3]).c_str(),
                Pad(r.goal, w[4]).c_str(), Pad(r.runs, w[5]).c_str(), r.where.c_str());
  };
  line(head);
  for (const Row& r : rows_) {
    if (r.figure.rfind("## ", 0) == 0) {
      std::printf("\n%s\n", r.figure.substr(3).c_str());
    } else {
      line(r);
    }
  }
  std::printf("\n");
  for (const std::string& n : notes_) std::printf("- %s\n", n.c_str());
  // Pushes the table out of the stdio buffer before main() goes on to write to standard error.
  std::fflush(stdout);
}

// `header` is put directly before the table, so it has to end with a blank line for the table to
// be recognised as Markdown.
std::string Table::Markdown(const std::string& header) const {
  std::string md = header;
  md += "| Figure | Ours | Peer | Ratio | Goal | Runs | File system, terminal |\n";
  md += "|---|---|---|---|---|---|---|\n";
  for (const Row& r : rows_) {
    if (r.figure.rfind("## ", 0) == 0) {
      md += "| **" + r.figure.substr(3) + "** | | | | | | |\n";
    } else {
      md += "| " + r.figure + " | " + r.ours + " | " + r.peer + " | " + r.ratio + " | " + r.goal +
            " | " + r.runs + " | " + r.where + " |\n";
    }
  }
  if (!notes_.empty()) {
    md += "\n## This run\n\n";
    for (const std::string& n : notes_) md += "- " + n + "\n";
  }
  return md;
}

}  // namespace bench
