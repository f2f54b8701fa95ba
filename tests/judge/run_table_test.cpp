#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/host_exports.h"
#include "judge/run_table.h"
#include "judge/timeline.h"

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

ScreenCall StartCodeShown(SeenCode seen, uint32_t scalePercent = 0, double afterMs = 20)
{
    ScreenCall shown;
    shown.sampled = true;
    shown.seen.code = seen;
    shown.seen.scalePercent = scalePercent;
    if (seen == SeenStretched) {
        shown.seen.stretchedCode = SeenStartCode;
        shown.seen.scalePercent = 150;
    }
    if (seen == SeenUnknown)
        shown.seen.colours = "red red green green yellow yellow yellow yellow blue blue";
    shown.afterMs = seen == SeenNothing ? 0 : afterMs;
    shown.onScreenMs = seen == SeenNothing ? 0 : 1580;
    shown.stillShown = seen != SeenNothing;
    shown.restored = seen == SeenNothing;
    return shown;
}

// A call's row and its band's label, as k2vhost's run and the report print
// them: the code's delay only from the screen's log, a code still up when
// the call was judged with a '+', a band not put back as such.
TEST(RunTable, RowsAndLabelsSayWhatTheLogShowed)
{
    const struct {
        const char* name;
        SeenCode seen;
        LogOf log;
        const char* problems;
        const char* row;    // from the code seen on
        const char* label;  // after the export and slot
        uint32_t scalePercent = 0;
        double afterMs = 20;
    } cases[] = {
        {"a code left on the screen", SeenStartCode, LogOfTheScreen, "band not restored",
         "StartCode         20 ms 1580+ ms  NO       FAIL: band not restored",
         "StartCode on the screen 1580 ms, from 20 ms into the call  FAIL"},
        {"a code left in the host's reads", SeenStartCode, LogOfTheHostsReads, "band not restored",
         "StartCode             - 1580+ ms  NO       FAIL: band not restored", "StartCode held 1580 ms  FAIL"},
        {"a stretched code", SeenStretched, LogOfTheScreen, "stretched",
         "stretched         20 ms 1580+ ms  NO       FAIL: stretched",
         "stretched StartCode 1.5x on the screen 1580 ms, from 20 ms into the call  FAIL"},
        {"nothing on the screen", SeenNothing, LogOfTheScreen, "",
         "nothing               -        -  yes      ok", "StartCode never reached the screen  ok"},
        {"nothing in the host's reads", SeenNothing, LogOfTheHostsReads, "",
         "nothing               -        -  yes      ok", "nothing shown, expected StartCode  ok"},
        {"a code the path scaled, at the call's first moment", SeenStartCode, LogOfTheScreen, "band not restored",
         "StartCode          0 ms 1580+ ms  NO       FAIL: band not restored",
         "StartCode scaled 1.35x on the screen 1580 ms, from 0 ms into the call  FAIL", 135, 0},
        {"an unknown band, named without its colours", SeenUnknown, LogOfTheHostsReads, "showed unknown",
         "unknown               - 1580+ ms  NO       FAIL: showed unknown", "unknown held 1580 ms  FAIL"},
    };
    Expectation expected;
    expected.code = SeenStartCode;
    for (const auto& c : cases) {
        Observation observed;
        TakeScreenCall(StartCodeShown(c.seen, c.scalePercent, c.afterMs), c.log, &observed);
        const std::string row = TableRow(RowOfCall(500, PostStart, 0, expected, observed, c.problems));
        EXPECT_EQ(row, "   0.50s  K2V_DDPostStart             0  ResultOk             " + std::string(c.row)) << c.name;
        EXPECT_EQ(BandLabel(500, PostStart, 0, expected, observed, c.problems),
                  "0.50 s  K2V_DDPostStart, slot 0: " + std::string(c.label))
            << c.name;
    }
}

// A call's bands in the picture: the code's band as the screen showed it,
// pending its line's snapshot; its label alone when a code was due and none
// showed; none when none was due and none showed; and, when the call did not
// put the band back, the band it left, pending the line in force at its end.
TEST(RunTable, ACallHasTheBandsItsLogShows)
{
    const struct {
        const char* name;
        SeenCode seen, due;
        bool restored;
        std::vector<const char*> labels;
        std::vector<PendingSnapshot> pending;
    } cases[] = {
        {"a code put back", SeenStartCode, SeenStartCode, true, {"the call"}, {{0, 4}}},
        {"a code left", SeenStopCode, SeenStartCode, false, {"the call", NotRestoredLabel}, {{0, 4}, {1, 6}}},
        {"a code where none was due", SeenStopCode, SeenNothing, true, {"the call"}, {{0, 4}}},
        {"no code where one was due", SeenNothing, SeenStartCode, true, {"the call"}, {}},
        {"no code, none due", SeenNothing, SeenNothing, true, {}, {}},
        {"no code and the band changed", SeenNothing, SeenNothing, false, {NotRestoredLabel}, {{0, 6}}},
    };
    for (const auto& c : cases) {
        ScreenCall shown = StartCodeShown(c.seen);
        shown.restored = c.restored;
        shown.codeLine = 4;
        shown.endLine = 6;
        Observation observed;
        TakeScreenCall(shown, LogOfTheScreen, &observed);
        Expectation expected;
        expected.code = c.due;
        RunBands bands;
        bands.bands.push_back({"an earlier call", {}, 0, 0});
        AddScreenBands("the call", expected, observed, shown, &bands);
        ASSERT_EQ(bands.bands.size(), c.labels.size() + 1) << c.name;
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(bands.bands[i + 1].label, c.labels[i]) << c.name;
        ASSERT_EQ(bands.pending.size(), c.pending.size()) << c.name;
        for (size_t i = 0; i < c.pending.size(); ++i) {
            EXPECT_EQ(bands.pending[i].band, c.pending[i].band + 1) << c.name;
            EXPECT_EQ(bands.pending[i].snapshot, c.pending[i].snapshot) << c.name;
        }
    }
}

// A run whose watcher kept no snapshots file leaves each band its label
// alone: nothing is read, and no band takes the log's size without pixels.
TEST(RunTable, WithoutASnapshotsFileEachBandKeepsItsLabelAlone)
{
    const ScreenLog log = ThreeLineLog();
    RunBands bands;
    bands.bands.push_back({"the call", {}, 0, 0});
    bands.pending.push_back({0, 1});
    FillFromSnapshots("", log, &bands);
    FillFromSnapshots(::testing::TempDir() + "k2v-no-such-snapshots.rgb", log, &bands);
    ASSERT_EQ(bands.bands.size(), 1u);
    EXPECT_TRUE(bands.bands[0].pixels.empty());
    EXPECT_EQ(bands.bands[0].width, 0u);
    EXPECT_EQ(bands.bands[0].rows, 0u);
}

// A call the log does not cover has no band of its own to show as it left it.
TEST(RunTable, AnUnsampledCallHasNoBandAsItLeftIt)
{
    ScreenCall shown;
    shown.restored = false;
    Observation observed;
    TakeScreenCall(shown, LogOfTheScreen, &observed);
    Expectation expected;
    expected.code = SeenStartCode;
    RunBands bands;
    AddScreenBands("the call", expected, observed, shown, &bands);
    ASSERT_EQ(bands.bands.size(), 1u);
    EXPECT_EQ(bands.bands[0].label, "the call");
    EXPECT_TRUE(bands.pending.empty());
}

// A band of `rows` rows of `width` pixels: a code's ten lines on top, each
// of one colour across the band, then black; or, with `picture`, no two
// pixels of a row alike.
TimelineBand BandOf(const char* label, const std::vector<Rgb>& lines, uint32_t width, uint32_t rows, bool picture)
{
    TimelineBand band{label, {}, width, rows};
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t x = 0; x < width; ++x)
            band.pixels.push_back(picture ? Rgb{uint8_t(40 * x + 9), uint8_t(7 * row), uint8_t(255 - 30 * x)}
                                          : row < lines.size() ? lines[row] : Rgb{0, 0, 0});
    return band;
}

// The picture's rows of one band: each of the band's rows read from the
// first of the picture's rows it became, or from the line under it.
std::vector<Rgb> PictureRows(const std::vector<uint32_t>& bits, uint32_t top, uint32_t rows, uint32_t line)
{
    std::vector<Rgb> pixels;
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t x = 0; x < TimelineBandWidth; ++x) {
            const uint32_t value = bits[size_t(top + row * TimelineRowHeight + line) * TimelinePictureWidth +
                                        TimelineBandLeft + x];
            pixels.push_back(Rgb{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
        }
    return pixels;
}

// The picture of a run shows each band under its label, enlarged across the
// picture's width and each row TimelineRowHeight high with a line of the
// background under it: read back through the decoder, a band of a code reads
// as the code its label names, a band of a picture as nothing, and each row
// of it holds the band's own pixels, column for column.
TEST(RunTable, ThePicturesBandsReadBackThroughTheDecoderAsTheirCodes)
{
    const Rgb Red{255, 0, 0}, Green{0, 255, 0}, Yellow{255, 255, 0}, Black{0, 0, 0};
    const std::vector<Rgb> start = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Green, Green};
    const std::vector<Rgb> stop = {Red, Red, Green, Green, Yellow, Yellow, Yellow, Yellow, Black, Black};
    const std::vector<TimelineBand> bands = {
        BandOf("a start code, two pixels wide", start, 2, EquipmentCodeRows, false),
        BandOf("a label alone: no snapshot", {}, 0, 0, false),
        BandOf("a stop code over the rows a watch captures", stop, 5, StretchedCodeRows, false),
        BandOf("a picture", {}, 3, 12, true),
    };
    const SeenCode codes[] = {SeenStartCode, SeenNothing, SeenStopCode, SeenNothing};

    const uint32_t height = TimelineHeight(bands);
    EXPECT_EQ(height, 2 * TimelineMargin + TimelineLabelHeight +
                          4 * (TimelineLabelHeight + TimelineMargin) + (10 + 20 + 12) * TimelineRowHeight);
    std::vector<uint32_t> bits(size_t(TimelinePictureWidth) * height, 0xdeadbe);
    DrawTimelineBands(bands, bits.data());
    EXPECT_EQ(bits.front(), uint32_t(TimelineBackground));
    EXPECT_EQ(bits.back(), uint32_t(TimelineBackground));
    uint32_t top = 2 * TimelineMargin + TimelineLabelHeight;
    for (size_t i = 0; i < bands.size(); ++i) {
        const TimelineBand& band = bands[i];
        EXPECT_EQ(TimelineLabelTop(bands, i), top) << band.label;
        const uint32_t rowsTop = top + TimelineLabelHeight;
        EXPECT_EQ(bits[size_t(rowsTop - 1) * TimelinePictureWidth + TimelineBandLeft], uint32_t(TimelineBackground))
            << band.label << ": the label's place is left to its text";
        const std::vector<Rgb> shown = PictureRows(bits, rowsTop, band.rows, 0);
        EXPECT_EQ(DecodeBand(shown.data(), TimelineBandWidth, band.rows).code, codes[i]) << band.label;
        for (uint32_t line = 0; line + 1 < TimelineRowHeight; ++line) {
            const std::vector<Rgb> rows = PictureRows(bits, rowsTop, band.rows, line);
            for (size_t p = 0; p < rows.size(); ++p) {
                const Rgb want = band.pixels[p / TimelineBandWidth * band.width +
                                             p % TimelineBandWidth * band.width / TimelineBandWidth];
                ASSERT_TRUE(rows[p].red == want.red && rows[p].green == want.green && rows[p].blue == want.blue)
                    << band.label << ": row " << p / TimelineBandWidth << ", x " << p % TimelineBandWidth
                    << ", line " << line;
            }
        }
        for (const Rgb& gap : PictureRows(bits, rowsTop, band.rows, TimelineRowHeight - 1))
            ASSERT_EQ(gap.red << 16 | gap.green << 8 | gap.blue, int(TimelineBackground))
                << band.label << ": the line under each row";
        EXPECT_EQ(bits[size_t(rowsTop) * TimelinePictureWidth + TimelineBandLeft - 1], uint32_t(TimelineBackground))
            << band.label << ": the row numbers' place";
        EXPECT_EQ(bits[size_t(rowsTop) * TimelinePictureWidth + TimelineBandLeft + TimelineBandWidth],
                  uint32_t(TimelineBackground))
            << band.label << ": the right margin";
        top += TimelineLabelHeight + band.rows * TimelineRowHeight + TimelineMargin;
    }
    EXPECT_EQ(top, height);
}

}  // namespace
