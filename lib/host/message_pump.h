#pragma once
// What a host's message loop does between two calls of the plug-in, as
// every host of this project does it: the plug-in handles no messages
// itself, and the system posts some to the thread whenever a window comes
// and goes.
#include <windows.h>

// Handles every message waiting in this thread's queue.
void HandleMessages();
// The same for this long, waiting for messages in between.
void HandleMessagesFor(DWORD milliseconds);
