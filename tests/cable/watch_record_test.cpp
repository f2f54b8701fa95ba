/*
 * Feeds made-up screen samples to a WatchRecord and checks what comes out: the changes reported,
 * the count and times of each code, the printed summary and the verdict on the sampling. Most
 * tests build a list with Repeat and hand it to Watch, which calls RecordSample in list order and
 * then FinishRecord; tests that need their own spacing call those two directly. Times go in as
 * microseconds and come out in the texts as seconds and milliseconds. Texts are compared whole, so
 * a change of wording or column width fails here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cable/screen_sampling.h"
#include "cable/watch_record.h"

namespace {

// Sets only the code and the colours; the scale, stretch and reason fields keep their defaults, so
// a test that needs them sets them on its own Decoded.
Decoded Code(SeenCode code, const char* colours = "")
{
    Decoded decoded;
    decoded.code = code;
    decoded.colours = colours;
    return decoded;
}

// Nothing is a reading like the others: its runs make changes and have a length, but the tests
// expect no row for it in record.codes.
const Decoded Nothing = Code(SeenNothing), Start = Code(SeenStartCode), Interlace = Code(SeenInterlaceCode);
// BlueRows and CyanRows share SeenUnknown and differ only in the last two of their ten colours, so
// the code alone cannot tell them apart.
const Decoded BlueRows = Code(SeenUnknown, "red red green green yellow yellow yellow yellow blue blue");
const Decoded CyanRows = Code(SeenUnknown, "red red green green yellow yellow yellow yellow cyan cyan");

struct Sample {
    int64_t atUs;
    Decoded seen;
};

// The changes are the history in order; the record is the state left once the watch has been
// finished.
struct Watched {
    WatchRecord record;
    std::vector<WatchChange> changes;
};

Watched Watch(const std::vector<Sample>& samples)
{
    Watched watched;
    for (const Sample& sample : samples) {
        // A fresh change for each sample, so that no field set for an earlier change can show up
        // in a later one.
        WatchChange change;
        // True for the first sample and for one that differs from the sample before it; a repeat
        // of the same reading adds no change.
        if (RecordSample(&watched.record, sample.atUs, sample.seen, &change))
            watched.changes.push_back(change);
    }
    // Must come after the last sample and before the summary is read: a code still up at the end
    // is counted here, with no time.
    FinishRecord(&watched.record);
    return watched;
}

// Samples every millisecond from `fromUs` to `toUs` (exclusive).
void Repeat(std::vector<Sample>* samples, int64_t fromUs, int64_t toUs, const Decoded& seen)
{
    // Leaving out `toUs` lets ranges be laid end to end: one up to 100000 ends at 99000, the next
    // starts at 100000, and the step stays 1000 with no time given twice.
    for (int64_t at = fromUs; at < toUs; at += 1000)
        samples->push_back({at, seen});
}

// A run lasts until the first sample of whatever follows it. Start is sampled from 100000 to
// 1608000 and Nothing at 1609000, so it lasted 1609000 - 100000 = 1509000 us, not the 1508000
// between its own samples.
TEST(WatchRecord, TimesEachCodeFromItsFirstSampleToTheFirstSampleWithoutIt)
{
    std::vector<Sample> samples;
    Repeat(&samples, 0, 100000, Nothing);
    Repeat(&samples, 100000, 1609000, Start);
    Repeat(&samples, 1609000, 2000000, Nothing);
    Repeat(&samples, 2000000, 3514000, Interlace);
    Repeat(&samples, 3514000, 4000000, Nothing);
    Repeat(&samples, 4000000, 4500000, Start);
    Repeat(&samples, 4500000, 5000000, Nothing);
    const Watched watched = Watch(samples);

    // `previousUs` is a row's time less that of the row above, as 3514000 - 2000000 = 1514000 for
    // Interlace. The first row has nothing before it, so its last two fields are fillers that the
    // loop does not compare.
    struct Expected {
        int64_t atUs;
        Decoded seen, previous;
        int64_t previousUs;
    };
    const Expected expected[] = {
        {0, Nothing, Nothing, 0},
        {100000, Start, Nothing, 100000},
        {1609000, Nothing, Start, 1509000},
        {2000000, Interlace, Nothing, 391000},
        {3514000, Nothing, Interlace, 1514000},
        {4000000, Start, Nothing, 486000},
        {4500000, Nothing, Start, 500000},
    };
    // Asserted, not just expected, because the loop indexes `expected` by the position in
    // `changes`.
    ASSERT_EQ(watched.changes.size(), std::size(expected));
    for (size_t i = 0; i < watched.changes.size(); ++i) {
        const WatchChange& change = watched.changes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(change.atUs, expected[i].atUs);
        EXPECT_TRUE(SameDecoded(change.seen, expected[i].seen));
        EXPECT_EQ(change.first, i == 0);
        // Only the second change ends the reading the watch opened on. That reading may have been
        // up before the first sample, so its 100000 us is a least length.
        EXPECT_EQ(change.previousFromStart, i == 1);
        if (i > 0) {
            EXPECT_TRUE(SameDecoded(change.previous, expected[i].previous));
            EXPECT_EQ(change.previousUs, expected[i].previousUs);
            // The gap is the time since the sample just before the change, not since the last
            // change; the ranges join without a hole, so it is one step.
            EXPECT_EQ(change.gapUs, 1000);
        }
    }

    // Codes are listed in the order they were first seen, which the indexes below rely on.
    ASSERT_EQ(watched.record.codes.size(), 2u);
    const CodeSummary& start = watched.record.codes[0];
    EXPECT_TRUE(SameDecoded(start.code, Start));
    EXPECT_EQ(start.count, 2u);
    EXPECT_EQ(start.untimed, 0u);
    // The two Start runs lasted 1509000 and 500000 us, so the shortest comes from the later run
    // and the longest from the earlier one.
    EXPECT_EQ(start.shortestUs, 500000);
    EXPECT_EQ(start.longestUs, 1509000);
    const CodeSummary& interlace = watched.record.codes[1];
    EXPECT_TRUE(SameDecoded(interlace.code, Interlace));
    EXPECT_EQ(interlace.count, 1u);
    EXPECT_EQ(interlace.shortestUs, 1514000);
    EXPECT_EQ(interlace.longestUs, 1514000);
    EXPECT_EQ(SummaryText(watched.record),
              "code              count     shortest      longest\n"
              "StartCode             2     500.0 ms    1509.0 ms\n"
              "InterlaceCode         1    1514.0 ms    1514.0 ms\n");
}

// A run is timed only when both its ends were seen. One that is cut off still counts, but goes to
// `untimed` and leaves the shortest and longest alone.
TEST(WatchRecord, ACodeCutByTheStartOrTheEndIsCountedButNotTimed)
{
    std::vector<Sample> samples;
    Repeat(&samples, 0, 300000, Interlace);  // already up when the watch began, and never again
    Repeat(&samples, 300000, 400000, Nothing);
    Repeat(&samples, 400000, 900000, Start);  // the one timed run
    Repeat(&samples, 900000, 1000000, Nothing);
    Repeat(&samples, 1000000, 1200000, Start);  // still up when the watch ended
    const Watched watched = Watch(samples);

    ASSERT_EQ(watched.changes.size(), 5u);
    EXPECT_TRUE(watched.changes[1].previousFromStart);
    // The change still carries the length that was seen, 300000 us; it is the flag that marks it
    // as cut.
    EXPECT_EQ(watched.changes[1].previousUs, 300000);
    EXPECT_FALSE(watched.changes[2].previousFromStart);
    ASSERT_EQ(watched.record.codes.size(), 2u);
    const CodeSummary& interlace = watched.record.codes[0];
    EXPECT_EQ(interlace.count, 1u);
    EXPECT_EQ(interlace.untimed, 1u);
    const CodeSummary& start = watched.record.codes[1];
    EXPECT_EQ(start.count, 2u);
    EXPECT_EQ(start.untimed, 1u);
    // Only the run from 400000 to 900000 is timed. Had the last run been timed too, its 200 ms or
    // so would have become the shortest.
    EXPECT_EQ(start.shortestUs, 500000);
    EXPECT_EQ(start.longestUs, 500000);
    // A code with no timed run shows dashes, so that no zero can be read as a length.
    EXPECT_EQ(SummaryText(watched.record),
              "code              count     shortest      longest\n"
              "InterlaceCode         1            -            -  (1 not timed: on the screen at the start or the end "
              "of the watch)\n"
              "StartCode             2     500.0 ms     500.0 ms  (1 not timed: on the screen at the start or the end "
              "of the watch)\n");
}

// Identity takes in the colours as well as the code. Blue, cyan and blue again make two rows, and
// the second blue run adds to the first row instead of opening a third.
TEST(WatchRecord, UnknownCodesWithOtherColoursAreOtherCodes)
{
    std::vector<Sample> samples;
    Repeat(&samples, 0, 10000, Nothing);
    Repeat(&samples, 10000, 20000, BlueRows);
    Repeat(&samples, 20000, 30000, CyanRows);
    Repeat(&samples, 30000, 40000, BlueRows);
    Repeat(&samples, 40000, 50000, Nothing);
    const Watched watched = Watch(samples);

    EXPECT_EQ(watched.changes.size(), 5u);
    ASSERT_EQ(watched.record.codes.size(), 2u);
    EXPECT_EQ(watched.record.codes[0].count, 2u);
    EXPECT_EQ(watched.record.codes[0].code.colours, BlueRows.colours);
    EXPECT_EQ(watched.record.codes[1].count, 1u);
}

// A code the system stretched is a code of its own, apart from the code, and
// the summary says what it means.
TEST(WatchRecord, AStretchedCodeIsNamedApartAndExplained)
{
    Decoded stretched;
    stretched.code = SeenStretched;
    // The code itself is SeenStretched; the one it was stretched from is kept apart, and the text
    // joins the two with the factor, 150 percent becoming 1.5x.
    stretched.stretchedCode = SeenStartCode;
    stretched.scalePercent = 150;
    std::vector<Sample> samples;
    Repeat(&samples, 0, 10000, Nothing);
    Repeat(&samples, 10000, 1510000, stretched);
    Repeat(&samples, 1510000, 1600000, Start);
    Repeat(&samples, 1600000, 1700000, Nothing);
    const Watched watched = Watch(samples);

    ASSERT_EQ(watched.changes.size(), 4u);
    // The second argument is the time the line counts from, here 0, so the change at 10000 us
    // prints as 0.010 s.
    EXPECT_EQ(ChangeLine(watched.changes[1], 0),
              "    0.010 s  stretched StartCode 1.5x  after nothing for 10.0 ms (since the start)\n");
    EXPECT_EQ(ChangeLine(watched.changes[2], 0),
              "    1.510 s  StartCode         after stretched StartCode 1.5x for 1500.0 ms\n");
    // A name longer than its column pushes the numbers to the right and is not cut. The
    // explanation follows the rows.
    EXPECT_EQ(SummaryText(watched.record),
              "code              count     shortest      longest\n"
              "stretched StartCode 1.5x      1    1500.0 ms    1500.0 ms\n"
              "StartCode             1      90.0 ms      90.0 ms\n"
              "StartCode stretched 1.5x: the host's window is scaled for DPI, and the equipment cannot read it.\n");
}

// A code scaled on its way to the cable is the code, read; the summary names
// it with its factor, apart from the same code at its own height, and says
// what the factor means.
TEST(WatchRecord, AScaledCodeIsTheCodeNamedWithItsFactor)
{
    // A copy of Start in which only the percentage differs: the code stays SeenStartCode, unlike a
    // stretched one, yet the factor is enough to give it another name.
    Decoded scaled = Start;
    scaled.scalePercent = 180;
    std::vector<Sample> samples;
    Repeat(&samples, 0, 10000, Nothing);
    Repeat(&samples, 10000, 1510000, scaled);
    Repeat(&samples, 1510000, 1600000, Nothing);
    const Watched watched = Watch(samples);

    ASSERT_EQ(watched.changes.size(), 3u);
    EXPECT_EQ(ChangeLine(watched.changes[1], 0),
              "    0.010 s  StartCode scaled 1.8x  after nothing for 10.0 ms (since the start)\n");
    EXPECT_EQ(SummaryText(watched.record),
              "code              count     shortest      longest\n"
              "StartCode scaled 1.8x      1    1500.0 ms    1500.0 ms\n"
              "StartCode scaled 1.8x: the picture is scaled between the host and the cable; the equipment reads "
              "it.\n");
}

// A band that shows a factor but cannot be read is named with it, and the
// summary says the equipment cannot read it.
TEST(WatchRecord, AnUnreadableScaledBandIsNamedWithItsFactorAndNotRead)
{
    // 141 percent prints as 1.41x, where 150 and 180 print one decimal: trailing zeros are
    // dropped.
    Decoded unreadable;
    unreadable.code = SeenUnreadable;
    unreadable.scalePercent = 141;
    unreadable.reason = "its last line is blue";
    std::vector<Sample> samples;
    Repeat(&samples, 0, 10000, Nothing);
    Repeat(&samples, 10000, 510000, unreadable);
    Repeat(&samples, 510000, 600000, Nothing);
    const Watched watched = Watch(samples);

    ASSERT_EQ(watched.changes.size(), 3u);
    EXPECT_EQ(ChangeLine(watched.changes[1], 0),
              "    0.010 s  unreadable scaled 1.41x: its last line is blue  after nothing for 10.0 ms (since the "
              "start)\n");
    // The reason is part of the name in the row, while the explanation below names only the
    // factor.
    EXPECT_EQ(SummaryText(watched.record),
              "code              count     shortest      longest\n"
              "unreadable scaled 1.41x: its last line is blue      1     500.0 ms     500.0 ms\n"
              "unreadable scaled 1.41x: the picture is scaled between the host and the cable, and the equipment "
              "cannot read the band.\n");
}

// A record is finished once: the code still up at the end is counted once,
// however often the watch's end is told; a record of no sample has no code.
TEST(WatchRecord, IsFinishedOnceAndARecordOfNoSampleHoldsNoCode)
{
    std::vector<Sample> samples;
    Repeat(&samples, 0, 100000, Nothing);
    Repeat(&samples, 100000, 300000, Start);
    Watched watched = Watch(samples);
    // Watch has already finished this record. A second count here would make the Start run two.
    FinishRecord(&watched.record);
    ASSERT_EQ(watched.record.codes.size(), 1u);
    EXPECT_EQ(watched.record.codes[0].count, 1u);
    EXPECT_EQ(watched.record.codes[0].untimed, 1u);

    WatchRecord none;
    FinishRecord(&none);
    EXPECT_TRUE(none.codes.empty());
    EXPECT_EQ(none.samples, 0u);
    EXPECT_EQ(SummaryText(none), "No code came on the screen.\n");
}

// Two thousand equal samples give one change, the first, and its line has no "after" part because
// nothing came before it.
TEST(WatchRecord, NothingAtAllIsOneLineAndNoCode)
{
    std::vector<Sample> samples;
    Repeat(&samples, 0, 2000000, Nothing);
    const Watched watched = Watch(samples);

    ASSERT_EQ(watched.changes.size(), 1u);
    EXPECT_EQ(ChangeLine(watched.changes[0], 0), "    0.000 s  nothing\n");
    EXPECT_TRUE(watched.record.codes.empty());
    EXPECT_EQ(SummaryText(watched.record), "No code came on the screen.\n");
}

TEST(WatchRecord, ALineSaysWhatCameAfterWhatAndALateSightingIsNamed)
{
    WatchRecord record;
    WatchChange change;
    ASSERT_TRUE(RecordSample(&record, 1000000, Nothing, &change));
    // An unchanged reading reports nothing but still moves the time of the last sample on, which
    // the next gap is measured from.
    EXPECT_FALSE(RecordSample(&record, 1001000, Nothing, &change));
    ASSERT_TRUE(RecordSample(&record, 1101000, Start, &change));
    // Nothing lasted 1101000 - 1000000 = 101 ms, but the last sample before Start was at 1001000,
    // so Start may have come up to 100 ms before it was seen.
    EXPECT_EQ(ChangeLine(change, 1000000),
              "    0.101 s  StartCode         after nothing for 101.0 ms (since the start); seen up to 100.0 ms late\n");
    // The gap here is 9 ms and the line carries no lateness note, so a short gap must stay
    // unremarked.
    ASSERT_TRUE(RecordSample(&record, 1110000, Nothing, &change));
    EXPECT_EQ(ChangeLine(change, 1000000), "    0.110 s  nothing           after StartCode for 9.0 ms\n");
}

// The screen log's closing line says what the console's last line says.
TEST(WatchRecord, TheLogsSummaryIsTheRecordsSampling)
{
    std::vector<Sample> samples;
    Repeat(&samples, 0, 100000, Nothing);
    Repeat(&samples, 100000, 600000, Start);
    Repeat(&samples, 600000, 700000, Nothing);
    Repeat(&samples, 700000, 800000, Interlace);
    // Comes 11 ms after the sample at 799000, which makes it the longest gap of a watch otherwise
    // sampled every millisecond.
    samples.push_back({810000, Interlace});
    const Watched watched = Watch(samples);

    // The rate counts the steps between samples, not the samples: 800 / 0.81 s = 987.7, where 801
    // would give 988.9.
    EXPECT_EQ(ScreenLogSummaryLine(SummaryOfRecord(watched.record)),
              "# samples 801 seconds 0.81 rate 987.7/s worst_gap_ms 11.0\n");
    EXPECT_EQ(RateVerdict(watched.record),
              "801 samples in 0.81 s: 988 a second, the longest gap 11.0 ms: enough to time a 500 ms code to "
              "within a frame (16.7 ms at 60 Hz).\n");
}

struct RateCase {
    const char* name;
    std::vector<int64_t> samplesUs;
    bool withinAFrame;
    const char* verdict;
};

// The longest gap decides, not the average rate: 16667 and 16800 us apart both print as 60 a
// second, yet only the first passes. Five samples in 43 ms average under 11 ms apart and still
// fail on their one gap of 40 ms. A single sample has no gap at all and must fail too.
TEST(WatchRecord, SaysPlainlyWhenTheSamplesAreTooFewToTimeACodeToWithinAFrame)
{
    const RateCase cases[] = {
        {"every millisecond", {0, 1000, 2000, 3000, 4000},
         true, "5 samples in 0.00 s: 1000 a second, the longest gap 1.0 ms: enough to time a 500 ms code to within a "
               "frame (16.7 ms at 60 Hz).\n"},
        {"one frame apart", {0, 16667, 33334},
         true, "3 samples in 0.03 s: 60 a second, the longest gap 16.7 ms: enough to time a 500 ms code to within a "
               "frame (16.7 ms at 60 Hz).\n"},
        {"a tenth of a millisecond over a frame apart", {0, 16800, 33600},
         false, "3 samples in 0.03 s: 60 a second, the longest gap 16.8 ms: TOO FEW to time a 500 ms code to within "
                "a frame (16.7 ms at 60 Hz); a time here may be off by up to 16.8 ms.\n"},
        {"often, but with one long gap", {0, 1000, 2000, 42000, 43000},
         false, "5 samples in 0.04 s: 93 a second, the longest gap 40.0 ms: TOO FEW to time a 500 ms code to within "
                "a frame (16.7 ms at 60 Hz); a time here may be off by up to 40.0 ms.\n"},
        {"a screen read 30 times a second", {0, 33333, 66666, 99999},
         false, "4 samples in 0.10 s: 30 a second, the longest gap 33.3 ms: TOO FEW to time a 500 ms code to within "
                "a frame (16.7 ms at 60 Hz); a time here may be off by up to 33.3 ms.\n"},
        {"a single sample", {0}, false, "1 samples in 0.00 s: 0 a second, the longest gap 0.0 ms: TOO FEW to time "
                                       "any code.\n"},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        WatchRecord record;
        WatchChange change;
        // The reading is Nothing throughout, since the verdict depends only on the times.
        for (int64_t at : c.samplesUs)
            RecordSample(&record, at, Nothing, &change);
        FinishRecord(&record);
        EXPECT_EQ(TimesWithinAFrame(record), c.withinAFrame);
        EXPECT_EQ(RateVerdict(record), c.verdict);
        // The same said of the watch read back from its log's closing line.
        ScreenLog log;
        std::string error;
        // The header goes in first, as in a real log, and the closing line after it.
        ASSERT_TRUE(AddScreenLogText(&log, ScreenLogHeader("k2vhost watch", "primary", 8, 20), &error)) << error;
        ASSERT_TRUE(AddScreenLogText(&log, ScreenLogSummaryLine(SummaryOfRecord(record)), &error)) << error;
        // The closing line gives the gap to a tenth of a millisecond, so 16667 us is read back as
        // 16.7 ms and must still pass, while 16.8 must still fail. A limit of exactly one sixtieth
        // of a second would turn the first answer round.
        EXPECT_EQ(TimesWithinAFrame(log.summary), c.withinAFrame);
    }
}

}  // namespace
