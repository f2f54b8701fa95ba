// Classes, windows and their messages, the screen's width, and the device
// contexts of windows and of the screen.
#include <string.h>

#include "fake_state.h"

using namespace fake;

namespace {

// Only the addresses of these two matter: they serve as unique, non-null handles.
int executableModule;
int arrowCursor;

const uint32_t ClassAlreadyExists = 1410;  // ERROR_CLASS_ALREADY_EXISTS
const uint32_t NotEnoughMemory = 8;        // ERROR_NOT_ENOUGH_MEMORY
const uint32_t CannotFindClass = 1407;     // ERROR_CANNOT_FIND_WND_CLASS
const uint32_t MessagePaint = 0x000F;
const uint32_t MessageEraseBackground = 0x0014;
const uint32_t MessageDestroy = 0x0002;

// Does nothing but count, so a test can tell that a message reached the procedure of a stale
// class.
MessageResult PLATFORM_CALLBACK StaleProcedure(WindowHandle, uint32_t, MessageWParam, MessageLParam)
{
    ++State().staleCalls;
    return 0;
}

FakeWindow* AsFake(WindowHandle window)
{
    return reinterpret_cast<FakeWindow*>(window);
}

// Compares addresses before reading anything, so a null or unknown handle gives false without
// being dereferenced. A destroyed window is still found, with alive false.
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
    return window->procedure(reinterpret_cast<WindowHandle>(window), message, wParam, lParam);
}

// A null window makes the screen's context, in which both pointers are null.
DcHandle NewDc(FakeWindow* window)
{
    FakeDc* dc = new FakeDc{nullptr, window};
    State().dcs.insert(dc);
    return reinterpret_cast<DcHandle>(dc);
}

// Null and unknown handles are ignored, which PlatformEndPaint relies on when BeginPaint gave no
// context.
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

// The name lives in the map key and in FakeClass, not in the record. Giving it the executable's
// module lets PlatformUnregisterClass remove it for that module.
void FakeRegisterStaleClass(const char* className)
{
    WindowClass record = {};
    record.windowProcedure = StaleProcedure;
    record.instance = FakeExecutableModule();
    record.className = nullptr;
    State().classes[className] = FakeClass{record, className, true};
}

int FakeStaleProcedureCalls() { return State().staleCalls; }

// A stale class counts as not registered here, though PlatformRegisterClass still collides with
// it. The pointer leads into the map and lasts until the class is removed or the fake is reset.
const WindowClass* FakeRegisteredClass(const char* className)
{
    auto found = State().classes.find(className);
    return found == State().classes.end() || found->second.stale ? nullptr : &found->second.record;
}

const std::vector<FakeWindow*>& FakeWindows() { return State().windows; }
ModuleHandle FakeExecutableModule() { return reinterpret_cast<ModuleHandle>(&executableModule); }
CursorHandle FakeArrowCursor() { return reinterpret_cast<CursorHandle>(&arrowCursor); }

ModuleHandle PlatformGetModuleHandle(const char* name)
{
    Record({Op::GetModuleHandle, name});
    return name == nullptr ? FakeExecutableModule() : nullptr;
}

// Holds the last error set by a failed registration or a missing class; a later success doesn't
// clear it.
uint32_t PlatformGetLastError()
{
    Record({Op::GetLastError, nullptr, nullptr, State().lastError});
    return State().lastError;
}

CursorHandle PlatformLoadCursor(ModuleHandle module, uint32_t cursorId)
{
    Record({Op::LoadCursor, module, nullptr, cursorId});
    return module == nullptr && cursorId == 32512 ? FakeArrowCursor() : nullptr;
}

uint16_t PlatformRegisterClass(const WindowClass* windowClass)
{
    FakeState& state = State();
    // An armed failure is decided before the name is looked up, so it reports error 8 even for a
    // name that is already taken.
    if (Record({Op::RegisterClass, windowClass->className})) {
        state.lastError = NotEnoughMemory;
        return 0;
    }
    // Stale classes are in the same map, so one of the same name gives error 1410 until it is
    // unregistered.
    if (state.classes.count(windowClass->className)) {
        state.lastError = ClassAlreadyExists;
        return 0;
    }
    // The record is a copy, but its className still points at the caller's string; the key and
    // FakeClass::name have copies of their own.
    state.classes[windowClass->className] = FakeClass{*windowClass, windowClass->className, false};
    return state.nextAtom++;
}

int32_t PlatformUnregisterClass(const char* className, ModuleHandle module)
{
    Record({Op::UnregisterClass, className, nullptr, 0});
    auto found = State().classes.find(className);
    // The module must be the one the class was registered with, otherwise the class stays and the
    // result is 0.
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
    // Only a top-level window without menu or creation parameter is simulated. Other requests
    // return null and leave lastError as it was.
    const bool usable = parent == nullptr && menu == nullptr && param == nullptr;
    if (Record(call) || !usable)
        return nullptr;
    auto found = state.classes.find(className);
    if (found == state.classes.end()) {
        state.lastError = CannotFindClass;
        return nullptr;
    }
    // The procedure is copied from the class now, so unregistering the class later doesn't affect
    // this window. No message is sent during creation.
    FakeWindow* window = new FakeWindow{found->second.record.windowProcedure, exStyle, style, className, title,
                                        instance};
    state.windows.push_back(window);
    // Nothing was recorded since the CreateWindow entry, so the last entry is still that one.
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
    // Only the step from hidden to shown asks for a paint: showing a window twice leaves one
    // pending, and hiding it doesn't cancel that one.
    fake->paintPending = fake->paintPending || (fake->shown && !wasShown);
    return wasShown;
}

int32_t PlatformUpdateWindow(WindowHandle window)
{
    Record({Op::UpdateWindow, window});
    FakeWindow* fake = AsFake(window);
    if (!IsAlive(fake))
        return 0;
    // The flag is not cleared here but in PlatformBeginPaint. A procedure that handles the message
    // without calling it gets another paint on the next update.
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
    // Delivered while the window still counts as alive, so the procedure can use its handle in
    // calls made from inside the message.
    Deliver(fake, MessageDestroy, 0, 0);
    fake->alive = false;
    return 1;
}

MessageResult PlatformSendMessage(WindowHandle window, uint32_t message, MessageWParam wParam, MessageLParam lParam)
{
    Record({Op::SendMessage, window, nullptr, message});
    FakeWindow* fake = AsFake(window);
    // A message to a dead or unknown window is logged but not delivered, and the answer is 0.
    return IsAlive(fake) ? Deliver(fake, message, wParam, lParam) : 0;
}

MessageResult PlatformDefWindowProc(WindowHandle window, uint32_t message, MessageWParam, MessageLParam)
{
    Record({Op::DefWindowProc, window, nullptr, message});
    // 1 tells the sender that the background was erased; no fill is recorded for it.
    return message == MessageEraseBackground ? 1 : 0;
}

DcHandle PlatformBeginPaint(WindowHandle window, PaintRecord* paint)
{
    Record({Op::BeginPaint, window});
    FakeWindow* fake = AsFake(window);
    // Zeroed before the window is checked, so that after a null return PlatformEndPaint reads a
    // null context and drops nothing.
    memset(paint->bytes, 0, sizeof paint->bytes);
    if (!IsAlive(fake))
        return nullptr;
    // Made before the erase message, which carries the context in wParam. The message is sent only
    // when a paint was pending.
    DcHandle dc = NewDc(fake);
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
    // The context is read back from the record's first bytes, so the record must be the one
    // PlatformBeginPaint filled in.
    memcpy(&dc, paint->bytes, sizeof dc);
    DropDc(dc);
    return 1;
}

DcHandle PlatformGetDC(WindowHandle window)
{
    if (Record({Op::GetDC, window}))
        return nullptr;
    FakeWindow* fake = AsFake(window);
    // A null window stands for the screen and is allowed; another handle must belong to a living
    // window.
    if (window != nullptr && !IsAlive(fake))
        return nullptr;
    DcHandle dc = NewDc(fake);
    // Keeps the context handed out beside the window, so a test can pair this entry with the
    // ReleaseDC entry that gives it back.
    State().calls.back().owner = dc;
    return dc;
}

int32_t PlatformReleaseDC(WindowHandle window, DcHandle dc)
{
    Record({Op::ReleaseDC, window});
    State().calls.back().owner = dc;
    FakeDc* fake = reinterpret_cast<FakeDc*>(dc);
    // The context must go back with the window it came from: one taken for a window but released
    // with null gives 0 and still counts in FakeLiveDcs.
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
