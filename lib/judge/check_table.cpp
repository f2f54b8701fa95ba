/*
 * Renders the rows of a check run as a fixed-width text table and as JSON. CheckText and CheckJson
 * build on the same helpers, so both take a row's pass or fail from its verdict string and list
 * the same arrangements as reaching the screen. That list is worked out afresh from the rows on
 * each call, as nothing is kept between calls.
 */
#include "judge/check_table.h"

#include <stdio.h>

#include "judge/host_exports.h"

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

std::string JsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // Bytes from 0x80 up are copied as they are. The cast in the next test keeps them from
        // counting as control characters where char is signed.
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", unsigned(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A time not shown is null.
std::string JsonMilliseconds(double ms)
{
    if (ms < 0)
        return "null";
    char text[24];
    snprintf(text, sizeof(text), "%.0f", ms);
    return text;
}

// Unlike the text table, this keeps the bare arrangement name and DPI awareness apart, and gives
// `still_shown` its own field, so the times stay plain numbers.
std::string JsonRow(const CheckRow& row)
{
    const ReadRow& shown = row.shown;
    return std::string("{\"arrangement\": ") + JsonString(row.arrangement) +
           ", \"dpi_aware\": " + (row.dpiAware ? "true" : "false") + ", \"call\": " + JsonString(CallName(row)) +
           ", \"code_due\": " + JsonString(SeenCodeName(row.due)) +
           ", \"code_seen\": " + JsonString(SeenCodeName(shown.code)) +
           ", \"after_ms\": " + JsonMilliseconds(shown.afterMs) + ", \"hold_ms\": " + JsonMilliseconds(shown.holdMs) +
           ", \"still_shown\": " + (shown.stillShown ? "true" : "false") +
           ", \"restored\": " + (shown.restored ? "true" : "false") + ", \"passed\": " +
           (RowPassed(row) ? "true" : "false") + ", \"verdict\": " + JsonString(shown.verdict) + "}";
}

}  // namespace

// Also the key by which rows are grouped: the aware and unaware runs of one arrangement pass or
// fail separately.
std::string ArrangementLabel(const CheckRow& row)
{
    return row.dpiAware ? row.arrangement : row.arrangement + " (DPI unaware)";
}

bool RowPassed(const CheckRow& row)
{
    // Any other text, an empty verdict included, counts as a failure.
    return row.shown.verdict == "ok";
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
             CallName(row).c_str(), SeenCodeName(row.due), SeenCodeName(row.shown.code),
             Milliseconds(row.shown.afterMs, false).c_str(),
             Milliseconds(row.shown.holdMs, row.shown.stillShown).c_str(), row.shown.restored ? "yes" : "NO");
    // The verdict is joined on outside the buffer, so a long failure cause is not cut off.
    return text + row.shown.verdict;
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
    std::string json = "{\"dll\": " + JsonString(run.dll) + ", \"desktop_dpi\": " + std::to_string(run.desktopDpi) +
                       ",\n \"rows\": [";
    // The comma goes before every row but the first, so none trails; with no rows the array is
    // empty.
    for (size_t i = 0; i < run.rows.size(); ++i)
        json += std::string(i == 0 ? "\n  " : ",\n  ") + JsonRow(run.rows[i]);
    json += "],\n \"reaches_the_screen\": [";
    const std::vector<std::string> reach = ArrangementsThatReachTheScreen(run.rows);
    for (size_t i = 0; i < reach.size(); ++i)
        json += (i == 0 ? "" : ", ") + JsonString(reach[i]);
    // `passed` is the caller's own judgement, not derived from the list above.
    return json + "],\n \"passed\": " + (run.passed ? "true" : "false") + "}\n";
}
