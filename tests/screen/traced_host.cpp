/*
 * Lays out a folder in which a host runs with the tracing copy, then turns the trace left there
 * into a report. The host has to run between PlaceTracedHost and ReportOnTrace. Failures come back
 * as values, an empty path or a filled rowsError, for the caller to check.
 */
#include "traced_host.h"

#include <fstream>

#include "support/text_file.h"
#include "screen_host_run.h"

namespace {

std::string ReadWithoutCarriageReturns(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, &text);
    for (size_t at; (at = text.find('\r')) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    // An empty source fails too: inserting no characters sets the output's failbit.
    out << in.rdbuf();
    return in && out.good();
}

std::string PlaceTracedHost(const std::string& dir)
{
    const std::string host = dir + "/k2v_screen_host.exe";
    if (!CopyFile(EnvOr("K2V_SCREEN_HOST"), host) || !CopyFile(EnvOr("K2V_TRACING_COPY"), dir + "/K2VXJQ_DD.dll") ||
        !CopyFile(EnvOr("K2V_PLUGIN"), dir + "/K2VXJQ_DD.real.dll"))
        return "";
    return host;
}

std::string TraceOfTracedHost(const std::string& dir)
{
    return dir + "/K2VXJQ_DD.trace.csv";
}

HostReport ReportOnTrace(const std::string& trace, const std::string& log, const std::vector<std::string>& args,
                          const std::string& outPath)
{
    std::vector<std::string> command = {"wine", EnvOr("K2V_K2VHOST"), "report", trace, log};
    command.insert(command.end(), args.begin(), args.end());
    HostReport report;
    report.exit = RunProgram(command, outPath, outPath + ".err");
    report.text = ReadWithoutCarriageReturns(outPath) + ReadWithoutCarriageReturns(outPath + ".err");
    std::string picture = "out/report/timeline.png";
    // Stopping one short leaves a value after each match and keeps an empty list from wrapping;
    // the last --picture wins.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--picture")
            picture = args[i + 1];
    // With no slash, npos + 1 is 0 and the folder is empty, so kept.png means the working
    // directory; out/report/timeline.png gives out/report/.
    const std::string rowsPath = picture.substr(0, picture.find_last_of('/') + 1) + RunRowsFileName;
    std::string rows;
    if (!ReadWholeFile(rowsPath, &rows))
        report.rowsError = "no " + rowsPath;
    else if (!ReadRunRowsJson(rows, &report.rows, &report.rowsError))
        report.rowsError = rowsPath + ": " + report.rowsError;
    return report;
}
