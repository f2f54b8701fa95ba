#pragma once
// k2vhost check: the machine's own platform table. A short scenario played
// in every arrangement of a host k2vhost has, each run in a process of its
// own (check_run.h), as a DPI-aware host and, on a desktop scaled above
// 100 %, as an unaware one too; one row per call due a code, the
// arrangements that got their codes to the screen, and the same written as
// text, JSON and one picture.
//
//   k2vhost check [--out DIR] [--dll PATH] [--screen-log FILE [--screen-snapshots FILE]]
//
// 0 when the arrangements a host would use (exclusive, flip-chain, windowed,
// popup, each DPI aware) passed, 1 otherwise, 2 for a usage error, a DLL
// that is missing or is not the plug-in, or results that cannot be written.

// The arguments after "check"; `defaultDll` is the one beside k2vhost.exe.
int RunCheck(int argc, char** argv, const char* defaultDll);
