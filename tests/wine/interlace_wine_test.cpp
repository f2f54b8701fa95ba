// The three interlace commands through the built DLL's exports, on the real
// screen. While a command holds, a watching thread finds its popup, reads its
// place and styles, and reads the rows through the window's own device
// context and through the screen's; the painting thread handles no messages
// during the hold, so nothing else would show them. The test program declares
// no DPI awareness, as a legacy host does; the watcher looks in physical
// pixels, so that on a desktop scaled for DPI it sees the popup as the screen
// shows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "stopwatch.h"

namespace {

const char ClassName[] = "K2VInterlaceClass";
const char WindowTitle[] = "K2VInterlaceWindow";
const int WindowRows = 20;

// The code in rows 0 to 9, black in rows 10 to 19.
std::vector<COLORREF> WindowBand(const std::vector<COLORREF>& code)
{
    std::vector<COLORREF> band = code;
    band.resize(WindowRows, Black);
    return band;
}

// Each row's colour if it is one colour at its left end, middle and right
// end; CLR_INVALID where it is not.
std::vector<COLORREF> ReadRows(HDC dc, int width)
{
    std::vector<COLORREF> rows;
    for (int row = 0; row < WindowRows; ++row) {
        const COLORREF left = GetPixel(dc, 0, row);
        const bool even = GetPixel(dc, width / 2, row) == left && GetPixel(dc, width - 1, row) == left;
        rows.push_back(even ? left : CLR_INVALID);
    }
    return rows;
}

// The display mode's width: physical pixels, which no DPI context scales.
int PhysicalScreenWidth()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    return EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? int(mode.dmPelsWidth) : 0;
}

// Per-monitor aware v2 where the system knows it (Wine 8 does not), else
// per-monitor aware.
DPI_AWARENESS_CONTEXT EnterPerMonitorAware()
{
    DPI_AWARENESS_CONTEXT previous = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return previous != nullptr ? previous : SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

DPI_AWARENESS AwarenessOf(DPI_AWARENESS_CONTEXT context)
{
    return GetAwarenessFromDpiAwarenessContext(context);
}

HWND FindOwnPopup()
{
    HWND window = FindWindowA(ClassName, WindowTitle);
    DWORD process = 0;
    if (window != nullptr)
        GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId() ? window : nullptr;
}

// What the watching thread saw of the popup while the command held.
struct Sighting {
    HWND window = nullptr;
    RECT rect = {};  // in physical pixels
    LONG style = 0, exStyle = 0;
    DPI_AWARENESS awareness = DPI_AWARENESS_INVALID;  // the popup's
    std::vector<COLORREF> windowRows, screenRows;
};

struct Watch {
    std::vector<COLORREF> expected;
    HANDLE done = nullptr;  // set by the test thread once the command returned
    Sighting seen;
};

// Keeps reading until the window shows the expected rows (or the command is
// over), so the last reading is the one to judge.
DWORD WINAPI WatchForPopup(void* parameter)
{
    Watch* watch = static_cast<Watch*>(parameter);
    EnterPerMonitorAware();
    const int width = PhysicalScreenWidth();
    while (WaitForSingleObject(watch->done, 1) == WAIT_TIMEOUT) {
        HWND window = FindOwnPopup();
        if (window == nullptr)
            continue;
        // The rows first: the popup is made hidden and shown before its
        // rows are painted, so once they are there its styles are the ones
        // it holds with.
        Sighting seen;
        seen.window = window;
        HDC windowDc = GetDC(window);
        seen.windowRows = ReadRows(windowDc, width);
        ReleaseDC(window, windowDc);
        HDC screenDc = GetDC(nullptr);
        seen.screenRows = ReadRows(screenDc, width);
        ReleaseDC(nullptr, screenDc);
        GetWindowRect(window, &seen.rect);
        seen.style = GetWindowLongA(window, GWL_STYLE);
        seen.exStyle = GetWindowLongA(window, GWL_EXSTYLE);
        seen.awareness = AwarenessOf(GetWindowDpiAwarenessContext(window));
        if (!IsWindow(window))
            continue;  // read while it was going: not a reading of the hold
        watch->seen = seen;
        if (seen.windowRows == watch->expected && seen.screenRows == watch->expected)
            return 0;
    }
    return 0;
}

// Counts the windows of the popup's class that the calling thread creates.
int popupsCreated = 0;
LRESULT CALLBACK CountPopups(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        char name[64] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (create != nullptr && std::string(name) == ClassName)
            ++popupsCreated;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct Outcome {
    int32_t result;
    double elapsedMs;
    int popups;
    Sighting seen;
    DPI_AWARENESS_CONTEXT contextBefore, contextAfter;  // the calling thread's
};

// Runs one command on this thread while another watches the screen.
Outcome RunWatched(const std::function<int32_t()>& command, const std::vector<COLORREF>& expected)
{
    Watch watch;
    watch.expected = expected;
    watch.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    popupsCreated = 0;
    HHOOK hook = SetWindowsHookExA(WH_CBT, CountPopups, nullptr, GetCurrentThreadId());
    HANDLE watcher = CreateThread(nullptr, 0, WatchForPopup, &watch, 0, nullptr);

    const DPI_AWARENESS_CONTEXT contextBefore = GetThreadDpiAwarenessContext();
    Stopwatch clock;
    const int32_t result = command();
    const double elapsed = clock.ElapsedMs();
    const DPI_AWARENESS_CONTEXT contextAfter = GetThreadDpiAwarenessContext();

    SetEvent(watch.done);
    WaitForSingleObject(watcher, INFINITE);
    CloseHandle(watcher);
    CloseHandle(watch.done);
    UnhookWindowsHookEx(hook);
    return {result, elapsed, popupsCreated, watch.seen, contextBefore, contextAfter};
}

std::string Describe(const std::vector<COLORREF>& rows)
{
    std::string text;
    char hex[16];
    for (COLORREF colour : rows) {
        snprintf(hex, sizeof hex, "%06lx ", static_cast<unsigned long>(colour));
        text += hex;
    }
    return text;
}

void ExpectPopupHeld(const Outcome& outcome, const std::vector<COLORREF>& expected)
{
    EXPECT_EQ(outcome.result, ResultOk);
    EXPECT_GE(outcome.elapsedMs, 1500.0);
    EXPECT_EQ(outcome.popups, 1);
    const Sighting& seen = outcome.seen;
    ASSERT_NE(seen.window, nullptr) << "no popup was seen during the hold";

    // Made per-monitor aware, so that the system never scales it: its rows
    // are the screen's rows, its width the screen's.
    EXPECT_EQ(seen.awareness, DPI_AWARENESS_PER_MONITOR_AWARE);
    const RECT across = {0, 0, PhysicalScreenWidth(), WindowRows};
    EXPECT_TRUE(EqualRect(&seen.rect, &across)) << seen.rect.left << "," << seen.rect.top << " "
                                                << seen.rect.right << "x" << seen.rect.bottom;
    EXPECT_EQ(seen.style & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(seen.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_SYSMENU), 0) << std::hex << seen.style;
    EXPECT_NE(seen.exStyle & WS_EX_TOPMOST, 0);

    EXPECT_EQ(Describe(seen.windowRows), Describe(expected)) << "rows through the window's device context";
    EXPECT_EQ(Describe(seen.screenRows), Describe(expected)) << "rows through the screen's device context";
    EXPECT_FALSE(IsWindow(seen.window)) << "the popup outlived its command";
    EXPECT_EQ(FindOwnPopup(), nullptr);
    EXPECT_TRUE(AreDpiAwarenessContextsEqual(outcome.contextAfter, outcome.contextBefore))
        << "the calling thread's DPI context was not put back";
}

class InterlaceCommands : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadPlugin(&plugin)); }
    void TearDown() override { UnloadPlugin(&plugin); }

    std::function<int32_t()> Command(const std::string& name, uint32_t slot, uint32_t third = 0) const
    {
        const PluginLibrary& p = plugin;
        if (name == "InterlaceStart")
            return [&p, slot] { return p.interlaceStart(0x1234, slot); };
        if (name == "InterlaceStop")
            return [&p, slot] { return p.interlaceStop(0x1234, slot); };
        return [&p, slot, third] { return p.interlaceReversed(0x1234, slot, third); };
    }

    PluginLibrary plugin;
};

struct CommandCase {
    const char* command;
    uint32_t third;
    const std::vector<COLORREF>* code;
};

TEST_F(InterlaceCommands, EachHoldsItsCodeInATopmostPopupAcrossTheScreenTop)
{
    const CommandCase cases[] = {
        {"InterlaceStart", 0, &InterlaceRows},
        {"InterlaceStop", 0, &StopRows},
        {"InterlaceReversed", 0, &InterlaceRows},
        {"InterlaceReversed", 1, &InterlaceRows},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " third " + std::to_string(c.third));
        const std::vector<COLORREF> band = WindowBand(*c.code);
        ExpectPopupHeld(RunWatched(Command(c.command, 0, c.third), band), band);
    }
}

TEST_F(InterlaceCommands, OtherSlotsReturnAtOnceWithoutAWindow)
{
    for (const char* command : {"InterlaceStart", "InterlaceStop", "InterlaceReversed"}) {
        for (uint32_t slot : {1u, 2u, 3u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(command) + " slot " + std::to_string(slot));
            const Outcome outcome = RunWatched(Command(command, slot), WindowBand(InterlaceRows));
            EXPECT_EQ(outcome.result, ErrTargetUnavailable);
            EXPECT_LT(outcome.elapsedMs, 500.0) << "a refused slot waited as if it held";
            EXPECT_EQ(outcome.popups, 0);
            EXPECT_EQ(outcome.seen.window, nullptr);
        }
    }
}

// A host whose thread runs in a DPI context of its own gets that one back,
// whichever it is.
TEST_F(InterlaceCommands, PutsBackTheCallingThreadsOwnDpiContext)
{
    const std::vector<COLORREF> band = WindowBand(InterlaceRows);
    for (DPI_AWARENESS_CONTEXT own : {DPI_AWARENESS_CONTEXT_UNAWARE, DPI_AWARENESS_CONTEXT_SYSTEM_AWARE}) {
        SCOPED_TRACE(AwarenessOf(own));
        const DPI_AWARENESS_CONTEXT previous = SetThreadDpiAwarenessContext(own);
        ASSERT_NE(previous, nullptr);
        const Outcome outcome = RunWatched(Command("InterlaceStart", 0), band);
        EXPECT_EQ(AwarenessOf(GetThreadDpiAwarenessContext()), AwarenessOf(own));
        SetThreadDpiAwarenessContext(previous);
        ExpectPopupHeld(outcome, band);
    }
}

// A host may free the library and load it again; the popup's class is still
// registered then, by the first copy, and must not stop the second from
// making its window.
TEST_F(InterlaceCommands, AReloadedLibraryStillMakesItsPopup)
{
    const std::vector<COLORREF> band = WindowBand(InterlaceRows);
    ExpectPopupHeld(RunWatched(Command("InterlaceStart", 0), band), band);

    UnloadPlugin(&plugin);
    ASSERT_TRUE(LoadPlugin(&plugin));
    ExpectPopupHeld(RunWatched(Command("InterlaceStart", 0), band), band);
}

}  // namespace
