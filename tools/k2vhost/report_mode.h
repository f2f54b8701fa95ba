#pragma once
// k2vhost report TRACE SCREENLOG [--picture PNG] [--screen-snapshots FILE]
//                [--clock-offset auto|MS]:
// for an integrator's own host, the table k2vhost prints for its own run,
// from the log of the tracing copy that stood in for the plug-in beside the
// host and the screen log of a watcher that watched meanwhile, on the same
// clock or on one MS milliseconds ahead (found when auto). Exits 0 when
// every call did what was due, 1 when one did not, 2 when the inputs cannot
// be read or no clock offset is found.

// `argc` and `argv` are the arguments after "report".
int RunReport(int argc, char** argv);
