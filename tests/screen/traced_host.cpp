/*
 * Lays out a folder where the host finds the tracing copy under the plug-in's own name, with the
 * plug-in beside it as K2VXJQ_DD.real.dll, and later has the report program read the resulting
 * trace.
 */
#include "traced_host.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "cable/text_file.h"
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
    out << in.rdbuf();
    // Inserting an empty buffer sets failbit on out, so an empty source counts as a failed copy,
    // as does one that cannot be opened.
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
    // Standard output comes first, then the errors, so rows are looked for in both.
    report.text = ReadWithoutCarriageReturns(outPath) + ReadWithoutCarriageReturns(outPath + ".err");
    std::istringstream lines(report.text);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, std::regex("^ *[0-9]+\\.[0-9]+s  K2V_DD[A-Za-z]+ +[0-9]+  ")))
            report.rows.push_back(line);
    return report;
}
