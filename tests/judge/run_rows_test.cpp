/*
 * Checks the JSON form of a run's rows by writing it with RunRowsJson and reading it back with
 * ReadRunRowsJson, both for whole lists of rows and for the step a run was in. Texts with one
 * thing changed must be refused with a reason that begins as expected. Two helpers build the
 * sample rows, whose fixed values the refusal cases search for in the written text. The last test
 * leaves the format aside and checks on a real folder how WriteWholeFile replaces a file, and what
 * is left when it fails.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model/host_exports.h"
#include "judge/run_rows.h"
#include "support/text_file.h"

namespace {

// The detail goes where the code keeps its text: to the colours for an unknown band, to the reason
// for an unreadable one. With other codes it is dropped, so a detail passed with SeenStartCode
// would have no effect.
Decoded Seen(SeenCode code, SeenCode stretched = SeenNothing, uint32_t percent = 0, const char* detail = "")
{
    Decoded seen;
    seen.code = code;
    seen.stretchedCode = stretched;
    seen.scalePercent = percent;
    if (code == SeenUnknown)
        seen.colours = detail;
    if (code == SeenUnreadable)
        seen.reason = detail;
    return seen;
}

// Sets neither stillShown nor restored, which keep RunRow's defaults; a test that needs others
// sets them on the row afterwards.
RunRow Row(const Decoded& seen, const char* problems, const char* note = "")
{
    RunRow row;
    // The times used here, 1830.25, 41.5, 1502 and 0.5, are exact in binary, so the rows can be
    // compared with EXPECT_EQ after their trip through text.
    row.atMs = 1830.25;
    row.exportId = InterlaceReversed;
    // The refusal cases look for this slot, the hold of 1502 and the export's name as they appear
    // in the JSON; a change here must be made there too.
    row.slot = 3;
    row.result = -3;
    row.due = SeenStartCode;
    row.seen = seen;
    // -1 stands for no time, since 0 is a real delay. A row with no code has neither a delay nor a
    // hold.
    row.afterMs = seen.code == SeenNothing ? -1 : 41.5;
    row.holdMs = seen.code == SeenNothing ? -1 : 1502;
    row.problems = problems;
    row.note = note;
    return row;
}

// Uses EXPECT and not ASSERT, so one run reports each field that differs, with the row's name
// beside it.
void ExpectSameRow(const RunRow& read, const RunRow& written, const std::string& name)
{
    EXPECT_EQ(read.atMs, written.atMs) << name;
    EXPECT_EQ(read.exportId, written.exportId) << name;
    EXPECT_EQ(read.slot, written.slot) << name;
    EXPECT_EQ(read.result, written.result) << name;
    EXPECT_EQ(read.due, written.due) << name;
    // The stretched code, the colours and the reason are compared only through this text; the code
    // and the scale are also compared on their own below.
    EXPECT_EQ(DecodedText(read.seen), DecodedText(written.seen)) << name;
    EXPECT_EQ(read.seen.code, written.seen.code) << name;
    EXPECT_EQ(read.seen.scalePercent, written.seen.scalePercent) << name;
    EXPECT_EQ(read.afterMs, written.afterMs) << name;
    EXPECT_EQ(read.holdMs, written.holdMs) << name;
    EXPECT_EQ(read.stillShown, written.stillShown) << name;
    EXPECT_EQ(read.restored, written.restored) << name;
    EXPECT_EQ(read.problems, written.problems) << name;
    EXPECT_EQ(read.note, written.note) << name;
}

// A row of every code seen, each with what it carries, and each kind of
// cause a verdict gives, reads back as it was written, in its place: k2vhost
// check pairs each row with its call.
TEST(RunRows, ARowOfEveryCodeAndCauseReadsBackAsWritten)
{
    // The lines after the list change rows 1, 2 and 3 by index, so a new row belongs after those.
    std::vector<RunRow> rows = {
        Row(Seen(SeenNothing), "StartCode never reached the screen (in the host: band back in the surface's memory)"),
        Row(Seen(SeenStartCode), ""),
        Row(Seen(SeenInterlaceCode, SeenNothing, 135), ""),
        Row(Seen(SeenStopCode), "band not restored: the code stayed on the screen; returned after 3 ms, before "
                                "its 500 ms hold"),
        Row(Seen(SeenUnknown, SeenNothing, 0, "red red green green yellow yellow yellow yellow blue blue"),
            "showed unknown red red green green yellow yellow yellow yellow blue blue, expected StartCode"),
        Row(Seen(SeenStretched, SeenStartCode, 150), "StartCode stretched 1.5x: the host's window is scaled for DPI "
                                                      "(unaware host on a scaled desktop: \"144 DPI\")"),
        Row(Seen(SeenUnreadable, SeenNothing, 0, "scaled 3.5x, past the 3x it reads"),
            "showed unreadable scaled 3.5x, past the 3x it reads, expected StartCode"),
        Row(Seen(SeenNothing), "", "nothing due: slot 3 is not initialised"),
    };
    // SeenNothing has two rows, the first with a problem and the last with only a note, hence the
    // one more than the count of codes. A code added to the count fails here until it has a row.
    ASSERT_EQ(rows.size(), size_t(SeenCodeCount) + 1) << "a row of every code";
    rows[3].stillShown = true;
    rows[3].restored = false;
    // A large positive result, where the other rows keep Row's -3, so both signs make the trip.
    rows[1].result = 0x60005;
    rows[1].afterMs = 0;  // in the call's first sample: a time, not none
    rows[2].holdMs = 0.5;
    // 4294967295 is the largest slot 32 bits hold and must be read; the refusal cases try
    // 4294967296, one more.
    rows[1].slot = 0xFFFFFFFF;
    rows[2].afterMs = -1;  // a code in the host's own reads: no delay

    std::vector<RunRow> read;
    std::string error;
    ASSERT_TRUE(ReadRunRowsJson(RunRowsJson(rows), &read, &error)) << error;
    ASSERT_EQ(read.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ExpectSameRow(read[i], rows[i], DecodedText(rows[i].seen));

    // The list still holds the rows read above, so finding it empty shows that the reader replaces
    // what it is given and does not append.
    ASSERT_TRUE(ReadRunRowsJson(RunRowsJson({}), &read, &error)) << error;
    EXPECT_TRUE(read.empty()) << "a run ended before its first row";
}

// Where the run was when it wrote its rows reads back as it was written,
// and says in whose step a run that ended there ended.
TEST(RunRows, TheRunsStepReadsBackAsWritten)
{
    // The text names the work and its place beside a call, or the call alone when the run was
    // inside it. With export -1 there is no call to name, so StepBefore leaves no trace in the
    // last case's text.
    const struct {
        RunStep step;
        const char* text;
    } cases[] = {
        {{"its set-up of the display", PostInitialize, StepBefore, false},
         "in its set-up of the display, before K2V_DDPostInitialize"},
        {{"", InterlaceReversed, StepIn, true}, "in K2V_DDInterlaceReversed"},
        {{"reading its watcher's log", PrePause, StepAfter, true},
         "in reading its watcher's log, after K2V_DDPrePause"},
        {{"its set-up of the display", -1, StepBefore, false}, "in its set-up of the display"},
    };
    for (const auto& c : cases) {
        std::vector<RunRow> rows;
        RunStep read;
        std::string error;
        ASSERT_TRUE(ReadRunRowsJson(RunRowsJson({}, c.step), &rows, &error, &read)) << error;
        EXPECT_EQ(read.doing, c.step.doing) << c.text;
        EXPECT_EQ(read.exportId, c.step.exportId) << c.text;
        EXPECT_EQ(read.at, c.step.at) << c.text;
        EXPECT_EQ(read.pluginCalled, c.step.pluginCalled) << c.text;
        EXPECT_EQ(StepText(read), c.text);
    }
    // A step inside a call must name that call and have no other work. Each change breaks one
    // rule: a place that is no known word, a call of null while in it, and work named beside it.
    const std::string good = RunRowsJson({}, {"", PostStart, StepIn, true});
    const std::pair<std::string, std::string> bads[] = {
        {"\"at\": \"in\"", "\"at\": \"during\""},
        {"\"call\": \"K2V_DDPostStart\"", "\"call\": null"},
        {"\"doing\": \"\"", "\"doing\": \"drawing\""},
    };
    for (const auto& bad : bads) {
        std::string text = good;
        const size_t at = text.find(bad.first);
        // Without this a changed spelling in the writer would send npos to replace, which throws
        // and hides the cause.
        ASSERT_NE(at, std::string::npos) << bad.first << " in " << good;
        text.replace(at, bad.first.size(), bad.second);
        std::vector<RunRow> rows;
        std::string error;
        EXPECT_FALSE(ReadRunRowsJson(text, &rows, &error)) << bad.second;
        // rfind from position 0 can match only at the start, so this asks whether the error begins
        // with the words.
        EXPECT_EQ(error.rfind("its step: ", 0), 0u) << error;
    }
}

// The row the run writes of a judged call shows the times the table shows:
// a delay only from the screen's log, neither for no code.
TEST(RunRows, ACallsRowShowsTheTimesTheLogCanTell)
{
    // Each observation below carries 20 and 1580 whatever the case, so a -1 expected here is
    // RowOfCall's doing. In the host's reads the delay goes and the hold of 1580 stays; with no
    // code both go.
    const struct {
        const char* name;
        SeenCode seen;
        bool onScreen;
        double afterMs, holdMs;
    } cases[] = {
        {"a code on the screen", SeenStartCode, true, 20, 1580},
        {"a code in the host's reads", SeenStartCode, false, -1, 1580},
        {"nothing on the screen", SeenNothing, true, -1, -1},
    };
    Expectation expected;
    expected.code = SeenStartCode;
    for (const auto& c : cases) {
        Observation observed;
        observed.result = 7;
        observed.onScreen = c.onScreen;
        observed.decoded.code = c.seen;
        observed.afterMs = 20;
        observed.holdMs = 1580;
        const RunRow row = RowOfCall(500, PostStart, 2, expected, observed, "band not restored");
        EXPECT_EQ(row.afterMs, c.afterMs) << c.name;
        EXPECT_EQ(row.holdMs, c.holdMs) << c.name;
        EXPECT_EQ(row.due, SeenStartCode) << c.name;
        EXPECT_EQ(row.result, 7) << c.name;
        EXPECT_EQ(row.slot, 2u) << c.name;
        EXPECT_EQ(row.problems, "band not restored") << c.name;
    }
}

// A file that is not a rows file of this version, or a row that is not as
// the writer writes one, is refused with what is wrong, and no rows.
TEST(RunRows, AFileThatIsNotRowsIsRefusedWithTheReason)
{
    const std::string good = RunRowsJson({Row(Seen(SeenStartCode), "")});
    // Gives the good text with the first match of one piece replaced, so each case is wrong in one
    // place. The check is an EXPECT because an ASSERT cannot stand in a function that returns a
    // value.
    const auto with = [&](const std::string& from, const std::string& to) {
        const size_t at = good.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return good.substr(0, at) + to + good.substr(at + from.size());
    };
    // The error is only the start of the message expected. Rows are counted from 1 in messages, so
    // the single row here is row 1.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"not JSON", good.substr(0, good.size() / 2), "not JSON"},
        {"a list", "[1, 2]", "not JSON"},
        {"another format", with("\"k2vhost rows\"", "\"k2vhost check\""), "not a k2vhost rows file of version 1"},
        {"another version", with("\"version\": 1", "\"version\": 2"), "not a k2vhost rows file of version 1"},
        {"no rows", "{\"format\": \"k2vhost rows\", \"version\": 1}", "no list of rows"},
        {"an export unknown", with("K2V_DDInterlaceReversed", "K2V_DDInterlaceSideways"), "row 1: no export"},
        {"a code unknown", with("\"code_due\": \"StartCode\"", "\"code_due\": \"BlueCode\""), "row 1: no code"},
        {"a code seen unlike its text", with("\"code_seen\": \"StartCode\"", "\"code_seen\": \"StopCode\""),
         "row 1: the code seen"},
        {"a negative time", with("\"hold_ms\": 1502", "\"hold_ms\": -4"), "row 1: a negative time"},
        {"a slot below zero", with("\"slot\": 3", "\"slot\": -1"), "row 1: -1 is not a whole number"},
        {"a slot past 32 bits", with("\"slot\": 3", "\"slot\": 4294967296"), "row 1: 4294967296 is not a whole"},
        {"a slot as text", with("\"slot\": 3", "\"slot\": \"3\""), "row 1: \"3\" is not a whole number"},
        {"passed with no verdict", with("\"passed\": true", "\"passed\": false"), "row 1: its verdict"},
        {"a field missing", with("\"restored\": true,", ""), "row 1: "},
    };
    for (const auto& c : cases) {
        // Starts with one row in the list, so that the check for an empty one shows the reader
        // clears it on failure.
        std::vector<RunRow> rows = {RunRow()};
        std::string error;
        EXPECT_FALSE(ReadRunRowsJson(c.text, &rows, &error)) << c.name;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
        EXPECT_TRUE(rows.empty()) << c.name;
    }
}

// lstat looks at a link itself and not at its target, so a link left behind counts as existing
// wherever it points.
bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool IsPlainFile(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A run writes its rows before each step, over the rows of the step before:
// written beside them and moved over them, so that a reader finds either the
// old rows or the new ones whole. A write that fails at any step (the
// folder missing, the disk full when the file is closed, the move refused)
// says so and leaves the old rows and nothing beside them.
TEST(RunRows, AreWrittenWholeOverTheOldOnesOrNotAtAll)
{
    const std::string folder = ::testing::TempDir() + "rows-written/";
    // Clears what an earlier run left, or the mkdir below would fail on the folder already there.
    system(("rm -rf '" + folder + "'").c_str());
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + RunRowsFileName, part = path + ".part";
    const std::string before = RunRowsJson({Row(Seen(SeenStartCode), ""), Row(Seen(SeenNothing), "")});
    const std::string after = RunRowsJson({Row(Seen(SeenStopCode), "")});
    // The new text must be the shorter, or a write that failed to cut off the old end would go
    // unnoticed.
    ASSERT_LT(after.size(), before.size());

    std::string text;
    ASSERT_TRUE(WriteWholeFile(path, before));
    ASSERT_TRUE(WriteWholeFile(path, after));
    ASSERT_TRUE(ReadWholeFile(path, &text));
    EXPECT_EQ(text, after) << "the new rows, with nothing of the longer old ones after them";
    EXPECT_FALSE(Exists(part));

    // The old rows stay at path in each case, while the write goes to the case's own path. A part
    // linked to /dev/full opens but has no space for what is written to it.
    const struct {
        const char* name;
        std::string path;
        void (*setUp)(const std::string& path);
    } failures[] = {
        {"the folder missing", folder + "gone/" + RunRowsFileName, [](const std::string&) {}},
        {"the disk full when the file is closed", path,
         [](const std::string& at) { ASSERT_EQ(symlink("/dev/full", (at + ".part").c_str()), 0); }},
        {"the move refused: a folder in the rows' place", folder + "taken",
         [](const std::string& at) {
             // A file cannot be renamed over a folder, so here the part is written and only the
             // move fails. The folder inside keeps the place from being cleared by a plain
             // removal.
             ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
             ASSERT_EQ(mkdir((at + "/inside").c_str(), 0755), 0);
         }},
    };
    for (const auto& failure : failures) {
        failure.setUp(failure.path);
        EXPECT_FALSE(WriteWholeFile(failure.path, before)) << failure.name;
        EXPECT_FALSE(Exists(failure.path + ".part")) << failure.name << ": the part left beside the rows";
        // If the part linked to /dev/full had been moved over the rows, path would now be a link.
        // This stops the test before it reads from that device, which gives zeros without end.
        ASSERT_TRUE(IsPlainFile(path)) << failure.name << ": the rows moved away";
        ASSERT_TRUE(ReadWholeFile(path, &text)) << failure.name;
        EXPECT_EQ(text, after) << failure.name << ": the old rows kept whole";
    }
    EXPECT_FALSE(ReadWholeFile(folder + "gone/" + RunRowsFileName, &text));
    // The text still holds the whole file from the loop, so a match with all but its first 10
    // bytes also shows that the reader replaces it.
    ASSERT_TRUE(ReadFileFrom(path, 10, &text));
    EXPECT_EQ(text, after.substr(10)) << "read from an offset on";
}

}  // namespace
