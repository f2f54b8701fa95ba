/*
 * Turns the numbers desktop duplication answers with into words for the watcher's messages, and a
 * frame's performance-counter time into Unix microseconds, through functions that keep no state
 * and can be called in any order.
 */
#include "cable/duplication_seam.h"

#include <stdio.h>

std::string DxgiResultName(uint32_t result)
{
    switch (result) {
    case DxgiOk: return "S_OK";
    case DxgiErrorInvalidCall: return "DXGI_ERROR_INVALID_CALL";
    case DxgiErrorUnsupported: return "DXGI_ERROR_UNSUPPORTED";
    case DxgiErrorNotCurrentlyAvailable: return "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE";
    case DxgiErrorAccessLost: return "DXGI_ERROR_ACCESS_LOST";
    case DxgiErrorWaitTimeout: return "DXGI_ERROR_WAIT_TIMEOUT";
    case DxgiErrorSessionDisconnected: return "DXGI_ERROR_SESSION_DISCONNECTED";
    case ResultNotImplemented: return "E_NOTIMPL";
    case ResultFailed: return "E_FAIL";
    case ResultAccessDenied: return "E_ACCESSDENIED";
    case ResultInvalidArgument: return "E_INVALIDARG";
    default: break;
    }
    // "0x", eight digits and the terminating zero take 11 of the 16 bytes.
    char hex[16];
    snprintf(hex, sizeof(hex), "0x%08X", unsigned(result));
    return hex;
}

std::string DxgiFormatName(uint32_t format)
{
    switch (format) {
    case DxgiFormatR16G16B16A16Float: return "DXGI_FORMAT_R16G16B16A16_FLOAT";
    case DxgiFormatR10G10B10A2Unorm: return "DXGI_FORMAT_R10G10B10A2_UNORM";
    case DxgiFormatB8G8R8A8Unorm: return "DXGI_FORMAT_B8G8R8A8_UNORM";
    // An unlisted format keeps its number, in decimal, so a refusal still tells which one it was.
    default: return "DXGI_FORMAT " + std::to_string(format);
    }
}

std::string DxgiRotationName(uint32_t rotation)
{
    switch (rotation) {
    case DxgiRotationUnspecified: return "unspecified";
    case DxgiRotationIdentity: return "not rotated";
    case DxgiRotation90: return "rotated 90 degrees";
    case DxgiRotation180: return "rotated 180 degrees";
    case DxgiRotation270: return "rotated 270 degrees";
    default: return "rotation " + std::to_string(rotation);
    }
}

// Whole seconds and the rest apart, so that no product leaves 64 bits for
// any counter frequency below 9 THz; the rest is counted from below, so that
// a time before the pairing rounds the same way as one after it.
int64_t PresentTimeUs(const ClockPairing& pairing, int64_t counter)
{
    // A frequency of zero would divide by zero below.
    const int64_t frequency = pairing.frequency > 0 ? pairing.frequency : 1;
    const int64_t ticks = counter - pairing.counter;
    int64_t seconds = ticks / frequency, rest = ticks % frequency;
    // Division truncates toward zero, so an earlier time leaves a negative rest: at 10 MHz, -5
    // ticks give 0 s and -5, made -1 s and 9999995 here.
    if (rest < 0) {
        rest += frequency;
        --seconds;
    }
    // Half the frequency rounds to the nearest microsecond, halves upward: at 10 MHz, 5 ticks give
    // 1 and -5 give 0.
    return pairing.unixUs + seconds * 1000000 + (rest * 1000000 + frequency / 2) / frequency;
}
