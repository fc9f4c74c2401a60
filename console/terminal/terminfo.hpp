// What the terminal description database (terminfo) says of a terminal type: the number of
// colours it can show.
#pragma once

#include <string>

namespace terminal {

// The colours that the compiled terminfo entry of terminal type `term` names (its "colors"
// number): 0 when the entry gives none, -1 when no entry of that name is found. The entry is
// looked for where the host's terminal library looks: $TERMINFO, ~/.terminfo, each directory
// of $TERMINFO_DIRS (an empty one standing for the system's), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo.
int TerminfoColors(const std::string& term);

}  // namespace terminal
