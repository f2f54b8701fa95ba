#pragma once
// What the fuzzer expects of each export: the results it may return, the two
// flags per slot as the hooks move them, and how a signal ends given the
// surfaces and the calls that were made to fail. It is written from the
// behaviour the plug-in promises, not from its code.
#include <stdint.h>

enum class Export {  // in the order of the ordinals, 1 to 16
    PostInitialize,
    PreDeinitialize,
    PreStart,
    PostStart,
    PreQueue,
    PostQueue,
    PreDisplay,
    PostDisplay,
    PrePause,
    PostPause,
    Configure,
    InterlaceStart,
    InterlaceStop,
    InterlaceReversed,
    PreDisplayRect,
    PostInitializeEx,
};
enum : uint32_t { ExportCount = 16 };

const char* ExportName(Export e);
bool IsInterlaceCommand(Export e);
// Whether e may ever return result, whatever its arguments.
bool MayReturn(Export e, int32_t result);

struct SlotModel {
    uint32_t initialized[4] = {};
    uint32_t codeShown[4] = {};
};

enum class Signal { None, OnSurface, InWindow };

// What an export is to do before any signal: return at once with result, or
// send code for holdMs through one of the signallers.
struct Decision {
    Signal signal = Signal::None;
    int32_t result = 0;  // when signal is None
    const uint32_t* code = nullptr;
    uint32_t holdMs = 0;
};

Decision Decide(Export e, uint32_t slot, const SlotModel& slots);
// The flags after the call; a signal's own result never changes them.
void MoveFlags(Export e, uint32_t slot, SlotModel* slots);

// Everything about one surface signal that decides how it ends.
struct SurfacePlan {
    bool formatPresent, targetPresent;
    bool describeFails, formatFails;  // GetSurfaceDesc, GetPixelFormat
    uint32_t height;
    int32_t pitch;
    uint32_t depth;  // of the format surface
    bool saveLockFails, saveBufferFails, saveUnlockFails, codeDcFails, fillDcFails, restoreLockFails;
};

struct Outcome {
    int32_t result;
    bool holds;          // slept for the hold time
    bool bandPutBack;    // the band's bytes are as before the call
};

Outcome PredictSurfaceSignal(const SurfacePlan& plan);
Outcome PredictWindowSignal(uint32_t slot, uint32_t screenDepth);
