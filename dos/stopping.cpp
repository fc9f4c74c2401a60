// The stopping test IoCheck, and the stopping operations: the text and file operations of the
// error convention followed by IoCheck at the caller's place, one call each.
#include "console/console.hpp"
#include "dos/dos.hpp"
#include "dos/io_error.hpp"
#include "dos/text_file.hpp"

namespace dos {

void IoCheck(SourcePlace where) {
  int code = PendingIoError();
  if (code == 0) return;
  // The report is the system's own last words: written whatever is pending.
  console::WriteText(RunTimeErrorReport(code, where.file, where.line));
  // The run was cut short: files it was making give way to the old ones, which stay whole.
  AbandonOpenFiles();
  Terminate(code);
}

}  // namespace dos

namespace dos::stopping {

void WriteText(std::string_view text, int width, Place where) {
  // The dos:: is needed: inside this namespace the plain name finds the stopping overloads, which
  // hide those of dos.
  dos::WriteText(text, width);
  IoCheck(where);
}

void WriteChar(uint8_t ch, int width, Place where) {
  dos::WriteChar(ch, width);
  IoCheck(where);
}

void WriteLine(Place where) {
  dos::WriteLine();
  IoCheck(where);
}

ShortString ReadLine(int bound, Place where) {
  ShortString line = dos::ReadLine(bound);
  IoCheck(where);
  return line;
}

void WriteText(TextFile& f, std::string_view text, int width, Place where) {
  dos::WriteText(f, text, width);
  // The text may still be in the buffer here, so a full disk can show only at a later write or
  // CloseText, and at that call's place.
  IoCheck(where);
}

void WriteChar(TextFile& f, uint8_t ch, int width, Place where) {
  dos::WriteChar(f, ch, width);
  IoCheck(where);
}

void WriteNumber(TextFile& f, long value, int width, Place where) {
  // Blanks go in front up to the width: -42 in width 5 gets two, and a longer number is written
  // whole.
  dos::WriteNumber(f, value, width);
  IoCheck(where);
}

void WriteLine(TextFile& f, Place where) {
  dos::WriteLine(f);
  IoCheck(where);
}

ShortString ReadLine(TextFile& f, int bound, Place where) {
  ShortString line = dos::ReadLine(f, bound);
  IoCheck(where);
  return line;
}

void CreateText(TextFile& f, Place where) {
  dos::CreateText(f);
  IoCheck(where);
}

void AppendText(TextFile& f, Place where) {
  dos::AppendText(f);
  IoCheck(where);
}

void OpenText(TextFile& f, Place where) {
  dos::OpenText(f);
  IoCheck(where);
}

void CloseText(TextFile& f, Place where) {
  dos::CloseText(f);
  // This sees a failed last flush, but not a replacement's commit that waits for the program's
  // normal end.
  IoCheck(where);
}

void EraseFile(TextFile& f, Place where) {
  // The file must be closed first, or access denied is pending for the check.
  dos::EraseFile(f);
  IoCheck(where);
}

}  // namespace dos::stopping
