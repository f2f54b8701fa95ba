// The interlace commands' popup on a desk of two monitors side by side
// (K2V_MONITORS=2 script/with-wine): it lies across the primary monitor, as
// wide as GetSystemMetrics(SM_CXSCREEN) makes it, and leaves the second
// monitor as it was. The monitors are as a Windows program sees them
// (k2v_monitor_list, K2V_MONITOR_LIST); the screen is the X root window,
// which spans both, read by the screen watcher from outside Wine.
#include <gtest/gtest.h>

#include <stdint.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kept_runs.h"
#include "screen_host_run.h"
#include "support/text_file.h"

namespace {

std::string FileText(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, &text);
    return text;
}

struct Monitor {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool primary = false;
};

// The monitors EnumDisplayMonitors gives, in its order.
std::vector<Monitor> WindowsMonitors(const std::string& folder)
{
    const std::string out = folder + "/monitors.json";
    if (RunProgram({"wine", EnvOr("K2V_MONITOR_LIST")}, out, folder + "/monitors.err") != 0)
        return {};
    const nlohmann::json listed = nlohmann::json::parse(FileText(out), nullptr, false);
    std::vector<Monitor> monitors;
    if (listed.is_discarded())
        return monitors;
    for (const nlohmann::json& m : listed.value("monitors", nlohmann::json::array())) {
        const nlohmann::json& rect = m.at("rect");
        monitors.push_back({rect.at("left").get<int>(), rect.at("top").get<int>(), rect.at("right").get<int>(),
                            rect.at("bottom").get<int>(), m.at("primary").get<bool>()});
    }
    return monitors;
}

// Columns [left, right) of a band of `width` pixels a row.
std::vector<Rgb> Columns(const std::vector<Rgb>& band, uint32_t width, uint32_t rows, uint32_t left, uint32_t right)
{
    std::vector<Rgb> part;
    for (uint32_t row = 0; row < rows; ++row)
        part.insert(part.end(), band.begin() + row * width + left, band.begin() + row * width + right);
    return part;
}

enum : int64_t { HoldMs = 1500 };

TEST(TwoMonitors, TheInterlacePopupLiesAcrossThePrimaryMonitorOnly)
{
    if (EnvOr("K2V_MONITORS", "1") != "2")
        GTEST_SKIP() << "needs the two-monitor desk: K2V_MONITORS=2 script/with-wine";
    const std::string folder = NewRunFolder();
    const std::vector<Monitor> monitors = WindowsMonitors(folder);
    ASSERT_EQ(monitors.size(), 2u) << "Wine shows the desk's monitors: " << FileText(folder + "/monitors.json");
    const Monitor& primary = monitors[0].primary ? monitors[0] : monitors[1];
    ASSERT_TRUE(primary.primary);
    ASSERT_EQ(primary.left, 0);
    ASSERT_EQ(primary.top, 0);

    const ScreenHostRun run = RunScreenHostIn(folder, EnvOr("K2V_SCREEN_HOST"), "window", {"K2V_DDInterlaceStart"});
    ASSERT_EQ(run.hostExit, 0) << run.hostOut << run.wineLog;
    const uint32_t width = run.screen.width, rows = run.screen.rows;
    const uint32_t primaryWidth = static_cast<uint32_t>(primary.right);
    ASSERT_GT(width, primaryWidth) << "the X screen spans both monitors";

    // The screen before the call, and in the middle of its hold.
    const ScreenLine* before = ShownAt(run.screen, run.callStart - 1);
    const ScreenLine* during = ShownAt(run.screen, run.callStart + HoldMs * 1000 / 2);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(during, nullptr);
    std::vector<Rgb> beforeBand, duringBand;
    ASSERT_TRUE(ReadSnapshot(folder + "/screen.rgb", run.screen, before->snapshot, &beforeBand));
    ASSERT_TRUE(ReadSnapshot(folder + "/screen.rgb", run.screen, during->snapshot, &duringBand));

    const std::vector<Rgb> onPrimary = Columns(duringBand, width, rows, 0, primaryWidth);
    EXPECT_EQ(DecodeBand(onPrimary.data(), primaryWidth, rows).code, SeenInterlaceCode)
        << "across the primary monitor: " << DecodedText(DecodeBand(onPrimary.data(), primaryWidth, rows));
    EXPECT_TRUE(Columns(beforeBand, width, rows, primaryWidth, width) ==
                Columns(duringBand, width, rows, primaryWidth, width))
        << "the second monitor's top rows changed during the call";
}

}  // namespace
