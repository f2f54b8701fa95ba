#pragma once
// A desk as Windows documents desktop duplication on it, for the watcher's
// tests: a clock of its own that every call the watcher makes moves on (a
// poll, a BitBlt, a try to duplicate each cost their time), pictures
// presented at given times, pointer moves, mode changes that lose every
// duplication made before them, DuplicateOutput refused with a given result
// for a given time, BitBlt failing for a given time, an output's format and
// rotation, and a release that does not take. The seam (FakeDuplication) and
// the BitBlt (FakeBitBlt) read the same desk, which the test keeps.
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "cable/duplication_seam.h"
#include "cable/screen_source.h"

struct FakeDesk {
    int64_t nowUs = 1766431334000000;  // the desk's clock, Unix microseconds
    ClockPairing pairing = {987654321, 10000000, 1766431334000000};  // a 10 MHz counter
    int64_t pollUs = 1000, bitBltUs = 2000, duplicateUs = 500;      // what each call costs

    // From `atUs` the screen shows `rows` (as wide as they are), presented
    // then and `extraTicks` of the counter later.
    struct Picture {
        int64_t atUs;
        std::vector<Rgb> rows;
        uint32_t width;
        int64_t extraTicks = 0;
    };
    std::vector<Picture> pictures;  // in time order
    std::vector<int64_t> pointerMoves;
    // From `atUs` the output is in this mode, and every duplication made
    // before is lost (a mode change; a desktop switch keeps the mode).
    struct ModeChange {
        int64_t atUs;
        DuplicatedOutput output;
    };
    DuplicatedOutput output = {800, 600, DxgiFormatB8G8R8A8Unorm, DxgiRotationIdentity};  // the mode at first
    std::vector<ModeChange> modeChanges;
    // In [fromUs, untilUs) the call fails with `result`.
    struct Refusal {
        int64_t fromUs, untilUs;
        uint32_t result;
        std::string call = "DuplicateOutput";
    };
    std::vector<Refusal> refusals;
    std::vector<std::pair<int64_t, int64_t>> bitBltFails;  // [from, until)
    int64_t lostReleaseAtUs = 0;  // the first ReleaseFrame from then on does not take; 0: none

    // What the watcher did, for the tests to check.
    uint32_t duplicates = 0, invalidCalls = 0, pointerFramesCopied = 0;

    DuplicatedOutput OutputAt(int64_t atUs) const;
    const Picture* PictureAt(int64_t atUs) const;
    int64_t CounterAt(int64_t atUs) const;  // the performance counter at a time of the desk's clock
};

std::unique_ptr<DuplicationSeam> MakeFakeDuplication(FakeDesk* desk);
// Reads the desk's screen, as wide as its mode, each read carrying its time.
std::unique_ptr<ScreenSource> MakeFakeBitBlt(FakeDesk* desk);
