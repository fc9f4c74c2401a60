// How the program's text files end with the program itself, and what other programs see of
// them meanwhile (the rule is explained at the top of text_file.cpp).
#pragma once

namespace dos {

// Before another program starts: every file rewritten and closed takes the old one's place
// now, so that the other program reads what this one wrote; from then on, a file rewritten
// takes the old one's place at each close.
void CommitWrittenFiles();

// A normal end: every file still open is closed, and every file rewritten takes the old
// one's place with all its text.
void CommitOpenFiles();

// Any other end: nothing rewritten takes the place of an old file, which stays as it was.
void AbandonOpenFiles();

// Notes, async-signal-safely, that the run is being cut short (an ending signal, Ctrl-Break,
// input that ran out): a CommitOpenFiles after it abandons instead.
void NoteCutShort();

}  // namespace dos
