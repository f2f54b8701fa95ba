// The hold and the host's messages. However the plug-in waits out a hold, the
// host's message queue is the host's: nothing in it is dispatched, removed or
// reordered during a call, and a message another thread sends meanwhile is
// handled only once the call has returned, by the host's own loop.
#include <gtest/gtest.h>

#include <vector>

#include "ddraw_surfaces.h"
#include "plugin_library.h"
#include "stopwatch.h"

namespace {

enum : UINT { FirstPosted = WM_APP + 1, SecondPosted, ThreadPosted, SentDuringHold };
// However long a loaded machine takes to get the call into its hold.
enum : DWORD { HoldBegunWithinMs = 30000 };
const char PopupClassName[] = "K2VInterlaceClass";  // the interlace commands' popup

// Global because a window procedure gets no pointer to the fixture. The procedure runs on the
// thread that made the window, the same one that calls the plug-in, so the counts need no lock.
struct HostWindowLog {
    volatile LONG insideCall = 0;
    int appMessagesInsideCall = 0;
    int sentHandled = 0;
    bool sentHandledInsideCall = false;
};
HostWindowLog Log;

LRESULT CALLBACK HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_APP) {
        if (Log.insideCall)
            ++Log.appMessagesInsideCall;
        if (message == SentDuringHold) {
            ++Log.sentHandled;
            // Keeps where the message was handled, which the total alone would not tell.
            Log.sentHandledInsideCall = Log.insideCall != 0;
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateHostWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWndProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "K2VHoldTestHost";
    // Each test registers the class again. Once it exists a repeat fails, and the window is made
    // from the class already there.
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, windowClass.lpszClassName, "host", WS_OVERLAPPEDWINDOW, 0, 100, 200, 200, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

enum Call { SurfaceHook, WindowCommand };

struct Sender {
    HWND window;
    Stopwatch* clock;
    Call call;
    const TestSurface* surface;
    const uint8_t* memory;  // the surface's, read without a lock during the call
    double returnedAtMs = 0;
    DWORD_PTR answered = 0;
    bool sentInsideCall = false;
};

// The call is in its hold: its code is up, on the surface (its first row,
// read without a lock) or in the popup.
bool InItsHold(const Sender& sender)
{
    if (InterlockedCompareExchange(&Log.insideCall, 0, 0) == 0)
        return false;
    if (sender.call == WindowCommand)
        return FindWindowA(PopupClassName, nullptr) != nullptr;
    const std::vector<uint8_t> seen(sender.memory, sender.memory + size_t(sender.surface->pitch) * sender.surface->height);
    return RowIs(*sender.surface, seen, 0, Red);
}

// Sends once the call is in its hold, waited for, not timed.
DWORD WINAPI SendDuringHold(void* context)
{
    Sender* sender = static_cast<Sender*>(context);
    const DWORD start = GetTickCount();
    while (!InItsHold(*sender) && GetTickCount() - start < HoldBegunWithinMs)
        Sleep(1);
    sender->sentInsideCall = InterlockedCompareExchange(&Log.insideCall, 0, 0) != 0;
    SendMessageTimeoutA(sender->window, SentDuringHold, 0, 0, SMTO_NORMAL, 10000, &sender->answered);
    sender->returnedAtMs = sender->clock->ElapsedMs();
    return 0;
}

class HoldAndMessages : public ::testing::TestWithParam<Call> {
protected:
    // A failed assertion here skips the test body, but TearDown still runs with whatever was set
    // up by then.
    void SetUp() override
    {
        Log = HostWindowLog();
        ASSERT_TRUE(LoadPlugin(&plugin));
        ASSERT_TRUE(CreateTestSurface(64, 16, 32, &surface));
        window = CreateHostWindow();
        ASSERT_NE(window, nullptr);
        plugin.postInitialize(0, 0, 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        ReleaseTestSurface(&surface);
        UnloadPlugin(&plugin);
    }

    int32_t CallPlugin()
    {
        // The flag is up just for the plug-in's call, so anything HostWndProc handles meanwhile
        // was dispatched from within it.
        InterlockedExchange(&Log.insideCall, 1);
        // The interlace command is given slot 0, the one that holds; the interlace tests expect
        // other slots to be refused at once.
        const int32_t result = GetParam() == SurfaceHook
                                   ? plugin.postStart(0, 0, 0, surface.surface, surface.surface)
                                   : plugin.interlaceStart(0, 0);
        InterlockedExchange(&Log.insideCall, 0);
        return result;
    }

    PluginLibrary plugin;
    TestSurface surface;
    HWND window = nullptr;
};

TEST_P(HoldAndMessages, PostedMessagesAreStillQueuedInTheirOrderAfterTheCall)
{
    PostMessageA(window, FirstPosted, 11, 0);
    PostMessageA(window, SecondPosted, 22, 0);
    // Posted to the thread, not a window, so it comes back with a null hwnd, and a loop that
    // dispatched it would lose it without a trace in Log.
    PostThreadMessageA(GetCurrentThreadId(), ThreadPosted, 33, 0);

    EXPECT_EQ(CallPlugin(), ResultOk);
    EXPECT_EQ(Log.appMessagesInsideCall, 0);

    const struct {
        UINT message;
        WPARAM wParam;
        HWND window;
    } expected[] = {{FirstPosted, 11, window}, {SecondPosted, 22, window}, {ThreadPosted, 33, nullptr}};
    for (const auto& posted : expected) {
        MSG message = {};
        // The null window takes in both window and thread messages. The calls fetch 11, 22 and 33
        // in turn; a message lost or moved during the call shows up as a mismatch or an empty
        // queue.
        ASSERT_TRUE(PeekMessageA(&message, nullptr, FirstPosted, ThreadPosted, PM_REMOVE));
        EXPECT_EQ(message.message, posted.message);
        EXPECT_EQ(message.wParam, posted.wParam);
        EXPECT_EQ(message.hwnd, posted.window);
    }
    MSG extra;
    // Anything still in the range would be a message posted twice.
    EXPECT_FALSE(PeekMessageA(&extra, nullptr, FirstPosted, ThreadPosted, PM_REMOVE));
}

TEST_P(HoldAndMessages, AMessageSentDuringTheHoldIsHandledOnlyByTheHostsLoopAfterwards)
{
    Stopwatch clock;
    Sender sender = {window, &clock, GetParam(), &surface, MemoryOfSurface(surface)};
    ASSERT_NE(sender.memory, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, SendDuringHold, &sender, 0, nullptr);
    ASSERT_NE(thread, nullptr);

    EXPECT_EQ(CallPlugin(), ResultOk);
    const double callEndMs = clock.ElapsedMs();
    EXPECT_EQ(Log.sentHandled, 0) << "handled inside the plug-in's call";

    // The host's loop: the sent message is handled here, and the sender is released.
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    CloseHandle(thread);
    ASSERT_TRUE(sender.sentInsideCall) << "the call never reached its hold while the sender waited";
    EXPECT_EQ(Log.sentHandled, 1);
    EXPECT_FALSE(Log.sentHandledInsideCall);
    EXPECT_GE(sender.returnedAtMs, callEndMs);
}

INSTANTIATE_TEST_SUITE_P(Calls, HoldAndMessages, testing::Values(SurfaceHook, WindowCommand),
                         [](const testing::TestParamInfo<Call>& info) {
                             // Gives each case a readable suffix in place of its index; GoogleTest
                             // needs these to be unique and free of spaces.
                             return info.param == SurfaceHook ? std::string("SurfaceHook")
                                                              : std::string("InterlaceCommand");
                         });

}  // namespace
