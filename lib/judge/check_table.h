#pragma once
// The machine's own platform table, as k2vhost check prints it: a row for
// each call of each arrangement of a host that was due a code or failed,
// then a line naming the arrangements that got every code to the screen;
// and the same as JSON, for a test to read.
#include <functional>
#include <string>
#include <vector>

#include "judge/run_rows.h"
#include "model/scenario.h"

struct CheckRow {
    std::string arrangement;  // "exclusive", "flip chain", "windowed", "nowindow", "offscreen", "popup"
    bool dpiAware = true;
    SeenCode due = SeenNothing;
    // As the arrangement's run wrote it; a run that ended before its row
    // has its export and its cause alone ("crashed in ...").
    RunRow shown;
};

// The rows of one arrangement's run, each on its call of the scenario: the
// calls due a code or that failed, then the call the run ended in before its
// row, its cause `endedBefore(export's name)`. A row that names another call
// than the scenario's at its place is no result of it, and ends the rows.
void TakeArrangementRows(const std::string& arrangement, bool dpiAware, const std::vector<ScenarioCall>& calls,
                         const std::vector<RunRow>& written, const std::function<std::string(const char*)>& endedBefore,
                         std::vector<CheckRow>* rows);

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
