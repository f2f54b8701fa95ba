#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "judge/check_table.h"
#include "model/host_exports.h"

namespace {

// verdict: "ok", or "FAIL: " and the problems.
CheckRow Row(const char* arrangement, bool dpiAware, const std::string& verdict)
{
    CheckRow row;
    row.arrangement = arrangement;
    row.dpiAware = dpiAware;
    row.due = SeenStartCode;
    row.shown.exportId = PostStart;
    row.shown.seen.code = SeenStartCode;
    row.shown.afterMs = 3;
    row.shown.holdMs = 1502;
    row.shown.problems = verdict == "ok" ? "" : verdict.substr(6);
    return row;
}

// An arrangement gets its codes to the screen only when every one of its
// rows passed, the unaware host's apart from the aware one's; the line
// keeps the rows' order.
TEST(CheckTable, TheLastLineNamesTheArrangementsWhoseEveryRowPassed)
{
    const struct {
        const char* name;
        std::vector<CheckRow> rows;
        const char* line;  // after "... to the screen in: "
    } cases[] = {
        {"all passed", {Row("exclusive", true, "ok"), Row("exclusive", true, "ok"), Row("popup", true, "ok")},
         "exclusive, popup"},
        {"its second row failed",
         {Row("exclusive", true, "ok"), Row("windowed", true, "ok"), Row("windowed", true, "FAIL: band not restored"),
          Row("popup", true, "ok")},
         "exclusive, popup"},
        {"the unaware host apart",
         {Row("windowed", true, "ok"), Row("windowed", false, "FAIL: StartCode stretched 1.5x"),
          Row("popup", false, "ok")},
         "windowed, popup (DPI unaware)"},
        {"none", {Row("flip-chain", true, "FAIL: crashed in K2V_DDPostInitialize: exception 0xC0000005")},
         "none of them"},
    };
    const std::string start = "a host on this machine gets its codes to the screen in: ";
    for (const auto& c : cases)
        EXPECT_EQ(ReachesTheScreenLine(c.rows), start + c.line) << c.name;
}

// A row says the arrangement with its host's awareness, the call, the code
// due and seen, the times as the run's own table does, and the verdict.
TEST(CheckTable, ARowSaysTheArrangementTheCodesAndTheVerdict)
{
    CheckRow crashed = Row("flip-chain", false, "FAIL: crashed in K2V_DDPostInitialize: exception 0xC0000005");
    crashed.due = SeenNothing;
    crashed.shown = RunRow();
    crashed.shown.exportId = PostInitialize;
    crashed.shown.problems = "crashed in K2V_DDPostInitialize: exception 0xC0000005";
    CheckRow stillUp = Row("windowed", true, "FAIL: band not restored");
    stillUp.shown.stillShown = true;
    stillUp.shown.restored = false;

    EXPECT_EQ(CheckRowText(Row("exclusive", true, "ok")),
              "exclusive                  K2V_DDPostStart        StartCode      StartCode          3 ms  1502 ms  "
              "yes      ok");
    EXPECT_EQ(CheckRowText(crashed), "flip-chain (DPI unaware)   K2V_DDPostInitialize   nothing        nothing      "
                                     "         -        -  yes      FAIL: crashed in K2V_DDPostInitialize: exception "
                                     "0xC0000005");
    EXPECT_EQ(CheckRowText(stillUp), "windowed                   K2V_DDPostStart        StartCode      StartCode    "
                                     "      3 ms 1502+ ms  NO       FAIL: band not restored");
    CheckRow atOnce = Row("exclusive", true, "ok");
    atOnce.shown.afterMs = 0;  // in the call's first sample: a time, not none
    EXPECT_EQ(CheckRowText(atOnce),
              "exclusive                  K2V_DDPostStart        StartCode      StartCode          0 ms  1502 ms  "
              "yes      ok");
}

// The JSON holds its format, every row with its times (null where none was
// shown) and its verdict, the arrangements that passed and whether the
// host's did; a text the console wrote in another code page still makes JSON.
TEST(CheckTable, TheJsonHoldsEveryRowWithItsVerdict)
{
    CheckRun run;
    run.dll = "C:\\k2v\\K2VXJQ_DD.dll";
    run.desktopDpi = 144;
    run.rows = {Row("exclusive", true, "ok"), Row("offscreen", true, "FAIL: \"quoted\"\tand tabbed")};
    run.rows[1].shown.seen.code = SeenNothing;
    run.rows[1].shown.afterMs = run.rows[1].shown.holdMs = -1;
    run.rows[1].shown.stillShown = true;
    run.passed = true;
    const nlohmann::json check = nlohmann::json::parse(CheckJson(run));
    EXPECT_EQ(check["format"], "k2vhost check");
    EXPECT_EQ(check["version"], 1);
    EXPECT_EQ(check["dll"], "C:\\k2v\\K2VXJQ_DD.dll");
    EXPECT_EQ(check["desktop_dpi"], 144);
    ASSERT_EQ(check["rows"].size(), 2u);
    const nlohmann::json& first = check["rows"][0];
    EXPECT_EQ(first["arrangement"], "exclusive");
    EXPECT_EQ(first["dpi_aware"], true);
    EXPECT_EQ(first["call"], "K2V_DDPostStart");
    EXPECT_EQ(first["code_due"], "StartCode");
    EXPECT_EQ(first["code_seen"], "StartCode");
    EXPECT_EQ(first["after_ms"], 3);
    EXPECT_EQ(first["hold_ms"], 1502);
    EXPECT_EQ(first["still_shown"], false);
    EXPECT_EQ(first["restored"], true);
    EXPECT_EQ(first["passed"], true);
    EXPECT_EQ(first["verdict"], "ok");
    const nlohmann::json& second = check["rows"][1];
    EXPECT_TRUE(second["after_ms"].is_null());
    EXPECT_TRUE(second["hold_ms"].is_null());
    EXPECT_EQ(second["still_shown"], true);
    EXPECT_EQ(second["passed"], false);
    EXPECT_EQ(second["problems"], "\"quoted\"\tand tabbed");
    EXPECT_EQ(second["verdict"], "FAIL: \"quoted\"\tand tabbed");
    EXPECT_EQ(check["reaches_the_screen"], nlohmann::json::array({"exclusive"}));
    EXPECT_EQ(check["passed"], true);

    run.dll = "C:\\Programme\\Gr\xfc\xdf" "e\\K2VXJQ_DD.dll";
    EXPECT_EQ(nlohmann::json::parse(CheckJson(run))["dll"],
              "C:\\Programme\\Gr\xef\xbf\xbd\xef\xbf\xbd" "e\\K2VXJQ_DD.dll");
}

// An arrangement's run as it wrote its rows, read back as the check reads
// them: each row taken on its own call of the scenario, every code seen
// with what it carries; a run that ended gives the next call its cause and
// no more; a row out of its place is no result of the call there.
TEST(CheckTable, EachRowOfARunIsTakenOnItsOwnCall)
{
    std::vector<ScenarioCall> calls;
    std::string error;
    ASSERT_TRUE(ReadScenario("K2V_DDPostInitialize 0\nK2V_DDPostStart 0\nK2V_DDPrePause 0\nK2V_DDPostStart 0\n"
                             "K2V_DDPostDisplay 0\nK2V_DDPreDeinitialize 0\nK2V_DDInterlaceStart 0\n"
                             "K2V_DDInterlaceStop 0\n",
                             &calls, &error))
        << error;
    const char* const seen[] = {"nothing", "StartCode scaled 1.35x", "unreadable the band ends at row 18",
                                "stretched StartCode 1.5x", "unknown red red green green yellow yellow yellow "
                                "yellow blue blue", "StopCode", "InterlaceCode", "StopCode"};
    std::vector<RunRow> written;
    for (size_t i = 0; i < calls.size(); ++i) {
        RunRow row;
        row.exportId = calls[i].exportId;
        ASSERT_TRUE(ReadDecodedText(seen[i], &row.seen)) << seen[i];
        row.problems = i == 2 || i == 3 || i == 4 ? "failed" : "";
        written.push_back(row);
    }
    ArrangementRun run;
    ASSERT_TRUE(ReadRunRowsJson(RunRowsJson(written), &run.rows, &error)) << error;
    run.rowsRead = true;
    run.exitCode = 0xC0000005;
    run.step = {"", PostStart, StepIn, true};

    std::vector<CheckRow> rows;
    TakeArrangementRows("exclusive", true, calls, run, &rows);
    // Every call but the first is due a code, or failed.
    ASSERT_EQ(rows.size(), calls.size() - 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].shown.exportId, calls[i + 1].exportId) << i;
        EXPECT_EQ(DecodedText(rows[i].shown.seen), seen[i + 1]) << i;
        EXPECT_EQ(rows[i].arrangement, "exclusive");
        EXPECT_TRUE(rows[i].written);
    }
    EXPECT_EQ(rows[0].due, SeenStartCode);
    EXPECT_EQ(rows[4].due, SeenStopCode);
    EXPECT_EQ(rows[6].due, SeenStopCode);

    rows.clear();
    run.rows.resize(3);
    TakeArrangementRows("popup", false, calls, run, &rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].shown.exportId, calls[3].exportId);
    EXPECT_EQ(rows[2].shown.problems, "crashed in K2V_DDPostStart: exception 0xC0000005");
    EXPECT_FALSE(rows[2].written);
    EXPECT_NE(CheckRowText(rows[2]).find(" -        -  -        FAIL: crashed in"), std::string::npos)
        << CheckRowText(rows[2]);
    EXPECT_TRUE(nlohmann::json::parse(CheckJson(CheckRun{"", 96, rows, false}))["rows"][2]["restored"].is_null());
    EXPECT_EQ(rows[2].due, SeenStartCode) << "due again after the pause";
    EXPECT_FALSE(rows[2].dpiAware);

    rows.clear();
    ASSERT_TRUE(ReadRunRowsJson(RunRowsJson(written), &run.rows, &error)) << error;
    std::swap(run.rows[2], run.rows[3]);
    TakeArrangementRows("windowed", true, calls, run, &rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].shown.exportId, calls[2].exportId);
    EXPECT_EQ(rows[1].shown.problems, "its rows do not follow its scenario: row 3 is of K2V_DDPostStart 0, the call "
                                      "K2V_DDPrePause 0");
}

// A run that ended before its row says in whose step: a crash in the
// plug-in's call is the plug-in's; one in k2vhost's own step is k2vhost's,
// and says whether the plug-in had been called at all; a run that hung, or
// that could not go on, or wrote nothing, says so.
TEST(CheckTable, ARunThatEndedSaysInWhoseStep)
{
    const RunStep inThePlugin = {"", PostStart, StepIn, true};
    const RunStep readBeforeAnyCall = {"its own read of the front buffer", PostInitialize, StepBefore, false};
    const RunStep judgingAfterACall = {"reading its watcher's log", PrePause, StepAfter, true};
    const struct {
        const char* name;
        bool rowsRead, ended;
        uint32_t exitCode;
        RunStep step;
        const char* lastError;
        const char* cause;
    } cases[] = {
        {"a crash in the plug-in's call", true, true, 0xC0000005, inThePlugin, "",
         "crashed in K2V_DDPostStart: exception 0xC0000005"},
        {"a crash in k2vhost's read before any call", true, true, 0xC0000005, readBeforeAnyCall, "",
         "k2vhost crashed in its own read of the front buffer, before K2V_DDPostInitialize: exception 0xC0000005; "
         "the plug-in was not called"},
        {"a crash in k2vhost's step after a call", true, true, 0xC00000FD, judgingAfterACall, "",
         "k2vhost crashed in reading its watcher's log, after K2V_DDPrePause: exception 0xC00000FD"},
        {"a hang in the plug-in's call", true, false, 1, inThePlugin, "",
         "did not end within 60 s, in K2V_DDPostStart, and was ended"},
        {"a run that said why it could not go on", true, true, 2, judgingAfterACall, "its watcher ended",
         "its watcher ended"},
        {"a run that ended quietly", true, true, 3, readBeforeAnyCall, "",
         "ended in its own read of the front buffer, before K2V_DDPostInitialize with exit code 3; the plug-in was "
         "not called"},
        {"a crash before anything was written", false, true, 0xC0000005, RunStep(), "",
         "crashed before it wrote where it was: exception 0xC0000005"},
    };
    for (const auto& c : cases) {
        ArrangementRun run;
        run.rowsRead = c.rowsRead;
        run.ended = c.ended;
        run.exitCode = c.exitCode;
        run.step = c.step;
        run.lastError = c.lastError;
        EXPECT_EQ(EndedBefore(run), c.cause) << c.name;
    }
    ArrangementRun unreadable;
    unreadable.rowsError = "rows.json: not JSON";
    EXPECT_EQ(EndedBefore(unreadable), "its rows cannot be read: rows.json: not JSON");
}

}  // namespace
