// How the program's text files end with the program itself.
#pragma once

namespace dos {

// A normal end: every file made by CreateText and not yet closed is closed, so it takes the
// old file's place with all its text.
void CommitOpenFiles();

// A run-time error: every file made by CreateText and not yet closed is dropped, and the old
// file stays as it was.
void AbandonOpenFiles();

}  // namespace dos
