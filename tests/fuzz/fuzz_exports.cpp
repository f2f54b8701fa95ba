// Calls the sixteen exports as a host might: in any order, with any slot and
// argument, on surfaces of any layout, with any platform call on the way made
// to fail, against the recording fake. After every call it checks that the
// result is one the export may return and the one the model expects; that
// every brush, device context, lock, save buffer and window taken was given
// back; that the hold happened exactly when it should, for its time; that no
// byte outside the band changed, and after ResultOk or ErrFourBitDepth none
// inside it either; and that the slot table matches the model. Reads and
// writes outside a simulated surface are AddressSanitizer's to catch: each
// surface's memory is a heap block of exactly the size its layout describes.
//
// The input is a sequence of steps, each led by one byte (modulo 18):
//   0 to 15  call the export with that ordinal minus one (see Export), then
//            slot, first and third argument, then what the export takes:
//            surfaces and failures for a lifecycle hook, the eighth argument
//            for K2V_DDPreQueue, failures and the system's thread DPI calls
//            for an interlace command
//   16       the host unloads and reloads the library: the flags and the class
//            atom start at zero again, a registered class is left behind
//   17       the screen changes width and depth
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "export_model.h"
#include "exports/exports.h"
#include "exports/slot_table.h"
#include "fake_platform.h"
#include "fuzz_input.h"
#include "signal/interlace_window.h"
#include "signal/mode_codes.h"
#include "signal/result_codes.h"

namespace {

// ASan serves a block of up to 128 KiB, its redzone included, from memory it
// reuses; a larger one is mapped, faulted in page by page and unmapped each
// time, which cost more than all else the target does. This still holds a
// 1920-pixel row of 32 bits sixteen times.
const uint64_t MaxSurfaceBytes = (1 << 17) - 4096;
const size_t RefusedSurfaceBytes = 64;  // all a surface gets whose layout must be refused

struct World {
    SlotModel slots;
    uint32_t screenDepth = 32;
    bool staleClass = false;  // a class left behind by the copy loaded before
    int step = 0;
    const char* doing = "";
    int32_t lastResult = 0;
};

World world;

void Check(bool ok, const char* what)
{
    if (ok)
        return;
    fprintf(stderr, "step %d, %s: %s\n", world.step, world.doing, what);
    abort();
}

uint32_t Depth(FuzzInput& in)
{
    static const uint32_t depths[] = {32, 24, 16, 8, 4, 1, 15};
    const uint8_t choice = in.Byte() % 8;
    return choice < 7 ? depths[choice] : in.Word();
}

uint32_t Slot(FuzzInput& in)
{
    static const uint32_t slots[] = {0, 1, 2, 3, 4, 0xFFFFFFFF, 0x80000000};
    const uint8_t choice = in.Byte() % 8;
    return choice < 7 ? slots[choice] : in.Word();
}

// Bytes no fill of the fake produces in a row, made once. A surface's memory
// is a copy of them from an offset of the input's choosing, so that what it
// held before a call is there to compare with without a copy of its own.
const uint8_t* Pattern(uint8_t seed)
{
    static const std::vector<uint8_t> pattern = [] {
        std::vector<uint8_t> bytes(MaxSurfaceBytes + 256);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(0xA5 ^ (i * 7) ^ (i >> 8));
        return bytes;
    }();
    return pattern.data() + seed;
}

void FillPattern(FakeSurface* surface, size_t bytes, uint8_t seed)
{
    surface->memory.assign(Pattern(seed), Pattern(seed) + bytes);
}

bool SignallerAccepts(const FakeSurface& s)
{
    return s.pitch > 0 && s.height >= CodeLineCount && uint64_t(CodeLineCount) * uint32_t(s.pitch) <= UINT32_MAX;
}

// A target of any depth, width, height and pitch. A layout the signaller may
// use is backed by exactly pitch x height bytes; one it must refuse gets a
// small block, so that using it anyway reads beyond the block. *before points
// at what the memory holds now.
FakeSurface TargetSurface(FuzzInput& in, const uint8_t** before)
{
    FakeSurface s;
    s.bitsPerPixel = Depth(in);
    const uint8_t shape = in.Byte();
    uint64_t width = shape & 0x80 ? in.Word() : uint16_t(in.Half() ^ 640);
    s.height = uint8_t(in.Byte() + 12);  // 0 gives the band and two rows below it
    const uint8_t pad = in.Byte();
    const uint32_t raw = in.Word();
    const uint64_t bytesPerPixel = s.bitsPerPixel >= 8 ? s.bitsPerPixel / 8 : 1;
    if (width * bytesPerPixel * s.height > MaxSurfaceBytes)
        width %= MaxSurfaceBytes / (bytesPerPixel * s.height) + 1;
    s.width = uint32_t(width);
    const uint64_t rowBytes = width * bytesPerPixel;
    int64_t pitch = 0;
    switch ((shape & 0x7F) % 6) {
    case 0: pitch = int64_t(rowBytes + pad); break;
    case 1: pitch = 0; break;
    case 2: pitch = -int64_t(rowBytes + pad + 1); break;
    case 3: pitch = 0x1999999A + raw % (0x7FFFFFFF - 0x1999999A + 1); break;  // ten rows overflow 32 bits
    case 4: pitch = int32_t(raw); break;
    default: pitch = rowBytes > pad ? int64_t(rowBytes - pad) : 1; break;  // rows closer than their width
    }
    s.pitch = int32_t(pitch);
    const bool usable = SignallerAccepts(s);
    if (usable && uint64_t(s.pitch) * s.height > MaxSurfaceBytes)
        s.pitch = int32_t(1 + uint32_t(s.pitch) % (MaxSurfaceBytes / s.height));
    FillPattern(&s, usable ? size_t(s.pitch) * s.height : RefusedSurfaceBytes, pad);
    *before = Pattern(pad);
    return s;
}

FakeSurface FormatSurface(FuzzInput& in)
{
    FakeSurface s;
    s.bitsPerPixel = Depth(in);
    s.width = s.height = 1;
    s.pitch = 4;
    FillPattern(&s, 4, 0x3C);
    return s;
}

enum : uint32_t {
    FailDescribe = 1 << 0,
    FailFormat = 1 << 1,
    FailSaveLock = 1 << 2,
    FailRestoreLock = 1 << 3,
    FailSaveUnlock = 1 << 4,
    FailRestoreUnlock = 1 << 5,
    FailCodeDc = 1 << 6,
    FailFillDc = 1 << 7,
    FailSaveBuffer = 1 << 8,
    FailBrush = 1 << 9,
    FailFill = 1 << 10,
    FailReleaseDc = 1 << 11,
};

void ArmSurfaceFailures(uint32_t plan, uint8_t brushNth, uint8_t fillNth)
{
    const struct {
        uint32_t bit;
        Op op;
        int nth;
    } points[] = {
        {FailDescribe, Op::SurfaceGetDesc, 1},   {FailFormat, Op::SurfaceGetBitCount, 1},
        {FailSaveLock, Op::SurfaceLock, 1},      {FailRestoreLock, Op::SurfaceLock, 2},
        {FailSaveUnlock, Op::SurfaceUnlock, 1},  {FailRestoreUnlock, Op::SurfaceUnlock, 2},
        {FailCodeDc, Op::SurfaceGetDC, 1},       {FailFillDc, Op::SurfaceGetDC, 2},
        {FailSaveBuffer, Op::AllocZeroed, 1},    {FailBrush, Op::CreateBrush, 1 + brushNth % 12},
        {FailFill, Op::FillRect, 1 + fillNth % 12}, {FailReleaseDc, Op::SurfaceReleaseDC, 1},
    };
    for (const auto& point : points)
        if (plan & point.bit)
            FakeFailNext(point.op, point.nth);
}

// The calls of the log from index `from` on: the current export's. A view,
// not a copy; nothing is logged while it is read.
struct CallSpan {
    const Call* first;
    const Call* last;
    const Call* begin() const { return first; }
    const Call* end() const { return last; }
    bool empty() const { return first == last; }
};

CallSpan CallsSince(size_t from)
{
    const std::vector<Call>& calls = FakeCalls();
    return {calls.data() + from, calls.data() + calls.size()};
}

void CheckNothingHeld()
{
    Check(FakeLiveBrushes() == 0, "a brush was not deleted");
    Check(FakeLiveDcs() == 0, "a device context was not released");
    Check(FakeLiveLocks() == 0, "a lock was not ended");
    Check(FakeLiveBlocks() == 0, "a save buffer was not freed");
    Check(FakeLiveWindows() == 0, "a window is still alive");
    Check(FakeStaleProcedureCalls() == 0, "a window procedure of an unloaded copy ran");
}

void CheckHold(const CallSpan& calls, bool holds, uint32_t holdMs)
{
    int sleeps = 0;
    for (const Call& call : calls) {
        if (call.op != Op::Sleep)
            continue;
        ++sleeps;
        Check(call.value == holdMs, "held for the wrong time");
    }
    Check(sleeps == (holds ? 1 : 0), holds ? "the hold did not happen once" : "held when it should not");
}

void CheckSlots()
{
    for (uint32_t slot = 0; slot < SlotCount; ++slot) {
        Check(SlotInitialized[slot] == world.slots.initialized[slot], "SlotInitialized differs from the model");
        Check(SlotCodeShown[slot] == world.slots.codeShown[slot], "SlotCodeShown differs from the model");
    }
}

int32_t CallHook(Export e, uint32_t first, uint32_t slot, uint32_t third, HostSurface* format, HostSurface* target)
{
    switch (e) {
    case Export::PostInitialize: return K2V_DDPostInitialize(first, slot, third, format, target);
    case Export::PreDeinitialize: return K2V_DDPreDeinitialize(first, slot, third, format, target);
    case Export::PreStart: return K2V_DDPreStart(first, slot, third, format, target);
    case Export::PostStart: return K2V_DDPostStart(first, slot, third, format, target);
    case Export::PostQueue: return K2V_DDPostQueue(first, slot, third, format, target);
    case Export::PreDisplay: return K2V_DDPreDisplay(first, slot, third, format, target);
    case Export::PostDisplay: return K2V_DDPostDisplay(first, slot, third, format, target);
    case Export::PrePause: return K2V_DDPrePause(first, slot, third, format, target);
    case Export::PostPause: return K2V_DDPostPause(first, slot, third, format, target);
    case Export::Configure: return K2V_DDConfigure(first, slot, third, format, target);
    case Export::PreDisplayRect: return K2V_DDPreDisplayRect(first, slot, third, format, target);
    case Export::PostInitializeEx: return K2V_DDPostInitializeEx(first, slot, third, format, target);
    default: break;
    }
    Check(false, "not a lifecycle hook");
    return -1;
}

void CheckSurfaceUse(const CallSpan& calls, const FakeSurface* format, const FakeSurface* target)
{
    for (const Call& call : calls) {
        switch (call.op) {
        case Op::SurfaceGetBitCount: Check(call.object == format, "a depth was read off the target"); break;
        case Op::SurfaceGetDesc:
        case Op::SurfaceLock:
        case Op::SurfaceUnlock:
        case Op::SurfaceGetDC: Check(call.object == target, "the format surface was used as a target"); break;
        case Op::FillRect: Check(call.failed || call.owner == target, "a fill landed off the target"); break;
        default: break;
        }
    }
}

// One of the thirteen lifecycle hooks, on fresh surfaces of the input's making.
void RunLifecycleHook(FuzzInput& in, Export e, uint32_t first, uint32_t slot, uint32_t third)
{
    const uint8_t choice = in.Byte();
    const uint8_t* targetBefore = nullptr;
    FakeSurface target = TargetSurface(in, &targetBefore);
    FakeSurface format = FormatSurface(in);
    const uint32_t plan = in.Half();
    const uint8_t brushNth = in.Byte();
    const uint8_t fillNth = in.Byte();
    // K2V_DDPreQueue alone takes three more: its sixth, seventh and eighth.
    bool queueValueGiven = false;
    uint32_t queueValue[3] = {0xA1A1A1A1, 0, 0xB2B2B2B2};
    uint32_t sixth = 0, seventh = 0;
    if (e == Export::PreQueue) {
        queueValueGiven = (in.Byte() & 1) == 0;
        queueValue[1] = in.Word();
        sixth = in.Word();
        seventh = in.Word();
    }

    FakeSurface* targetUsed = (choice & 4) ? nullptr : &target;
    FakeSurface* formatUsed = nullptr;
    switch (choice % 3) {
    case 0: formatUsed = &format; break;
    case 1: formatUsed = targetUsed; break;
    default: break;
    }
    const std::vector<uint8_t> formatBefore = format.memory;

    const Decision d = Decide(e, slot, world.slots);
    SurfacePlan p = {};
    p.formatPresent = formatUsed != nullptr;
    p.targetPresent = targetUsed != nullptr;
    p.describeFails = plan & FailDescribe;
    p.formatFails = plan & FailFormat;
    p.height = target.height;
    p.pitch = target.pitch;
    p.depth = formatUsed != nullptr ? formatUsed->bitsPerPixel : 0;
    p.saveLockFails = plan & FailSaveLock;
    p.saveBufferFails = plan & FailSaveBuffer;
    p.saveUnlockFails = plan & FailSaveUnlock;
    p.codeDcFails = plan & FailCodeDc;
    p.fillDcFails = plan & FailFillDc;
    p.restoreLockFails = plan & FailRestoreLock;
    const Outcome expected = d.signal == Signal::OnSurface ? PredictSurfaceSignal(p) : Outcome{d.result, false, true};

    ArmSurfaceFailures(plan, brushNth, fillNth);
    const size_t logBefore = FakeCalls().size();
    HostSurface* formatHost = formatUsed != nullptr ? AsHost(formatUsed) : nullptr;
    HostSurface* targetHost = targetUsed != nullptr ? AsHost(targetUsed) : nullptr;
    const int32_t result = e == Export::PreQueue ? K2V_DDPreQueue(first, slot, third, formatHost, targetHost, sixth,
                                                                  seventh, queueValueGiven ? &queueValue[1] : nullptr)
                                                 : CallHook(e, first, slot, third, formatHost, targetHost);
    FakeFailNothing();
    MoveFlags(e, slot, &world.slots);
    world.lastResult = result;

    Check(MayReturn(e, result), "a result this export never returns");
    Check(result == expected.result, "a result other than the model's");
    CheckNothingHeld();
    const CallSpan calls = CallsSince(logBefore);
    if (d.signal == Signal::None)
        Check(calls.empty(), "a hook that does not paint reached the platform");
    CheckHold(calls, expected.holds, d.holdMs);
    CheckSurfaceUse(calls, formatUsed, targetUsed);

    const size_t band = target.pitch > 0 ? std::min<uint64_t>(target.memory.size(),
                                                              uint64_t(CodeLineCount) * uint32_t(target.pitch))
                                         : 0;
    Check(memcmp(target.memory.data() + band, targetBefore + band, target.memory.size() - band) == 0,
          "bytes outside the band changed");
    if (expected.bandPutBack || result == ResultOk || result == ErrFourBitDepth)
        Check(memcmp(target.memory.data(), targetBefore, band) == 0, "the band was not put back exactly");
    Check(format.memory == formatBefore, "the format surface changed");
    if (e == Export::PreQueue) {
        Check(queueValue[0] == 0xA1A1A1A1 && queueValue[2] == 0xB2B2B2B2, "wrote beside the eighth argument");
        Check(!queueValueGiven || queueValue[1] == 0, "the eighth argument's value was not cleared");
    }
}

bool ClassRegistered()
{
    const WindowClass* record = FakeRegisteredClass(InterlaceClassName);
    return record != nullptr && record->windowProcedure == InterlaceWndProc;
}

// Which thread DPI context the system lets a signal enter, by two bits of
// the command's plan; the host's thread is unaware. Returns the context the
// signal runs in.
FakeDpi ArmDpiSystem(uint8_t choice)
{
    switch (choice) {
    case 0: return FakeDpi::PerMonitorAwareV2;
    case 1: FakeRefuseDpi(FakeDpi::PerMonitorAwareV2); return FakeDpi::PerMonitorAware;  // Windows 10 1607
    case 2: FakeLackThreadDpiCall(); return FakeDpi::Unaware;                              // Windows 7 and 8.1
    default: FakeFailNext(Op::EnterDpiContext, 1); return FakeDpi::Unaware;               // refuses every one
    }
}

// A signal enters its context first and puts the host's back last; every
// call between is made in the one it entered.
void CheckDpiContext(const CallSpan& calls, FakeDpi during)
{
    Check(FakeThreadDpi() == FakeDpi::Unaware, "the host's thread DPI context was not put back");
    if (calls.empty())
        return;
    const Call& enter = *calls.begin();
    const Call& restore = *(calls.end() - 1);
    Check(enter.op == Op::EnterDpiContext, "a call before the DPI context was entered");
    Check(restore.op == Op::RestoreDpiContext, "a call after the DPI context was put back");
    Check(restore.object == enter.object, "put back another DPI context than the host's");
    for (const Call* call = calls.begin() + 1; call + 1 < calls.end(); ++call)
        Check(call->threadDpi == during && call->op != Op::EnterDpiContext && call->op != Op::RestoreDpiContext,
              "a call outside the signal's DPI context");
}

// One of the three interlace commands.
void RunInterlaceCommand(FuzzInput& in, Export e, uint32_t first, uint32_t slot, uint32_t third)
{
    const uint8_t plan = in.Byte();
    const uint8_t brushNth = in.Byte();
    const uint8_t fillNth = in.Byte();
    const bool failFirstRegistration = plan & 1, failSecondRegistration = plan & 2, failCreation = plan & 4;
    if (failFirstRegistration)
        FakeFailNext(Op::RegisterClass, 1);
    if (failSecondRegistration)
        FakeFailNext(Op::RegisterClass, 2);
    if (failCreation)
        FakeFailNext(Op::CreateWindow, 1);
    if (plan & 8)
        FakeFailNext(Op::GetDC, 1);
    if (plan & 16)
        FakeFailNext(Op::CreateBrush, 1 + brushNth % 24);
    if (plan & 32)
        FakeFailNext(Op::FillRect, 1 + fillNth % 24);
    const FakeDpi during = ArmDpiSystem(plan >> 6);

    // Whether the class is there after the call, and so the window.
    bool registered = ClassAtom != 0;
    bool staleAfter = world.staleClass;
    if (slot == 0 && !registered) {
        if (!world.staleClass) {
            registered = !failFirstRegistration;
        } else if (!failFirstRegistration) {
            staleAfter = false;
            registered = !failSecondRegistration;
        }
    }
    const bool windowMade = slot == 0 && registered && !failCreation;
    const Outcome expected = PredictWindowSignal(slot, world.screenDepth);

    const SlotModel slotsBefore = world.slots;
    const size_t windowsBefore = FakeWindows().size();
    const size_t logBefore = FakeCalls().size();
    int32_t result = 0;
    switch (e) {
    case Export::InterlaceStart: result = K2V_DDInterlaceStart(first, slot); break;
    case Export::InterlaceStop: result = K2V_DDInterlaceStop(first, slot); break;
    default: result = K2V_DDInterlaceReversed(first, slot, third); break;
    }
    FakeFailNothing();
    world.lastResult = result;

    Check(MayReturn(e, result), "a result this command never returns");
    Check(result == expected.result, "a result other than the model's");
    CheckNothingHeld();
    const CallSpan calls = CallsSince(logBefore);
    if (slot != 0)
        Check(calls.empty(), "a slot other than 0 reached the platform");
    CheckHold(calls, expected.holds, LongHold);
    CheckDpiContext(calls, during);
    Check(memcmp(&slotsBefore, &world.slots, sizeof slotsBefore) == 0, "model moved by a command");

    if (slot == 0) {
        Check((ClassAtom != 0) == registered, "the class atom differs from the model");
        Check(!registered || ClassRegistered(), "the atom is set but the class is not ours");
        world.staleClass = staleAfter;
    }
    Check(FakeWindows().size() - windowsBefore == (windowMade ? 1u : 0u), "a window made when none was due");
    const void* paintsOn = windowMade ? FakeWindows().back() : nullptr;
    for (const Call& call : calls)
        if (call.op == Op::FillRect && !call.failed)
            Check(call.owner == paintsOn, "painted beside the window");
}

// K2V_FUZZ_TRACE=1 prints each call, to follow an input the fuzzer saved.
void Trace(uint32_t slot, size_t logBefore)
{
    static const bool tracing = getenv("K2V_FUZZ_TRACE") != nullptr;
    if (!tracing)
        return;
    int sleeps = 0;
    for (const Call& call : CallsSince(logBefore))
        sleeps += call.op == Op::Sleep;
    fprintf(stderr, "step %d: %s slot %#x -> %#x, %d platform calls, %d holds\n", world.step, world.doing, slot,
            unsigned(world.lastResult), int(FakeCalls().size() - logBefore), sleeps);
}

void RunExport(FuzzInput& in, Export e)
{
    world.doing = ExportName(e);
    const uint32_t slot = Slot(in);
    const uint32_t first = in.Word();
    const uint32_t third = in.Word();
    const size_t logBefore = FakeCalls().size();
    if (IsInterlaceCommand(e))
        RunInterlaceCommand(in, e, first, slot, third);
    else
        RunLifecycleHook(in, e, first, slot, third);
    CheckSlots();
    Trace(slot, logBefore);
}

// A fresh copy of the library: flags and atom at zero. The class the old copy
// registered stays, its window procedure gone with the old code.
void ReloadLibrary()
{
    world.doing = "reload";
    memset(SlotInitialized, 0, sizeof SlotInitialized);
    memset(SlotCodeShown, 0, sizeof SlotCodeShown);
    world.slots = SlotModel();
    if (ClassAtom != 0 || ClassRegistered()) {
        FakeRegisterStaleClass(InterlaceClassName);
        world.staleClass = true;
    }
    ClassAtom = 0;
}

void ChangeScreen(FuzzInput& in)
{
    world.doing = "screen";
    world.screenDepth = Depth(in);
    FakeSetScreen(in.Half(), world.screenDepth);
}

void StartInput()
{
    FakeReset();
    FakeSetScreen(1280, 32);
    ClassAtom = 0;
    memset(SlotInitialized, 0, sizeof SlotInitialized);
    memset(SlotCodeShown, 0, sizeof SlotCodeShown);
    world = World();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartInput();
    FuzzInput in = {data, size};
    while (!in.Empty()) {
        ++world.step;
        const uint8_t op = in.Byte() % (ExportCount + 2);
        if (op < ExportCount)
            RunExport(in, Export(op));
        else if (op == ExportCount)
            ReloadLibrary();
        else
            ChangeScreen(in);
    }
    // The fake keeps every window made until it is reset; an input leaves none.
    FakeReset();
    return 0;
}
