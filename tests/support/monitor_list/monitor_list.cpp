// Prints the monitors as a Windows program sees them, as one JSON object on
// standard output: what EnumDisplayMonitors and GetMonitorInfo give (each
// monitor's rectangle, work area, primary flag and device name), the display
// devices EnumDisplayDevices lists with the monitors on each, and the screen
// metrics a host sizes itself by. The tests and docs/testing.md measure the
// two-monitor desk with it.
//
//   k2v_monitor_list
#include <windows.h>

#include <stdio.h>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

json RectJson(const RECT& rect)
{
    return {{"left", rect.left}, {"top", rect.top}, {"right", rect.right}, {"bottom", rect.bottom}};
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT*, LPARAM list)
{
    MONITORINFOEXA info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(monitor, &info))
        return TRUE;
    reinterpret_cast<json*>(list)->push_back({{"device", info.szDevice},
                                              {"rect", RectJson(info.rcMonitor)},
                                              {"work", RectJson(info.rcWork)},
                                              {"primary", (info.dwFlags & MONITORINFOF_PRIMARY) != 0}});
    return TRUE;
}

json Monitors()
{
    json list = json::array();
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

json DeviceJson(const DISPLAY_DEVICEA& device)
{
    return {{"name", device.DeviceName},
            {"string", device.DeviceString},
            {"state_flags", device.StateFlags},
            {"attached", (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0},
            {"primary", (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0}};
}

// An adapter's current mode says where it lies on the desk.
json CurrentMode(const char* adapter)
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsExA(adapter, ENUM_CURRENT_SETTINGS, &mode, 0))
        return nullptr;
    return {{"x", mode.dmPosition.x},
            {"y", mode.dmPosition.y},
            {"width", mode.dmPelsWidth},
            {"height", mode.dmPelsHeight},
            {"bits", mode.dmBitsPerPel}};
}

json DisplayDevices()
{
    json adapters = json::array();
    DISPLAY_DEVICEA adapter = {};
    adapter.cb = sizeof(adapter);
    for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &adapter, 0); ++i) {
        json entry = DeviceJson(adapter);
        entry["mode"] = CurrentMode(adapter.DeviceName);
        entry["monitors"] = json::array();
        DISPLAY_DEVICEA monitor = {};
        monitor.cb = sizeof(monitor);
        for (DWORD j = 0; EnumDisplayDevicesA(adapter.DeviceName, j, &monitor, 0); ++j)
            entry["monitors"].push_back(DeviceJson(monitor));
        adapters.push_back(entry);
    }
    return adapters;
}

json Metrics()
{
    return {{"screen_width", GetSystemMetrics(SM_CXSCREEN)},
            {"screen_height", GetSystemMetrics(SM_CYSCREEN)},
            {"virtual_left", GetSystemMetrics(SM_XVIRTUALSCREEN)},
            {"virtual_top", GetSystemMetrics(SM_YVIRTUALSCREEN)},
            {"virtual_width", GetSystemMetrics(SM_CXVIRTUALSCREEN)},
            {"virtual_height", GetSystemMetrics(SM_CYVIRTUALSCREEN)},
            {"monitor_count", GetSystemMetrics(SM_CMONITORS)}};
}

}  // namespace

int main()
{
    json result = {{"monitors", Monitors()}, {"display_devices", DisplayDevices()}, {"metrics", Metrics()}};
    printf("%s\n", result.dump().c_str());
    return 0;
}
