#pragma once
// The one door through which the Windows watcher reaches desktop duplication
// (DXGI 1.2 and Direct3D 11): the real one (win32/dxgi_duplication.cpp) and a
// fake that tests script (tests/support/duplication) stand behind it, as the
// plug-in's DirectDraw calls go through its platform layer. What the watcher
// makes of the answers is plain code that builds in both trees
// (duplicated_screen.h). Results are HRESULTs by their values, so that they
// are named and compared without <windows.h>.
#include <stdint.h>

#include <string>
#include <vector>

#include "cable/code_decoder.h"

// The results the watcher tells apart, as Windows numbers them.
enum DxgiResult : uint32_t {
    DxgiOk = 0,
    DxgiErrorInvalidCall = 0x887A0001,           // a frame acquired before the last was released
    DxgiErrorUnsupported = 0x887A0004,           // 8-bit or non-DWM desktop mode: call again after a switch
    DxgiErrorNotCurrentlyAvailable = 0x887A0022, // past the processes that may duplicate at once
    DxgiErrorAccessLost = 0x887A0026,            // mode change, desktop switch, full-screen switch
    DxgiErrorWaitTimeout = 0x887A0027,           // no new frame within the wait
    DxgiErrorSessionDisconnected = 0x887A0028,   // the session is disconnected
    ResultNotImplemented = 0x80004001,           // E_NOTIMPL: Windows 7 with its platform update
    ResultFailed = 0x80004005,                   // E_FAIL: as Wine's D3D11CreateDevice without 3D
    ResultAccessDenied = 0x80070005,             // E_ACCESSDENIED: a secure desktop (UAC, lock screen)
    ResultInvalidArgument = 0x80070057,          // E_INVALIDARG: the device is on another adapter
};

// Windows' name of a result, or its value in hex when it is none of these.
std::string DxgiResultName(uint32_t result);

// The formats and rotations an output is named by (DXGI_FORMAT,
// DXGI_MODE_ROTATION values).
enum : uint32_t {
    DxgiFormatR16G16B16A16Float = 10,
    DxgiFormatR10G10B10A2Unorm = 24,
    DxgiFormatB8G8R8A8Unorm = 87,
};
enum : uint32_t {
    DxgiRotationUnspecified = 0,
    DxgiRotationIdentity = 1,
    DxgiRotation90 = 2,
    DxgiRotation180 = 3,
    DxgiRotation270 = 4,
};
std::string DxgiFormatName(uint32_t format);
std::string DxgiRotationName(uint32_t rotation);

// DXGI_OUTDUPL_DESC, of what the watcher reads of it.
struct DuplicatedOutput {
    uint32_t width = 0, height = 0;
    uint32_t format = DxgiFormatB8G8R8A8Unorm;
    uint32_t rotation = DxgiRotationIdentity;
};

// Why no duplication was made: the result, and the call that gave it
// ("DuplicateOutput", or an earlier step such as "D3D11CreateDevice").
struct DuplicateFailure {
    uint32_t result = DxgiOk;
    std::string call;
};

// One pairing of the performance counter with the watchers' clock (Unix
// microseconds, support/clock.h), and the counter's frequency.
struct ClockPairing {
    int64_t counter = 0, frequency = 1, unixUs = 0;
};

struct DuplicationSeam {
    virtual ~DuplicationSeam() = default;
    // A device on the primary output's adapter and a duplication of that
    // output, in place of any made before: DxgiOk with the output's
    // description, or why not.
    virtual DuplicateFailure Duplicate(DuplicatedOutput* output) = 0;
    // Gives up the duplication (and any frame held); the next Duplicate
    // makes a new one.
    virtual void Release() = 0;
    // AcquireNextFrame: on DxgiOk, the frame is held until ReleaseFrame, and
    // `lastPresentTime` is its DXGI_OUTDUPL_FRAME_INFO::LastPresentTime (on
    // the performance counter; 0 when only the pointer changed).
    virtual uint32_t AcquireNextFrame(uint32_t timeoutMs, int64_t* lastPresentTime) = 0;
    // The held frame's top `rows` rows of `width` as colours; only for an
    // unrotated output of 8-bit BGRA. False when they cannot be copied.
    virtual bool CopyRows(uint32_t width, uint32_t rows, std::vector<Rgb>* pixels) = 0;
    virtual uint32_t ReleaseFrame() = 0;
    virtual ClockPairing PairClocks() = 0;
    // The watchers' clock now (Unix microseconds): when a read that carries
    // no present time was made, and what the tries again are timed by.
    virtual int64_t NowUs() = 0;
};

// A present time on the watchers' clock, to the nearest microsecond.
int64_t PresentTimeUs(const ClockPairing& pairing, int64_t counter);
