#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judge/check_table.h"
#include "judge/host_exports.h"

namespace {

CheckRow Row(const char* arrangement, bool dpiAware, const char* verdict)
{
    CheckRow row;
    row.arrangement = arrangement;
    row.dpiAware = dpiAware;
    row.due = SeenStartCode;
    row.shown.exportId = PostStart;
    row.shown.code = SeenStartCode;
    row.shown.afterMs = 3;
    row.shown.holdMs = 1502;
    row.shown.verdict = verdict;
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
        {"none", {Row("flip chain", true, "FAIL: crashed in K2V_DDPostInitialize: exception 0xC0000005")},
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
    CheckRow crashed = Row("flip chain", false, "FAIL: crashed in K2V_DDPostInitialize: exception 0xC0000005");
    crashed.due = SeenNothing;
    crashed.shown = ReadRow();
    crashed.shown.exportId = PostInitialize;
    crashed.shown.verdict = "FAIL: crashed in K2V_DDPostInitialize: exception 0xC0000005";
    CheckRow stillUp = Row("windowed", true, "FAIL: band not restored");
    stillUp.shown.stillShown = true;
    stillUp.shown.restored = false;

    EXPECT_EQ(CheckRowText(Row("exclusive", true, "ok")),
              "exclusive                  K2V_DDPostStart        StartCode      StartCode          3 ms  1502 ms  "
              "yes      ok");
    EXPECT_EQ(CheckRowText(crashed), "flip chain (DPI unaware)   K2V_DDPostInitialize   nothing        nothing      "
                                     "         -        -  yes      FAIL: crashed in K2V_DDPostInitialize: exception "
                                     "0xC0000005");
    EXPECT_EQ(CheckRowText(stillUp), "windowed                   K2V_DDPostStart        StartCode      StartCode    "
                                     "      3 ms 1502+ ms  NO       FAIL: band not restored");
}

// The JSON holds every row with its times (null where none was shown), the
// arrangements that passed and whether the host's did, its strings escaped.
TEST(CheckTable, TheJsonHoldsEveryRowAndEscapesItsStrings)
{
    CheckRun run;
    run.dll = "C:\\k2v\\K2VXJQ_DD.dll";
    run.desktopDpi = 144;
    run.rows = {Row("exclusive", true, "ok"), Row("offscreen", true, "FAIL: \"quoted\"\tand tabbed")};
    run.rows[1].shown.code = SeenNothing;
    run.rows[1].shown.afterMs = run.rows[1].shown.holdMs = -1;
    run.passed = true;
    const std::string json = CheckJson(run);
    EXPECT_NE(json.find("\"dll\": \"C:\\\\k2v\\\\K2VXJQ_DD.dll\", \"desktop_dpi\": 144"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"arrangement\": \"exclusive\", \"dpi_aware\": true, \"call\": \"K2V_DDPostStart\", "
                        "\"code_due\": \"StartCode\", \"code_seen\": \"StartCode\", \"after_ms\": 3, "
                        "\"hold_ms\": 1502, \"still_shown\": false, \"restored\": true, \"passed\": true, "
                        "\"verdict\": \"ok\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"code_seen\": \"nothing\", \"after_ms\": null, \"hold_ms\": null"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"passed\": false, \"verdict\": \"FAIL: \\\"quoted\\\"\\u0009and tabbed\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"reaches_the_screen\": [\"exclusive\"],\n \"passed\": true}"), std::string::npos) << json;
}

}  // namespace
