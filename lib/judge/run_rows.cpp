/*
 * Writes a run's rows and its current step as JSON and reads them back strictly. Writer and reader
 * mirror each other field by field, so a change to one needs the same change in the other. The
 * helpers report a bad value by throwing, and ReadRunRowsJson turns that into its error text and a
 * false result. Some facts are written twice, and the reader refuses a row whose code or verdict
 * contradicts itself.
 */
#include "judge/run_rows.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "model/host_exports.h"
#include "model/result_names.h"

using nlohmann::json;

const char RunRowsFileName[] = "rows.json";
const char RunRowsFormat[] = "k2vhost rows";

namespace {

// A time not shown is null.
json Milliseconds(double ms)
{
    return ms < 0 ? json(nullptr) : json(ms);
}

// The reverse of Milliseconds: null comes back as -1, the mark of a time not shown. A negative
// number is refused, since the writer would have written null for it. The test is written as "not
// at least 0" so that a NaN would fail it too.
double MillisecondsOf(const json& value)
{
    if (value.is_null())
        return -1;
    const double ms = value.get<double>();
    if (!(ms >= 0))
        throw std::invalid_argument("a negative time");
    return ms;
}

// The export id must be valid, as it indexes the table unchecked. The export goes out by name, so
// a file does not depend on the numbering of the ids. "result" is there for the reader's eye:
// RowFrom takes the number from "result_code" and does not compare the two.
json RowJson(const RunRow& row)
{
    return {
        {"at_ms", row.atMs},
        {"export", HostExports[row.exportId].name},
        {"slot", row.slot},
        {"result", ResultName(row.result)},
        {"result_code", row.result},
        {"code_due", SeenCodeName(row.due)},
        {"code_seen", SeenCodeName(row.seen.code)},
        {"seen", DecodedText(row.seen)},
        {"after_ms", Milliseconds(row.afterMs)},
        {"hold_ms", Milliseconds(row.holdMs)},
        {"still_shown", row.stillShown},
        {"restored", row.restored},
        {"passed", row.problems.empty()},
        {"problems", row.problems},
        {"verdict", Verdict(row.problems)},
        {"note", row.note},
    };
}

// A whole number of the type's range, not one cast into it.
template <typename Integer>
Integer WholeNumber(const json& value)
{
    // The range is tested on the JSON value before conversion. For a uint32_t, -1 and 4294967296
    // are both refused where a cast would give 4294967295 and 0; 1.0 is refused as not an integer.
    if (!value.is_number_integer() || value < std::numeric_limits<Integer>::min() ||
        value > std::numeric_limits<Integer>::max())
        throw std::invalid_argument(value.dump() + " is not a whole number in range");
    return value.get<Integer>();
}

SeenCode CodeNamed(const json& value)
{
    SeenCode code = SeenNothing;
    if (!FindSeenCode(value.get<std::string>(), &code))
        throw std::invalid_argument("no code is named " + value.dump());
    return code;
}

// The row as RowJson writes it; what it repeats must agree.
RunRow RowFrom(const json& object)
{
    // A missing field makes at() throw, as a value of the wrong type makes get() throw, so every
    // field read here is required.
    RunRow row;
    row.atMs = object.at("at_ms").get<double>();
    row.exportId = FindExport(object.at("export").get<std::string>().c_str());
    if (row.exportId < 0)
        throw std::invalid_argument("no export is named " + object.at("export").dump());
    row.slot = WholeNumber<uint32_t>(object.at("slot"));
    row.result = WholeNumber<int32_t>(object.at("result_code"));
    row.due = CodeNamed(object.at("code_due"));
    // "seen" carries the whole decoded value and "code_seen" only its code, so the first is parsed
    // and the second merely checked against it.
    if (!ReadDecodedText(object.at("seen").get<std::string>(), &row.seen) ||
        row.seen.code != CodeNamed(object.at("code_seen")))
        throw std::invalid_argument("the code seen " + object.at("seen").dump() + " is not " +
                                    object.at("code_seen").dump());
    row.afterMs = MillisecondsOf(object.at("after_ms"));
    row.holdMs = MillisecondsOf(object.at("hold_ms"));
    row.stillShown = object.at("still_shown").get<bool>();
    row.restored = object.at("restored").get<bool>();
    row.problems = object.at("problems").get<std::string>();
    row.note = object.at("note").get<std::string>();
    // Both fields follow from the problems: with none, "passed" must be true and the verdict "ok";
    // with "x", false and "FAIL: x".
    if (object.at("passed").get<bool>() != row.problems.empty() ||
        object.at("verdict").get<std::string>() != Verdict(row.problems))
        throw std::invalid_argument("its verdict is not its problems'");
    return row;
}

// In the order of StepAt.
const char* const StepAtWords[] = {"before", "in", "after"};
static_assert(sizeof(StepAtWords) / sizeof(StepAtWords[0]) == StepAtCount, "a word for every StepAt");

json StepJson(const RunStep& step)
{
    return {
        {"doing", step.doing},
        {"at", StepAtWords[step.at]},
        {"call", step.exportId >= 0 ? json(HostExports[step.exportId].name) : json(nullptr)},
        {"plugin_called", step.pluginCalled},
    };
}

RunStep StepFrom(const json& object)
{
    RunStep step;
    step.doing = object.at("doing").get<std::string>();
    const std::string at = object.at("at").get<std::string>();
    // The word's place in the list is the StepAt value; running off the end means that no word
    // matched.
    int word = 0;
    while (word < StepAtCount && at != StepAtWords[word])
        ++word;
    if (word == StepAtCount)
        throw std::invalid_argument("at is " + object.at("at").dump());
    step.at = StepAt(word);
    const json& call = object.at("call");
    if (!call.is_null()) {
        step.exportId = FindExport(call.get<std::string>().c_str());
        if (step.exportId < 0)
            throw std::invalid_argument("no export is named " + call.dump());
    }
    step.pluginCalled = object.at("plugin_called").get<bool>();
    // StepText looks up the export's name without a check when the step is StepIn, so a step
    // without an export must be stopped here.
    if (step.at == StepIn && (step.exportId < 0 || !step.doing.empty()))
        throw std::invalid_argument("in the plug-in's call of no export, or in a step of its own too");
    return step;
}

}  // namespace

std::string StepText(const RunStep& step)
{
    if (step.at == StepIn)
        return std::string("in ") + HostExports[step.exportId].name;
    std::string text = "in " + step.doing;
    if (step.exportId >= 0)
        text += std::string(", ") + StepAtWords[step.at] + " " + HostExports[step.exportId].name;
    return text;
}

std::string Verdict(const std::string& problems)
{
    return problems.empty() ? "ok" : "FAIL: " + problems;
}

RunRow RowOfCall(double atMs, int exportId, uint32_t slot, const Expectation& expected, const Observation& observed,
                 const std::string& problems)
{
    RunRow row;
    row.atMs = atMs;
    row.exportId = exportId;
    row.slot = slot;
    row.result = observed.result;
    row.due = expected.code;
    row.seen = observed.decoded;
    // With no code seen, both times keep their -1, which becomes null in the file and "-" in the
    // table.
    if (observed.decoded.code != SeenNothing) {
        row.holdMs = observed.holdMs;
        if (observed.onScreen)
            row.afterMs = observed.afterMs;
    }
    row.stillShown = observed.stillShown;
    row.restored = observed.restored;
    row.problems = problems;
    return row;
}

std::string RunRowsJson(const std::vector<RunRow>& rows, const RunStep& step)
{
    json list = json::array();
    for (const RunRow& row : rows)
        list.push_back(RowJson(row));
    const json file = {
        {"format", RunRowsFormat}, {"version", int(RunRowsVersion)}, {"step", StepJson(step)}, {"rows", list}};
    // Indents by one space. Bytes that are not valid UTF-8 are replaced, where the default handler
    // would throw and lose the file.
    return file.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

bool ReadRunRowsJson(const std::string& text, std::vector<RunRow>* rows, std::string* error, RunStep* step)
{
    // Cleared first, so a failure at any point below leaves no rows from an earlier read.
    rows->clear();
    // The false turns off parse exceptions; bad text gives a discarded value instead, tested next.
    const json file = json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object()) {
        *error = "not JSON";
        return false;
    }
    // Each field is looked for before it is read, because [] on a const object needs the key to
    // exist.
    if (!file.contains("format") || file["format"] != RunRowsFormat || !file.contains("version") ||
        file["version"] != int(RunRowsVersion)) {
        *error = std::string("not a ") + RunRowsFormat + " file of version " + std::to_string(int(RunRowsVersion));
        return false;
    }
    const json& list = file.contains("rows") ? file["rows"] : json();
    if (!list.is_array()) {
        *error = "no list of rows";
        return false;
    }
    try {
        // A file without a step hands over null, on which at() throws, so it is refused with "its
        // step: " before the reason.
        const RunStep read = StepFrom(file.contains("step") ? file["step"] : json());
        // Set before the rows are read, so the caller has the step even when a row then fails.
        if (step != nullptr)
            *step = read;
    } catch (const std::exception& e) {
        *error = std::string("its step: ") + e.what();
        return false;
    }
    // All rows or none: the first bad one clears the list. The error counts from 1, so list[0] is
    // "row 1".
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            rows->push_back(RowFrom(list[i]));
        } catch (const std::exception& e) {
            *error = "row " + std::to_string(i + 1) + ": " + e.what();
            rows->clear();
            return false;
        }
    }
    return true;
}
