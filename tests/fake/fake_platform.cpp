/*
 * Imitates the platform layer in memory, so that a test can script failures and then check what
 * was called, painted and left open. Each platform call goes through Record, which logs it and
 * says whether it was armed to fail; some calls drop that answer and take effect anyway, with only
 * their log entry marked failed. Handles are addresses of small heap objects kept in the single
 * FakeState, and a brush, context, block or window is looked up there before it is used, so an
 * unknown or already released one is refused or ignored. Window messages run the registered
 * procedure at once, inside the call that causes them. FakeReset frees what is left and restores
 * the starting state, and handles from before it are invalid.
 */
#include "fake_platform.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>

namespace {

const PlatformStatus FakeFailure = static_cast<PlatformStatus>(0x80004005);  // E_FAIL

struct FakeBrush {
    ColorRef color;
};

// At most one of the two pointers is set; with both null it is the screen's context.
struct FakeDc {
    FakeSurface* surface;  // null for a window's or the screen's context
    FakeWindow* window;    // null for a surface's or the screen's context
};

// The record is a plain copy of what was registered, while the name is an owned string. A stale
// class takes up its name and can create windows, but FakeRegisteredClass hides it.
struct FakeClass {
    WindowClass record;
    std::string name;
    bool stale;
};

// Only the addresses of these variables matter: they serve as distinct non-null handles that stay
// the same across resets.
int executableModule;
int arrowCursor;
int whiteBrush;
int dpiHandles[4];  // by FakeDpi

// The initial values here are also the reset values, since FakeReset assigns a fresh FakeState. A
// field that owns memory needs its own cleanup there.
struct FakeState {
    std::vector<Call> calls;
    // Occurrence numbers count from 1 and are compared with seen.
    std::map<Op, std::set<int>> failOn;
    std::set<Op> failAlways;
    // An Op added after RestoreDpiContext would index past the end unless this size follows it.
    int seen[int(Op::RestoreDpiContext) + 1] = {};  // by Op, of which RestoreDpiContext is the last
    // Membership means the object is live. The creating call inserts the address and the releasing
    // call erases it before deleting, so a second release finds nothing.
    std::set<FakeBrush*> brushes;
    std::set<FakeDc*> dcs;
    std::set<void*> blocks;
    int liveLocks = 0;
    std::map<std::string, FakeClass> classes;
    // Destroyed windows stay listed with alive false until FakeReset, so a late call on one can
    // still be recognised and refused.
    std::vector<FakeWindow*> windows;
    // Only a failed class registration or an unknown class name sets this. Successful calls do not
    // clear it, and a forced failure of CreateWindow leaves it alone.
    uint32_t lastError = 0;
    uint32_t screenWidth = 1280;
    uint32_t screenBitsPerPixel = 32;
    uint16_t nextAtom = 0xC000;
    int staleCalls = 0;
    FakeDpi threadDpi = FakeDpi::Unaware;
    bool hasThreadDpiCall = true;
    bool dpiRefused[4] = {};  // by FakeDpi
};

// Built on first use, so it is ready even for a call made while another file's statics are
// initialised.
FakeState& State()
{
    static FakeState state;
    return state;
}

FakeSurface* AsFake(HostSurface* surface)
{
    return reinterpret_cast<FakeSurface*>(surface);
}

// Logs the call and tells whether it is one of those chosen to fail.
bool Record(Call call)
{
    FakeState& state = State();
    // Counting comes before the lookup, so the first call is occurrence 1. With FakeFail(op, 2)
    // the first call passes, the second fails and the third passes again.
    const int occurrence = ++state.seen[int(call.op)];
    // The context is stamped before the call acts, so an EnterDpiContext entry carries the context
    // that was current before the switch.
    call.threadDpi = state.threadDpi;
    const auto armed = state.failOn.find(call.op);
    call.failed = state.failAlways.count(call.op) != 0 ||
                  (armed != state.failOn.end() && armed->second.count(occurrence) != 0);
    // Growing the log can move its entries. Callers that add a result afterwards take calls.back()
    // before anything else is recorded.
    state.calls.push_back(call);
    return call.failed;
}

// Paints `pixels` pixels from `run` on. Where a pixel is all colour, one is
// written and copied over the rest in doubling steps: the fuzzer paints
// millions of rows, and a call per pixel would be most of its time.
void PaintRun(uint8_t* run, uint64_t pixels, uint64_t bytesPerPixel, const uint8_t* color, uint64_t colorBytes)
{
    // The sizes differ only for pixels wider than four bytes. At 8 bytes per pixel, bytes 0 to 3
    // of each pixel get the colour and bytes 4 to 7 keep what they held.
    if (colorBytes != bytesPerPixel) {
        for (uint64_t x = 0; x < pixels; ++x)
            memcpy(run + x * bytesPerPixel, color, colorBytes);
        return;
    }
    const uint64_t total = pixels * bytesPerPixel;
    // Needs at least one pixel, which PaintPixels ensures by returning early on zero.
    memcpy(run, color, colorBytes);
    // For 5 pixels of 4 bytes the total is 20: 4 bytes are copied at offset 4, 8 at offset 8, then
    // the last 4 at offset 16. A copy is never longer than the part already painted, so source and
    // target do not overlap, as memcpy requires.
    for (uint64_t done = bytesPerPixel; done < total; done *= 2)
        memcpy(run + done, run, std::min(done, total - done));
}

// What GDI would do on a surface of this layout: the rectangle is clipped to
// the surface's width and height, and each pixel row to its own pitch bytes,
// so a fill never lands outside the simulated memory whatever the layout.
void PaintPixels(FakeSurface* surface, const CodeRect& rect, ColorRef color)
{
    // A negative pitch would turn into a huge unsigned row size below, and MakeFakeSurface gives
    // such a surface no memory.
    if (surface->pitch <= 0)
        return;
    // Depths under 8 bits are treated as one byte per pixel, and others round down: 24 bits give 3
    // bytes, 15 bits give 1.
    const uint64_t bytesPerPixel = surface->bitsPerPixel >= 8 ? surface->bitsPerPixel / 8 : 1;
    const uint64_t pitch = uint64_t(surface->pitch);
    const int64_t left = rect.left < 0 ? 0 : rect.left;
    const int64_t top = rect.top < 0 ? 0 : rect.top;
    const int64_t right = std::min<int64_t>(rect.right, surface->width);
    const int64_t bottom = std::min<int64_t>(rect.bottom, surface->height);
    // The pitch can be too short for the width. With a pitch of 10, 4-byte pixels and a width of
    // 5, only 2 pixels of a row are painted, so a fill does not run into the next row.
    const int64_t rowPixels = std::min<uint64_t>(pitch / bytesPerPixel, surface->width);
    const int64_t end = std::min(right, rowPixels);
    // Catches empty and inverted rectangles as well as those wholly outside. It also keeps the
    // subtraction for wanted positive.
    if (left >= end)
        return;
    uint8_t colorBytes[4];
    // The colour goes in as it lies in memory, without conversion to the surface's format; a
    // 16-bit surface gets just its first two bytes.
    memcpy(colorBytes, &color, sizeof colorBytes);
    const uint64_t colorBytesUsed = std::min<uint64_t>(bytesPerPixel, sizeof colorBytes);
    const uint64_t size = surface->memory.size();
    const uint64_t wanted = uint64_t(end - left);
    for (int64_t y = top; y < bottom; ++y) {
        // Painting stops at the first pixel that would end beyond the memory.
        const uint64_t start = uint64_t(y) * pitch + uint64_t(left) * bytesPerPixel;
        // The memory may be smaller than pitch times height says. With 100 bytes, a pitch of 32,
        // 4-byte pixels and 8 wanted from the left edge, row 3 starts at 96 and has room for 1.
        // Testing start first keeps size - start from wrapping around.
        const uint64_t pixels = start < size ? std::min(wanted, (size - start) / bytesPerPixel) : 0;
        if (pixels == 0)
            return;
        PaintRun(surface->memory.data() + start, pixels, bytesPerPixel, colorBytes, colorBytesUsed);
        // A shortened row has reached the end of the memory, and later rows start further on
        // still.
        if (pixels < wanted)
            return;
    }
}

}  // namespace

// There is no default case, so a compiler that warns about unhandled enumerators points out an Op
// without a name here.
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

FakeSurface MakeFakeSurface(uint32_t width, uint32_t height, int32_t pitch, uint32_t bitsPerPixel)
{
    FakeSurface surface;
    surface.width = width;
    surface.height = height;
    surface.pitch = pitch;
    surface.bitsPerPixel = bitsPerPixel;
    // Widening the pitch first makes this a size_t product instead of a 32-bit one.
    surface.memory.resize(pitch > 0 ? size_t(pitch) * height : 0);
    // A recognisable pattern makes untouched bytes tell apart from painted ones. It starts A5, A2,
    // AB and repeats after 256 bytes.
    for (size_t i = 0; i < surface.memory.size(); ++i)
        surface.memory[i] = uint8_t(0xA5 ^ (i * 7));
    return surface;
}

// The handle is the surface's own address, so the surface must stay in place and outlive its use.
// The caller keeps ownership, and FakeReset does not touch it.
HostSurface* AsHost(FakeSurface* surface)
{
    return reinterpret_cast<HostSurface*>(surface);
}

void FakeReset()
{
    FakeState& state = State();
    // These sets are the only record of the objects, so everything must be freed before the state
    // is replaced below.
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
    // Clearing keeps the vector's capacity, which is then moved back into the new state.
    calls.clear();
    state = FakeState();
    state.calls = std::move(calls);
}

// The occurrence counts from the last reset, including calls already made; FakeFailNext counts
// from now instead.
void FakeFail(Op op, int occurrence)
{
    State().failOn[op].insert(occurrence);
}

void FakeFailNext(Op op, int nth)
{
    FakeState& state = State();
    // If the op was seen 3 times, nth 1 arms the fourth call.
    state.failOn[op].insert(state.seen[int(op)] + nth);
}

// Disarms failures and brings back the DPI call with all its contexts. The log, the counters, live
// objects and the thread's current context stay, so FakeFail numbers still count from the last
// reset.
void FakeFailNothing()
{
    FakeState& state = State();
    state.failOn.clear();
    state.failAlways.clear();
    state.hasThreadDpiCall = true;
    memset(state.dpiRefused, 0, sizeof state.dpiRefused);
}

int FakeSeen(Op op)
{
    return State().seen[int(op)];
}

// Takes effect whatever the occurrence, until FakeFailNothing or FakeReset.
void FakeFailAlways(Op op)
{
    State().failAlways.insert(op);
}

// This is the live log, not a copy: further platform calls extend it and may invalidate references
// to its entries.
const std::vector<Call>& FakeCalls()
{
    return State().calls;
}

int FakeCount(Op op)
{
    int count = 0;
    for (const Call& call : State().calls)
        count += call.op == op;
    return count;
}

// The order is that of the calls, so those a window procedure makes come after the call that
// delivered its message.
std::vector<Op> FakeOps()
{
    std::vector<Op> ops;
    for (const Call& call : State().calls)
        ops.push_back(call.op);
    return ops;
}

int FakeLiveBrushes() { return int(State().brushes.size()); }
int FakeLiveDcs() { return int(State().dcs.size()); }
// Counts locks over all surfaces together. An unlock lowers it without checking for a matching
// lock, so a surplus unlock can make it negative.
int FakeLiveLocks() { return State().liveLocks; }
int FakeLiveBlocks() { return int(State().blocks.size()); }

PlatformStatus SurfaceGetDesc(HostSurface* surface, SurfaceDesc* desc)
{
    if (Record({Op::SurfaceGetDesc, surface}))
        return FakeFailure;
    const FakeSurface* fake = AsFake(surface);
    *desc = {fake->width, fake->height, fake->pitch};
    return PlatformOk;
}

PlatformStatus SurfaceGetBitCount(HostSurface* surface, uint32_t* bitsPerPixel)
{
    if (Record({Op::SurfaceGetBitCount, surface}))
        return FakeFailure;
    *bitsPerPixel = AsFake(surface)->bitsPerPixel;
    return PlatformOk;
}

PlatformStatus SurfaceLock(HostSurface* surface, uint8_t** address)
{
    FakeSurface* fake = AsFake(surface);
    // Unlocking does not lower lockCount, so it counts the successful locks so far. The first lock
    // gives memory and later ones give movedMemory if it is filled, as when a surface moves
    // between locks. Fills through a context still go to memory.
    const bool moved = fake->lockCount > 0 && !fake->movedMemory.empty();
    uint8_t* lockedAt = moved ? fake->movedMemory.data() : fake->memory.data();
    // The address is logged even when the lock fails, but the caller's pointer and both counts
    // stay as they were.
    if (Record({Op::SurfaceLock, surface, lockedAt}))
        return FakeFailure;
    ++fake->lockCount;
    ++State().liveLocks;
    *address = lockedAt;
    return PlatformOk;
}

PlatformStatus SurfaceUnlock(HostSurface* surface, uint8_t* address)
{
    // An unlock that fails still ends the lock: the host's surface is not
    // left locked by us either way.
    --State().liveLocks;
    if (Record({Op::SurfaceUnlock, surface, address}))
        return FakeFailure;
    return PlatformOk;
}

PlatformStatus SurfaceGetDC(HostSurface* surface, DcHandle* dc)
{
    if (Record({Op::SurfaceGetDC, surface}))
        return FakeFailure;
    FakeDc* fake = new FakeDc{AsFake(surface), nullptr};
    State().dcs.insert(fake);
    *dc = reinterpret_cast<DcHandle>(fake);
    return PlatformOk;
}

PlatformStatus SurfaceReleaseDC(HostSurface* surface, DcHandle dc)
{
    FakeDc* fake = reinterpret_cast<FakeDc*>(dc);
    // An armed failure marks the log entry and no more: the context is released and the status is
    // still PlatformOk.
    Record({Op::SurfaceReleaseDC, surface, nullptr, 0, {}});
    State().calls.back().object = fake;
    if (State().dcs.erase(fake))
        delete fake;
    return PlatformOk;
}

void* PlatformAllocZeroed(size_t bytes)
{
    if (Record({Op::AllocZeroed, nullptr, nullptr, bytes}))
        return nullptr;
    // Asking for at least one byte gives a zero-size request a real block of its own to free
    // later.
    void* block = calloc(1, bytes ? bytes : 1);
    State().blocks.insert(block);
    // Logging the address lets a test pair this entry with the later Free.
    State().calls.back().object = block;
    return block;
}

void PlatformFree(void* block)
{
    // Null, a foreign pointer or a second free of the same block is logged but not passed to free.
    Record({Op::Free, block});
    if (State().blocks.erase(block))
        free(block);
}

void PlatformHold(uint32_t milliseconds)
{
    // Nothing waits here; the requested time is only logged, so tests run at full speed.
    Record({Op::Sleep, nullptr, nullptr, milliseconds});
}

BrushHandle PlatformCreateBrushIndirect(const BrushDesc* desc)
{
    if (Record({Op::CreateBrush, nullptr, nullptr, desc->color}))
        return nullptr;
    FakeBrush* brush = new FakeBrush{desc->color};
    State().brushes.insert(brush);
    State().calls.back().object = brush;
    return reinterpret_cast<BrushHandle>(brush);
}

int32_t PlatformFillRect(DcHandle dc, const CodeRect* rect, BrushHandle brush)
{
    FakeDc* fakeDc = reinterpret_cast<FakeDc*>(dc);
    FakeBrush* fakeBrush = reinterpret_cast<FakeBrush*>(brush);
    // Both handles must be found before either is dereferenced. The stock white brush is not in
    // brushes, so a fill with it counts as unknown.
    const bool known = State().dcs.count(fakeDc) && State().brushes.count(fakeBrush);
    Call call = {Op::FillRect, fakeDc, nullptr, known ? fakeBrush->color : 0, *rect};
    // The owner is the surface or the window behind the context, and null for the screen.
    if (known)
        call.owner = fakeDc->surface != nullptr ? static_cast<const void*>(fakeDc->surface) : fakeDc->window;
    // A fill on a context or with a brush that does not exist paints nothing,
    // as a failed one does.
    if (Record(call) || !known) {
        State().calls.back().failed = true;
        return 0;
    }
    // A fill on a window or the screen succeeds without painting, since neither has pixel memory;
    // the log entry is its only trace.
    if (fakeDc->surface != nullptr)
        PaintPixels(fakeDc->surface, *rect, fakeBrush->color);
    return 1;
}

int32_t PlatformDeleteObject(BrushHandle brush)
{
    FakeBrush* fake = reinterpret_cast<FakeBrush*>(brush);
    // An armed failure does not keep the brush alive. The result is 0 only for a brush that is not
    // live, including the stock one.
    Record({Op::DeleteObject, fake});
    if (!State().brushes.erase(fake))
        return 0;
    delete fake;
    return 1;
}

namespace {

const uint32_t ClassAlreadyExists = 1410;  // ERROR_CLASS_ALREADY_EXISTS
const uint32_t NotEnoughMemory = 8;        // ERROR_NOT_ENOUGH_MEMORY
const uint32_t CannotFindClass = 1407;     // ERROR_CANNOT_FIND_WND_CLASS
const uint32_t MessagePaint = 0x000F;
const uint32_t MessageEraseBackground = 0x0014;
const uint32_t MessageDestroy = 0x0002;

// A count above zero shows that a window was created from the leftover class and received a
// message.
MessageResult PLATFORM_CALLBACK StaleProcedure(WindowHandle, uint32_t, MessageWParam, MessageLParam)
{
    ++State().staleCalls;
    return 0;
}

FakeWindow* AsFake(WindowHandle window)
{
    return reinterpret_cast<FakeWindow*>(window);
}

// Compares addresses before reading through the pointer, so null or an unknown handle gives false
// without being dereferenced.
bool IsAlive(FakeWindow* window)
{
    for (FakeWindow* known : State().windows)
        if (known == window)
            return window->alive;
    return false;
}

// The system hands messages straight to the window procedure, as for a
// window of the calling thread.
MessageResult Deliver(FakeWindow* window, uint32_t message, MessageWParam wParam, MessageLParam lParam)
{
    // The caller must have checked IsAlive. The procedure can call back into the platform
    // functions and grow the log and the window list, so no reference into either may be held
    // across this call.
    return window->procedure(reinterpret_cast<WindowHandle>(window), message, wParam, lParam);
}

DcHandle NewDc(FakeWindow* window)
{
    FakeDc* dc = new FakeDc{nullptr, window};
    State().dcs.insert(dc);
    return reinterpret_cast<DcHandle>(dc);
}

void DropDc(DcHandle dc)
{
    FakeDc* fake = reinterpret_cast<FakeDc*>(dc);
    if (State().dcs.erase(fake))
        delete fake;
}

}  // namespace

void FakeSetScreen(uint32_t width, uint32_t bitsPerPixel)
{
    State().screenWidth = width;
    State().screenBitsPerPixel = bitsPerPixel;
}

void FakeRegisterStaleClass(const char* className)
{
    WindowClass record = {};
    record.windowProcedure = StaleProcedure;
    // With the executable's module as owner, the class can be removed by PlatformUnregisterClass
    // given that module.
    record.instance = FakeExecutableModule();
    record.className = nullptr;
    // Replaces a class already registered under this name.
    State().classes[className] = FakeClass{record, className, true};
}

int FakeStaleProcedureCalls() { return State().staleCalls; }

const WindowClass* FakeRegisteredClass(const char* className)
{
    auto found = State().classes.find(className);
    // The pointer refers to the map's own entry and is valid until that class is unregistered or
    // the fake is reset.
    return found == State().classes.end() || found->second.stale ? nullptr : &found->second.record;
}

// Includes destroyed windows; FakeLiveWindows counts the others.
const std::vector<FakeWindow*>& FakeWindows() { return State().windows; }
ModuleHandle FakeExecutableModule() { return reinterpret_cast<ModuleHandle>(&executableModule); }
CursorHandle FakeArrowCursor() { return reinterpret_cast<CursorHandle>(&arrowCursor); }
BrushHandle FakeWhiteBrush() { return reinterpret_cast<BrushHandle>(&whiteBrush); }

int FakeLiveWindows()
{
    int alive = 0;
    for (FakeWindow* window : State().windows)
        alive += window->alive;
    return alive;
}

int32_t PlatformGetDeviceCaps(DcHandle dc, int32_t index)
{
    Record({Op::GetDeviceCaps, dc, nullptr, uint64_t(index)});
    return index == 12 ? int32_t(State().screenBitsPerPixel) : 0;  // BITSPIXEL
}

BrushHandle PlatformGetStockObject(int32_t object)
{
    Record({Op::GetStockObject, nullptr, nullptr, uint64_t(object)});
    return object == 0 ? FakeWhiteBrush() : nullptr;
}

ModuleHandle PlatformGetModuleHandle(const char* name)
{
    Record({Op::GetModuleHandle, name});
    return name == nullptr ? FakeExecutableModule() : nullptr;
}

uint32_t PlatformGetLastError()
{
    Record({Op::GetLastError, nullptr, nullptr, State().lastError});
    return State().lastError;
}

CursorHandle PlatformLoadCursor(ModuleHandle module, uint32_t cursorId)
{
    Record({Op::LoadCursor, module, nullptr, cursorId});
    // Only the predefined arrow exists, and as a system cursor it has to be asked for with a null
    // module.
    return module == nullptr && cursorId == 32512 ? FakeArrowCursor() : nullptr;
}

uint16_t PlatformRegisterClass(const WindowClass* windowClass)
{
    FakeState& state = State();
    // The armed failure is tested first, so it reports lack of memory even when the name is taken.
    if (Record({Op::RegisterClass, windowClass->className})) {
        state.lastError = NotEnoughMemory;
        return 0;
    }
    // A stale class counts as well, so registering over it fails until it has been unregistered.
    if (state.classes.count(windowClass->className)) {
        state.lastError = ClassAlreadyExists;
        return 0;
    }
    state.classes[windowClass->className] = FakeClass{*windowClass, windowClass->className, false};
    return state.nextAtom++;
}

int32_t PlatformUnregisterClass(const char* className, ModuleHandle module)
{
    Record({Op::UnregisterClass, className, nullptr, 0});
    auto found = State().classes.find(className);
    // A class can be removed only with the module that registered it. Windows already created keep
    // working, because they hold their own copy of the procedure.
    if (found == State().classes.end() || found->second.record.instance != module)
        return 0;
    State().classes.erase(found);
    return 1;
}

WindowHandle PlatformCreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                                    int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                                    void* menu, ModuleHandle instance, void* param)
{
    FakeState& state = State();
    Call call = {Op::CreateWindow, className, nullptr, exStyle, {x, y, width, height}};
    // Only top-level windows without a menu or creation parameter are supported; anything else
    // returns null and leaves lastError unchanged.
    const bool usable = parent == nullptr && menu == nullptr && param == nullptr;
    if (Record(call) || !usable)
        return nullptr;
    auto found = state.classes.find(className);
    if (found == state.classes.end()) {
        state.lastError = CannotFindClass;
        return nullptr;
    }
    // The new window starts without any message: its procedure first runs when a later call
    // delivers one.
    FakeWindow* window = new FakeWindow{found->second.record.windowProcedure, exStyle, style, className, title,
                                        instance};
    state.windows.push_back(window);
    state.calls.back().owner = window;
    return reinterpret_cast<WindowHandle>(window);
}

int32_t PlatformShowWindow(WindowHandle window, int32_t showCommand)
{
    Record({Op::ShowWindow, window, nullptr, uint64_t(showCommand)});
    FakeWindow* fake = AsFake(window);
    if (!IsAlive(fake))
        return 0;
    const bool wasShown = fake->shown;
    fake->shown = showCommand != 0;  // SW_HIDE
    // A paint becomes due when a hidden window is shown. Showing it again adds none, and hiding it
    // does not cancel one already due. The first show returns 0 and the second 1, the earlier
    // visibility.
    fake->paintPending = fake->paintPending || (fake->shown && !wasShown);
    return wasShown;
}

int32_t PlatformUpdateWindow(WindowHandle window)
{
    Record({Op::UpdateWindow, window});
    FakeWindow* fake = AsFake(window);
    if (!IsAlive(fake))
        return 0;
    // The pending flag is cleared by PlatformBeginPaint, not here, so a procedure that skips it
    // gets the paint message again on the next update.
    if (fake->paintPending)
        Deliver(fake, MessagePaint, 0, 0);
    return 1;
}

int32_t PlatformDestroyWindow(WindowHandle window)
{
    Record({Op::DestroyWindow, window});
    FakeWindow* fake = AsFake(window);
    if (!IsAlive(fake))
        return 0;
    // The window is still alive during this message, so its procedure can use the handle.
    // Afterwards a second destroy returns 0.
    Deliver(fake, MessageDestroy, 0, 0);
    fake->alive = false;
    return 1;
}

MessageResult PlatformSendMessage(WindowHandle window, uint32_t message, MessageWParam wParam, MessageLParam lParam)
{
    Record({Op::SendMessage, window, nullptr, message});
    FakeWindow* fake = AsFake(window);
    return IsAlive(fake) ? Deliver(fake, message, wParam, lParam) : 0;
}

MessageResult PlatformDefWindowProc(WindowHandle window, uint32_t message, MessageWParam, MessageLParam)
{
    Record({Op::DefWindowProc, window, nullptr, message});
    // Answers that the background was erased, though nothing is painted.
    return message == MessageEraseBackground ? 1 : 0;
}

DcHandle PlatformBeginPaint(WindowHandle window, PaintRecord* paint)
{
    Record({Op::BeginPaint, window});
    FakeWindow* fake = AsFake(window);
    // Zeroing comes before the check, so for a dead window the record holds a null context and a
    // following PlatformEndPaint releases nothing.
    memset(paint->bytes, 0, sizeof paint->bytes);
    if (!IsAlive(fake))
        return nullptr;
    DcHandle dc = NewDc(fake);
    // The erase message comes before the flag is cleared and before the caller can draw, with the
    // new context as its wParam.
    if (fake->paintPending)
        Deliver(fake, MessageEraseBackground, reinterpret_cast<MessageWParam>(dc), 0);
    fake->paintPending = false;
    memcpy(paint->bytes, &dc, sizeof dc);  // a PAINTSTRUCT starts with its hdc
    return dc;
}

int32_t PlatformEndPaint(WindowHandle window, const PaintRecord* paint)
{
    Record({Op::EndPaint, window});
    DcHandle dc = nullptr;
    // The context comes from the record that PlatformBeginPaint filled; ending the same paint
    // twice finds it gone and still returns 1.
    memcpy(&dc, paint->bytes, sizeof dc);
    DropDc(dc);
    return 1;
}

DcHandle PlatformGetDC(WindowHandle window)
{
    if (Record({Op::GetDC, window}))
        return nullptr;
    FakeWindow* fake = AsFake(window);
    // Null asks for the screen's context and is allowed; a destroyed or unknown window is not.
    if (window != nullptr && !IsAlive(fake))
        return nullptr;
    DcHandle dc = NewDc(fake);
    State().calls.back().owner = dc;
    return dc;
}

int32_t PlatformReleaseDC(WindowHandle window, DcHandle dc)
{
    Record({Op::ReleaseDC, window});
    State().calls.back().owner = dc;
    FakeDc* fake = reinterpret_cast<FakeDc*>(dc);
    // The lookup must come first, since the window field can be read only from a live context. One
    // taken for another window is refused and stays live.
    if (!State().dcs.count(fake) || fake->window != AsFake(window))
        return 0;
    DropDc(dc);
    return 1;
}

int32_t PlatformGetSystemMetrics(int32_t index)
{
    Record({Op::GetSystemMetrics, nullptr, nullptr, uint64_t(index)});
    return index == 0 ? int32_t(State().screenWidth) : 0;  // SM_CXSCREEN
}

FakeDpi FakeThreadDpi() { return State().threadDpi; }
// Switches the context without a log entry, so a test can set its starting point unnoticed.
void FakeSetThreadDpi(FakeDpi context) { State().threadDpi = context; }
// Handles are compared by address, one per context, and nothing is read through them.
DpiContext FakeDpiHandle(FakeDpi context) { return reinterpret_cast<DpiContext>(&dpiHandles[int(context)]); }
void FakeLackThreadDpiCall() { State().hasThreadDpiCall = false; }
void FakeRefuseDpi(FakeDpi context) { State().dpiRefused[int(context)] = true; }

// The aware contexts newest first, as the real layer tries them. A failure
// armed on the call refuses them all.
DpiContext PlatformEnterPerMonitorDpiContext()
{
    FakeState& state = State();
    const bool refusesAll = Record({Op::EnterDpiContext});
    // The reference holds because nothing else is recorded before the function returns.
    Call& call = state.calls.back();
    // Failure is assumed and withdrawn only once a context has been entered, so both null returns
    // leave the entry marked.
    call.failed = true;
    if (refusesAll || !state.hasThreadDpiCall)
        return nullptr;
    for (FakeDpi aware : {FakeDpi::PerMonitorAwareV2, FakeDpi::PerMonitorAware, FakeDpi::SystemAware}) {
        if (state.dpiRefused[int(aware)])
            continue;
        // Must be read before threadDpi changes. From Unaware with PerMonitorAwareV2 refused, the
        // thread ends in PerMonitorAware and the caller gets the handle for Unaware to restore
        // later.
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
    // An armed failure only marks the entry; the restore still takes place.
    Record({Op::RestoreDpiContext, previous});
    if (previous == nullptr || !state.hasThreadDpiCall)
        return;
    for (int context = 0; context < 4; ++context)
        if (previous == FakeDpiHandle(FakeDpi(context)))
            state.threadDpi = FakeDpi(context);
}
