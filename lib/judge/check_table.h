#pragma once
// The machine's own platform table, as k2vhost check prints it: a row for
// each call of each arrangement of a host that was due a code or failed,
// then a line naming the arrangements that got every code to the screen;
// and the same as JSON, for a test to read.
#include <stdint.h>

#include <string>
#include <vector>

#include "judge/run_rows.h"
#include "model/scenario.h"

struct CheckRow {
    std::string arrangement;  // "exclusive", "flip-chain", "windowed", "nowindow", "offscreen", "popup"
    bool dpiAware = true;
    SeenCode due = SeenNothing;
    // As the arrangement's run wrote it; a run that ended before its row
    // has its export and its cause alone ("crashed in ...").
    RunRow shown;
    bool written = true;  // false: the run wrote no row for the call, and the row's result is not known
};

// How an arrangement's run, a k2vhost of its own, ended, and what it wrote.
struct ArrangementRun {
    std::vector<RunRow> rows;   // as it wrote them (rows.json), in the scenario's order
    bool rowsRead = false;      // it wrote them, and they were read
    RunStep step;               // where it was when it last wrote them
    std::string rowsError;      // why its rows could not be read, when they could not
    bool ended = true;          // false: it did not end in time and was ended
    bool interrupted = false;   // the check was interrupted during it; it was ended
    uint32_t exitCode = 0;
    std::string lastError;      // its last "k2vhost: ..." line on its standard error
};

// How long an arrangement's run may take before it is ended.
enum : unsigned { ArrangementEndsWithinS = 60 };

// Why a run ended before its next row, and in whose step: the plug-in's
// call ("crashed in K2V_DDPostStart: exception 0xC0000005"), or one of
// k2vhost's own, as the run last wrote where it was ("k2vhost crashed in its
// own read of the front buffer, before K2V_DDPostInitialize: exception
// 0xC0000005; the plug-in was not called"). A run that could not go on says
// why itself.
std::string EndedBefore(const ArrangementRun& run);

// The rows of one arrangement's run, each on its call of the scenario: the
// calls due a code or that failed, then the call the run ended in before its
// row, with EndedBefore as its cause. A row that names another call than the
// scenario's at its place is no result of it, and ends the rows.
void TakeArrangementRows(const std::string& arrangement, bool dpiAware, const std::vector<ScenarioCall>& calls,
                         const ArrangementRun& run, std::vector<CheckRow>* rows);

// "exclusive", or "exclusive (DPI unaware)".
std::string ArrangementLabel(const CheckRow& row);
bool RowPassed(const CheckRow& row);

std::string CheckHeader();
std::string CheckRowText(const CheckRow& row);
// The arrangements whose every row passed, in the rows' order.
std::vector<std::string> ArrangementsThatReachTheScreen(const std::vector<CheckRow>& rows);
// "a host on this machine gets its codes to the screen in: exclusive, windowed"
std::string ReachesTheScreenLine(const std::vector<CheckRow>& rows);

struct CheckRun {
    std::string dll;
    unsigned desktopDpi = 96;
    std::vector<CheckRow> rows;
    bool passed = false;  // every arrangement a host would use got its codes to the screen
};
std::string CheckText(const CheckRun& run);
// The same as data, for the programs and tests that read the check.
extern const char CheckJsonFormat[];
enum : int { CheckJsonVersion = 1 };
std::string CheckJson(const CheckRun& run);
