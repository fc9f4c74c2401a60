// How the program's text files end with the program itself (text_file.cpp); what other
// programs see of them meanwhile is replacements.hpp's.
#pragma once

namespace dos {

// A normal end: every file still open is closed, and every file rewritten takes the old
// one's place with all its text.
void CommitOpenFiles();

// Any other end: nothing rewritten takes the place of an old file, which stays as it was.
void AbandonOpenFiles();

}  // namespace dos
