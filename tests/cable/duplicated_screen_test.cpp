// The Windows watcher's reading of the desktop (duplicated_screen.h) through
// every turn of desktop duplication Windows documents, on a fake desk whose
// clock every call moves on: what the log says, when, and how the watch's
// first lines explain a read by BitBlt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cable/duplicated_screen.h"
#include "cable/image_file.h"
#include "cable/screen_sampling.h"
#include "fake_duplication.h"

namespace {

const int64_t T0 = 1766431334000000;

// A fixture screenshot repeated across 1280 pixels, as wide as the widest
// mode here: its code rows stay solid in every mode.
FakeDesk::Picture Fixture(const char* file, int64_t atUs, int64_t extraTicks = 0)
{
    RgbImage image;
    std::string error;
    EXPECT_TRUE(LoadRgbImage(std::string(K2V_FIXTURES "/") + file, &image, &error)) << error;
    const uint32_t width = 1280;
    std::vector<Rgb> rows(size_t(width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            rows[size_t(y) * width + x] = image.pixels[size_t(y) * image.width + x % image.width];
    return {atUs, rows, width, extraTicks};
}

// A desk that shows nothing at first, the start code from T0 + 100 ms and
// the stop code from T0 + 600 ms.
FakeDesk CodesDesk()
{
    FakeDesk desk;
    desk.nowUs = T0;
    desk.pictures = {Fixture("plain_black.png", T0 - 5000000), Fixture("start.png", T0 + 100000),
                     Fixture("stop.png", T0 + 600000)};
    return desk;
}

struct Watched {
    ScreenLog log;
    std::string why;  // of the first lines
    std::vector<std::string> notes;
    bool opened = false;
};

FakeDesk* Desk = nullptr;
int64_t EndUs = 0;

bool DeskTimeIsUp(void*)
{
    return Desk->nowUs >= EndUs;
}

// Watches the desk until its clock reaches `endUs`, the log kept in memory.
Watched Watch(FakeDesk* desk, int64_t endUs)
{
    Watched watched;
    std::string error;
    std::unique_ptr<DuplicatedScreen> screen =
        OpenDuplicatedScreen(MakeFakeDuplication(desk), MakeFakeBitBlt(desk), StretchedCodeRows, &error);
    if (screen == nullptr) {
        ADD_FAILURE() << error;
        return watched;
    }
    watched.opened = true;
    watched.why = screen->WhyBitBlt();
    screen->onNote = [&watched](const std::string& line) { watched.notes.push_back(line); };
    Desk = desk;
    EndUs = endUs;
    SamplingOptions options;
    options.program = "k2vhost watch";
    options.display = "primary by " + screen->MethodName();
    options.rows = StretchedCodeRows;
    options.stopRequested = DeskTimeIsUp;
    options.memoryLog = &watched.log;
    SampleScreen(screen.get(), options);
    return watched;
}

// The time of the first line that shows `code`, or 0.
int64_t FirstSeen(const ScreenLog& log, SeenCode code)
{
    for (const ScreenLine& line : log.lines)
        if (line.decoded.code == code)
            return line.atUs;
    return 0;
}

TEST(DuplicatedScreen, TimesEachPictureByWhenWindowsPresentedIt)
{
    FakeDesk desk = CodesDesk();
    desk.pictures[1].extraTicks = 4;  // 0.4 us: the nearest microsecond is the picture's own
    desk.pictures[2].extraTicks = 7;  // 0.7 us: one microsecond later
    desk.pollUs = 3000;               // polls far apart: the time is the present's, not the poll's
    const Watched watched = Watch(&desk, T0 + 900000);
    ASSERT_TRUE(watched.opened);
    EXPECT_EQ(watched.why, "");
    EXPECT_EQ(watched.log.display, "primary by desktop duplication");
    EXPECT_EQ(FirstSeen(watched.log, SeenStartCode), T0 + 100000);
    EXPECT_EQ(FirstSeen(watched.log, SeenStopCode), T0 + 600001);
    EXPECT_TRUE(watched.notes.empty());
    EXPECT_EQ(desk.invalidCalls, 0u);
}

// LastPresentTime 0: only the pointer moved, and the picture is as it was.
TEST(DuplicatedScreen, AFrameOfThePointerAloneIsNoNewPicture)
{
    FakeDesk desk = CodesDesk();
    desk.pointerMoves = {T0 + 20000, T0 + 150000, T0 + 300000};
    const Watched watched = Watch(&desk, T0 + 900000);
    EXPECT_EQ(desk.pointerFramesCopied, 0u);
    ASSERT_EQ(watched.log.lines.size(), 3u);  // nothing, start, stop
    EXPECT_EQ(watched.log.lines[1].atUs, T0 + 100000);
    EXPECT_EQ(watched.log.lines[2].atUs, T0 + 600000);
}

// Windows gives no frame until the one before is released
// (DXGI_ERROR_INVALID_CALL): the watcher releases it and goes on.
TEST(DuplicatedScreen, GoesOnAfterAReleaseThatDidNotTake)
{
    FakeDesk desk = CodesDesk();
    desk.lostReleaseAtUs = T0 + 100000;
    const Watched watched = Watch(&desk, T0 + 900000);
    EXPECT_EQ(desk.invalidCalls, 1u);
    EXPECT_EQ(FirstSeen(watched.log, SeenStopCode), T0 + 600000);
}

struct Refused {
    uint32_t result;
    const char* call;
    bool triedAgain;  // worth another try, as Windows documents it
};

const Refused Refusals[] = {
    {ResultAccessDenied, "DuplicateOutput", true},            // a secure desktop
    {DxgiErrorUnsupported, "DuplicateOutput", true},          // a mode without the desktop window manager
    {DxgiErrorNotCurrentlyAvailable, "DuplicateOutput", true}, // too many duplicating processes
    {DxgiErrorSessionDisconnected, "DuplicateOutput", true},
    {ResultInvalidArgument, "DuplicateOutput", false},        // a device of another adapter
    {ResultNotImplemented, "DuplicateOutput", false},         // Windows 7
    {ResultNotImplemented, "D3D11CreateDevice", false},
    {ResultFailed, "CreateDXGIFactory1", false},
};

class DuplicationLostAtAModeChange : public testing::TestWithParam<Refused> {};

// The mode changes at T0 + 50 ms to one 1280 wide, the duplication is lost,
// DuplicateOutput is refused for 300 ms, and a code is painted 5 ms after
// the change: BitBlt reads it meanwhile, at its true time, and duplication
// comes back where it may.
TEST_P(DuplicationLostAtAModeChange, ReadsByBitBltMeanwhileAndDuplicatesAgainWhereItMay)
{
    const Refused& refused = GetParam();
    FakeDesk desk = CodesDesk();
    const int64_t changeUs = T0 + 50000;
    desk.modeChanges = {{changeUs, {1280, 1024, DxgiFormatB8G8R8A8Unorm, DxgiRotationIdentity}}};
    desk.refusals = {{changeUs, changeUs + 300000, refused.result, refused.call}};
    desk.pictures[1].atUs = changeUs + 5000;
    const Watched watched = Watch(&desk, T0 + 900000);

    const int64_t startUs = FirstSeen(watched.log, SeenStartCode);
    EXPECT_GE(startUs, changeUs + 5000);
    EXPECT_LE(startUs, changeUs + 5000 + desk.bitBltUs + desk.duplicateUs);
    EXPECT_TRUE(watched.log.unread.empty());  // BitBlt read the screen all the while
    ASSERT_GE(watched.notes.size(), 2u);
    EXPECT_EQ(watched.notes[0], "desktop duplication lost (AcquireNextFrame returned DXGI_ERROR_ACCESS_LOST); "
                                "reading by BitBlt, trying to duplicate again every 50 ms for 10000 ms");
    if (refused.triedAgain) {
        EXPECT_EQ(watched.notes[1].rfind("desktop duplication again, 3", 0), 0u) << watched.notes[1];
        EXPECT_EQ(FirstSeen(watched.log, SeenStopCode), T0 + 600000);  // its present time again
        // One try at the loss, then one every 50 ms until it works.
        EXPECT_EQ(desk.duplicates, 1u + 1u + 300000 / RetryEveryUs);
    } else {
        EXPECT_EQ(watched.notes[1], "desktop duplication cannot work here (" + std::string(refused.call) +
                                        " returned " + DxgiResultName(refused.result) + "); BitBlt from here on");
        EXPECT_EQ(desk.duplicates, 2u);
        EXPECT_GE(FirstSeen(watched.log, SeenStopCode), T0 + 600000);
    }
}

INSTANTIATE_TEST_SUITE_P(EachDocumentedRefusal, DuplicationLostAtAModeChange, testing::ValuesIn(Refusals));

// Refused for good though worth trying: BitBlt from 10 s after the loss on.
TEST(DuplicatedScreen, GivesUpTryingTenSecondsAfterTheLoss)
{
    FakeDesk desk = CodesDesk();
    desk.modeChanges = {{T0 + 50000, desk.output}};
    desk.refusals = {{T0 + 50000, INT64_MAX, DxgiErrorUnsupported}};
    desk.pictures.push_back(Fixture("start.png", T0 + 11000000));
    desk.bitBltUs = 10000;  // so a try may come up to 10.5 ms after its time
    const Watched watched = Watch(&desk, T0 + 12000000);
    ASSERT_EQ(watched.notes.size(), 2u);
    EXPECT_EQ(watched.notes[1], "desktop duplication could not be made again within 10000 ms (DuplicateOutput "
                                "returned DXGI_ERROR_UNSUPPORTED); BitBlt from here on");
    // At the start and at the loss, then a try every 50 ms (at the first
    // read from then on) for 10 s, and none in the 2 s after.
    EXPECT_GE(desk.duplicates, 2u + uint32_t(RetryForUs / (RetryEveryUs + desk.bitBltUs + desk.duplicateUs)));
    EXPECT_LE(desk.duplicates, 2u + uint32_t(RetryForUs / RetryEveryUs));
    EXPECT_GE(FirstSeen(watched.log, SeenStartCode), T0 + 100000);
    EXPECT_GE(watched.log.lines.back().atUs, T0 + 11000000);
}

// The secure desktop: DuplicateOutput refused and BitBlt failing alike for
// 300 ms. The log says from when to when the screen could not be read, and
// why; a code shown only in that time is in no line.
TEST(DuplicatedScreen, LogsTheTimeTheScreenCouldNotBeRead)
{
    FakeDesk desk = CodesDesk();
    const int64_t switchUs = T0 + 50000;
    desk.modeChanges = {{switchUs, desk.output}};
    desk.refusals = {{switchUs, switchUs + 300000, ResultAccessDenied}};
    desk.bitBltFails = {{switchUs, switchUs + 300000}};
    desk.pictures[1].atUs = switchUs + 5000;
    desk.pictures.insert(desk.pictures.begin() + 2, Fixture("plain_black.png", switchUs + 200000));
    const Watched watched = Watch(&desk, T0 + 900000);
    ASSERT_EQ(watched.log.unread.size(), 1u);
    const UnreadSpan& unread = watched.log.unread[0];
    EXPECT_LT(unread.fromUs, switchUs);
    EXPECT_GE(unread.fromUs, switchUs - desk.pollUs);
    EXPECT_GE(unread.toUs, switchUs + 300000);
    EXPECT_LE(unread.toUs, switchUs + 300000 + desk.bitBltUs + desk.duplicateUs);
    EXPECT_EQ(unread.why, "BitBlt failed, desktop duplication lost (AcquireNextFrame returned DXGI_ERROR_ACCESS_LOST)");
    EXPECT_EQ(FirstSeen(watched.log, SeenStartCode), 0);
    EXPECT_EQ(FirstSeen(watched.log, SeenStopCode), T0 + 600000);
}

struct AtTheStart {
    DuplicatedOutput output;
    std::vector<FakeDesk::Refusal> refusals;
    std::string why;  // what the first lines say; empty: by duplication
};

class TheWatchsFirstLines : public testing::TestWithParam<AtTheStart> {};

// Why the watch reads by BitBlt, from its start: the error's name, the
// output's format or rotation, and whether it tries again.
TEST_P(TheWatchsFirstLines, SayWhyTheScreenIsReadByBitBlt)
{
    FakeDesk desk = CodesDesk();
    desk.output = GetParam().output;
    desk.refusals = GetParam().refusals;
    const Watched watched = Watch(&desk, T0 + 700000);
    EXPECT_EQ(watched.why, GetParam().why);
    EXPECT_EQ(watched.log.display, GetParam().why.empty() ? "primary by desktop duplication"
                                                          : "primary by BitBlt from the screen's device context");
    EXPECT_GE(FirstSeen(watched.log, SeenStopCode), T0 + 600000);
}

const DuplicatedOutput Plain = {800, 600, DxgiFormatB8G8R8A8Unorm, DxgiRotationIdentity};
const std::string TriesAgain = "; trying to duplicate again every 50 ms for 10000 ms";
const std::string ForGood = "; BitBlt for the whole watch";

INSTANTIATE_TEST_SUITE_P(
    EachOutputAndRefusal, TheWatchsFirstLines,
    testing::Values(
        AtTheStart{Plain, {}, ""},
        AtTheStart{{800, 600, DxgiFormatB8G8R8A8Unorm, DxgiRotationUnspecified}, {}, ""},
        AtTheStart{{800, 600, DxgiFormatR10G10B10A2Unorm, DxgiRotationIdentity}, {},
                   "the output's format is DXGI_FORMAT_R10G10B10A2_UNORM, not 8-bit BGRA" + ForGood},
        AtTheStart{{800, 600, DxgiFormatR16G16B16A16Float, DxgiRotationIdentity}, {},
                   "the output's format is DXGI_FORMAT_R16G16B16A16_FLOAT, not 8-bit BGRA" + ForGood},
        AtTheStart{{800, 600, DxgiFormatB8G8R8A8Unorm, DxgiRotation90}, {}, "the output is rotated 90 degrees" + ForGood},
        AtTheStart{{800, 600, DxgiFormatB8G8R8A8Unorm, DxgiRotation180}, {},
                   "the output is rotated 180 degrees" + ForGood},
        AtTheStart{{800, 600, DxgiFormatB8G8R8A8Unorm, DxgiRotation270}, {},
                   "the output is rotated 270 degrees" + ForGood},
        AtTheStart{{800, 10, DxgiFormatB8G8R8A8Unorm, DxgiRotationIdentity}, {},
                   "the output is 800 x 10, fewer than the 20 rows read" + ForGood},
        AtTheStart{Plain, {{0, INT64_MAX, ResultNotImplemented}}, "DuplicateOutput returned E_NOTIMPL" + ForGood},
        AtTheStart{Plain, {{0, INT64_MAX, ResultInvalidArgument}}, "DuplicateOutput returned E_INVALIDARG" + ForGood},
        AtTheStart{Plain, {{0, INT64_MAX, DxgiErrorUnsupported}}, "DuplicateOutput returned DXGI_ERROR_UNSUPPORTED" + TriesAgain},
        AtTheStart{Plain, {{0, INT64_MAX, ResultAccessDenied}}, "DuplicateOutput returned E_ACCESSDENIED" + TriesAgain},
        AtTheStart{Plain, {{0, INT64_MAX, DxgiErrorNotCurrentlyAvailable}},
                   "DuplicateOutput returned DXGI_ERROR_NOT_CURRENTLY_AVAILABLE" + TriesAgain},
        AtTheStart{Plain, {{0, INT64_MAX, DxgiErrorSessionDisconnected}},
                   "DuplicateOutput returned DXGI_ERROR_SESSION_DISCONNECTED" + TriesAgain}));

// Refused at the start for 300 ms: BitBlt, then duplication with its times.
TEST(DuplicatedScreen, DuplicatesOnceARefusalAtTheStartIsOver)
{
    FakeDesk desk = CodesDesk();
    desk.refusals = {{0, T0 + 300000, DxgiErrorNotCurrentlyAvailable}};
    const Watched watched = Watch(&desk, T0 + 900000);
    ASSERT_EQ(watched.notes.size(), 1u);
    EXPECT_EQ(watched.notes[0].rfind("desktop duplication again, 3", 0), 0u) << watched.notes[0];
    EXPECT_EQ(FirstSeen(watched.log, SeenStopCode), T0 + 600000);
}

struct PresentTime {
    int64_t frequency, ticks;  // ticks from the pairing's counter
    int64_t us;                // from the pairing's Unix time
};

// A 10 MHz counter, as Windows 10 and later have, and the 3.579545 MHz one
// of older machines; to the nearest microsecond on both sides of the pairing.
TEST(DuplicatedScreen, PutsAPresentTimeOnTheWatchersClock)
{
    const PresentTime cases[] = {
        {10000000, 0, 0},        {10000000, 4, 0},        {10000000, 5, 1},        {10000000, 10000000, 1000000},
        {10000000, -4, 0},       {10000000, -6, -1},      {10000000, -10000007, -1000001},
        {3579545, 3579545, 1000000}, {3579545, 1, 0},     {3579545, 2, 1},         {3579545, -1, 0},
        {3579545, -2, -1},       {3579545, 3579545LL * 86400 * 365, 86400LL * 365 * 1000000},
    };
    for (const PresentTime& c : cases) {
        const ClockPairing pairing = {5000000000LL, c.frequency, T0};
        EXPECT_EQ(PresentTimeUs(pairing, pairing.counter + c.ticks), T0 + c.us)
            << c.ticks << " ticks at " << c.frequency << " Hz";
    }
}

TEST(DuplicatedScreen, FitsRowsOfAnotherModeToTheWidthItStartedWith)
{
    const Rgb r = {255, 0, 0}, g = {0, 255, 0}, k = {0, 0, 0};
    std::vector<Rgb> fitted;
    FitRows({r, r, r, g, g, g}, 3, 2, 2, &fitted);
    EXPECT_EQ(RgbRowsHash(fitted), RgbRowsHash({r, r, g, g}));
    FitRows({r, g}, 1, 3, 2, &fitted);
    EXPECT_EQ(RgbRowsHash(fitted), RgbRowsHash({r, k, k, g, k, k}));
    FitRows({r}, 1, 2, 2, &fitted);  // fewer rows than asked: black below
    EXPECT_EQ(RgbRowsHash(fitted), RgbRowsHash({r, k, k, k}));
}

}  // namespace
