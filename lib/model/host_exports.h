#pragma once
// The sixteen exports as a host knows them: by name, with the argument layout
// each one is called with.
#include <stdint.h>

enum ExportKind {
    LifecycleHook,    // (first, slot, third, format surface, target surface)
    QueueHook,        // as a lifecycle hook, plus two values and a pointer to the queue value
    InterlaceCommand, // (first, slot)
    ReversedCommand,  // (first, slot, third)
};

// The exports in ordinal order; the index in this table is an export's id.
enum ExportId {
    PostInitialize, PreDeinitialize, PreStart, PostStart, PreQueue, PostQueue, PreDisplay, PostDisplay,
    PrePause, PostPause, Configure, InterlaceStart, InterlaceStop, InterlaceReversed, PreDisplayRect,
    PostInitializeEx, ExportIdCount,
};

struct HostExport {
    const char* name;
    int ordinal;  // the public header's
    ExportKind kind;
};

extern const HostExport HostExports[ExportIdCount];

// The four lifecycle hooks that may paint a code on the target surface.
bool IsPaintingHook(int id);
// The three commands that show their code in the plug-in's popup window.
bool IsInterlaceCommand(int id);

// The id of the export with this exact name, or -1.
int FindExport(const char* name);
