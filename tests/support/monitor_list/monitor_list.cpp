// Prints the monitors as a Windows program sees them, as one JSON object on
// standard output: what EnumDisplayMonitors and GetMonitorInfo give (each
// monitor's rectangle, work area, primary flag and device name), the display
// devices EnumDisplayDevices lists with the monitors on each, the screen
// metrics a host sizes itself by, the DirectDraw devices a host can create
// on a monitor (DirectDrawEnumerateEx with the attached secondary devices),
// and the outputs DXGI lists on each adapter, which desktop duplication
// reads. The tests and docs/testing.md measure the two-monitor desk with it.
//
//   k2v_monitor_list
#include <windows.h>
#include <ddraw.h>
#include <dxgi.h>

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

std::string MonitorDevice(HMONITOR monitor)
{
    MONITORINFOEXA info = {};
    info.cbSize = sizeof(info);
    return monitor != nullptr && GetMonitorInfoA(monitor, &info) ? info.szDevice : "";
}

BOOL WINAPI AddDirectDrawDevice(GUID* guid, char* description, char* name, void* list, HMONITOR monitor)
{
    reinterpret_cast<json*>(list)->push_back({{"default", guid == nullptr},
                                              {"description", description ? description : ""},
                                              {"name", name ? name : ""},
                                              {"monitor", MonitorDevice(monitor)}});
    return TRUE;
}

json DirectDrawDevices()
{
    json list = json::array();
    DirectDrawEnumerateExA(AddDirectDrawDevice, &list,
                           DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES);
    return list;
}

std::string Utf8(const WCHAR* text)
{
    char buffer[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof(buffer) - 1, nullptr, nullptr);
    return buffer;
}

json AdapterOutputs(IDXGIAdapter* adapter)
{
    json outputs = json::array();
    IDXGIOutput* output = nullptr;
    for (UINT i = 0; adapter->EnumOutputs(i, &output) == S_OK; ++i) {
        DXGI_OUTPUT_DESC desc = {};
        output->GetDesc(&desc);
        outputs.push_back({{"device", Utf8(desc.DeviceName)},
                           {"rect", RectJson(desc.DesktopCoordinates)},
                           {"attached", desc.AttachedToDesktop != FALSE},
                           {"rotation", desc.Rotation},
                           {"monitor", MonitorDevice(desc.Monitor)}});
        output->Release();
    }
    return outputs;
}

// DXGI's adapters with their outputs; null where DXGI cannot be made.
json DxgiAdapters()
{
    IDXGIFactory* factory = nullptr;
    if (FAILED(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    json adapters = json::array();
    IDXGIAdapter* adapter = nullptr;
    for (UINT i = 0; factory->EnumAdapters(i, &adapter) == S_OK; ++i) {
        DXGI_ADAPTER_DESC desc = {};
        adapter->GetDesc(&desc);
        adapters.push_back({{"description", Utf8(desc.Description)}, {"outputs", AdapterOutputs(adapter)}});
        adapter->Release();
    }
    factory->Release();
    return adapters;
}

}  // namespace

int main()
{
    json result = {{"monitors", Monitors()},
                   {"display_devices", DisplayDevices()},
                   {"metrics", Metrics()},
                   {"directdraw_devices", DirectDrawDevices()},
                   {"dxgi_adapters", DxgiAdapters()}};
    printf("%s\n", result.dump().c_str());
    return 0;
}
