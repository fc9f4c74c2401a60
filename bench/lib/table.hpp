// The one table of `make bench`: a row per figure, our value beside the peer's, their ratio and
// the goal, how many runs the figure rests on, and where it ran. Printed as aligned text and
// written as Markdown, with the notes that explain the figures under it.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Row {
  std::string figure;
  std::string ours;
  std::string peer;
  std::string ratio;
  std::string goal;  // with "met" or "missed" when there is a goal
  std::string runs;
  std::string where;  // file system and terminal type
};

class Table {
 public:
  void Add(Row row);
  void Section(std::string title);  // a heading row
  void Note(std::string text);      // a line under the table
  void Print() const;               // to standard output
  std::string Markdown(const std::string& header) const;
  const std::vector<Row>& Rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
  std::vector<std::string> notes_;
};

// Formatting helpers: a number with `digits` decimals, and a ratio with its goal judged.
std::string Fixed(double value, int digits);
// "ours / peer" against an upper bound (at_most) or a lower bound.
std::string Goal(double ratio, double bound, bool at_most);
// The same for an upper bound, judged by every round: met when the highest round's ratio is
// within it, MISSED when the lowest is beyond it, and not called when the bound lies inside
// the spread (the machine moved more than the figure).
std::string GoalOfRounds(double low, double high, double bound);
// "5 rounds, ratio 0.71-0.93".
std::string RoundsText(int rounds, double low, double high);

}  // namespace bench
