// The plain-text ways of showing the screen (see transcript.cpp), as the renderer uses them.
#pragma once

namespace terminal {

// Lines mode: writes what has been added at the cursor since the last time, as plain text.
void PresentLines();

// The screen's cursor at the end of the run: on a fresh row of the terminal (renderer.cpp).
void EndOnFreshRow();

}  // namespace terminal
