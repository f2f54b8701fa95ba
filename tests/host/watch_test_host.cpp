// A host as plain as they come, for the test of k2vhost watch against the
// screen read from outside Wine: one thread, no window, no messages handled,
// the primary surface with no window bound (so it is the screen itself).
// It makes one surface call and one interlace call on the real DLL and
// prints when each began and ended, in Unix microseconds.
//
//   k2v_watch_test_host DLL
#include <windows.h>
#include <ddraw.h>

#include <stdint.h>
#include <stdio.h>

#include "K2VXJQ_DD.h"

namespace {

int64_t NowUs()
{
    FILETIME time;
    GetSystemTimePreciseAsFileTime(&time);
    const int64_t ticks = int64_t(uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    return (ticks - 116444736000000000LL) / 10;
}

IDirectDrawSurface* OpenPrimary(IDirectDraw** directDraw)
{
    if (DirectDrawCreate(nullptr, directDraw, nullptr) != DD_OK)
        return nullptr;
    if ((*directDraw)->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK)
        return nullptr;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    if ((*directDraw)->CreateSurface(&desc, &primary, nullptr) != DD_OK)
        return nullptr;
    return primary;
}

void* Export(HMODULE module, const char* name)
{
    void* address = reinterpret_cast<void*>(GetProcAddress(module, name));
    if (address == nullptr)
        fprintf(stderr, "k2v_watch_test_host: no export %s\n", name);
    return address;
}

void Report(const char* name, int64_t beganUs, int64_t endedUs, int32_t result)
{
    printf("call %s %lld %lld 0x%lx\n", name, static_cast<long long>(beganUs), static_cast<long long>(endedUs),
           static_cast<unsigned long>(result));
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("usage: k2v_watch_test_host DLL\n", stderr);
        return 2;
    }
    IDirectDraw* directDraw = nullptr;
    IDirectDrawSurface* primary = OpenPrimary(&directDraw);
    HMODULE plugin = LoadLibraryA(argv[1]);
    if (primary == nullptr || plugin == nullptr) {
        fprintf(stderr, "k2v_watch_test_host: %s\n", primary == nullptr ? "no primary surface" : "cannot load the DLL");
        return 2;
    }
    const auto postInitialize =
        reinterpret_cast<K2V_DDPostInitializeProc>(Export(plugin, K2V_DDPostInitializeName));
    const auto postStart = reinterpret_cast<K2V_DDPostStartProc>(Export(plugin, K2V_DDPostStartName));
    const auto interlaceStart = reinterpret_cast<K2V_DDInterlaceStartProc>(Export(plugin, K2V_DDInterlaceStartName));
    if (postInitialize == nullptr || postStart == nullptr || interlaceStart == nullptr)
        return 2;

    postInitialize(0, 0, 0, primary, primary);
    int64_t began = NowUs();
    K2V_Result result = postStart(0, 0, 0, primary, primary);
    Report(K2V_DDPostStartName, began, NowUs(), result);
    began = NowUs();
    result = interlaceStart(0, 0);
    Report(K2V_DDInterlaceStartName, began, NowUs(), result);

    FreeLibrary(plugin);
    primary->Release();
    directDraw->Release();
    return 0;
}
