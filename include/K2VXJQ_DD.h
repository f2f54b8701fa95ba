/*
 * K2VXJQ_DD.h: how a host calls K2VXJQ_DD.dll, a 32-bit Windows display
 * plug-in that tells the display equipment behind the graphics card to change
 * mode by painting a ten-line colour code across the top of the picture.
 *
 * Load the DLL with LoadLibrary and resolve each export with GetProcAddress,
 * by its name or its ordinal, into the pointer type below. Every export is
 * cdecl (the caller removes the arguments, so passing more than an export
 * reads is harmless) and returns one of the result codes below.
 *
 * For the integrator:
 * - Hand over as the target surface the one that is on the screen: the
 *   primary surface, or the surface that is shown while the call runs. A code
 *   painted on an off-screen surface that the host copies to the screen only
 *   between frames never reaches the display: the host is held for the whole
 *   hold and copies nothing meanwhile.
 * - A call that paints holds the calling thread for its hold (1500 ms or
 *   500 ms, listed with each export) and returns only when the code has come
 *   and gone and the host's pixels are back. Call it where the thread may
 *   block for that long.
 * - Calls are not coordinated across threads: the DLL takes no lock and keeps
 *   its slot flags in plain memory. Threads on different slots may call side
 *   by side; calls on one slot, and interlace commands, from several threads
 *   at once are the host's to keep apart.
 * - The DLL keeps two flags per slot, zero when it is loaded, and the window
 *   class of the interlace commands once registered; it reads no
 *   configuration, writes no files and starts no threads.
 *
 * Plain C89, C++ and MSVC; nothing beyond <stdint.h>.
 */
#ifndef K2VXJQ_DD_H
#define K2VXJQ_DD_H

#include <stdint.h>

#if defined(_WIN32)
#define K2V_CDECL __cdecl
#else
#define K2V_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What every export returns. */
typedef int32_t K2V_Result;
enum {
    ResultOk = 0,
    ErrBadSlot = 0x60001,           /* a slot above 3: nothing is changed or shown */
    ErrTargetUnavailable = 0x60005, /* the target surface could not be locked or unlocked;
                                       an interlace command for a slot other than 0 */
    ErrFourBitDepth = 0x6001D       /* the format surface (for an interlace command: the
                                       screen) has 4 bits per pixel: nothing is painted */
};
/* How many result codes there are: the four above. */
#define K2VXJQ_DD_ResultCount 4

/* The device slots, numbered 0 to SlotCount - 1, that the lifecycle hooks
   keep their flags for. */
enum { SlotCount = 4 };

/* The library and the number of its exports: ordinals 1 to 16, every one
   under its name as well. */
#define K2VXJQ_DD_FileName "K2VXJQ_DD.dll"
#define K2VXJQ_DD_ExportCount 16

/*
 * The four argument layouts. Lifecycle hooks, in this order:
 *   first          not read
 *   slot           the host's device slot, 0 to 3
 *   third          not read
 *   formatSurface  the host's IDirectDrawSurface (the interface of the 108-byte
 *                  DDSURFACEDESC) whose pixel format gives the depth
 *   targetSurface  the host's IDirectDrawSurface that the code is painted on:
 *                  the one that is on the screen
 * A hook that paints uses the surfaces for that call only; one that does not
 * paint never touches them. K2V_DDPreQueue takes three more:
 *   sixth, seventh not read
 *   queueValue     the address of the host's 32-bit queue value, which is set
 *                  to 0; may be null
 * The interlace commands take (first, slot), first not read and slot as
 * above; K2V_DDInterlaceReversed takes a third, its direction.
 */
typedef K2V_Result(K2V_CDECL* K2V_LifecycleHookProc)(uint32_t first, uint32_t slot, uint32_t third,
                                                      void* formatSurface, void* targetSurface);
typedef K2V_Result(K2V_CDECL* K2V_QueueHookProc)(uint32_t first, uint32_t slot, uint32_t third, void* formatSurface,
                                                  void* targetSurface, uint32_t sixth, uint32_t seventh,
                                                  uint32_t* queueValue);
typedef K2V_Result(K2V_CDECL* K2V_InterlaceCommandProc)(uint32_t first, uint32_t slot);
typedef K2V_Result(K2V_CDECL* K2V_ReversedCommandProc)(uint32_t first, uint32_t slot, uint32_t direction);

/*
 * The exports, each with its name, its ordinal and its own pointer type.
 * Lifecycle hooks that paint do so on the target surface; the codes, top row
 * first: start red, red, green, green, four yellow, green, green; stop the
 * same with the last two rows black.
 */

/* 1: marks the slot initialised; shows nothing. ErrBadSlot for a slot above 3. */
#define K2V_DDPostInitializeName "K2V_DDPostInitialize"
#define K2V_DDPostInitializeOrdinal 1
typedef K2V_LifecycleHookProc K2V_DDPostInitializeProc;

/* 2: shows the stop code on the target surface for 500 ms, whatever the slot's
   state, then clears both of the slot's flags. */
#define K2V_DDPreDeinitializeName "K2V_DDPreDeinitialize"
#define K2V_DDPreDeinitializeOrdinal 2
typedef K2V_LifecycleHookProc K2V_DDPreDeinitializeProc;

/* 3: shows nothing and returns at once. */
#define K2V_DDPreStartName "K2V_DDPreStart"
#define K2V_DDPreStartOrdinal 3
typedef K2V_LifecycleHookProc K2V_DDPreStartProc;

/* 4: shows the start code on the target surface for 1500 ms if the slot is
   initialised; otherwise nothing. */
#define K2V_DDPostStartName "K2V_DDPostStart"
#define K2V_DDPostStartOrdinal 4
typedef K2V_LifecycleHookProc K2V_DDPostStartProc;

/* 5: shows nothing; stores 0 in the host's queue value when queueValue is not
   null. The sixth and seventh arguments are not read. */
#define K2V_DDPreQueueName "K2V_DDPreQueue"
#define K2V_DDPreQueueOrdinal 5
typedef K2V_QueueHookProc K2V_DDPreQueueProc;

/* 6: shows nothing and returns at once. */
#define K2V_DDPostQueueName "K2V_DDPostQueue"
#define K2V_DDPostQueueOrdinal 6
typedef K2V_LifecycleHookProc K2V_DDPostQueueProc;

/* 7: shows nothing and returns at once. */
#define K2V_DDPreDisplayName "K2V_DDPreDisplay"
#define K2V_DDPreDisplayOrdinal 7
typedef K2V_LifecycleHookProc K2V_DDPreDisplayProc;

/* 8: at the slot's first display, shows the start code on the target surface
   for 1500 ms; after that nothing, until K2V_DDPreDeinitialize (also when that
   first signal failed). */
#define K2V_DDPostDisplayName "K2V_DDPostDisplay"
#define K2V_DDPostDisplayOrdinal 8
typedef K2V_LifecycleHookProc K2V_DDPostDisplayProc;

/* 9: shows the stop code on the target surface for 500 ms if the slot is
   initialised; otherwise nothing. */
#define K2V_DDPrePauseName "K2V_DDPrePause"
#define K2V_DDPrePauseOrdinal 9
typedef K2V_LifecycleHookProc K2V_DDPrePauseProc;

/* 10: shows nothing and returns at once. */
#define K2V_DDPostPauseName "K2V_DDPostPause"
#define K2V_DDPostPauseOrdinal 10
typedef K2V_LifecycleHookProc K2V_DDPostPauseProc;

/* 11: shows nothing and returns at once. */
#define K2V_DDConfigureName "K2V_DDConfigure"
#define K2V_DDConfigureOrdinal 11
typedef K2V_LifecycleHookProc K2V_DDConfigureProc;

/*
 * Interlace commands. They use no surface of the host's and leave the slot
 * flags alone: each lays a borderless topmost window, "K2VInterlaceWindow",
 * 20 rows high across the top of the primary screen, shows its code in the top
 * ten rows above ten black rows for 1500 ms, and destroys the window before it
 * returns. Slot 0 only: any other slot gives ErrTargetUnavailable at once.
 * The interlace code is the start code with the last two rows red.
 */

/* 12: shows the interlace code for 1500 ms. */
#define K2V_DDInterlaceStartName "K2V_DDInterlaceStart"
#define K2V_DDInterlaceStartOrdinal 12
typedef K2V_InterlaceCommandProc K2V_DDInterlaceStartProc;

/* 13: shows the stop code for 1500 ms (three times the lifecycle hooks' 500). */
#define K2V_DDInterlaceStopName "K2V_DDInterlaceStop"
#define K2V_DDInterlaceStopOrdinal 13
typedef K2V_InterlaceCommandProc K2V_DDInterlaceStopProc;

/* 14: shows the interlace code for 1500 ms, exactly as K2V_DDInterlaceStart:
   the equipment has no code of its own for a reversed interlace, so the
   direction changes nothing on the screen. */
#define K2V_DDInterlaceReversedName "K2V_DDInterlaceReversed"
#define K2V_DDInterlaceReversedOrdinal 14
typedef K2V_ReversedCommandProc K2V_DDInterlaceReversedProc;

/* 15: a lifecycle hook; shows nothing and returns at once. */
#define K2V_DDPreDisplayRectName "K2V_DDPreDisplayRect"
#define K2V_DDPreDisplayRectOrdinal 15
typedef K2V_LifecycleHookProc K2V_DDPreDisplayRectProc;

/* 16: a lifecycle hook; the same as K2V_DDPostInitialize. */
#define K2V_DDPostInitializeExName "K2V_DDPostInitializeEx"
#define K2V_DDPostInitializeExOrdinal 16
typedef K2V_LifecycleHookProc K2V_DDPostInitializeExProc;

#ifdef __cplusplus
}
#endif

#endif /* K2VXJQ_DD_H */
