#pragma once
// What the fake's files share and the tests do not see: the one state of the
// fake system and the recorder every fake call goes through. The state lives
// in recorder.cpp, so that every file of the fake works on the same one.
#include <stdint.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace fake {

const PlatformStatus FakeFailure = static_cast<PlatformStatus>(0x80004005);  // E_FAIL

struct FakeBrush {
    ColorRef color;
};

struct FakeDc {
    FakeSurface* surface;  // null for a window's or the screen's context
    FakeWindow* window;    // null for a surface's or the screen's context
};

struct FakeClass {
    WindowClass record;
    std::string name;
    bool stale;
};

struct FakeState {
    std::vector<Call> calls;
    std::map<Op, std::set<int>> failOn;
    std::set<Op> failAlways;
    int seen[int(Op::RestoreDpiContext) + 1] = {};  // by Op, of which RestoreDpiContext is the last
    std::set<FakeBrush*> brushes;
    std::set<FakeDc*> dcs;
    std::set<void*> blocks;
    int liveLocks = 0;
    std::map<std::string, FakeClass> classes;
    std::vector<FakeWindow*> windows;
    uint32_t lastError = 0;
    uint32_t screenWidth = 1280;
    uint32_t screenBitsPerPixel = 32;
    uint16_t nextAtom = 0xC000;
    int staleCalls = 0;
    FakeDpi threadDpi = FakeDpi::Unaware;
    bool hasThreadDpiCall = true;
    bool dpiRefused[4] = {};  // by FakeDpi
};

FakeState& State();

// Logs the call and tells whether it is one of those chosen to fail.
bool Record(Call call);

}  // namespace fake
