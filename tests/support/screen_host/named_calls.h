#pragma once
// The screen host's usual run: each call named on its command line in turn,
// the plug-in's or, as inline:NAME, its steps made inline, or, as
// slowed:MICROSECONDS:NAME, the plug-in's call made that long after the time
// printed as its start (the benchmark's planted slowdown), with the times
// printed around it and the host's messages handled after it.
#include "host_display.h"
#include "plugin_library.h"

// 0, or 2 where a name was no call's.
int RunNamedCalls(const PluginLibrary& plugin, Display* display, int count, char** names);
