// The sixteen exports of the tracing copy, declared from the public header
// and exported under the plug-in's own .def file. Each forwards its call
// unchanged to the real plug-in, but for the hooks' surfaces, which go as
// proxies of the host's (surface_proxy.h), returns the real result
// unchanged and then writes its line. Without the real plug-in every export answers
// ErrTargetUnavailable and touches nothing of the host's.
#include "call_trace.h"
#include "exports/exports.h"
#include "surface_proxy.h"
#include "tracing_copy.h"

namespace {

// A pointer of the host's, as the 32-bit address it is.
uint32_t Address(const void* pointer)
{
    return uint32_t(uintptr_t(pointer));
}

// Decided before the call's clock starts: the first call's duration is the
// real call's too, not the loading of the plug-in and the log.
template <typename Proc>
Proc Real(int id)
{
    const RealPlugin& real = TheRealPlugin();
    return real.available ? reinterpret_cast<Proc>(reinterpret_cast<void*>(real.exports[id])) : nullptr;
}

K2V_Result TraceLifecycle(int id, uint32_t first, uint32_t slot, uint32_t third, void* format, void* target)
{
    const K2V_LifecycleHookProc real = Real<K2V_LifecycleHookProc>(id);
    SurfaceProxy formatProxy(static_cast<IDirectDrawSurface*>(format));
    SurfaceProxy targetProxy(static_cast<IDirectDrawSurface*>(target));
    CallTrace call;
    BeginCall(id, slot, 0, &call);
    const K2V_Result result =
        real != nullptr ? real(first, slot, third, Handed(format, &formatProxy), Handed(target, &targetProxy))
                        : K2V_Result(ErrTargetUnavailable);
    EndCall(call, LifecycleArgs(first, third, Address(format), Address(target)), &formatProxy, &targetProxy, result);
    return result;
}

K2V_Result TraceInterlace(int id, uint32_t first, uint32_t slot, const uint32_t* direction)
{
    const K2V_ReversedCommandProc reversed = Real<K2V_ReversedCommandProc>(id);
    const K2V_InterlaceCommandProc command = Real<K2V_InterlaceCommandProc>(id);
    CallTrace call;
    BeginCall(id, slot, direction != nullptr ? *direction : 0, &call);
    K2V_Result result = ErrTargetUnavailable;
    if (reversed != nullptr && direction != nullptr)
        result = reversed(first, slot, *direction);
    else if (command != nullptr)
        result = command(first, slot);
    EndCall(call, direction != nullptr ? ReversedArgs(first, *direction) : InterlaceArgs(first), nullptr, nullptr,
            result);
    return result;
}

}  // namespace

#define LIFECYCLE_HOOK(name, id)                                                                   \
    K2V_Result name(uint32_t first, uint32_t slot, uint32_t third, void* format, void* target)     \
    {                                                                                              \
        return TraceLifecycle(id, first, slot, third, format, target);                             \
    }

LIFECYCLE_HOOK(K2V_DDPostInitialize, PostInitialize)
LIFECYCLE_HOOK(K2V_DDPreDeinitialize, PreDeinitialize)
LIFECYCLE_HOOK(K2V_DDPreStart, PreStart)
LIFECYCLE_HOOK(K2V_DDPostStart, PostStart)
LIFECYCLE_HOOK(K2V_DDPostQueue, PostQueue)
LIFECYCLE_HOOK(K2V_DDPreDisplay, PreDisplay)
LIFECYCLE_HOOK(K2V_DDPostDisplay, PostDisplay)
LIFECYCLE_HOOK(K2V_DDPrePause, PrePause)
LIFECYCLE_HOOK(K2V_DDPostPause, PostPause)
LIFECYCLE_HOOK(K2V_DDConfigure, Configure)
LIFECYCLE_HOOK(K2V_DDPreDisplayRect, PreDisplayRect)
LIFECYCLE_HOOK(K2V_DDPostInitializeEx, PostInitializeEx)

#undef LIFECYCLE_HOOK

K2V_Result K2V_DDPreQueue(uint32_t first, uint32_t slot, uint32_t third, void* format, void* target, uint32_t sixth,
                          uint32_t seventh, uint32_t* queueValue)
{
    const K2V_QueueHookProc real = Real<K2V_QueueHookProc>(PreQueue);
    SurfaceProxy formatProxy(static_cast<IDirectDrawSurface*>(format));
    SurfaceProxy targetProxy(static_cast<IDirectDrawSurface*>(target));
    CallTrace call;
    BeginCall(PreQueue, slot, 0, &call);
    const K2V_Result result = real != nullptr ? real(first, slot, third, Handed(format, &formatProxy),
                                                     Handed(target, &targetProxy), sixth, seventh, queueValue)
                                              : K2V_Result(ErrTargetUnavailable);
    EndCall(call,
            QueueArgs(first, third, Address(format), Address(target), sixth, seventh, Address(queueValue)),
            &formatProxy, &targetProxy, result);
    return result;
}

K2V_Result K2V_DDInterlaceStart(uint32_t first, uint32_t slot)
{
    return TraceInterlace(InterlaceStart, first, slot, nullptr);
}

K2V_Result K2V_DDInterlaceStop(uint32_t first, uint32_t slot)
{
    return TraceInterlace(InterlaceStop, first, slot, nullptr);
}

K2V_Result K2V_DDInterlaceReversed(uint32_t first, uint32_t slot, uint32_t direction)
{
    return TraceInterlace(InterlaceReversed, first, slot, &direction);
}

// Nothing runs at load. At an unload by FreeLibrary (not at the process's
// end, when reserved is set and the real plug-in goes too) the real plug-in
// is given back with the copy: a host that loads the copy again gets the
// plug-in afresh, its slot flags at zero, as it would without the copy.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        ReleaseTheRealPlugin();
    return TRUE;
}
