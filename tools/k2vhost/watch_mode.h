#pragma once
// k2vhost watch [--seconds N] [--log FILE] [--snapshots FILE] [--ready FILE]
// [--stop-event NAME]: the display equipment's view of the primary screen,
// for an integrator who runs the real host with the plug-in on their own
// machine, and k2vhost's own watcher in a process of its own
// (own_watcher.h). It loads no DLL and calls no export: it reads the top
// rows of the screen from its own process as often as it can, decodes them
// and prints a line whenever the code there changes, and at the end a
// summary per code and how many samples a second it reached. Ctrl+C, or
// the named event set by the program that started it, ends it with the
// summary.

// `argc` and `argv` are the arguments after "watch".
int RunScreenWatch(int argc, char** argv);
