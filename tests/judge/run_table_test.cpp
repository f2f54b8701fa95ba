#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judge/run_table.h"

namespace {

// A log of three lines, two pixels wide and one row high: the band before
// the call, the code, and the band the call left.
ScreenLog ThreeLineLog()
{
    ScreenLog log;
    std::string error;
    EXPECT_TRUE(AddScreenLogText(&log,
                                 "# k2vhost display own reads width 2 rows 1 clock realtime\n"
                                 "1766431334000000 0000000000000001 nothing\n"
                                 "1766431334100000 0000000000000002 StartCode\n"
                                 "1766431335600000 0000000000000003 nothing\n",
                                 &error))
        << error;
    return log;
}

struct KeptCase {
    const char* name;
    size_t snapshotsKept;  // of the three lines'
    bool endBandFilled;
};

class FillFromKept : public ::testing::TestWithParam<KeptCase> {};

// A call judged on a log kept in memory has its bands filled at once from
// the snapshots kept with it, each the snapshot of its line; a band whose
// snapshot was not kept keeps its label alone; none is left pending for the
// run's end.
TEST_P(FillFromKept, FillsEachBandWithItsLinesSnapshot)
{
    const ScreenLog log = ThreeLineLog();
    const std::vector<Rgb> all = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}};
    const std::vector<Rgb> kept(all.begin(), all.begin() + std::ptrdiff_t(GetParam().snapshotsKept * 2));
    ScreenCall shown = JudgeScreen(log, 1766431334050000, 1766431335700000);
    ASSERT_EQ(shown.codeLine, 1u);
    ASSERT_EQ(shown.endLine, 2u);
    shown.restored = false;  // as though the band the call left were not the one before
    Observation observed;
    TakeScreenCall(shown, LogOfTheHostsReads, &observed);
    Expectation expected;
    expected.code = SeenStartCode;

    RunBands bands;
    AddScreenBands("the call", expected, observed, shown, &bands);
    FillFromKeptSnapshots(kept, log, &bands);

    EXPECT_TRUE(bands.pending.empty());
    ASSERT_EQ(bands.bands.size(), 2u);
    EXPECT_EQ(bands.bands[0].label, "the call");
    ASSERT_EQ(bands.bands[0].pixels.size(), 2u);
    EXPECT_EQ(bands.bands[0].pixels[0].red, 3);
    EXPECT_EQ(bands.bands[0].pixels[1].red, 4);
    EXPECT_EQ(bands.bands[0].width, 2u);
    EXPECT_EQ(bands.bands[0].rows, 1u);
    EXPECT_EQ(bands.bands[1].label, NotRestoredLabel);
    if (GetParam().endBandFilled) {
        ASSERT_EQ(bands.bands[1].pixels.size(), 2u);
        EXPECT_EQ(bands.bands[1].pixels[0].red, 5);
        EXPECT_EQ(bands.bands[1].width, 2u);
    } else {
        EXPECT_TRUE(bands.bands[1].pixels.empty());
        EXPECT_EQ(bands.bands[1].width, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(RunTable, FillFromKept,
                         ::testing::Values(KeptCase{"EverySnapshotKept", 3, true},
                                           KeptCase{"TheLastSnapshotMissing", 2, false}),
                         [](const ::testing::TestParamInfo<KeptCase>& info) { return info.param.name; });

}  // namespace
