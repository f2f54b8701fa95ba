// The thread's DPI context. A system can lack the call or refuse a context;
// the fake keeps one context, as for a single thread.
#include "fake_state.h"

using namespace fake;

namespace {

int dpiHandles[4];  // by FakeDpi

}  // namespace

FakeDpi FakeThreadDpi() { return State().threadDpi; }
void FakeSetThreadDpi(FakeDpi context) { State().threadDpi = context; }
DpiContext FakeDpiHandle(FakeDpi context) { return reinterpret_cast<DpiContext>(&dpiHandles[int(context)]); }
void FakeLackThreadDpiCall() { State().hasThreadDpiCall = false; }
void FakeRefuseDpi(FakeDpi context) { State().dpiRefused[int(context)] = true; }

// The aware contexts newest first, as the real layer tries them. A failure
// armed on the call refuses them all.
DpiContext PlatformEnterPerMonitorDpiContext()
{
    FakeState& state = State();
    const bool refusesAll = Record({Op::EnterDpiContext});
    Call& call = state.calls.back();
    call.failed = true;
    if (refusesAll || !state.hasThreadDpiCall)
        return nullptr;
    for (FakeDpi aware : {FakeDpi::PerMonitorAwareV2, FakeDpi::PerMonitorAware, FakeDpi::SystemAware}) {
        if (state.dpiRefused[int(aware)])
            continue;
        DpiContext previous = FakeDpiHandle(state.threadDpi);
        state.threadDpi = aware;
        call.object = previous;
        call.value = uint64_t(aware);
        call.failed = false;
        return previous;
    }
    return nullptr;
}

// Nothing, a handle the system never handed out, or any handle where the
// system has no such call, changes nothing.
void PlatformRestoreDpiContext(DpiContext previous)
{
    FakeState& state = State();
    Record({Op::RestoreDpiContext, previous});
    if (previous == nullptr || !state.hasThreadDpiCall)
        return;
    for (int context = 0; context < 4; ++context)
        if (previous == FakeDpiHandle(FakeDpi(context)))
            state.threadDpi = FakeDpi(context);
}
