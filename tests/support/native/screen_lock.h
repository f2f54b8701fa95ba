#pragma once
// One screen run at a time on a machine. A code's delay is judged to tens of
// milliseconds, and Wine's OpenGL renderer draws in software on every core:
// a second screen run on the same machine, on a display of its own (the
// other Wine, another checkout, a benchmark), lengthens the delays of both.
// A program that times codes on the screen takes this lock for its whole
// run; the system lets it go when the program ends, however it ends.

// Waits, saying so, while another program holds it.
void TakeTheScreenLock(const char* who);
