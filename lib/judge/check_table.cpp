#include "judge/check_table.h"

#include <stdio.h>

#include <nlohmann/json.hpp>

#include "judge/expectations.h"
#include "model/host_exports.h"

using nlohmann::json;

const char CheckJsonFormat[] = "k2vhost check";

namespace {

// A negative time means none was measured and wins over `stillUp`. A code still on the screen has
// no final hold, so 250 becomes "250+ ms", at least that long.
std::string Milliseconds(double ms, bool stillUp)
{
    if (ms < 0)
        return "-";
    char text[24];
    snprintf(text, sizeof(text), stillUp ? "%.0f+ ms" : "%.0f ms", ms);
    return text;
}

std::string CallName(const CheckRow& row)
{
    // Only a negative id is caught here; any other must be a valid index into HostExports.
    return row.shown.exportId >= 0 ? HostExports[row.shown.exportId].name : "-";
}

// A time not shown is null.
json JsonMilliseconds(double ms)
{
    return ms < 0 ? json(nullptr) : json(ms);
}

json JsonRow(const CheckRow& row)
{
    const RunRow& shown = row.shown;
    return {
        {"arrangement", row.arrangement},
        {"dpi_aware", row.dpiAware},
        {"call", CallName(row)},
        {"code_due", SeenCodeName(row.due)},
        {"code_seen", SeenCodeName(shown.seen.code)},
        {"seen", DecodedText(shown.seen)},
        {"after_ms", JsonMilliseconds(shown.afterMs)},
        {"hold_ms", JsonMilliseconds(shown.holdMs)},
        {"still_shown", shown.stillShown},
        {"restored", row.written ? json(shown.restored) : json(nullptr)},
        {"passed", RowPassed(row)},
        {"problems", shown.problems},
        {"verdict", Verdict(shown.problems)},
    };
}

}  // namespace

std::string EndedBefore(const ArrangementRun& run)
{
    if (!run.rowsError.empty())
        return "its rows cannot be read: " + run.rowsError;
    const RunStep& step = run.step;
    const bool ownStep = run.rowsRead && step.at != StepIn;
    const std::string where = run.rowsRead ? StepText(step) : "before it wrote where it was";
    const std::string notCalled = ownStep && !step.pluginCalled ? "; the plug-in was not called" : "";
    char code[32];
    snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(run.exitCode));
    if (!run.ended)
        return "did not end within " + std::to_string(unsigned(ArrangementEndsWithinS)) + " s, " + where +
               ", and was ended" + notCalled;
    if (run.exitCode >= 0xC0000000u)
        return std::string(ownStep ? "k2vhost " : "") + "crashed " + where + ": exception " + code + notCalled;
    if (!run.lastError.empty())
        return run.lastError;
    return "ended " + where + " with exit code " + std::to_string(run.exitCode) + notCalled;
}

void TakeArrangementRows(const std::string& arrangement, bool dpiAware, const std::vector<ScenarioCall>& calls,
                         const ArrangementRun& run, std::vector<CheckRow>* rows)
{
    const std::vector<RunRow>& written = run.rows;
    SlotModel slots;
    for (size_t i = 0; i < calls.size(); ++i) {
        CheckRow row;
        row.arrangement = arrangement;
        row.dpiAware = dpiAware;
        row.due = ExpectCall(calls[i], &slots).code;
        const char* call = HostExports[calls[i].exportId].name;
        if (i < written.size() && (written[i].exportId != calls[i].exportId || written[i].slot != calls[i].slot)) {
            row.written = false;
            row.shown.exportId = calls[i].exportId;
            row.shown.problems = "its rows do not follow its scenario: row " + std::to_string(i + 1) + " is of " +
                                 HostExports[written[i].exportId].name + " " + std::to_string(written[i].slot) +
                                 ", the call " + call + " " + std::to_string(calls[i].slot);
            rows->push_back(row);
            return;
        }
        if (i >= written.size()) {
            row.written = false;
            row.shown.exportId = calls[i].exportId;
            row.shown.problems = EndedBefore(run);
            rows->push_back(row);
            return;
        }
        row.shown = written[i];
        if (row.due != SeenNothing || !RowPassed(row))
            rows->push_back(row);
    }
}

// Also the key by which rows are grouped: the aware and unaware runs of one arrangement pass or
// fail separately.
std::string ArrangementLabel(const CheckRow& row)
{
    return row.dpiAware ? row.arrangement : row.arrangement + " (DPI unaware)";
}

bool RowPassed(const CheckRow& row)
{
    return row.shown.problems.empty();
}

std::string CheckHeader()
{
    char text[160];
    // The column widths must stay the same as those in CheckRowText, or the headings no longer
    // stand over their values.
    snprintf(text, sizeof(text), "%-26s %-22s %-14s %-14s %8s %8s  %-8s %s", "arrangement", "call", "code due",
             "code seen", "after", "hold", "restored", "verdict");
    return text;
}

std::string CheckRowText(const CheckRow& row)
{
    char text[192];
    snprintf(text, sizeof(text), "%-26s %-22s %-14s %-14s %8s %8s  %-8s ", ArrangementLabel(row).c_str(),
             CallName(row).c_str(), SeenCodeName(row.due), SeenCodeName(row.shown.seen.code),
             Milliseconds(row.shown.afterMs, false).c_str(),
             Milliseconds(row.shown.holdMs, row.shown.stillShown).c_str(),
             !row.written ? "-" : row.shown.restored ? "yes" : "NO");
    return text + Verdict(row.shown.problems);
}

// One failed row rules out its whole label, wherever it stands. With exclusive ok, exclusive
// failed and windowed ok, `labels` holds both names, `failed` holds exclusive, and only windowed
// is returned.
std::vector<std::string> ArrangementsThatReachTheScreen(const std::vector<CheckRow>& rows)
{
    std::vector<std::string> labels, failed;
    for (const CheckRow& row : rows) {
        const std::string label = ArrangementLabel(row);
        if (!RowPassed(row))
            failed.push_back(label);
        // Only the last label is compared, so the rows of an arrangement must stand together, or
        // its label is listed twice.
        if (labels.empty() || labels.back() != label)
            labels.push_back(label);
    }
    std::vector<std::string> reach;
    for (const std::string& label : labels) {
        bool passed = true;
        for (const std::string& fault : failed)
            passed = passed && fault != label;
        if (passed)
            reach.push_back(label);
    }
    return reach;
}

std::string ReachesTheScreenLine(const std::vector<CheckRow>& rows)
{
    const std::vector<std::string> reach = ArrangementsThatReachTheScreen(rows);
    std::string line = "a host on this machine gets its codes to the screen in: ";
    if (reach.empty())
        return line + "none of them";
    for (size_t i = 0; i < reach.size(); ++i)
        line += (i == 0 ? "" : ", ") + reach[i];
    return line;
}

std::string CheckText(const CheckRun& run)
{
    std::string text = "k2vhost check: " + run.dll + ", the desktop at " + std::to_string(run.desktopDpi) + " DPI\n";
    text += CheckHeader() + "\n";
    for (const CheckRow& row : run.rows)
        text += CheckRowText(row) + "\n";
    return text + ReachesTheScreenLine(run.rows) + "\n";
}

std::string CheckJson(const CheckRun& run)
{
    json rows = json::array();
    for (const CheckRow& row : run.rows)
        rows.push_back(JsonRow(row));
    const json check = {
        {"format", CheckJsonFormat},
        {"version", int(CheckJsonVersion)},
        {"dll", run.dll},
        {"desktop_dpi", run.desktopDpi},
        {"rows", rows},
        {"reaches_the_screen", ArrangementsThatReachTheScreen(run.rows)},
        {"passed", run.passed},
    };
    return check.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}
