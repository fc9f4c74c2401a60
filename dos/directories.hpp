// The host working directory kept in step with the DOS current directory.
#pragma once

namespace dos {

// Makes the host process's working directory the DOS current directory of the current drive
// (that drive's root when the directory has gone). Gives the DOS code of a failure, else 0.
int FollowCurrentDir();

// The current directory has changed: where a launcher asked to learn where the program ends
// (DOSENDDIR), the answer is made ready now, for whichever way the program ends.
void NoteWhereWeAre();

}  // namespace dos
