#pragma once
// k2vhost's exit statuses, for every mode, said once for the modes and the
// usage that lists them.
#include "support/command_line.h"

enum : int {
    ExitAsExpected = 0,     // every call did what was due (check: every arrangement a host would use)
    ExitCallFailed = 1,     // a call did not
    ExitCannotRun = 2,      // a bad command line, or a file, the DLL, the display or the watcher failed it
    ExitInterrupted = 130,  // check: a Ctrl+C, as a shell gives a command it ended (128 + SIGINT)
};

static_assert(int(ExitCannotRun) == int(CommandLineRefused), "a refused command line is one that cannot run");

inline std::string ExitStatusUsage()
{
    return ExitStatusText({
        {ExitAsExpected, "every call as expected; watch and decode: it ran; check: every arrangement a host would use"},
        {ExitCallFailed, "a call was not as expected (check: in an arrangement a host would use)"},
        {ExitCannotRun, "it cannot run: a bad command line, a file it cannot read or write, a DLL missing\n"
                        "       or not the plug-in, a display or a watcher that failed it"},
        {ExitInterrupted, "check interrupted by Ctrl+C or Ctrl+Break"},
    });
}
