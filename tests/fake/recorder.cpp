// The recorder: the fake system's state, the log of calls and the failures
// armed on them.
#include <stdlib.h>
#include <string.h>

#include "fake_state.h"

namespace fake {

// The static is built on first use, so the fake works even when it is called while other globals
// are still being initialised. Callers get the one object by reference, and FakeReset assigns into
// it, so the reference itself stays valid across a reset.
FakeState& State()
{
    static FakeState state;
    return state;
}

// Takes the call by value, stamps it with the thread's DPI context and the verdict, then appends
// it. Fake calls add details known only later through calls.back(), so they must do that before
// anything else is recorded.
bool Record(Call call)
{
    FakeState& state = State();
    // Counted before the look-up, so the first call is occurrence 1, and a call that fails uses up
    // its number too.
    const int occurrence = ++state.seen[int(call.op)];
    call.threadDpi = state.threadDpi;
    const auto armed = state.failOn.find(call.op);
    call.failed = state.failAlways.count(call.op) != 0 ||
                  (armed != state.failOn.end() && armed->second.count(occurrence) != 0);
    state.calls.push_back(call);
    return call.failed;
}

}  // namespace fake

using namespace fake;

// A value outside the enum falls out of the switch and yields "?", so the result is never null.
const char* OpName(Op op)
{
    switch (op) {
    case Op::SurfaceGetDesc: return "SurfaceGetDesc";
    case Op::SurfaceGetBitCount: return "SurfaceGetBitCount";
    case Op::SurfaceLock: return "SurfaceLock";
    case Op::SurfaceUnlock: return "SurfaceUnlock";
    case Op::SurfaceGetDC: return "SurfaceGetDC";
    case Op::SurfaceReleaseDC: return "SurfaceReleaseDC";
    case Op::AllocZeroed: return "AllocZeroed";
    case Op::Free: return "Free";
    case Op::Sleep: return "Sleep";
    case Op::CreateBrush: return "CreateBrush";
    case Op::FillRect: return "FillRect";
    case Op::DeleteObject: return "DeleteObject";
    case Op::GetDeviceCaps: return "GetDeviceCaps";
    case Op::GetStockObject: return "GetStockObject";
    case Op::GetModuleHandle: return "GetModuleHandle";
    case Op::GetLastError: return "GetLastError";
    case Op::LoadCursor: return "LoadCursor";
    case Op::RegisterClass: return "RegisterClass";
    case Op::UnregisterClass: return "UnregisterClass";
    case Op::CreateWindow: return "CreateWindow";
    case Op::ShowWindow: return "ShowWindow";
    case Op::UpdateWindow: return "UpdateWindow";
    case Op::DestroyWindow: return "DestroyWindow";
    case Op::SendMessage: return "SendMessage";
    case Op::DefWindowProc: return "DefWindowProc";
    case Op::BeginPaint: return "BeginPaint";
    case Op::EndPaint: return "EndPaint";
    case Op::GetDC: return "GetDC";
    case Op::ReleaseDC: return "ReleaseDC";
    case Op::GetSystemMetrics: return "GetSystemMetrics";
    case Op::EnterDpiContext: return "EnterDpiContext";
    case Op::RestoreDpiContext: return "RestoreDpiContext";
    }
    return "?";
}

// The sets and the window list hold raw pointers that the state owns, so they are freed before the
// assignment below drops them. Handles and windows obtained before a reset dangle after it.
// Surfaces belong to the tests, and their lock counts carry on.
void FakeReset()
{
    FakeState& state = State();
    for (FakeBrush* brush : state.brushes)
        delete brush;
    for (FakeDc* dc : state.dcs)
        delete dc;
    for (void* block : state.blocks)
        free(block);
    for (FakeWindow* window : state.windows)
        delete window;
    // The log keeps its storage: the fuzzer resets the fake for every input.
    std::vector<Call> calls = std::move(state.calls);
    calls.clear();
    // This also zeroes the occurrence counters, so FakeFail numbers start again from 1.
    state = FakeState();
    state.calls = std::move(calls);
}

// The occurrence counts from the last reset, not from now: once an operation has been called 3
// times, arming occurrence 2 has no effect.
void FakeFail(Op op, int occurrence)
{
    State().failOn[op].insert(occurrence);
}

void FakeFailNext(Op op, int nth)
{
    FakeState& state = State();
    // Turned into an absolute occurrence: after 3 calls, nth 1 arms the 4th.
    state.failOn[op].insert(state.seen[int(op)] + nth);
}

// The occurrence counters and the log are kept, so a later FakeFail still counts from the last
// reset.
void FakeFailNothing()
{
    FakeState& state = State();
    state.failOn.clear();
    state.failAlways.clear();
    state.hasThreadDpiCall = true;
    memset(state.dpiRefused, 0, sizeof state.dpiRefused);
}

void FakeFailAlways(Op op)
{
    State().failAlways.insert(op);
}

// This is the live log: recording another call may move its storage, so don't hold on to an
// element across a fake call.
const std::vector<Call>& FakeCalls()
{
    return State().calls;
}

// Failed calls are logged like the others and count here too.
int FakeCount(Op op)
{
    int count = 0;
    for (const Call& call : State().calls)
        count += call.op == op;
    return count;
}

std::vector<Op> FakeOps()
{
    std::vector<Op> ops;
    for (const Call& call : State().calls)
        ops.push_back(call.op);
    return ops;
}

int FakeLiveBrushes() { return int(State().brushes.size()); }
int FakeLiveDcs() { return int(State().dcs.size()); }
int FakeLiveLocks() { return State().liveLocks; }
int FakeLiveBlocks() { return int(State().blocks.size()); }

// Destroyed windows stay in the list until the reset, so its size would count them as well.
int FakeLiveWindows()
{
    int alive = 0;
    for (FakeWindow* window : State().windows)
        alive += window->alive;
    return alive;
}
